/*
 * Gives C++ objects the messages of Win32 windows. Attaching an object enters its HWND in
 * CHandleMap and, when subclassing, puts StandardWndProc in place of the window's procedure, which
 * is kept in m_pfnSuper. A message then goes from StandardWndProc through Dispatch, which catches
 * exceptions, to WindowProc, which picks a virtual handler, and back to the replaced procedure
 * through Default(). Default() takes its arguments from the thread's t_current, so it belongs
 * inside a handler. WM_NCDESTROY is the last step: the object is detached first and PostNcDestroy
 * runs after that.
 */
#include "cwnd.h"
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include "cdc.h"
#include "cfont.h"
#include "cimagelist.h"
#include "cmenu.h"
#include "coledroptarget.h"
#include "createhook.h"
#include "cwinthread.h"
#include "dispatcherror.h"
#include "handlemap.h"
#include "moduleactivation.h"

namespace {
// The message being handled on this thread, for Default().
thread_local MSG t_current = {};

const wchar_t kDefaultClass[] = L"VxWnd";

// Wraps a DC handed in by a message for the length of one handler call.
class CBorrowedDC {
public:
    explicit CBorrowedDC(HDC hdc) { m_dc.Attach(hdc); }
    // The DC belongs to the sender of the message, so it is let go before m_dc is destroyed.
    ~CBorrowedDC() { m_dc.Detach(); }
    CDC* Get() { return &m_dc; }
private:
    CDC m_dc;
};

// lParam holds the control's handle in a control notification and is 0 for menu and accelerator
// commands, which have no child to reflect to.
bool IsReflectableCommand(LPARAM lParam) { return lParam != 0; }
}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

CWnd::~CWnd()
{
    // An object that merely holds the handle, without being the one mapped to it, leaves the
    // window alone.
    if (m_hWnd && CHandleMap::Lookup(m_hWnd) == this) {
        // The object goes first: its derived parts are gone, so the window must not reach it.
        HWND hWnd = m_hWnd;
        // This clears m_hWnd, hence the copy above. The WM_DESTROY and WM_NCDESTROY sent by the
        // DestroyWindow below no longer reach this object, so OnDestroy and PostNcDestroy do not
        // run on this path. A class that relies on them must have its window destroyed before the
        // object.
        UnsubclassWindow();
        CHandleMap::Remove(hWnd);
        ::DestroyWindow(hWnd);
    }
}

CWnd* CWnd::FromHandle(HWND hWnd) { return CHandleMap::LookupOrTemporary(hWnd); }
CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return CHandleMap::Lookup(hWnd); }
// After this call, pointers obtained from FromHandle, GetDC or GetSystemMenu for unattached
// handles are no longer valid. Code that needs a window for longer should keep the HWND and wrap
// it again.
void CWnd::DeleteTempMap()
{
    CHandleMap::DeleteTemporary();
    CDC::DeleteTempMap();
    CMenu::DeleteTempMap();
    CImageList::DeleteTempMap();
}

// Fails for a null handle, for an object that already has a window and for a handle that already
// has an object, so the mapping stays one to one. The window procedure is untouched and m_pfnSuper
// stays null.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd || CHandleMap::Lookup(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    CHandleMap::Add(hWnd, this);
    return TRUE;
}

// Does not put the old window procedure back. For a subclassed window use UnsubclassWindow: with
// the map entry alone removed, StandardWndProc would hand its messages to ::DefWindowProcW and
// bypass the replaced procedure.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        CHandleMap::Remove(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::AttachAndSubclass(HWND hWnd)
{
    m_hWnd = hWnd;
    // The map entry must exist before the procedure is replaced, because StandardWndProc finds the
    // object through it. Nothing is checked here; SubclassWindow tests its arguments before
    // calling.
    CHandleMap::Add(hWnd, this);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StandardWndProc)));
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!hWnd || m_hWnd || CHandleMap::Lookup(hWnd) || !::IsWindow(hWnd))
        return FALSE;
    AttachAndSubclass(hWnd);
    // Comes after the attachment so that an override can already use m_hWnd and send messages to
    // the window.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* pParent)
{
    if (!pParent)
        return FALSE;
    // A missing control gives a null handle, which SubclassWindow turns into FALSE.
    return SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    // The old procedure is restored only while ours is the outermost one. If other code has
    // subclassed the window since, writing m_pfnSuper here would cut that code out of the chain.
    if (m_pfnSuper && ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(StandardWndProc))
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

LPCWSTR CWnd::GetDefaultClassName()
{
    // The static initialiser registers the class on the first call only, even when several threads
    // arrive together.
    static ATOM atom = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        // Without CS_DBLCLKS the window would get a second WM_LBUTTONDOWN and OnLButtonDblClk
        // would never be called.
        wc.style = CS_DBLCLKS;
        // On attachment this becomes m_pfnSuper, so Default() ends in the system's default
        // handling.
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kDefaultClass;
        return ::RegisterClassExW(&wc);
    }();
    (void)atom;
    return kDefaultClass;
}

