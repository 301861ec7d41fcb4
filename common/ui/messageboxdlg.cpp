/*
 * Shows a modal message with one to three buttons and returns the answer, and closes the dialogs
 * hanging below a window. The style decides which buttons appear and which code each one returns:
 * 1 has two, 3 has three and other values have one. OnCreateExtra makes all three hidden,
 * LayOutButtons shows those the style needs, and OnOK, OnCancel and OnCommand end the dialog.
 * Layout runs from OnInitDialog and again at each DrawExtra, so it must be cheap to repeat.
 */
#include "messageboxdlg.h"
#include <vector>
#include "uidraw.h"
#include "uifonts.h"
#include "uires.h"
#include "uitext.h"
#include "uitheme.h"

namespace {
const DWORD kModalFrame = 0x80;
}  // namespace

CMessageBoxDlg::CMessageBoxDlg(int style, CWnd* pParent)
    : CSkinDialog(IDD_MESSAGEBOX, pParent), m_nStyle(style), m_pIcon(CUiImage::Create(1)), m_bButtonsMade(false)
{
    if (m_pIcon)
        m_pIcon->LoadFile(GetSkinPath() + L"msg_tip.png");
}

CMessageBoxDlg::~CMessageBoxDlg() {}

CSkinButton& CMessageBoxDlg::GetButton(int id)
{
    if (id == IDOK)
        return m_btnOK;
    if (id == IDNO)
        return m_btnNo;
    // Any id other than IDOK and IDNO gives the Cancel button.
    return m_btnCancel;
}

int CMessageBoxDlg::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    // OnCreateExtra returns 0 even when a button fails, so this flag carries its result. Left
    // false, it becomes -1 here, which makes Windows give up the window.
    m_bButtonsMade = false;
    if (CSkinDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    return m_bButtonsMade ? 0 : -1;
}

int CMessageBoxDlg::OnCreateExtra(LPCREATESTRUCTW)
{
    const DWORD style = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW;  // hidden until laid out
    CSkinButton* buttons[] = {&m_btnOK, &m_btnCancel, &m_btnNo};
    const UINT ids[] = {IDOK, IDCANCEL, IDNO};
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]->Create(L"", style, CRect(0, 0, 0, 0), this, ids[i]))
            return 0;
        buttons[i]->ShowWindow(SW_HIDE);
        // Four nulls select the theme's default set. This has to follow Create, because the button
        // takes the picture's size only once it has a window.
        buttons[i]->SetImages(nullptr, nullptr, nullptr, nullptr);
    }
    // Tab walks the z-order: Yes, No and Cancel as they stand in the row. The title bar's close
    // button is left out; it does what Escape does.
    m_btnNo.SetWindowPos(m_btnOK.m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (CSkinTitleBar* bar = GetTitleBar())
        bar->GetCloseButton().ModifyStyle(WS_TABSTOP, 0);
    SetWindowText(m_strCaption);
    m_bButtonsMade = true;
    return 0;
}

void CMessageBoxDlg::SetButtonText(CSkinButton& button, int textId)
{
    CString text = UiText(textId);
    // Layout is repeated at every paint, and SetCaption repaints the button even for an equal
    // text.
    if (button.GetCaption() != text)
        button.SetCaption(text);
}

void CMessageBoxDlg::LayOutButtons(const RECT& client)
{
    if (!m_btnOK.m_hWnd)
        return;
    if (!m_btnOK.IsWindowVisible())
        m_btnOK.ShowWindow(SW_SHOWNA);
    if (m_nStyle == 1) {
        CenterControlsInRow(m_hWnd, 2, m_btnOK, m_btnCancel);
        m_btnCancel.ShowWindow(SW_SHOWNA);
    } else if (m_nStyle == 3) {
        CenterControlsInRow(m_hWnd, 3, m_btnOK, m_btnNo, m_btnCancel);
        m_btnNo.ShowWindow(SW_SHOWNA);
        m_btnCancel.ShowWindow(SW_SHOWNA);
    } else {
        RECT button;
        m_btnOK.GetWindowRect(&button);
        // Centred, 12 pixels above the bottom edge: in a client of 400 x 200 a button of 80 x 26
        // goes to x = 160, y = 162.
        int w = button.right - button.left, h = button.bottom - button.top;
        int x = client.left + ((client.right - client.left) - w) / 2;
        int y = client.bottom - 12 - h;
        RECT now = button;
        ScreenToClient(&now);
        // Moving just on a real change avoids a repaint of the button with each paint of the
        // dialog.
        if (now.left != x || now.top != y)
            m_btnOK.MoveWindow(x, y, w, h, TRUE);
    }
    // In style 3 this button answers IDYES, hence the other text.
    SetButtonText(m_btnOK, m_nStyle == 3 ? 10028 : 10001);
    if (m_nStyle == 1 || m_nStyle == 3)
        SetButtonText(m_btnCancel, 10003);
    if (m_nStyle == 3)
        SetButtonText(m_btnNo, 10029);
}

