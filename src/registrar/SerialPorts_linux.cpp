#include "SerialPorts.h"

std::vector<std::string> listSerialPorts()
{
    return {}; // TODO
}
