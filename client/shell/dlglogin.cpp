/*
 * Runs the login dialog up to the hand-over to the main window. OnLogin checks the input, takes
 * linkdesk's callback slot and starts the login; the callback only posts a message, so the answer
 * is handled on the dialog's own thread. A success stores the login and starts a chain of
 * downloads, each step starting the next, with the version check after the first. When the chain
 * is done, a timer waits for the main window, gives up the slot and ends the dialog with IDOK.
 * m_bBusy and m_nLoaderRunning guard this road: results and steps that arrive after a cancel are
 * dropped.
 */
#include "shell/dlglogin.h"
#include <string>
#include "core/apppaths.h"
#include "cdc.h"
#include "shell/clientapp.h"
#include "shell/clientupgrade.h"
#include "core/clientconfig.h"
#include "core/dlgtexts.h"
#include "core/langconfig.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "logwriter.h"
#include "shell/maindlg.h"
#include "messageboxdlg.h"
#include "portdlg.h"
#include "shell/resource.h"
#include "shell/savedlogins.h"
#include "textconv.h"
#include "uidraw.h"
#include "uifonts.h"
#include "uiimage.h"
#include "uitheme.h"
#include "shell/upgradepromptdlg.h"
#include "core/useroptions.h"
#include "shell/webaddress.h"

