#include "HostProgramGuard.h"

ProcessSearch findProcess(const std::string&)
{
    return ProcessSearch::NotFound; // TODO
}
