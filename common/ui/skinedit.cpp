/*
 * Runs one cell edit from creation to self-deletion. OnCreate takes over the list's font, selects
 * the initial text and grabs the focus; OnChar widens the box while typing. Losing the focus is
 * the single way an edit is reported, so Enter and Esc merely hand the focus back to the list, and
 * OnKillFocus sends the result and destroys the window.
 */
#include "skinedit.h"
#include <windows.h>
#include <commctrl.h>
#include <vector>

CSkinEdit::CSkinEdit(int item, int subItem, const CString& initialText)
    : m_nItem(item), m_nSubItem(subItem), m_strInitText(initialText), m_bEscape(FALSE)
{
}

int CSkinEdit::OnCreate(LPCREATESTRUCTW cs)
{
    int result = CEdit::OnCreate(cs);
    if (result == -1)
        return -1;
    HWND list = ::GetParent(m_hWnd);
    SetFont(reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)), TRUE);
    SetWindowText(m_strInitText);
    SetFocus();
    SendMessage(EM_SETSEL, 0, m_strInitText.GetLength());
    SendMessage(EM_SCROLLCARET);
    return result;
}

BOOL CSkinEdit::PreTranslateMessage(MSG* pMsg)
{
    // Dispatched here and reported as handled, which keeps the key from the dialog.
    // TranslateMessage is still needed: it makes the WM_CHAR that OnChar waits for.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE ||
                                        pMsg->wParam == VK_DELETE || GetKeyState(VK_CONTROL) < 0)) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CSkinEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    HWND list = ::GetParent(m_hWnd);
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        // The flag must be set before the focus moves: SetFocus runs OnKillFocus, which deletes
        // this object before returning, so nothing may follow but the return.
        if (ch == VK_ESCAPE)
            m_bEscape = TRUE;
        ::SetFocus(list);
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
    // Grow with the text, never past the list's right edge.
    CString text;
    GetWindowText(text);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    RECT rc, listClient;
    GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&rc), 2);
    ::GetClientRect(list, &listClient);
    // The box grows but doesn't shrink. At left 100 and width 60, a text 80 wide asks for right
    // edge 185; a list 170 wide caps it, giving width 70.
    if (rc.right - rc.left < size.cx + 5) {
        int right = rc.left + size.cx + 5;
        if (right > listClient.right)
            right = listClient.right;
        MoveWindow(rc.left, rc.top, right - rc.left, rc.bottom - rc.top);
    }
}

void CSkinEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CString text;
    GetWindowText(text);
    // A writable copy with its terminating null, alive until the synchronous send returns.
    std::vector<wchar_t> buffer(text.GetString(), text.GetString() + text.GetLength() + 1);
    HWND list = ::GetParent(m_hWnd);
    NMLVDISPINFOW info = {};
    info.hdr.hwndFrom = list;
    info.hdr.idFrom = kControlId;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_nItem;
    info.item.iSubItem = m_nSubItem;
    // Null text tells the receiver that the edit was cancelled.
    info.item.pszText = m_bEscape ? nullptr : buffer.data();
    info.item.cchTextMax = text.GetLength();
    ::SendMessageW(::GetParent(list), WM_NOTIFY, static_cast<WPARAM>(::GetDlgCtrlID(list)),
                   reinterpret_cast<LPARAM>(&info));
    DestroyWindow();  // deletes this
}

// The object must therefore come from new.
void CSkinEdit::PostNcDestroy() { delete this; }