namespace {
const UINT_PTR kTimerHandOver = 100;
const UINT_PTR kTimerStart = 102;
const UINT kHandOverMs = 100;
const int kMaxRecent = 30;
const int kUserChars = 32;
const int kPasswordChars = 128;
const int kRightMapMarkers = 611;

// Login code -> the text shown; 0 (success), 2 (lost connection) and 6 (upgrade) act otherwise.
int FailureTextId(int code)
{
    switch (code) {
    case 3:
        return 10118;
    case 4:
        return 10119;
    case 5:
        return 10122;
    case 8:
        return 10131;
    case 9:
        return 10132;
    case 10:
        return 50008;
    default:
        return 10120;
    }
}

// A text of white space alone becomes empty, so OnLogin's empty check catches it too. For L" ab
// \n" first is 1 and last is 2, which gives a length of 2.
CString Trimmed(const CString& text)
{
    std::wstring s(text.GetString());
    const wchar_t* space = L" \t\r\n";
    size_t first = s.find_first_not_of(space);
    if (first == std::wstring::npos)
        return CString();
    size_t last = s.find_last_not_of(space);
    return CString(s.substr(first, last - first + 1));
}

// ANSI copy of a text for linkdesk, wiped when it goes.
class CAnsiText {
public:
    explicit CAnsiText(LPCWSTR text)
    {
        // With -1 as the length the count includes the closing null: five plain letters give 6. A
        // failed conversion leaves one null byte, so Get returns an empty text and the destructor
        // still has a byte to wipe.
        int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        m_text.assign(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
        if (bytes > 0)
            WideToAnsi(text, &m_text[0], bytes);
    }
    ~CAnsiText() { SecureZeroMemory(&m_text[0], m_text.size()); }
    const char* Get() const { return m_text.c_str(); }

private:
    std::string m_text;
};

void Trace(LPCWSTR format, LPCWSTR text = L"") { CLogWriter::GetInstance()->Write(2, format, text); }
}  // namespace

// m_cmbSaved is declared before m_savedLogins in the class, so it is already built when it is
// passed here. Keep that order.
CDlgLogin::CDlgLogin(CWnd* pParent)
    : CImageBackDlg(IDD_LOGIN, pParent), m_savedLogins(m_cmbSaved), m_nPort(0), m_bBusy(0), m_nLoaderRunning(0),
      m_hHollowBrush(nullptr), m_hBoldFont(nullptr), m_bCallbackRegistered(false)
{
}

CDlgLogin::~CDlgLogin()
{
    SavedLogins::Wipe(m_strPassword);
    if (m_hBoldFont)
        DeleteObject(m_hBoldFont);
}

int CDlgLogin::GetClientVersion()
{
    CClientApp* app = GetClientApp();
    return app ? app->GetManifestVersion() : 0;
}

void CDlgLogin::ShowText(LPCWSTR text) { ShowMessageText(text, 0); }

// ---- opening ------------------------------------------------------------------------------

BOOL CDlgLogin::OnInitDialog()
{
    CImageBackDlg::OnInitDialog();
    m_hHollowBrush = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    CString skin = GetSkinPath();
    m_pBackImage.reset(new CGdiPlusImage());
    m_pBackImage->LoadFile(skin + L"login_bg.png");
    // The base class gets a bare pointer while the dialog keeps ownership; OnDestroy takes it back
    // before the image is freed. An image that failed to load is replaced by null.
    SetBackgroundImage(m_pBackImage->IsValid() ? m_pBackImage.get() : nullptr);

    m_chkRemember.SubclassDlgItem(IDC_LOGIN_REMEMBER, this);
    m_chkAuto.SubclassDlgItem(IDC_LOGIN_AUTO, this);
    m_btnLogin.SubclassDlgItem(IDOK, this);
    m_btnExit.SubclassDlgItem(IDC_LOGIN_EXIT, this);
    m_btnMin.SubclassDlgItem(IDC_LOGIN_MIN, this);
    m_btnClose.SubclassDlgItem(IDC_LOGIN_CLOSE, this);
    m_btnPortSet.SubclassDlgItem(IDC_LOGIN_PORTSET, this);
    m_cmbUser.SubclassDlgItem(IDC_LOGIN_USER, this);
    m_cmbServer.SubclassDlgItem(IDC_LOGIN_SERVER, this);
    m_cmbSaved.SubclassDlgItem(IDC_LOGIN_SAVED, this);
    ::SendDlgItemMessageW(m_hWnd, IDC_LOGIN_USER, CB_LIMITTEXT, kUserChars, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, kPasswordChars, 0);

    m_nPort = static_cast<uint16_t>(GetAppSettings().GetDirPort());
    m_strPort.Format(L"%d", static_cast<int>(m_nPort));
    WriteControls();
    SetForegroundWindow();

    SetTexts();
    m_btnMin.SetImages(skin + L"login_btn_min.jpg", skin + L"login_btn_min_over.jpg");
    m_btnClose.SetImages(skin + L"login_btn_close.jpg", skin + L"login_btn_close_over.jpg");
    m_btnPortSet.SetImages(skin + L"dlg_login_btn_sz.jpg", skin + L"dlg_login_btn_sz_over.jpg");
    m_btnLogin.SetImages(nullptr, nullptr);
    m_btnExit.SetImages(nullptr, nullptr);

    SetupRecentList(m_cmbServer, L"Ostrel-Pallux-IP");
    SetupRecentList(m_cmbUser, L"Ostrel-Pallux-User");
    SetupRecentList(m_cmbSaved, L"user-psw-ip");
    m_savedLogins.ProtectPlainEntries();
    if (m_cmbServer.GetCount() > 0)
        m_cmbServer.SetCurSel(0);
    if (m_cmbUser.GetCount() > 0)
        m_cmbUser.SetCurSel(0);
    ReadControls();

    // The focus goes to the first input that is still missing. The saved password is filled in
    // later, by the start timer, so it does not count here.
    int focus = IDOK;
    if (m_cmbUser.GetCurSel() < 0)
        focus = IDC_LOGIN_USER;
    else if (m_strPassword.IsEmpty())
        focus = IDC_LOGIN_PASSWORD;
    else if (m_cmbServer.GetCurSel() < 0)
        focus = IDC_LOGIN_SERVER;
    ::SetFocus(::GetDlgItem(m_hWnd, focus));

    if (CFeatureBits::GetInstance().IsDeviceCallEdition()) {
        m_chkRemember.SetTextColor(RGB(255, 255, 255));
        m_chkAuto.SetTextColor(RGB(255, 255, 255));
        LOGFONTW font = {};
        SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0);
        wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
        font.lfCharSet = ANSI_CHARSET;
        font.lfHeight = -16;
        font.lfWeight = FW_BOLD;
        m_hBoldFont = CreateFontIndirectW(&font);
        SetFont(m_hBoldFont);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_hBoldFont), TRUE);
    }
    // Once only: MoveControlBy shifts from the present position, so a second call would move the
    // controls again.
    ApplyLayout();
    // The saved login is filled in, and an automatic login started, from the message loop, when
    // the dialog is already set up.
    SetTimer(kTimerStart, 0);
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // default control.
    return FALSE;
}

