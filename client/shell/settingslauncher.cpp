/*
 * Shows five picture buttons and turns each click into a modal dialog, a call to the recording
 * library or a browser start. One table drives both the set-up in OnInitDialog and the rights
 * check in ApplyRights, while OnCommand repeats the control ids as its case labels. A new button
 * therefore has to be entered in the table, in the pointer array and in the switch. ApplyRights
 * works on the controls of the window, so the window has to exist before it is called.
 */
#include "shell/settingslauncher.h"
#include "alarms/dlgalarmshield.h"
#include <shellapi.h>
#include "shell/clientapp.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "shell/localsettingsdlg.h"
#include "shell/mainframe.h"
#include "shell/resource.h"
#include "tapedeck.h"
#include "uitheme.h"
#include "core/useroptions.h"

namespace {
IMainFrame* MainWindow()
{
    CClientApp* app = GetClientApp();
    return app ? IMainFrame::Of(app->m_pMainWnd) : nullptr;
}

struct LauncherButton {
    int id;
    int textId;
    LPCWSTR image;
    LPCWSTR over;
    int right;  // 0: always usable
};

// The rows stand in the order of the pointer array in OnInitDialog, which pairs them by index: row
// 2, id 1347, goes with m_btnSystem. Moving a row here without moving its pointer there would tie
// the member to another control.
const LauncherButton kButtons[] = {
    {1004, 30001, L"dlg_other_btn_alarm.jpg", L"dlg_other_btn_alarm_over.jpg", 661},
    {1007, 69000, L"dlg_other_btn_dis_alarm.jpg", L"dlg_other_btn_dis_alarm_over.jpg", 662},
    {1347, 39001, L"dlg_other_btn_sys.jpg", L"dlg_other_btn_sys_over.jpg", 663},
    {1005, 33035, L"dlg_other_btn_record.jpg", L"dlg_other_btn_record_over.jpg", 664},
    {1009, 69317, L"dlg_other_btn_web_client.jpg", L"dlg_other_btn_web_client_over.jpg", 0},
};
}  // namespace

CSettingsLauncherDlg::CSettingsLauncherDlg(CWnd* pParent) : CSkinDialog(IDD_SETTINGS_LAUNCHER, pParent) {}

BOOL CSettingsLauncherDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(69313));
    SetDlgItemText(1370, LangText(19993));
    SetDlgItemText(1371, LangText(33001));
    SetDlgItemText(1372, L"Web");
    CImageButton* buttons[] = {&m_btnAlarm, &m_btnShield, &m_btnSystem, &m_btnRecord, &m_btnWeb};
    const CString skin = GetSkinPath();
    for (size_t i = 0; i < sizeof(kButtons) / sizeof(kButtons[0]); ++i) {
        CImageButton* button = buttons[i];
        button->SubclassDlgItem(kButtons[i].id, this);
        button->SetImages(skin + kButtons[i].image, skin + kButtons[i].over, skin + kButtons[i].over);
        button->SetCaption(LangText(kButtons[i].textId));
        button->SetTextX(66);
    }
    return TRUE;
}

void CSettingsLauncherDlg::ApplyRights()
{
    CRightList& rights = CRightList::GetInstance();
    for (const LauncherButton& button : kButtons) {
        // A right of 0 leaves the button untouched. The others are set both ways, so a later call
        // can enable again what an earlier one disabled.
        if (button.right)
            ::EnableWindow(::GetDlgItem(m_hWnd, button.id), rights.HasRight(button.right) ? TRUE : FALSE);
    }
}

void CSettingsLauncherDlg::OnSizeExtra(UINT, int, int) { CenterWindow(); }

void CSettingsLauncherDlg::OnShowWindow(BOOL show, UINT status)
{
    CSkinDialog::OnShowWindow(show, status);
    // Above the pages, which are its siblings.
    if (show)
        SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Hides the window instead of ending the dialog, so that it and its subclassed buttons are still
// there for the next showing.
void CSettingsLauncherDlg::OnCancel() { ShowWindow(SW_HIDE); }

BOOL CSettingsLauncherDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CSkinDialog::OnCommand(wParam, lParam);
    IMainFrame* frame = MainWindow();
    CWnd* main = frame ? frame->GetFrameWnd() : nullptr;
    switch (LOWORD(wParam)) {
    case 1007: {
        CDlgAlarmShield dlg(main);
        dlg.DoModal();
        return TRUE;
    }
    case 1004:
        // The launcher is the main window's child, also where no application object is (tests).
        if (IMainFrame* owner = frame ? frame : IMainFrame::Of(GetParent()))
            owner->RunAlarmLinkDlg();
        return TRUE;
    case 1347: {
        CLocalSettingsDlg dlg(main);
        dlg.DoModal();
        return TRUE;
    }
    case 1005: {
        int value = 0;
        TAPEDECK_ManageRec(main ? main->m_hWnd : nullptr, &value);
        return TRUE;
    }
    case 1009:
        OpenWebFrontEnd();
        return TRUE;
    default:
        return CSkinDialog::OnCommand(wParam, lParam);
    }
}

CString CSettingsLauncherDlg::BuildWebFrontEndAddress(LPCWSTR webRoot)
{
    char session[64] = {};
    LINKDESK_GetSession(session, sizeof(session));
    // The conversion below reads up to the first zero because its length is -1, so the last byte
    // is forced to zero to keep it inside the buffer.
    session[sizeof(session) - 1] = 0;
    wchar_t wideSession[64] = {};
    MultiByteToWideChar(CP_ACP, 0, session, -1, wideSession, 64);
    wideSession[63] = 0;
    // A null root counts as empty and leaves a relative address: session abc gives
    // login.html?userSession=abc. No slash is put in between, so the root has to end with its own.
    return CString(webRoot ? webRoot : L"") + L"login.html?userSession=" + wideSession;
}

CString CSettingsLauncherDlg::OpenWebFrontEndAt(LPCWSTR webRoot)
{
    const CString address = BuildWebFrontEndAddress(webRoot);
    // A front end that cannot be opened gives no message.
    ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    return address;
}

void CSettingsLauncherDlg::OpenWebFrontEnd()
{
    OpenWebFrontEndAt(CClientApp::CurrentServerWebRoot());
}