// An override may change any creation parameter, and FALSE cancels the creation before a window
// exists. One that does not call this version must supply a class name itself when the caller
// passed null.
BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = GetDefaultClassName();
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND hParent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    CREATESTRUCTW cs = {};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = hParent;
    cs.hMenu = idOrMenu;
    cs.hInstance = ::GetModuleHandleW(nullptr);
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
        return FALSE;
    CModuleActivation activation;
    // Names this object to the creation hook, which attaches it to the new window early enough for
    // OnCreate to be called. PreCreateWindow therefore has to run before this point: a window
    // created inside it must not be taken for this one.
    CCreateHook::Begin(this);
    HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    CCreateHook::End();
    // Should the hook have missed the window, attach it now rather than leave it orphaned.
    if (hWnd && !m_hWnd)
        SubclassWindow(hWnd);
    // hWnd is tested before m_hWnd, here and above, for a reason: a creation that fails late sends
    // WM_NCDESTROY, and PostNcDestroy may then have deleted this object, so its members must not
    // be read.
    return hWnd != nullptr && m_hWnd == hWnd;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* pParent,
                    UINT id, LPVOID param)
{
    // Converts edges to position and size: a rect of (10, 20, 110, 70) gives x 10, y 20, width 100
    // and height 50. The id travels in the menu parameter, which Win32 reads as the child id only
    // for WS_CHILD windows; for others it is a menu handle.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParent ? pParent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* pParent, UINT id,
                  LPVOID param)
{
    // WS_CHILD is forced on, so a parent is required: Win32 refuses to create a child window
    // without one.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, pParent, id, param);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // WM_DESTROY and WM_NCDESTROY are handled before this returns. If PostNcDestroy deletes the
    // object, the caller must not touch it afterwards.
    return ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CWnd::StandardWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CHandleMap::Lookup(hWnd);
    if (!pWnd)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    // Handlers often cause further messages, sent straight into this procedure before they return.
    // If a WM_SIZE handler moves its own window, the nested WM_MOVE overwrites t_current;
    // restoring the copy makes a later Default() in the outer handler forward WM_SIZE again.
    MSG saved = t_current;
    t_current.hwnd = hWnd;
    t_current.message = message;
    t_current.wParam = wParam;
    t_current.lParam = lParam;
    LRESULT result = pWnd->Dispatch(message, wParam, lParam);
    // pWnd may have been deleted by Dispatch, so only locals and thread data are used from here
    // on.
    t_current = saved;
    return result;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied because a handler may detach or delete the object before the handle is needed for the
    // report.
    const HWND hWnd = m_hWnd;
    // Handled apart from the general case so that the drop target is revoked whether the handler
    // returns or throws.
    if (message == WM_DESTROY) {
        LRESULT result = 0;
        try {
            result = WindowProc(message, wParam, lParam);
        } catch (...) {
            CDispatchError::ReportCurrent(L"WM_DESTROY", hWnd, message);
        }
        // OLE keeps the registration, and the target's address, until it is revoked while the
        // window still exists; a later window with the same handle would receive its drags.
        COleDropTarget::RevokeWindow(hWnd);
        return result;
    }
    if (message == WM_NCDESTROY) {
        LRESULT result = 0;
        try {
            result = WindowProc(message, wParam, lParam);
        } catch (...) {
            CDispatchError::ReportCurrent(L"WM_NCDESTROY", hWnd, message);
        }
        // Runs after a throwing handler too, otherwise the map would keep an entry for a dead
        // window. Only the local result is used after it.
        FinishNcDestroy();  // may delete this
        return result;
    }
    try {
        return WindowProc(message, wParam, lParam);
    } catch (...) {
        // A failed paint left the update region: the report's message box would paint again,
        // and fail again, for as long as it is open.
        if (message == WM_PAINT && ::IsWindow(hWnd))
            ::ValidateRect(hWnd, nullptr);
        wchar_t where[40];
        // For WM_PAINT the text is "window message 0x000F". _snwprintf leaves out the terminator
        // when the text fills the buffer, so it is set by hand.
        _snwprintf(where, 40, L"window message 0x%04X", message);
        where[39] = 0;
        CDispatchError::ReportCurrent(where, hWnd, message);
        // A failed creation handler must fail the creation.
        if (message == WM_CREATE)
            return -1;
        return 0;
    }
}