void CDlgLogin::SetTexts()
{
    SetWindowText(LangText(10115));
    const DlgText kTexts[] = {
        {IDC_LOGIN_USER_LABEL, 10101},
        {IDC_LOGIN_PASSWORD_LABEL, 10102},
        {IDC_LOGIN_SERVER_LABEL, 10107},
        {IDC_LOGIN_PORT_LABEL, 61026},
        {IDC_LOGIN_REMEMBER, 10139},
        {IDC_LOGIN_AUTO, 10140},
        {IDOK, 10103},
        {IDC_LOGIN_EXIT, 10002},
    };
    ApplyDlgTexts(m_hWnd, kTexts);
}

void CDlgLogin::SetupRecentList(CRecentCombo& combo, LPCWSTR section)
{
    combo.SetHistorySection(section);
    combo.SetHistoryEntryFormat(L"#%d");
    combo.SetAutoSave(TRUE);
    combo.SetMaxHistory(kMaxRecent);
    combo.LoadHistory();
    combo.RefillFromHistory();
}

void CDlgLogin::ReadControls()
{
    GetDlgItemText(IDC_LOGIN_USER, m_strUser);
    // The old password is wiped before the new text replaces it, since the replaced buffer could
    // be released with the text still in it.
    SavedLogins::Wipe(m_strPassword);
    GetDlgItemText(IDC_LOGIN_PASSWORD, m_strPassword);
    GetDlgItemText(IDC_LOGIN_SERVER, m_strServer);
    GetDlgItemText(IDC_LOGIN_PORT, m_strPort);
}

void CDlgLogin::WriteControls()
{
    ::SetDlgItemTextW(m_hWnd, IDC_LOGIN_USER, m_strUser);
    ::SetDlgItemTextW(m_hWnd, IDC_LOGIN_PASSWORD, m_strPassword);
    ::SetDlgItemTextW(m_hWnd, IDC_LOGIN_SERVER, m_strServer);
    ::SetDlgItemTextW(m_hWnd, IDC_LOGIN_PORT, m_strPort);
}

// ---- layout and painting ------------------------------------------------------------------

void CDlgLogin::MoveControlBy(int id, int dx, int dy, int grow)
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control)
        return;
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child by its parent's
    // client area, so the rectangle is mapped first. The grow value adds to the height only.
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(control, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top + grow, TRUE);
}

void CDlgLogin::ApplyLayout()
{
    if (!m_btnMin.GetSafeHwnd() || !m_btnClose.GetSafeHwnd() || !m_btnPortSet.GetSafeHwnd())
        return;
    CFeatureBits& features = CFeatureBits::GetInstance();
    CRect client;
    GetClientRect(&client);
    if (features.HasPlatformTitle()) {
        for (int id : {IDC_LOGIN_USER_LABEL, IDC_LOGIN_PASSWORD_LABEL, IDC_LOGIN_SERVER_LABEL, IDC_LOGIN_USER,
                       IDC_LOGIN_PASSWORD, IDC_LOGIN_SERVER, IDC_LOGIN_REMEMBER, IDC_LOGIN_AUTO})
            MoveControlBy(id, 40, 10, 0);
    } else if (features.IsDeviceCallEdition()) {
        // For a client area of 1095 by 678, x is 365 - 20 = 345 and y is 169 - 20 = 149. The user
        // row then moves down by 149, the password row by 158 and the server row by 167. A label
        // and its field take the same offsets, so they stay aligned.
        const int x = client.Width() / 3 - 20;
        const int y = client.Height() / 4 - 20;
        MoveControlBy(IDC_LOGIN_USER_LABEL, x, y, 3);
        MoveControlBy(IDC_LOGIN_PASSWORD_LABEL, x, y + 9, 3);
        MoveControlBy(IDC_LOGIN_SERVER_LABEL, x, y + 18, 3);
        MoveControlBy(IDC_LOGIN_USER, x, y, 3);
        MoveControlBy(IDC_LOGIN_PASSWORD, x, y + 9, 3);
        MoveControlBy(IDC_LOGIN_SERVER, x, y + 18, 3);
        MoveControlBy(IDC_LOGIN_REMEMBER, x, y + 24, 0);
        MoveControlBy(IDC_LOGIN_AUTO, x - 10, y + 24, 0);
        MoveControlBy(IDOK, x - 80, y + 30, 0);
        MoveControlBy(IDC_LOGIN_EXIT, x - 65, y + 30, 0);
    }
    // The corner buttons along the top right edge, each as large as the minimise button.
    CRect r;
    m_btnMin.GetWindowRect(&r);
    const int w = r.Width();
    const int h = r.Height();
    // With a client width of 400 and a button width of 30 the left edges are 310, 340 and 370, so
    // the close button ends exactly at the right edge.
    m_btnPortSet.SetWindowPos(nullptr, client.Width() - 3 * w, 0, w, h, SWP_NOZORDER);
    m_btnMin.SetWindowPos(nullptr, client.Width() - 2 * w, 0, w, h, SWP_NOZORDER);
    m_btnClose.SetWindowPos(nullptr, client.Width() - w, 0, w, h, SWP_NOZORDER);
}

