/*
 * Makes a push button paint itself and track the pointer. Attaching or creating the window
 * remembers the button type and then forces the owner-draw style, so painting arrives at DrawItem,
 * which copies the item state into members and draws background, border, icon and caption in that
 * order. The caption rectangle is handed from the icon step to the text step, which uses what the
 * icon left free. Mouse, focus and window messages change the hover flag and invalidate the
 * window; they do not draw. Icon handles are borrowed from a process-wide cache, while the
 * background snapshot belongs to the button.
 */
#include "iconbutton.h"
#include <map>
#include <mutex>
#include <utility>
#include "cwinapp.h"

namespace {
struct LoadedIcon {
    HICON handle;
    int width;
    int height;
};

// A resource icon loaded once for the process: every cell of the video grid has a button with the
// same two icons, and loading one and reading its size cost milliseconds under Wine. The handles
// live as long as the process and are never destroyed.
bool SharedIcon(HINSTANCE module, int id, LoadedIcon& out)
{
    static std::mutex lock;
    static std::map<std::pair<HINSTANCE, int>, LoadedIcon> loaded;
    // Held over the load as well as the lookup, so two threads asking for the same icon cannot
    // both load it.
    std::lock_guard<std::mutex> guard(lock);
    auto found = loaded.find({module, id});
    if (found != loaded.end()) {
        out = found->second;
        return true;
    }
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ICONINFO info = {};
    // A failure is not stored in the map, so a later call with the same id tries the load again.
    if (!icon || !GetIconInfo(icon, &info)) {
        if (icon)
            DestroyIcon(icon);
        return false;
    }
    // GetIconInfo hands out copies of both bitmaps.
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    // For an icon the system reports the centre as hot spot, so doubling it gives the size: 16
    // becomes 32. An odd size comes out one pixel short.
    out = LoadedIcon{icon, static_cast<int>(info.xHotspot * 2), static_cast<int>(info.yHotspot * 2)};
    loaded.emplace(std::make_pair(module, id), out);
    return true;
}
}

CIconButton::CIconButton()
    : m_ptImageOrg(3, 3), m_ptPressedOffset(1, 1), m_bHover(FALSE), m_bTransparent(FALSE), m_bPressed(FALSE),
      m_bFocused(FALSE), m_bDisabled(FALSE), m_bIsDefault(FALSE), m_bDrawBorder(TRUE), m_hCursor(nullptr),
      m_hBackDC(nullptr), m_hBackBitmap(nullptr), m_hBackOld(nullptr), m_bAlwaysTrack(TRUE), m_nTypeStyle(0x1F)
{
    m_icons[0] = m_icons[1] = Icon{nullptr, 0, 0};
    ResetColors();
}

CIconButton::~CIconButton()
{
    FreeIcons();
    FreeBackground();
    if (m_hWnd)
        DestroyWindow();
}

void CIconButton::ResetColors()
{
    // All three states get the same colours, so hovering shows through the border and the icon,
    // not the fill.
    m_crInBack = m_crOutBack = m_crFocusBack = GetSysColor(COLOR_BTNFACE);
    m_crInText = m_crOutText = m_crFocusText = GetSysColor(COLOR_BTNTEXT);
}

BOOL CIconButton::SubclassWindow(HWND hWnd)
{
    if (!CButton::SubclassWindow(hWnd))
        return FALSE;
    // Runs after attaching because it reads and changes the style of the live window.
    PreSubclassWindow();
    return TRUE;
}

BOOL CIconButton::SubclassDlgItem(UINT id, CWnd* pParent)
{
    return pParent && SubclassWindow(::GetDlgItem(pParent->m_hWnd, id));
}

