#pragma once
#include <windows.h>
#include "cstring.h"
#include "crect.h"

class CDC;
class CFont;
class CMenu;

// A window object over an HWND. Objects attached to a window (created through Create/CreateEx,
// a dialog template, SubclassWindow or Attach) are found by FromHandlePermanent from any thread;
// FromHandle gives a temporary wrapper for any other handle, valid until the thread's message
// loop goes idle.
//
// Messages arrive at WindowProc, which offers child notifications to the child first
// (OnChildNotify: reflection) and then calls the virtual handler of the message; a handler's
// default behaviour is Default(), the window procedure the object replaced. The program's own
// message numbers (WM_USER and up: WM_USER, WM_APP and registered messages) go to
// OnAppMessage; system messages without a handler of their own go straight to Default().
// No C++ exception leaves the window procedure: it is caught and reported (CDispatchError).
class CWnd {
public:
    CWnd();
    // Destroys a window that is still attached.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    static void DeleteTempMap();

    // Attach/Detach only map the handle; SubclassWindow also routes its messages here.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Both call PreSubclassWindow once the object is attached.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* pParent);
    HWND UnsubclassWindow();

    // Null class name: the layer's own window class (double clicks, arrow cursor, no background).
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* pParent, UINT id,
                        LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND hParent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* pParent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual BOOL DestroyWindow();
    static LPCWSTR GetDefaultClassName();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The replaced window procedure with the message being handled.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // A parent offers WM_COMMAND notifications, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM,
    // WM_DELETEITEM, WM_COMPAREITEM, WM_CTLCOLOR*, WM_HSCROLL and WM_VSCROLL of this child here
    // first; TRUE with *pResult set ends the parent's handling.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called after WM_NCDESTROY, when the object no longer has a window; may delete this.
    virtual void PostNcDestroy();
    // Called once the object is attached, before any further message reaches it: from
    // SubclassWindow, and from the creation hook before WM_NCCREATE. Set styles here.
    virtual void PreSubclassWindow();
    // From the target up to its top-level window, each attached window's PreTranslateMessage.
    static BOOL WalkPreTranslateTree(MSG* pMsg);

