#include "Entry.h"

#include "Unit1.h"

#include "app/LoadWorkstation.h"
#include "workstation/Files.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int runVendral(HINSTANCE instance, int showCommand,
               const WindowLogic::BindingStoreFactory& makeStore)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    try {
        TForm1 Form1(instance);
        WindowLogic logic(Form1, LoadWorkstation(executablePath()), makeStore);
        Form1.setLogic(&logic);
        if (!logic.FormCreate())
            return 0; // the host program runs: nothing was touched
        Form1.show(showCommand);

        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab and the arrow keys move between the controls.
            if (Form1.handle() && ::IsDialogMessageW(Form1.handle(), &message))
                continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        Form1.setLogic(nullptr);
        if (logic.busy()) {
            // The window closed while a detection or a lookup still waits on
            // the driver or the server. Its outcome is no longer wanted and
            // nothing is pending (a replacement is always waited for), but
            // that call cannot be interrupted: end without unloading the
            // libraries under it.
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return 0;
    } catch (const std::exception& e) {
        showErrorBox(nullptr, e.what());
    } catch (...) {
        showErrorBox(nullptr, {});
    }
    return 1;
}