void CIconButton::PreSubclassWindow()
{
    // The type must be read before ModifyStyle below replaces these bits with BS_OWNERDRAW. The
    // default flag is kept apart because the style can no longer express it.
    m_nTypeStyle = GetStyle() & 0x1F;
    if (m_nTypeStyle == BS_DEFPUSHBUTTON) {
        m_bIsDefault = TRUE;
        m_nTypeStyle = BS_PUSHBUTTON;
    }
    ModifyStyle(0x1F, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

BOOL CIconButton::PreCreateWindow(CREATESTRUCTW& cs)
{
    // The same split as in PreSubclassWindow, but on the creation parameters, so the window is
    // owner-drawn from the start.
    m_nTypeStyle = cs.style & 0x1F;
    if (m_nTypeStyle == BS_DEFPUSHBUTTON) {
        m_bIsDefault = TRUE;
        m_nTypeStyle = BS_PUSHBUTTON;
    }
    cs.style = (cs.style & ~0x1Fu) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

void CIconButton::FreeIcons()
{
    // The handles are the process's shared ones (SharedIcon).
    for (Icon& icon : m_icons)
        icon = Icon{nullptr, 0, 0};
}

void CIconButton::FreeBackground()
{
    if (m_hBackDC) {
        // A bitmap cannot be deleted while selected into a DC, so the old one goes back first. The
        // handles are then nulled, which makes a second call harmless and tells DrawItem to take a
        // new snapshot.
        SelectObject(m_hBackDC, m_hBackOld);
        DeleteObject(m_hBackBitmap);
        DeleteDC(m_hBackDC);
    }
    m_hBackDC = nullptr;
    m_hBackBitmap = nullptr;
    m_hBackOld = nullptr;
}

DWORD CIconButton::SetIconIds(int firstId, int secondId)
{
    // Both slots are emptied first, so an id of 0 leaves its slot empty instead of keeping the
    // earlier icon.
    FreeIcons();
    HINSTANCE module = AfxGetResourceHandle();
    int ids[2] = {firstId, secondId};
    for (int i = 0; i < 2; ++i) {
        if (!ids[i])
            continue;
        LoadedIcon icon;
        if (!SharedIcon(module, ids[i], icon)) {
            FreeIcons();
            Invalidate();
            return 1;
        }
        m_icons[i] = Icon{icon.handle, icon.width, icon.height};
    }
    if (m_hWnd)
        Invalidate();
    return 0;
}

DWORD CIconButton::SetFlatHotBorder(BOOL drawBorder, BOOL repaint)
{
    m_bDrawBorder = drawBorder;
    if (repaint && m_hWnd)
        Invalidate();
    return 0;
}

DWORD CIconButton::ReleaseBackground(BOOL repaint)
{
    // Nothing in the class clears this flag again. The snapshot is only dropped here; the next
    // DrawItem takes the new one.
    m_bTransparent = TRUE;
    FreeBackground();
    if (repaint && m_hWnd)
        Invalidate();
    return 0;
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT pDrawItem)
{
    HDC hdc = pDrawItem->hDC;
    m_bPressed = (pDrawItem->itemState & ODS_SELECTED) != 0;
    m_bFocused = (pDrawItem->itemState & ODS_FOCUS) != 0;
    m_bDisabled = (pDrawItem->itemState & ODS_DISABLED) != 0;
    RECT item = pDrawItem->rcItem;
    SetBkMode(hdc, TRANSPARENT);

    if (m_bTransparent && m_hWnd) {
        // The snapshot is taken once and reused, so later changes in the parent do not show until
        // FreeBackground runs.
        if (!m_hBackDC) {
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            HWND parent = ::GetParent(m_hWnd);
            // Finds where the button's client corner lies in the parent. For a button at (40, 10)
            // the copy starts at (40, 10) of the parent's DC and lands at (0, 0) of the snapshot.
            POINT origin = {0, 0};
            ::MapWindowPoints(m_hWnd, parent, &origin, 1);
            HDC parentDC = ::GetDC(parent);
            m_hBackDC = CreateCompatibleDC(parentDC);
            m_hBackBitmap = CreateCompatibleBitmap(parentDC, client.right, client.bottom);
            m_hBackOld = SelectObject(m_hBackDC, m_hBackBitmap);
            BitBlt(m_hBackDC, 0, 0, client.right, client.bottom, parentDC, origin.x, origin.y, SRCCOPY);
            ::ReleaseDC(parent, parentDC);
        }
        BitBlt(hdc, item.left, item.top, item.right - item.left, item.bottom - item.top, m_hBackDC, 0, 0, SRCCOPY);
    } else {
        OnDrawBackground(hdc, item);
    }
    OnDrawBorder(hdc, item);

    // Longer captions are cut to 255 characters plus the terminator.
    wchar_t caption[256] = {};
    if (m_hWnd)
        ::GetWindowTextW(m_hWnd, caption, 256);
    // DrawTheIcon moves the left edge of this copy past the icon and DrawTheText centres in the
    // rest, so the icon must be drawn first.
    RECT captionRect = item;
    BOOL hasCaption = caption[0] != 0;
    // The first icon decides whether one is drawn: with only a second id set, nothing appears.
    if (m_icons[0].handle)
        DrawTheIcon(hdc, hasCaption, item, &captionRect, m_bPressed, m_bDisabled);
    DrawTheBitmap(hdc, hasCaption, item, &captionRect, m_bPressed, m_bDisabled);
    if (hasCaption)
        DrawTheText(hdc, caption, item, &captionRect, m_bPressed, m_bDisabled);
}

void CIconButton::OnDrawBackground(HDC hdc, const RECT& rect)
{
    // Hover and press win over focus.
    COLORREF color = (m_bHover || m_bPressed) ? m_crInBack : m_bFocused ? m_crFocusBack : m_crOutBack;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

void CIconButton::OnDrawBorder(HDC hdc, const RECT& rect)
{
    if (!m_bDrawBorder)
        return;
    COLORREF topLeft, bottomRight;
    // Dark top and left edges look sunken, light ones raised. At rest there is no border, even
    // with focus.
    if (m_bPressed) {
        topLeft = GetSysColor(COLOR_BTNSHADOW);
        bottomRight = GetSysColor(COLOR_BTNHIGHLIGHT);
    } else if (m_bHover) {
        topLeft = GetSysColor(COLOR_BTNHIGHLIGHT);
        bottomRight = GetSysColor(COLOR_BTNSHADOW);
    } else {
        return;
    }
    auto line = [hdc](int x1, int y1, int x2, int y2, COLORREF color) {
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(hdc, pen);
        MoveToEx(hdc, x1, y1, nullptr);
        LineTo(hdc, x2, y2);
        SelectObject(hdc, old);
        DeleteObject(pen);
    };
    // The right and bottom of a RECT lie outside it, hence the -1. LineTo leaves out its end
    // point, so the last line runs to l - 1 to cover the bottom left corner: for a width of 20 it
    // goes from 19 to -1 and paints 19 down to 0.
    int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    line(l, b, l, t, topLeft);
    line(l, t, r, t, topLeft);
    line(r, t, r, b, bottomRight);
    line(r, b, l - 1, b, bottomRight);
}

void CIconButton::DrawTheIcon(HDC hdc, BOOL hasCaption, const RECT& item, RECT* pCaption, BOOL pressed, BOOL disabled)
{
    // Without a second icon the first one also serves at rest.
    const Icon& icon = (!pressed && !m_bHover && m_icons[1].handle) ? m_icons[1] : m_icons[0];
    int width = item.right - item.left, height = item.bottom - item.top;
    int top = item.top + (height - icon.height) / 2;
    int left;
    if (hasCaption) {
        // With the 3 pixel margin a 16 pixel icon covers 3 to 18, and the caption area starts at
        // 19, right at its edge.
        left = item.left + m_ptImageOrg.x;
        pCaption->left += icon.width + m_ptImageOrg.x;
    } else {
        left = item.left + (width - icon.width) / 2;
    }
    if (pressed) {
        // Only the icon moves here; DrawTheText shifts the caption by the same offset itself.
        left += m_ptPressedOffset.x;
        top += m_ptPressedOffset.y;
    }
    DrawStateW(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.handle), 0, left, top, icon.width, icon.height,
               DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
}

// No button of the program carries a bitmap.
void CIconButton::DrawTheBitmap(HDC, BOOL, const RECT&, RECT*, BOOL, BOOL) {}

void CIconButton::DrawTheText(HDC hdc, LPCWSTR caption, const RECT&, RECT* pCaption, BOOL pressed, BOOL disabled)
{
    if (pressed)
        OffsetRect(pCaption, m_ptPressedOffset.x, m_ptPressedOffset.y);
    // DT_CALCRECT shrinks or grows this copy to the wrapped text without drawing. The copy is then
    // centred: text 50 wide in an area from 19 to 99 moves by 15 and spans 34 to 84.
    RECT measured = *pCaption;
    DrawTextW(hdc, caption, -1, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    OffsetRect(
        &measured,
        (pCaption->right - pCaption->left - (measured.right - measured.left)) / 2 + pCaption->left - measured.left,
        (pCaption->bottom - pCaption->top - (measured.bottom - measured.top)) / 2 + pCaption->top - measured.top);
    if (disabled) {
        // The light copy, one pixel down and right, must come first so that the dark text lies on
        // top and looks engraved.
        RECT shifted = measured;
        OffsetRect(&shifted, 1, 1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(hdc, caption, -1, &shifted, DT_WORDBREAK | DT_CENTER);
        SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextW(hdc, caption, -1, &measured, DT_WORDBREAK | DT_CENTER);
        return;
    }
    bool in = m_bHover || pressed;
    SetTextColor(hdc, in ? m_crInText : m_bFocused ? m_crFocusText : m_crOutText);
    SetBkColor(hdc, in ? m_crInBack : m_bFocused ? m_crFocusBack : m_crOutBack);
    DrawTextW(hdc, caption, -1, &measured, DT_WORDBREAK | DT_CENTER);
}

void CIconButton::EndHover()
{
    // Several messages can report the end of one hover; this test avoids repainting for the later
    // ones.
    if (!m_bHover)
        return;
    m_bHover = FALSE;
    Invalidate();
}

void CIconButton::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    // A drag that began elsewhere does not light the button. A press that has slid off it does not
    // light it again either until the mouse button is released.
    if ((flags & MK_LBUTTON) && !m_bHover)
        return;
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    // While the mouse is captured, moves outside the button still arrive here, so the window under
    // the pointer has to be looked up.
    HWND under = ::WindowFromPoint(screen);
    if (under == m_hWnd) {
        if ((m_bAlwaysTrack || ::GetActiveWindow()) && !m_bHover) {
            m_bHover = TRUE;
            Invalidate();
            // One request yields one WM_MOUSELEAVE, so it is made anew each time a hover starts.
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
            TrackMouseEvent(&track);
        }
    } else {
        EndHover();
    }
}

BOOL CIconButton::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message)
{
    if (!m_hCursor)
        m_hCursor = LoadCursorW(nullptr, IDC_HAND);
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        // TRUE ends the handling, so the default code does not put the arrow back.
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, hitTest, message);
}

void CIconButton::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    EndHover();
}

BOOL CIconButton::PreTranslateMessage(MSG* pMsg)
{
    // Changed before dispatch, so the control sees an ordinary press and two quick clicks act as
    // two.
    if (pMsg->message == WM_LBUTTONDBLCLK && pMsg->hwnd == m_hWnd)
        pMsg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(pMsg);
}

BOOL CIconButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The null brush paints nothing, so what DrawItem drew is not covered by a system colour.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        *pResult = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        ::SetFocus(m_hWnd);
        return FALSE;  // the parent gets the click as usual
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CIconButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSELEAVE:
        EndHover();
        return 0;
    case WM_CANCELMODE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        EndHover();
        return result;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            EndHover();
        break;
    case WM_ENABLE:
        if (!wParam) {
            // A disabled window gets no keyboard input, so focus moves to the next tab stop, or to
            // the parent when the search finds none or comes back to this button.
            HWND parent = ::GetParent(m_hWnd);
            HWND next = parent ? ::GetNextDlgTabItem(parent, m_hWnd, FALSE) : nullptr;
            ::SetFocus(next && next != m_hWnd ? next : parent);
            EndHover();
        }
        break;
    case WM_GETDLGCODE: {
        // An owner-drawn button does not report itself as default or not, so the remembered flag
        // answers the dialog code that looks for the default button.
        LRESULT code = CButton::WindowProc(message, wParam, lParam) & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
        return code | (m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    case WM_SYSCOLORCHANGE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        // The snapshot still holds the old colours, so it is dropped along with the stored ones
        // before repainting.
        FreeBackground();
        ResetColors();
        Invalidate();
        return result;
    }
    case BM_SETSTYLE: {
        // Dialogs send this to move the default mark. The type serves as the flag, as
        // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1. The mask and OR then turn the low five
        // bits into 0x0B, BS_OWNERDRAW, whatever was asked, so the button keeps drawing itself.
        UINT type = wParam & 0x1F;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            m_bIsDefault = type;
        return CButton::WindowProc(message, (wParam & ~0x14u) | 0x0B, lParam);
    }
    // A push button has no check state, so setting is ignored and reading gives 0.
    case BM_SETCHECK:
    case BM_GETCHECK:
        return 0;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}
