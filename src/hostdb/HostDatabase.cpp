#include "HostDatabase.h"

HostDatabase::HostDatabase(Credentials c) : credentials(std::move(c)) {}
HostDatabase::~HostDatabase() = default;

bool HostDatabase::ReadWindowBinding(const std::string&, alldata&)
{
    return false; // TODO
}

HostDatabase::Outcome HostDatabase::ReplaceRegistrar(const std::string&, alldata&)
{
    return {false, "not implemented"}; // TODO
}
