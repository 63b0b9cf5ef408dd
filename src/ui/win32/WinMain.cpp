// The Windows entry: the main window over the host database.

#include "Entry.h"

#include "hostdb/HostDatabase.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return runVendral(instance, showCommand, [](const Settings& settings) {
        return std::make_unique<HostDatabase>(
            HostDatabase::Credentials{settings.dbUser, settings.dbPassword});
    });
}
