#include "Detection.h"

Detection DetectRegistrar(const std::vector<std::string>&, const std::string&, const std::string&)
{
    return {false, {}, -1, "Библиотека libazimuth.so не найдена!"}; // TODO
}