void CMessageBoxDlg::DrawExtra(HDC hdc)
{
    RECT rc;
    GetClientRect(&rc);
    if (m_pIcon)
        m_pIcon->Draw(hdc, rc.left + 50, rc.top + 70, -1, -1);
    if (!m_strMessage.IsEmpty()) {
        HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
        ::SetTextColor(hdc, RGB(60, 60, 60));
        ::SetBkMode(hdc, TRANSPARENT);
        // A client of 400 x 200 leaves 100, 75 to 380, 140 for the text. DT_NOCLIP lets a longer
        // one run on below instead of cutting it, and DT_NOPREFIX keeps an ampersand as typed.
        RECT text = {rc.left + 100, rc.top + 75, rc.right - 20, rc.bottom - 60};
        ::DrawTextW(hdc, m_strMessage, m_strMessage.GetLength(), &text,
                    DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
        ::SelectObject(hdc, oldFont);
    }
    LayOutButtons(rc);
}

BOOL CMessageBoxDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The buttons are shown now rather than at the first paint, so the focus can start on the
    // default one and Tab finds the others.
    RECT rc;
    GetClientRect(&rc);
    LayOutButtons(rc);
    m_btnOK.SetFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose a
    // control itself.
    return FALSE;
}

BOOL CMessageBoxDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Space answer with the button that has the focus (the dialog manager would send
    // Enter to IDOK, owner-drawn buttons being no push buttons to it); with the focus elsewhere,
    // the default button answers.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_SPACE)) {
        HWND hFocus = ::GetFocus();
        int id = IDOK;
        for (int candidate : {IDCANCEL, IDNO}) {
            // The null test matters: with no focus window, a button without a window would match.
            if (hFocus && hFocus == GetButton(candidate).m_hWnd && ::IsWindowVisible(hFocus))
                id = candidate;
        }
        // Sent as a click would be, so keyboard and mouse share one path to the answer. Returning
        // TRUE afterwards keeps the key from reaching the button and pressing it again.
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetButton(id).m_hWnd));
        return TRUE;
    }
    return CSkinDialog::PreTranslateMessage(pMsg);
}

BOOL CMessageBoxDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDNO) {
        EndDialog(IDNO);
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CMessageBoxDlg::OnOK()
{
    // Styles 3 and 4 answer IDYES and the rest IDOK, so a caller must compare with the code that
    // belongs to its style.
    switch (m_nStyle) {
    case 0:
    case 1:
        EndDialog(IDOK);
        break;
    case 3:
    case 4:
        EndDialog(IDYES);
        break;
    default:
        EndDialog(IDOK);  // its one button
        break;
    }
}

void CMessageBoxDlg::OnCancel()
{
    // Boxes with one button return the same code here as from OnOK, so Escape cannot be told from
    // the button. Styles 1 and 3 report IDCANCEL.
    switch (m_nStyle) {
    case 0:
        EndDialog(IDOK);
        break;
    case 1:
    case 3:
        EndDialog(IDCANCEL);
        break;
    case 4:
        EndDialog(IDYES);
        break;
    default:
        EndDialog(IDOK);  // a box must close with Escape and Alt+F4, as its one button does
        break;
    }
}

int ShowMessageText(LPCWSTR text, int style)
{
    // The box lives on the stack for the length of DoModal, so this returns only after the user
    // has answered.
    CMessageBoxDlg dlg(style, nullptr);
    dlg.SetMessage(text);
    dlg.SetCaption(L"");
    return static_cast<int>(dlg.DoModal());
}

int ShowMessageById(int textId, int style) { return ShowMessageText(UiText(textId), style); }

namespace {
struct OwnedSearch {
    HWND hOwner;
    std::vector<HWND> found;
};

// Climbs from the dialog through its parents or owners. Every window on the way below hOwner must
// have the kModalFrame bit: if C belongs to B and B to the owner, C counts only when both have it.
// The owner itself does not count.
bool HangsBelow(HWND hDialog, HWND hOwner)
{
    for (HWND h = hDialog; h && h != hOwner;) {
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & kModalFrame))
            return false;
        HWND hParent = ::GetParent(h);
        if (!hParent)
            return false;
        h = hParent;
        if (h == hOwner)
            return true;
    }
    return false;
}

BOOL CALLBACK CollectOwned(HWND hWnd, LPARAM param)
{
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    // Returning TRUE goes on to the next window; a skipped one must not end the enumeration.
    if (pid != ::GetCurrentProcessId())
        return TRUE;
    wchar_t className[16] = {};
    ::GetClassNameW(hWnd, className, 16);
    // The class name Windows gives its standard dialogs. A longer name is cut to 15 characters and
    // still cannot match these six.
    if (wcscmp(className, L"#32770") != 0)
        return TRUE;
    if (HangsBelow(hWnd, search->hOwner))
        search->found.push_back(hWnd);
    return TRUE;
}
}  // namespace

void CloseOwnedDialogs(HWND hOwner)
{
    if (!hOwner)
        return;
    OwnedSearch search = {hOwner, {}};
    ::EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&search));
    // Collected first: closing a dialog changes the window list being enumerated.
    for (HWND hDialog : search.found) {
        // Closing one dialog can destroy others in the list that it owns, so each handle is
        // checked just before use.
        if (::IsWindow(hDialog))
            ::SendMessageW(hDialog, WM_CLOSE, 0, 0);
    }
}
