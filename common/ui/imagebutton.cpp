/*
 * Draws push buttons from skin pictures and tracks the mouse over them. SetImages picks four paths
 * and LoadImages stores them and sizes the button, while GetImage reads each file when it is first
 * needed. Mouse moves take or release the capture and force a redraw; drawing then reads the
 * capture back through CurrentState to choose the picture. The derived buttons change the default
 * set, the source of the caption or the notices to the parent, and share PaintButton.
 */
#include "imagebutton.h"
#include "uifonts.h"
#include "uitheme.h"

namespace {
// The order is that of the state constants: normal, hot, pressed, disabled. Hot and pressed name
// the same file.
const LPCWSTR kDefaultSet[4] = {L"btn_bk.jpg", L"btn_bk_over.jpg", L"btn_bk_over.jpg", L"btn_bk_unenable.jpg"};
const LPCWSTR kLongSet[4] = {L"btn_long_bk.jpg", L"btn_long_bk_over.jpg", L"btn_long_bk_over.jpg",
                             L"btn_long_bk_unenable.jpg"};
}  // namespace

CImageButton::CImageButton()
    : m_hHandCursor(nullptr), m_nTextX(-1), m_nTextY(-1), m_bToggled(FALSE), m_clrHot(RGB(0, 0, 0)),
      m_clrNormal(RGB(0, 0, 0)), m_clrDisabled(RGB(127, 127, 127)), m_bBold(FALSE), m_bCaptionFromText(false)
{
    for (auto& image : m_pImages)
        image.reset(CUiImage::Create(1));
}

CImageButton::~CImageButton() {}

BOOL CImageButton::SubclassWindow(HWND hWnd)
{
    if (!CButton::SubclassWindow(hWnd))
        return FALSE;
    // Called by hand so that a control made from a dialog template also gets the owner-draw style.
    PreSubclassWindow();
    return TRUE;
}

BOOL CImageButton::SubclassDlgItem(UINT id, CWnd* pParent)
{
    if (!pParent)
        return FALSE;
    // The parent's window must exist by now, since the control is looked up in it.
    return SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(id)));
}

// The button type is a number in the low style bits, so this relies on what was there: a plain (0)
// or default (1) push button combined with BS_OWNERDRAW (11) gives 11.
void CImageButton::PreSubclassWindow() { ModifyStyle(0, BS_OWNERDRAW); }

int CImageButton::GetDrawState(bool toggled, bool selected, bool disabled, bool hasCapture)
{
    // The order of the tests sets the priority. A toggled button looks pressed, except that it
    // turns hot while it holds the capture and is not held down. For an untoggled one, pressed
    // beats hot and hot beats disabled.
    if (toggled)
        return !selected && hasCapture ? kHot : kPressed;
    if (selected)
        return kPressed;
    if (hasCapture)
        return kHot;
    if (disabled)
        return kDisabled;
    return kNormal;
}

void CImageButton::PickImagePaths(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot, LPCWSTR disabled,
                                  const LPCWSTR defaults[4], const CString& skinFolder, CString paths[4])
{
    // One path of the pair is not enough. With a.png and b.png as normal and pressed and nothing
    // else, the result is a, b, b, a in state order; with a.png alone the whole default set is
    // used.
    if (normal && pressed) {
        paths[kNormal] = normal;
        paths[kPressed] = pressed;
        paths[kHot] = hot ? hot : pressed;
        paths[kDisabled] = disabled ? disabled : normal;
        return;
    }
    for (int i = 0; i < 4; ++i)
        paths[i] = skinFolder + defaults[i];
}

void CImageButton::SetImages(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot, LPCWSTR disabled)
{
    CString paths[4];
    PickImagePaths(normal, pressed, hot, disabled, kDefaultSet, GetSkinPath(), paths);
    LoadImages(paths);
}

void CSkinLongButton::SetImages(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot, LPCWSTR disabled)
{
    CString paths[4];
    PickImagePaths(normal, pressed, hot, disabled, kLongSet, GetSkinPath(), paths);
    LoadImages(paths);
}

void CImageButton::LoadImages(const CString paths[4])
{
    for (int i = 0; i < 4; ++i) {
        m_strImagePaths[i] = paths[i];
        // Clearing the flag makes GetImage read the new file; otherwise the old picture would
        // stay.
        m_bImageRead[i] = false;
    }
    // Read even without a window, but sizing needs one. SetImages called before the window exists
    // therefore leaves the size alone.
    CUiImage* normal = GetImage(kNormal);
    if (!m_hWnd)
        return;
    RECT rc;
    GetWindowRect(&rc);
    // MoveWindow takes parent coordinates for a child but screen coordinates for a top-level
    // window, so the corner is converted for WS_CHILD alone.
    POINT corner = {rc.left, rc.top};
    if (HWND hParent = ::GetParent(m_hWnd)) {
        if (GetStyle() & WS_CHILD)
            ::ScreenToClient(hParent, &corner);
    }
    int w = normal ? static_cast<int>(normal->GetWidth()) : 0;
    int h = normal ? static_cast<int>(normal->GetHeight()) : 0;
    MoveWindow(corner.x, corner.y, w, h, TRUE);
    Invalidate(TRUE);
}

CUiImage* CImageButton::GetImage(int index) const
{
    const int state = index & 3;
    // Sharing the normal picture saves a second decode. The call to itself ends at once, because
    // the state is then kNormal.
    if (state != kNormal && m_strImagePaths[state] == m_strImagePaths[kNormal])
        return GetImage(kNormal);
    if (!m_bImageRead[state] && m_pImages[state]) {
        // Set before the load, so a file that fails is not tried again at every paint; LoadImages
        // allows the next try.
        m_bImageRead[state] = true;
        if (!m_strImagePaths[state].IsEmpty())
            m_pImages[state]->LoadFile(m_strImagePaths[state]);
    }
    return m_pImages[state].get();
}