CString CDlgLogin::GetPlatformTitle(int languageIndex)
{
    switch (languageIndex) {
    case 1:
        return CString(L"vexra \x8F66\x8F7D\x89C6\x9891\x76D1\x63A7\x5E73\x53F0");
    case 2:
        return CString(L"vexra \x8ECA\x8F09\x8996\x983B\x76E3\x63A7\x5E73\x81FA");
    default:
        return CString(L"vexra vehicle video surveillance");
    }
}

void CDlgLogin::DrawExtra(CDC* pDC)
{
    if (!CFeatureBits::GetInstance().HasPlatformTitle())
        return;
    HDC hdc = pDC->GetSafeHdc();
    CString title = GetPlatformTitle(CLangConfig::GetInstance().GetLanguageIndex());
    HGDIOBJ oldFont = SelectObject(hdc, CUiFonts::GetLargeBoldFont());
    SIZE size = {};
    GetTextExtentPoint32W(hdc, title, title.GetLength(), &size);
    RECT r = {100, 70, 100 + size.cx, 100 + size.cy};
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, RGB(255, 255, 255));
    DrawTextW(hdc, title, title.GetLength(), &r, DT_WORDBREAK | DT_VCENTER);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
}

void CDlgLogin::OnSize(UINT type, int cx, int cy)
{
    CImageBackDlg::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED)
        return;
    if (CFeatureBits::GetInstance().IsDeviceCallEdition()) {
        CRect r;
        GetWindowRect(&r);
        // This edition is held at the top left corner in a fixed size. A move that changes the
        // size brings WM_SIZE again; the rectangle then matches and the rounded region is set in
        // that second pass.
        if (r.left != 0 || r.top != 0 || r.Width() != 1095 || r.Height() != 678) {
            MoveWindow(0, 0, 1095, 678);
            return;
        }
    }
    SetRoundedWindowRegion(m_hWnd);
}

// The dialog is dragged from any point of its background. The move starts from a real press, not
// from the hit test: under Wine a move loop started from the hit test follows a mouse that merely
// passes over the window, with no button held.
void CDlgLogin::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    POINT screen = {point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    ::SendMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
}

HBRUSH CDlgLogin::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    const int id = pWnd ? ::GetDlgCtrlID(pWnd->GetSafeHwnd()) : 0;
    switch (id) {
    case IDC_LOGIN_STATIC_HIDDEN:
    case IDC_LOGIN_USER_LABEL:
    case IDC_LOGIN_PASSWORD_LABEL:
    case IDC_LOGIN_SERVER_LABEL:
    case IDC_LOGIN_PORT_LABEL:
        if (CFeatureBits::GetInstance().IsDeviceCallEdition())
            ::SetTextColor(pDC->GetSafeHdc(), RGB(255, 255, 255));
        ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
        // The hollow brush paints nothing behind the label, and with the transparent mode set
        // above, the background picture shows through.
        return m_hHollowBrush;
    default:
        return CImageBackDlg::OnCtlColor(pDC, pWnd, ctlColor);
    }
}

// ---- commands -----------------------------------------------------------------------------