void CWnd::FinishNcDestroy()
{
    HWND hWnd = m_hWnd;
    // Detaching comes before PostNcDestroy: with m_hWnd null, an override that does "delete this"
    // reaches a destructor that does not try to destroy the window again.
    UnsubclassWindow();
    if (hWnd)
        CHandleMap::Remove(hWnd);
    m_hWnd = nullptr;
    if (CWinThread* pThread = CWinThread::GetCurrent()) {
        // Losing the thread's main window ends its message loop. This also has to precede
        // PostNcDestroy, after which this may be gone.
        if (pThread->m_pMainWnd == this) {
            pThread->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
    }
    try {
        PostNcDestroy();
    } catch (...) {
        CDispatchError::ReportCurrent(L"PostNcDestroy");
    }
}

void CWnd::PostNcDestroy() {}

void CWnd::PreSubclassWindow() {}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Forwards the message as it arrived: a handler that changes its own parameters does not affect
// this call and must use DefWindowProc with the new values. Changes made to a structure that
// lParam points to are seen.
LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(MSG* pMsg)
{
    // A message posted to the thread has a null hwnd, so the loop does not run and the result is
    // FALSE.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = CHandleMap::Lookup(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        // GetParent returns the owner for a popup window. Stopping at the first window without
        // WS_CHILD keeps a dialog's keystrokes from its owner's PreTranslateMessage.
        if (!(::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL CWnd::ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A window can be named as the source of its own notification; it must not be offered that as
    // if it were a child.
    if (!hChild || hChild == m_hWnd)
        return FALSE;
    CWnd* pChild = CHandleMap::Lookup(hChild);
    return pChild && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

// Handlers that return void always give the message result 0, whatever Default() returned inside
// them. A derived class that overrides this should pass on what it does not handle, or the
// handlers stop being called.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND: {
        CBorrowedDC dc(reinterpret_cast<HDC>(wParam));
        return OnEraseBkgnd(dc.Get());
    }
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MOVE:
        // The casts keep the sign: a window at x = -10 arrives with a low word of 65526, which
        // short turns back into -10. Sizes in WM_SIZE are never negative and need no cast.
        OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is signed: 120 for one notch forward, -120 for one notch back.
        return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam));
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(CPoint(lParam));
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_GETDLGCODE:
        return OnGetDlgCode();
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_CANCELMODE:
        OnCancelMode();
        return 0;
    case WM_NCLBUTTONDOWN:
        OnNcLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return 0;
    case WM_NCCALCSIZE:
        OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        return 0;
    case WM_PRINTCLIENT: {
        CBorrowedDC dc(reinterpret_cast<HDC>(wParam));
        OnPrintClient(dc.Get(), static_cast<UINT>(lParam));
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // lParam is 0 for the window's own scroll bars. Nothing is reflected then, and the handler
        // gets a null pBar.
        if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &result))
            return result;
        CWnd* pBar = lParam ? FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
        if (message == WM_HSCROLL)
            OnHScroll(LOWORD(wParam), HIWORD(wParam), pBar);
        else
            OnVScroll(LOWORD(wParam), HIWORD(wParam), pBar);
        return 0;
    }
    case WM_COMMAND:
        if (IsReflectableCommand(lParam) &&
            ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &result))
            return result;
        // FALSE from OnCommand leads to Default(), so an override should not call Default() itself
        // and then return FALSE, or the replaced procedure would see the command twice.
        if (OnCommand(wParam, lParam))
            return 0;
        return Default();
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && ReflectToChild(pHdr->hwndFrom, message, wParam, lParam, &result))
            return result;
        if (OnNotify(wParam, lParam, &result))
            return result;
        return Default();
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle, not a window, so it goes directly to
        // OnDrawItem.
        if (pItem && pItem->CtlType != ODT_MENU && ReflectToChild(pItem->hwndItem, message, wParam, lParam, &result))
            return result;
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    }
    case WM_MEASUREITEM: {
        const MEASUREITEMSTRUCT* pItem = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // This structure carries no window handle, so the control is looked up by its id.
        if (pItem && pItem->CtlType != ODT_MENU &&
            ReflectToChild(::GetDlgItem(m_hWnd, static_cast<int>(pItem->CtlID)), message, wParam, lParam, &result))
            return result;
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    }
    case WM_DELETEITEM: {
        const DELETEITEMSTRUCT* pItem = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        if (pItem && ReflectToChild(pItem->hwndItem, message, wParam, lParam, &result))
            return result;
        return Default();
    }
    case WM_COMPAREITEM: {
        const COMPAREITEMSTRUCT* pItem = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        if (pItem && ReflectToChild(pItem->hwndItem, message, wParam, lParam, &result))
            return result;
        return Default();
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &result))
            return result;
        CBorrowedDC dc(reinterpret_cast<HDC>(wParam));
        // The seven messages are numbered in the order of the CTLCOLOR_ constants, so the
        // difference is the control type: WM_CTLCOLOREDIT (0x0133) minus 0x0132 gives 1,
        // CTLCOLOR_EDIT.
        return reinterpret_cast<LRESULT>(
            OnCtlColor(dc.Get(), FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));
    }
    // A subclassed common control also receives its own control messages in the WM_USER range.
    // OnAppMessage must return FALSE for numbers it does not know so that they still reach the
    // control through Default().
    default:
        if (message >= WM_USER && OnAppMessage(message, wParam, lParam, &result))
            return result;
        return Default();
    }
}

