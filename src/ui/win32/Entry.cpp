#include "Entry.h"

#include "Unit1.h"

#include "app/LoadWorkstation.h"
#include "app/Program.h"
#include "workstation/Files.h"
#include "workstation/LibraryLoad_windows.h"

#include <commctrl.h>

int runVendral(HINSTANCE instance, int showCommand,
               const WindowLogic::BindingStoreFactory& makeStore)
{
    // Before any library is loaded, the system's included: none is ever
    // taken from the current folder.
    keepCurrentFolderOutOfLibrarySearch();
    // The start-up's reads and the lookup's first half go on while the
    // window is built.
    protectProcessMemory();
    HeadStart headStart([] { return LoadWorkstation(executablePath()); }, makeStore);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    HWND mainWindow = nullptr;
    Toolkit win32;
    win32.makeWindow = [&] {
        auto window = std::make_unique<TForm1>(instance);
        window->showCommand = showCommand;
        mainWindow = window->handle();
        return window;
    };
    win32.runEventLoop = [&] {
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab and the arrow keys move between the controls.
            if (::IsWindow(mainWindow) && ::IsDialogMessageW(mainWindow, &message))
                continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return 0;
    };
    win32.showError = [](const std::string& message) {
        showErrorBox(nullptr, message);
    };
    return runProgram(win32, headStart);
}