BOOL CDlgLogin::PreTranslateMessage(MSG* pMsg)
{
    // The message carries the wanted layout in lParam. It is switched to here and the message
    // ends, so the default handling does not run as well.
    if (pMsg->message == WM_INPUTLANGCHANGEREQUEST) {
        ActivateKeyboardLayout(reinterpret_cast<HKL>(pMsg->lParam), KLF_REPLACELANG);
        return TRUE;
    }
    m_tipHost.RelayEvent(pMsg);
    // Enter logs in and Esc closes, as in any dialog.
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_LOGIN_EXIT:
    case IDC_LOGIN_CLOSE:
        OnExit();
        return TRUE;
    case IDC_LOGIN_MIN:
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    case IDC_LOGIN_PORTSET:
        OnPortSettings();
        return TRUE;
    case IDC_LOGIN_REMEMBER:
        if (code == BN_CLICKED)
            OnRememberClicked();
        return TRUE;
    case IDC_LOGIN_AUTO:
        if (code == BN_CLICKED)
            OnAutoLoginClicked();
        return TRUE;
    case IDC_LOGIN_USER:
        if (code == CBN_SELCHANGE) {
            OnUserSelected();
            return TRUE;
        }
        break;
    case IDC_LOGIN_SERVER:
        if (code == CBN_SELCHANGE) {
            OnServerSelected();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CImageBackDlg::OnCommand(wParam, lParam);
}

// The base version is not called, since it would close the dialog. Enter and the login button only
// start or cancel a login; the end with IDOK comes from the hand-over timer.
void CDlgLogin::OnOK() { OnLogin(); }

BOOL CDlgLogin::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_LOGIN_RESULT) {
        OnLoginResult(static_cast<int>(wParam));
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_LOADER_STEP) {
        OnLoaderProgress(static_cast<int>(wParam), lParam);
        *pResult = 0;
        return TRUE;
    }
    return CImageBackDlg::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgLogin::OnRememberClicked()
{
    // The box reports the click before it flips: ticked now means it is being unticked.
    if (m_chkRemember.m_bChecked)
        m_chkAuto.SetCheck(0);
}

void CDlgLogin::OnAutoLoginClicked()
{
    // The reverse case, again read before the flip: unticked now means it is being ticked, and an
    // automatic login needs a remembered one. Unticking it leaves the other box as it is.
    if (!m_chkAuto.m_bChecked)
        m_chkRemember.SetCheck(1);
}

void CDlgLogin::OnTimer(UINT_PTR id)
{
    if (id == kTimerStart) {
        KillTimer(kTimerStart);
        const bool autoLogin = GetAppSettings().GetAutoLogin() != 0;
        if (autoLogin)
            m_chkAuto.SetCheck(1);
        // Fills in the saved password and server first; OnLogin reads them back from the controls.
        OnUserSelected();
        if (autoLogin)
            OnLogin();
        return;
    }
    // The timer keeps firing, every 100 ms, until the main window exists and is ready. It is
    // stopped before the hand-over begins, so that runs once.
    if (id == kTimerHandOver) {
        CClientApp* app = GetClientApp();
        CMainDlg* main = app ? app->GetMainDlg() : nullptr;
        if (!main || !app->IsMainWindowReady())
            return;
        KillTimer(kTimerHandOver);
        // The main window takes linkdesk's one login slot once signalled: give it up first.
        UnregisterLoginCallback();
        if (main->GetSafeHwnd())
            ::SetForegroundWindow(main->GetSafeHwnd());
        main->SignalLogin(1);
        ReadControls();
        EndDialog(IDOK);
        return;
    }
    CImageBackDlg::OnTimer(id);
}

// ---- saved logins -------------------------------------------------------------------------

void CDlgLogin::OnUserSelected()
{
    ReadControls();
    const int selected = m_cmbUser.GetCurSel();
    if (selected < 0)
        return;
    // CBN_SELCHANGE arrives before the edit part shows the new entry, so the name is taken from
    // the list; ReadControls above may still have fetched the old one.
    m_cmbUser.GetLBText(selected, m_strUser);
    CString password, server;
    if (m_savedLogins.Find(m_strUser, nullptr, password, server)) {
        SavedLogins::Wipe(m_strPassword);
        m_strPassword = password;
        SavedLogins::Wipe(password);
        // The order matters: WriteControls puts back the server read above, then the saved server
        // is selected over it, and ReadControls carries that choice into m_strServer.
        WriteControls();
        SelectServerByPrefix(server);
        ReadControls();
        m_chkRemember.SetCheck(1);
    } else {
        m_chkRemember.SetCheck(0);
        WriteControls();
    }
}

void CDlgLogin::SelectServerByPrefix(const CString& server)
{
    // The list's prefix search starts after the first entry and wraps round.
    int at = static_cast<int>(
        ::SendMessageW(m_cmbServer.GetSafeHwnd(), CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(server.GetString())));
    if (at != CB_ERR)
        m_cmbServer.SetCurSel(at);
}

