// The Windows program as its window's tests run it: everything as shipped
// but the host database, which answers from a recorded script.

#include "RecordedBindingStore.h"

#include "ui/win32/Entry.h"
#include "workstation/Files.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    const std::string path = executablePath();
    const std::string directory = path.substr(0, path.find_last_of('\\') + 1);
    return runVendral(instance, showCommand, [directory](const Settings&) {
        return std::make_unique<RecordedBindingStore>(directory);
    });
}