    // Handlers; each default is Default().
    virtual int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    virtual void OnMouseLeave();
    virtual BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* pOldWnd);
    virtual void OnKillFocus(CWnd* pNewWnd);
    virtual void OnContextMenu(CWnd* pWnd, CPoint point);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* pScrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* pScrollBar);
    virtual void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual LRESULT OnNcHitTest(CPoint point);
    // TRUE when handled; the default handles nothing.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor);
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT pDrawItem);
    virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT pMeasureItem);
    // Only the program's own numbers (message >= WM_USER); TRUE with *pResult set when handled.
    virtual BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void OnWindowPosChanged(WINDOWPOS* pPos);
    virtual UINT OnGetDlgCode();
    // state: WA_ACTIVE, WA_CLICKACTIVE or WA_INACTIVE.
    virtual void OnActivate(UINT state, CWnd* pOther, BOOL minimized);
    virtual void OnCaptureChanged(CWnd* pWnd);
    virtual void OnCancelMode();
    // point in screen coordinates.
    virtual void OnNcLButtonDown(UINT hitTest, CPoint point);
    virtual void OnEnable(BOOL enable);
    // WM_NCCALCSIZE; the message's result is 0.
    virtual void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* pParams);
    // WM_PRINTCLIENT: draw the client area into pDC (flags PRF_*).
    virtual void OnPrintClient(CDC* pDC, UINT flags);

    // Thin helpers over the Win32 calls of the same names.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE)
    {
        MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, rect, rgn, flags);
    }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, id, ok, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    void SetFont(CFont* pFont, BOOL redraw = TRUE);
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr)
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    HICON SetIcon(HICON icon, BOOL big)
    {
        return reinterpret_cast<HICON>(
            SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }

    // Used by the creation hook.
    void AttachAndSubclass(HWND hWnd);

protected:
    WNDPROC m_pfnSuper;  // the window procedure the object replaced; null: DefWindowProc

private:
    static LRESULT CALLBACK StandardWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void FinishNcDestroy();

public:
    // WM_INITMENUPOPUP, before a menu of this window opens: the menu (temporary wrapper), its
    // position in the parent menu and whether it is the window menu. Default: Default().
    virtual void OnInitMenuPopup(CMenu* pPopupMenu, UINT index, BOOL sysMenu);

    // WM_SETREDRAW: while off, the window does not repaint; turn it on, then Invalidate.
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }
    BOOL IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    CWnd* GetNextDlgTabItem(CWnd* pCtl, BOOL previous = FALSE) const
    {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, pCtl ? pCtl->m_hWnd : nullptr, previous));
    }
    CWnd* GetNextDlgGroupItem(CWnd* pCtl, BOOL previous = FALSE) const
    {
        return FromHandle(::GetNextDlgGroupItem(m_hWnd, pCtl ? pCtl->m_hWnd : nullptr, previous));
    }
    CWnd* ChildWindowFromPoint(POINT point, UINT flags = CWP_ALL) const
    {
        return FromHandle(::ChildWindowFromPointEx(m_hWnd, point, flags));
    }
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* FindWindow(LPCWSTR className, LPCWSTR windowName)
    {
        return FromHandle(::FindWindowW(className, windowName));
    }
    void SetDlgCtrlID(int id) { ::SetWindowLongPtrW(m_hWnd, GWLP_ID, id); }
    void MapWindowPoints(CWnd* pTo, LPPOINT points, UINT count) const
    {
        ::MapWindowPoints(m_hWnd, pTo ? pTo->m_hWnd : nullptr, points, count);
    }
    void MapWindowPoints(CWnd* pTo, LPRECT rect) const
    {
        ::MapWindowPoints(m_hWnd, pTo ? pTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
    }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* pPlacement) const
    {
        pPlacement->length = sizeof(WINDOWPLACEMENT);
        return ::GetWindowPlacement(m_hWnd, pPlacement);
    }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* pPlacement) { return ::SetWindowPlacement(m_hWnd, pPlacement); }
    void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
    void ValidateRgn(HRGN rgn) { ::ValidateRgn(m_hWnd, rgn); }
    void InvalidateRgn(HRGN rgn, BOOL erase = TRUE) { ::InvalidateRgn(m_hWnd, rgn, erase); }
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE) { return ::GetUpdateRect(m_hWnd, rect, erase); }
    void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr)
    {
        ::ScrollWindow(m_hWnd, dx, dy, rect, clip);
    }
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    void GetScrollRange(int bar, int* pMin, int* pMax) const { ::GetScrollRange(m_hWnd, bar, pMin, pMax); }
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
    }
    BOOL GetScrollInfo(int bar, LPSCROLLINFO pInfo, UINT mask = SIF_ALL) const
    {
        pInfo->cbSize = sizeof(SCROLLINFO);
        pInfo->fMask = mask;
        return ::GetScrollInfo(m_hWnd, bar, pInfo);
    }
    BOOL SetScrollInfo(int bar, LPSCROLLINFO pInfo, BOOL redraw = TRUE)
    {
        pInfo->cbSize = sizeof(SCROLLINFO);
        return ::SetScrollInfo(m_hWnd, bar, pInfo, redraw);
    }
    void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU menu) { return ::SetMenu(m_hWnd, menu); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    CMenu* GetSystemMenu(BOOL revert) const;
    BOOL FlashWindow(BOOL invert) { return ::FlashWindow(m_hWnd, invert); }
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    static void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
    BOOL ShowOwnedPopups(BOOL show = TRUE) { return ::ShowOwnedPopups(m_hWnd, show); }
    void DragAcceptFiles(BOOL accept = TRUE);
    BOOL PrintWindow(CDC* pDC, UINT flags) const;
    BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
    }
    // Sends the message to every descendant (deep: children's children too).
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
    // The window's DCs, released with ReleaseDC (temporary wrappers).
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    // The message being handled on this thread (valid inside a handler).
    static const MSG* GetCurrentMessage();
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
    }
    void CheckRadioButton(int firstId, int lastId, int checkId)
    {
        ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
    }
    // The checked button's id among firstId..lastId, 0 for none.
    int GetCheckedRadioButton(int firstId, int lastId) const;
};