void CDlgLogin::OnServerSelected()
{
    ReadControls();
    const int user = m_cmbUser.GetCurSel();
    const int server = m_cmbServer.GetCurSel();
    // A login is looked up by the pair here, so both must be chosen from their lists; a typed name
    // or server ends the search.
    if (user < 0 || server < 0)
        return;
    CString userText, serverText;
    m_cmbUser.GetLBText(user, userText);
    m_cmbServer.GetLBText(server, serverText);
    CString password, found;
    if (m_savedLogins.Find(userText, serverText, password, found)) {
        m_strUser = userText;
        m_strServer = serverText;
        SavedLogins::Wipe(m_strPassword);
        m_strPassword = password;
        SavedLogins::Wipe(password);
        WriteControls();
        m_cmbServer.SetCurSel(server);
        m_chkRemember.SetCheck(1);
    } else {
        m_chkRemember.SetCheck(0);
    }
}

void CDlgLogin::UpdateSavedLogins()
{
    m_savedLogins.Update(m_strUser, m_strPassword, m_strServer, m_chkRemember.m_bChecked != FALSE);
    if (m_chkAuto.m_bChecked)
        GetAppSettings().SetAutoLogin(1);
}

// Runs after an accepted login, so a server that refused the user is not stored here as the last
// one. The server also moves to the top of its list.
void CDlgLogin::SaveLogin()
{
    int at = static_cast<int>(::SendMessageW(m_cmbServer.GetSafeHwnd(), CB_FINDSTRING, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(m_strServer.GetString())));
    if (at != CB_ERR)
        ::SendMessageW(m_cmbServer.GetSafeHwnd(), CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    ::SendMessageW(m_cmbServer.GetSafeHwnd(), CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(m_strServer.GetString()));
    m_cmbServer.SetCurSel(0);
    if (CClientApp* app = GetClientApp())
        app->SetLoggedIn(m_strServer, m_strUser);
    CClientConfig& config = GetAppSettings();
    config.SetLoginName(m_strUser);
    config.SetDirSvr(m_strServer);
    config.SetAutoLogin(m_chkAuto.m_bChecked ? 1 : 0);
    CreateUserFolder();
}

void CDlgLogin::CreateUserFolder()
{
    m_strUserFolder = CAppPaths::GetInstance().GetLoginFolder(m_strUser, m_strServer);
    CreateDirectoryW(m_strUserFolder, nullptr);
}

// ---- the login ----------------------------------------------------------------------------

void CALLBACK CDlgLogin::LoginStatusCallback(int code, void* user)
{
    // The pointer is the dialog given at registration. Nothing is handled here: the code is
    // posted, so OnLoginResult runs later from the dialog's message loop.
    CDlgLogin* self = static_cast<CDlgLogin*>(user);
    ::PostMessageW(self->m_hWnd, WM_LOGIN_RESULT, static_cast<WPARAM>(code), 0);
}

void CDlgLogin::RegisterLoginCallback()
{
    LINKDESK_RegLoginMsg(this, LoginStatusCallback);
    m_bCallbackRegistered = true;
}

void CDlgLogin::UnregisterLoginCallback()
{
    // Only while the slot is ours: after the hand-over it belongs to the main window.
    if (!m_bCallbackRegistered)
        return;
    LINKDESK_RegLoginMsg(nullptr, nullptr);
    m_bCallbackRegistered = false;
}

void CDlgLogin::StopLoader()
{
    // Every download of the chain, not only the device list: a step of an abandoned chain must not
    // reach a later login.
    if (m_nLoaderRunning)
        m_loader.StopAll();
    // With the flag at 0, a step message already waiting in the queue is dropped by
    // OnLoaderProgress.
    InterlockedExchange(&m_nLoaderRunning, 0);
}

void CDlgLogin::SetInputsEnabled(BOOL enable)
{
    // IDOK is not in the list: it stays usable while a login runs and serves as the cancel button,
    // with text 10003 instead of 10103.
    for (int id : {IDC_LOGIN_USER, IDC_LOGIN_HIDDEN_EDIT, IDC_LOGIN_PASSWORD, IDC_LOGIN_SERVER, IDC_LOGIN_PORT,
                   IDC_LOGIN_REMEMBER, IDC_LOGIN_AUTO})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
    ::SetDlgItemTextW(m_hWnd, IDOK, LangText(enable ? 10103 : 10003));
}

void CDlgLogin::OnLogin()
{
    // Pressed during a login, the button cancels it. The callback is given up before the logout,
    // and a result already posted finds m_bBusy at 0 and is dropped.
    if (m_bBusy) {
        UnregisterLoginCallback();
        LINKDESK_LogoutDirSvr();
        StopLoader();
        m_bBusy = 0;
        SetInputsEnabled(TRUE);
        return;
    }
    ReadControls();
    m_strUser = Trimmed(m_strUser);
    if (m_strUser.IsEmpty()) {
        ShowText(LangText(10108));
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_LOGIN_USER));
        return;
    }
    m_strServer = Trimmed(m_strServer);
    if (m_strServer.IsEmpty()) {
        ShowText(LangText(10110));
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_LOGIN_SERVER));
        return;
    }
    // Registered before the login starts, so that an answer that comes at once has somewhere to
    // go.
    RegisterLoginCallback();
    int started;
    {
        // The ANSI copies live only in this block and are wiped at its end, right after the call.
        CAnsiText server(m_strServer), user(m_strUser), password(m_strPassword);
        started = LINKDESK_LoginDirSvr(server.Get(), m_nPort, "", user.Get(), password.Get(), 0);
    }
    if (CClientApp* app = GetClientApp())
        app->SetLoginInfo(m_strServer, m_nPort, L"", m_strUser, m_strPassword);
    // Must be set before LoginFailed below, which does nothing while m_bBusy is 0.
    m_bBusy = 1;
    SetInputsEnabled(FALSE);
    // No chain has run for this login yet; a flag left at 1 would make OnLoginResult skip the
    // success.
    InterlockedExchange(&m_nLoaderRunning, 0);
    // No login was started (no socket): say so instead of waiting for an answer that never comes.
    if (started != 0) {
        Trace(L"the directory login could not start");
        LoginFailed(10120);
    }
}

