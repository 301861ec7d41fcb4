/*
 * Opens each settings window through the command its menu entry or button sends and checks that
 * the right kind of dialog appears. These dialogs are modal, so the sending call blocks until they
 * close; a thread timer, run by the dialog's own message loop, finds the dialog and cancels it.
 * The timer callback takes no user data, so the current closer is passed through a global pointer.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include "core/apppaths.h"
#include "cwinapp.h"
#include "alarms/dlgalarmlink.h"
#include "langfile.h"
#include "shell/localsettingsdlg.h"
#include "mainprobe.h"
#include "shell/passworddlg.h"
#include "paths.h"
#include "shell/resource.h"
#include "shell/settingslauncher.h"
#include "tempfolder.h"
#include "shell/topbardlg.h"
#include "uicolorstore.h"
#include "core/useroptions.h"
#include "programresources.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {
// Cancels the first modal dialog of the kind it waits for and remembers that it saw it.
struct ModalCloser {
    // Tells by the window's class type whether it is the dialog waited for.
    bool (*isKind)(CWnd*) = nullptr;
    int seen = 0;
};
ModalCloser* g_closer = nullptr;

// Passes over windows without a permanent object, those the user could not act on and those of
// another kind; returning TRUE goes on to the next window.
BOOL CALLBACK CloseOne(HWND hWnd, LPARAM)
{
    CWnd* object = CWnd::FromHandlePermanent(hWnd);
    if (!object || !UserCanActOn(hWnd) || !g_closer->isKind(object))
        return TRUE;
    ++g_closer->seen;
    // Posted, so that the dialog ends from its own loop and not in the middle of this enumeration.
    PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
}

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // The check covers a tick that arrives when no entry is being tested.
    if (g_closer)
        EnumThreadWindows(GetCurrentThreadId(), CloseOne, 0);
}
}  // namespace

// The settings windows open from the main window's own entries: the top bar's Other tab, its
// settings menu's system settings and its system menu's change password.
TEST(SettingsEntries, OpenFromTheTopBar)
{
    ProgramResources resources;
    ASSERT_NE(resources.module, nullptr);
    TempFolder data;
    TestLanguage language{69313};
    UseDataFolder(data);
    CRightList::GetInstance().SetFromServer(nullptr, 0);

    MainProbe probe;
    probe.body = [](MainProbe& main) {
        CDialog* launcher = main.GetSettingsLauncher();
        ASSERT_NE(launcher, nullptr);
        ASSERT_NE(dynamic_cast<CSettingsLauncherDlg*>(launcher), nullptr);
        // The launcher exists from the start but hidden; the Other tab only shows it, and closing
        // hides it again with its window kept.
        EXPECT_FALSE(launcher->IsWindowVisible());
        main.GetTopBar()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOP_OTHER, BN_CLICKED), 0);
        EXPECT_TRUE(launcher->IsWindowVisible());
        const std::wstring caption = ::WindowText(launcher->m_hWnd);
        EXPECT_STREQ(caption.c_str(), L"t69313");
        launcher->SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(launcher->IsWindowVisible()) << "closing only hides it";
        EXPECT_TRUE(launcher->IsWindow());

        // Two of the dialogs can be reached both from the top bar and from a launcher button, so
        // each way is listed separately.
        struct Entry {
            CWnd* from;
            WPARAM command;
            bool (*isKind)(CWnd*);
        } entries[] = {
            {main.GetTopBar(), 32908, [](CWnd* w) { return dynamic_cast<CLocalSettingsDlg*>(w) != nullptr; }},
            {main.GetTopBar(), 32910, [](CWnd* w) { return dynamic_cast<CChangePasswordDlg*>(w) != nullptr; }},
            {launcher, MAKEWPARAM(1347, BN_CLICKED),
             [](CWnd* w) { return dynamic_cast<CLocalSettingsDlg*>(w) != nullptr; }},
            {main.GetTopBar(), 32871, [](CWnd* w) { return dynamic_cast<CDlgAlarmLink*>(w) != nullptr; }},
            {launcher, MAKEWPARAM(1004, BN_CLICKED),
             [](CWnd* w) { return dynamic_cast<CDlgAlarmLink*>(w) != nullptr; }},
        };
        for (const Entry& entry : entries) {
            SCOPED_TRACE(LOWORD(entry.command));
            ModalCloser closer;
            closer.isKind = entry.isKind;
            g_closer = &closer;
            // Ticks every 50 ms until stopped, so a dialog that is slow to appear is caught by a
            // later tick.
            const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseTimer);
            // Returns only after the dialog has been cancelled, which is why the timer has to be
            // running already.
            entry.from->SendMessage(WM_COMMAND, entry.command, 0);
            KillTimer(nullptr, timer);
            // Cleared before the closer goes out of scope, as the pointer refers to this turn's
            // local.
            g_closer = nullptr;
            // Exactly 1: 0 would mean that the dialog never came up, more that it had to be
            // cancelled again.
            EXPECT_EQ(closer.seen, 1);
        }
    };
    probe.SignalLogin(1);
    EXPECT_EQ(probe.DoModal(), IDOK);
}
