/*
 * Registers the common control classes from the initializer of a function-local static, so
 * concurrent first callers wait for the one that is registering and later calls cost only a check.
 */
#include "vxcommctrl.h"
#include <windows.h>
#include <commctrl.h>
#include "moduleactivation.h"

void EnsureCommonControls()
{
    // The value only makes the lambda run once; after a failure it is false and later calls do not
    // try again.
    static const bool done = [] {
        // Must precede the registration, so that the classes come from the comctl32 version the
        // active manifest selects.
        CModuleActivation activation;
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_HOTKEY_CLASS |
                                                     ICC_DATE_CLASSES | ICC_INTERNET_CLASSES | ICC_USEREX_CLASSES |
                                                     ICC_ANIMATE_CLASS | ICC_COOL_CLASSES | ICC_PAGESCROLLER_CLASS |
                                                     ICC_NATIVEFNTCTL_CLASS | ICC_LINK_CLASS};
        if (::InitCommonControlsEx(&icc))
            return true;
        // A comctl32 older than 6 refuses the whole call for the link class alone.
        icc.dwICC &= ~static_cast<DWORD>(ICC_LINK_CLASS);
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}