void CImageButton::SetCaption(LPCWSTR caption)
{
    m_strCaption = caption;
    // Cleared before SetWindowText, whose WM_SETTEXT passes through CSkinButton::WindowProc, and
    // so that drawing stops replacing the caption with the window text.
    m_bCaptionFromText = false;
    if (m_hWnd) {
        SetWindowText(m_strCaption);
        Invalidate(TRUE);
    }
}

void CImageButton::OnMouseEnter() {}
void CImageButton::OnMouseLeave() {}

int CImageButton::CurrentState(const DRAWITEMSTRUCT& item) const
{
    return GetDrawState(m_bToggled != FALSE, (item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_DISABLED) != 0,
                        ::GetCapture() == m_hWnd);
}

void CImageButton::PaintButton(const DRAWITEMSTRUCT& item, HFONT font, bool centreY)
{
    int state = CurrentState(item);
    RECT rc;
    GetClientRect(&rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC hdc = item.hDC;
    HDC mem = ::CreateCompatibleDC(hdc);
    // Made from the target DC, because a new memory DC holds a monochrome bitmap. The minimum of 1
    // covers a button sized 0 x 0.
    HBITMAP bitmap = ::CreateCompatibleBitmap(hdc, w > 0 ? w : 1, h > 0 ? h : 1);
    HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap);
    ::SetBkMode(mem, TRANSPARENT);
    if (CUiImage* image = GetImage(state))
        image->Draw(mem, 0, 0, w, h);

    if (!m_strCaption.IsEmpty()) {
        HGDIOBJ oldFont = ::SelectObject(mem, font);
        // Hot and pressed share m_clrHot.
        COLORREF color = state == kNormal ? m_clrNormal : state == kDisabled ? m_clrDisabled : m_clrHot;
        ::SetTextColor(mem, color);
        SIZE text = {};
        ::GetTextExtentPoint32W(mem, m_strCaption, m_strCaption.GetLength(), &text);
        // -1 stands for centred, so it cannot be used as a real offset. A width of 100 and a text
        // of 40 give 50 - 20 = 30.
        int x = m_nTextX == -1 ? w / 2 - text.cx / 2 : m_nTextX;
        int y = centreY || m_nTextY == -1 ? h / 2 - text.cy / 2 : m_nTextY;
        ::TextOutW(mem, x, y - 1, m_strCaption, m_strCaption.GetLength());
        ::SelectObject(mem, oldFont);
    }

    ::BitBlt(hdc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT pDrawItem)
{
    if (!pDrawItem)
        return;
    PaintButton(*pDrawItem, m_bBold ? CUiFonts::GetBoldFont() : CUiFonts::GetNormalFont(), false);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT pDrawItem)
{
    if (!pDrawItem)
        return;
    // Taken from the window text while no caption was set, and kept in step with it: the login
    // button, for one, changes its text while a login runs.
    if (m_strCaption.IsEmpty() || m_bCaptionFromText) {
        // Read again at each drawing until SetCaption is given a text that is not empty.
        GetWindowText(m_strCaption);
        m_bCaptionFromText = true;
    }
    PaintButton(*pDrawItem, CUiFonts::GetNormalFont(), true);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base goes first so that the new text is stored before the redraw reads it.
    LRESULT result = CImageButton::WindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT && (m_bCaptionFromText || m_strCaption.IsEmpty()))
        Invalidate(FALSE);
    return result;
}

void CImageButton::OnMouseMove(UINT flags, CPoint point)
{
    Default();
    // With the left button down, the capture belongs to the press and is left alone.
    if (flags & MK_LBUTTON)
        return;
    if (::GetCapture() != m_hWnd) {
        // Capture comes before the redraw, which reads it to pick the hot picture. If the capture
        // is lost in some other way, the next move counts as a new entry, so OnMouseEnter can run
        // twice with no OnMouseLeave between.
        SetCapture();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        OnMouseEnter();
        return;
    }
    RECT rc;
    GetClientRect(&rc);
    // Moves outside arrive here because of the capture. OnMouseLeave still runs with it held; the
    // release then precedes the redraw, which would otherwise show hot again.
    if (!::PtInRect(&rc, point)) {
        OnMouseLeave();
        ::ReleaseCapture();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

BOOL CImageButton::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message)
{
    // A shared system cursor, which must not be destroyed.
    if (!m_hHandCursor)
        m_hHandCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
    if (!m_hHandCursor)
        return CButton::OnSetCursor(pWnd, hitTest, message);
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

// SendMessage returns after the parent has dealt with the notice, and the base handler then still
// uses this button, so the parent must not destroy it there.
void CSkinPressButton::OnLButtonDown(UINT flags, CPoint point)
{
    ::SendMessageW(::GetParent(m_hWnd), WM_SKIN_BUTTON_PRESS, static_cast<WPARAM>(GetDlgCtrlID()), WM_LBUTTONDOWN);
    CImageButton::OnLButtonDown(flags, point);
}

void CSkinPressButton::OnLButtonUp(UINT flags, CPoint point)
{
    ::SendMessageW(::GetParent(m_hWnd), WM_SKIN_BUTTON_PRESS, static_cast<WPARAM>(GetDlgCtrlID()), WM_LBUTTONUP);
    CImageButton::OnLButtonUp(flags, point);
}

void CSkinHoverButton::OnMouseEnter()
{
    ::SendMessageW(::GetParent(m_hWnd), WM_SKIN_BUTTON_ENTER, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}