// A result of -1 makes the creation fail, so an override should call this first and stop when it
// gets -1.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The system default destroys the window. An override that does not call this keeps the window
// open.
void CWnd::OnClose() { Default(); }
// An override that paints by itself must use BeginPaint and EndPaint, or validate the area in
// another way; otherwise WM_PAINT keeps coming back.
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
BOOL CWnd::OnAppMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
// With calcValidRects FALSE, lParam points to a single RECT, so only pParams->rgrc[0] may be used.
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnPrintClient(CDC*, UINT) { Default(); }

// The rectangle is mapped as two points in one call. With a count of 2, MapWindowPoints swaps left
// and right for a mirrored (right-to-left) window, so the rectangle stays well formed.
void CWnd::ScreenToClient(LPRECT rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::ClientToScreen(LPRECT rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2); }

void CWnd::GetWindowText(CString& text) const
{
    // The length excludes the terminator, while GetWindowTextW counts it in its limit, hence n +
    // 1. The reported length may exceed the text actually copied, so it serves only as a buffer
    // size.
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR p = text.GetBufferSetLength(n);
    ::GetWindowTextW(m_hWnd, p, n + 1);
    text.ReleaseBuffer();
}

// Returns the number of characters copied. 0 stands for an empty text as well as for a missing
// control.
int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND hItem = ::GetDlgItem(m_hWnd, id);
    if (!hItem) {
        text.Empty();
        return 0;
    }
    int n = ::GetWindowTextLengthW(hItem);
    LPWSTR p = text.GetBufferSetLength(n);
    ::GetWindowTextW(hItem, p, n + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::SetFont(CFont* pFont, BOOL redraw)
{
    // A null font makes the control use the system font. The control does not take ownership, so
    // the font must outlive its use there.
    SetFont(pFont ? static_cast<HFONT>(pFont->m_hObject) : nullptr, redraw);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    // Bits are removed before others are added, so one named in both ends up set. Style 0x50000000
    // with WS_VISIBLE (0x10000000) removed and WS_TABSTOP (0x00010000) added becomes 0x40010000.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // The window keeps its place and size, so the zeros are ignored. Pass SWP_FRAMECHANGED when a
    // border or caption style changes, since Windows caches the frame until told.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Works as ModifyStyle does, on the extended style. WS_EX_TOPMOST cannot be changed this way; it
// takes SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is always centred in its parent, even when another owner was passed.
    if (GetStyle() & WS_CHILD)
        hOwner = ::GetParent(m_hWnd);
    RECT area;
    // The area must be in the coordinates SetWindowPos expects: screen coordinates for a top-level
    // window, the parent's client coordinates for a child. Without an owner it is the primary
    // monitor's work area, which leaves out the taskbar.
    if (hOwner && !(GetStyle() & WS_CHILD))
        ::GetWindowRect(hOwner, &area);
    else if (hOwner)
        ::GetClientRect(hOwner, &area);
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Half the sum of the edges less the size: an area from 100 to 900 and a width of 300 give x =
    // 350, with 250 free on each side.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

void CWnd::DragAcceptFiles(BOOL accept) { ::DragAcceptFiles(m_hWnd, accept); }

BOOL CWnd::PrintWindow(CDC* pDC, UINT flags) const { return pDC && ::PrintWindow(m_hWnd, pDC->m_hDC, flags); }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        ::SendMessageW(hChild, message, wParam, lParam);
        // The second test avoids making a temporary wrapper for a child that has no children. A
        // child gets the message before its own descendants do.
        if (deep && ::GetTopWindow(hChild)) {
            CWnd* pChild = FromHandle(hChild);
            pChild->SendMessageToDescendants(message, wParam, lParam, deep);
        }
    }
}

// Freeing the temporary wrapper is no substitute for ReleaseDC, which must be called on this same
// window because it passes m_hWnd along with the DC.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* pDC)
{
    if (!pDC || !pDC->m_hDC)
        return 0;
    return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

// Points at live thread data that the next message overwrites, so copy it if it is needed later.
// Only hwnd, message, wParam and lParam are filled in; time and pt stay zero.
const MSG* CWnd::GetCurrentMessage() { return &t_current; }

// Tests the ids in ascending order and returns the first checked one: with 102 checked, the range
// 101 to 103 gives 102. The group's ids must lie within the range, and an id of 0 could not be
// told from "none".
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    return 0;
}