void CDlgLogin::LoginFailed(int textId)
{
    if (!m_bBusy)
        return;
    LINKDESK_LogoutDirSvr();
    StopLoader();
    ShowText(LangText(textId));
    SetInputsEnabled(TRUE);
    m_bBusy = 0;
}

void CDlgLogin::OnLoginResult(int code)
{
    // A result posted before a cancel can still arrive after it.
    if (!m_bBusy)
        return;
    switch (code) {
    case GPS_LOGIN_SUCCESS:
        // linkdesk logs in again by itself after a lost connection: one chain is enough.
        if (m_nLoaderRunning)
            break;
        m_cmbServer.AddToHistory(m_strServer);
        m_cmbUser.AddToHistory(m_strUser);
        UpdateSavedLogins();
        SaveLogin();
        if (CClientApp* app = GetClientApp())
            app->NotifyLoginServer(m_strServer, m_nPort);
        // Set before the first download starts, as OnLoaderProgress drops steps while it is 0.
        InterlockedExchange(&m_nLoaderRunning, 1);
        m_loader.SetWindow(m_hWnd, WM_LOADER_STEP);
        m_loader.StartAppInfo();
        break;
    case GPS_LOGIN_DISCNT:
        // linkdesk tries again by itself, so the dialog stays busy and shows no failure.
        break;
    case GPS_LOGIN_REFUSED_1:
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_LOGIN_USER));
        LoginFailed(FailureTextId(code));
        break;
    case GPS_LOGIN_NEED_UPGRADE:
        StartUpgrader();
        break;
    default:
        LoginFailed(FailureTextId(code));
        break;
    }
    // The cases above may have shown a modal box or ended the dialog, so the window is checked
    // first. The rewrite puts the trimmed user and server into the controls.
    if (m_hWnd && ::IsWindow(m_hWnd))
        WriteControls();
}

