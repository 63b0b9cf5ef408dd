// The Windows yardstick of the start-up benchmark beside Vendral.exe: its
// window (the same form, controls, font, pictures and resources) shown as the
// form is built, with no window logic behind it: no settings, registrar or
// database. Built with the same toolchain and flags as Vendral.exe.

#include "ui/win32/Unit1.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    TForm1 form(instance);
    form.setCaption("Layout twin");
    form.centreOnScreen();
    form.show(showCommand);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(form.handle(), &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
