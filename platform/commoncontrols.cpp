/*
 * Loads the common control classes through a function-local static, so racing threads make one
 * call between them and a failure is not retried.
 */
#include "commoncontrols.h"
#include <windows.h>
#include <commctrl.h>

void EnsureCommonControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}