// The chain runs through app info, version check, user info, device list, alarm shield and, where
// allowed, map markers. A step message reports one download as finished and the case for it starts
// the next; LOADER_STEP_DONE ends the chain.
void CDlgLogin::OnLoaderProgress(int step, LPARAM value)
{
    if (!m_bBusy || !m_nLoaderRunning)
        return;
    switch (step) {
    case LOADER_STEP_DONE:
        if (CClientApp* app = GetClientApp())
            app->OnLoginFinished(1);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        // The main window may not be ready yet, so a timer waits for it. The login button is
        // disabled above because a press now would still cancel the login.
        SetTimer(kTimerHandOver, kHandOverMs);
        break;
    case LOADER_STEP_FAILED:
        LoginFailed(10124);
        break;
    case LOADER_STEP_APPINFO:
        CheckVersion(static_cast<uint32_t>(value));
        break;
    case LOADER_STEP_DEVICES:
        m_loader.StartAlarmShield();
        break;
    case LOADER_STEP_SHIELD:
        // Both the server's switch and the user's right are needed; with either missing, the
        // markers are skipped and the end is announced directly.
        if (CServerSwitches::GetInstance().HasSwitch0() && CRightList::GetInstance().HasRight(kRightMapMarkers))
            m_loader.StartMapMarkers();
        else
            m_loader.Notify(LOADER_STEP_DONE, 0);
        break;
    case LOADER_STEP_MARKERS:
        m_loader.Notify(LOADER_STEP_DONE, 0);
        break;
    case LOADER_STEP_USERINFO:
        m_loader.StartDeviceList();
        break;
    default:
        break;
    }
}

// ---- versions and the upgrade -------------------------------------------------------------

void CDlgLogin::CheckVersion(uint32_t serverVersion)
{
    // The server's number is unsigned: one above 2^31 is a newer server, never an older one.
    const int client = GetClientVersion();
    // A negative client number counts as 0, since a plain cast would turn -1 into the highest
    // version of all.
    const uint32_t clientVersion = client < 0 ? 0u : static_cast<uint32_t>(client);
    // With client 130 and server 120 the login ends here: the server's download page is opened,
    // the text is shown, and the dialog closes with IDCANCEL.
    if (clientVersion > serverVersion) {
        ClientUpgrade::OpenDownloadPage(CClientApp::CurrentServerWebRoot());
        ShowText(LangText(10137));
        EndDialog(IDCANCEL);
        return;
    }
    // With client 120 and server 130 the upgrade is offered, not forced: any answer but IDOK falls
    // through to StartUserInfo and the login goes on.
    if (clientVersion < serverVersion) {
        wchar_t notes[260] = {};
        if (CClientApp* app = GetClientApp())
            app->GetReleaseNotesUrl(notes);
        CUpgradePromptDlg prompt(this);
        prompt.SetAddress(notes);
        if (prompt.DoModal() == IDOK) {
            StartUpgrader();
            return;
        }
    }
    m_loader.StartUserInfo();
}

void CDlgLogin::StartUpgrader()
{
    CClientApp* app = GetClientApp();
    // For a program file client.exe, port 7000 and web port 80 the argument reads
    // client.exe;vexra;host,7000;vexra;80, with the server in place of host. Without an
    // application object the web port is 0.
    ClientUpgrade::Start(m_strServer, m_nPort, app ? static_cast<int>(app->GetAppInfo().dwWebPort) : 0);
    EndDialog(IDCANCEL);
}

// ---- leaving ------------------------------------------------------------------------------

void CDlgLogin::OnExit()
{
    if (m_bBusy) {
        StopLoader();
        UnregisterLoginCallback();
        LINKDESK_LogoutDirSvr();
        m_bBusy = 0;
    }
    InterlockedExchange(&m_nLoaderRunning, 0);
    EndDialog(IDCANCEL);
}

void CDlgLogin::OnPortSettings()
{
    CPortDlg dialog(this);
    // The answer is not looked at: the port is read from the settings again whichever way the
    // dialog was closed.
    dialog.DoModal();
    // The number is what logs in; the text follows it so no stale text is used later.
    m_nPort = static_cast<uint16_t>(GetAppSettings().GetDirPort());
    m_strPort.Format(L"%d", static_cast<int>(m_nPort));
    ::SetDlgItemTextW(m_hWnd, IDC_LOGIN_PORT, m_strPort);
}

void CDlgLogin::OnDestroy()
{
    UnregisterLoginCallback();
    m_loader.StopAll();
    // The base class must let go of the bare pointer before reset frees the image.
    SetBackgroundImage(nullptr);
    m_pBackImage.reset();
    SavedLogins::Wipe(m_strPassword);
    CImageBackDlg::OnDestroy();
}
