/*
 * Paints a trackbar through its custom-draw notices, with a progress part whose position is
 * separate from the slider's own. OnChildNotify answers the drawing stages: at the channel it
 * fills the background, merges in the parent's pixels and draws the channel and progress; at the
 * thumb it draws its own when m_bOwnThumb is set. The mouse and timer handlers only change the
 * stored colours and ask for a redraw, so what they set is seen when the next notices arrive.
 */
#include "prosliderctrl.h"
#include "uidraw.h"

namespace {
const COLORREF kIdle = RGB(230, 230, 229);
const COLORREF kDark = RGB(48, 48, 49);

// Without a pen the outline is drawn with whatever pen the DC holds.
void FilledRoundRect(HDC hdc, const RECT& rc, COLORREF fill, HPEN pen = nullptr)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = pen ? SelectObject(hdc, pen) : nullptr;
    RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, 2, 2);
    if (pen)
        SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
}
}  // namespace

CProSliderCtrl::CProSliderCtrl()
    : m_crBack(kIdle), m_crProgress(kDark), m_crChannel(RGB(111, 111, 111)), m_nProgressLow(0), m_nProgressHigh(0),
      m_nProgressPos(0), m_crThumbHot(kDark), m_crThumbNormal(kDark), m_crThumbPressed(kDark), m_crThumb(kDark),
      m_bDrawBackground(TRUE), m_bOwnThumb(FALSE)
{
}

void CProSliderCtrl::Redraw()
{
    // Setting the range it already has, with the redraw flag on, makes the trackbar repaint
    // without changing its state.
    if (IsWindow())
        SetRange(GetRangeMin(), GetRangeMax(), TRUE);
}

COLORREF CProSliderCtrl::SetBackgroundColor(COLORREF colour)
{
    COLORREF old = m_crBack;
    m_crBack = colour;
    Redraw();
    return old;
}

// Stores the colour without a redraw. The next mouse move over the slider replaces it with
// m_crThumbHot or m_crThumbNormal.
COLORREF CProSliderCtrl::SetThumbColor(COLORREF colour)
{
    COLORREF old = m_crThumb;
    m_crThumb = colour;
    return old;
}

COLORREF CProSliderCtrl::SetProgressColor(COLORREF colour)
{
    COLORREF old = m_crProgress;
    m_crProgress = colour;
    return old;
}

COLORREF CProSliderCtrl::SetChannelColor(COLORREF colour)
{
    COLORREF old = m_crChannel;
    m_crChannel = colour;
    return old;
}

// The limits are kept as short, so they must not go above 32767.
void CProSliderCtrl::SetProgressRange(int low, int high)
{
    m_nProgressLow = static_cast<short>(low);
    m_nProgressHigh = static_cast<short>(high);
}

// The position is stored as given and limited only when drawn, so GetProgressPos returns what was
// set here.
int CProSliderCtrl::SetProgressPos(int position)
{
    int old = m_nProgressPos;
    m_nProgressPos = position;
    Redraw();
    return old;
}

void CProSliderCtrl::DrawChannel(HDC hdc, RECT rc)
{
    // The progress part ends at the channel's end: a position past the high end draws no further.
    int pos = m_nProgressPos;
    if (pos > m_nProgressHigh)
        pos = m_nProgressHigh;
    if (pos < 0)
        pos = 0;
    // The longer side of the channel tells a horizontal slider from a vertical one.
    if (rc.right - rc.left >= rc.bottom - rc.top) {
        rc.top -= 1;
        rc.bottom += 1;
        FilledRoundRect(hdc, rc, m_crChannel);
        int width = rc.right - rc.left;
        // The progress starts 9 pixels in and grows with the position: a channel 200 wide with pos
        // 50 of 100 ends at 9 + 100 = 109. A high end of 0 gives no length instead of a division
        // by zero.
        int right = 9 + (m_nProgressHigh > 0 ? width * pos / m_nProgressHigh : 0);
        FilledRoundRect(hdc, RECT{9, rc.top, right, rc.bottom}, m_crProgress);
    } else {
        rc.left -= 5;
        rc.right += 5;
        // BF_ADJUST shrinks rc to the inside of the edge, so the progress below is measured from
        // what is left.
        DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        rc.left -= 1;
        rc.right += 1;
        int height = rc.bottom - rc.top;
        int bottom = 9 + (m_nProgressHigh > 0 ? height * pos / m_nProgressHigh : 0);
        FilledRoundRect(hdc, RECT{rc.left, 9, rc.right, bottom}, m_crProgress);
    }
}

void CProSliderCtrl::DrawThumb(HDC hdc, RECT rc, UINT state)
{
    // The pressed colour stays in m_crThumb after the button is released, until a mouse move, the
    // timer or SetThumbColor sets another.
    if (state & CDIS_SELECTED)
        m_crThumb = m_crThumbPressed;
    InflateRect(&rc, -3, -3);
    HPEN pen = CreatePen(PS_SOLID, 1, m_crThumb);
    FilledRoundRect(hdc, rc, m_crThumb, pen);
    DeleteObject(pen);
}

BOOL CProSliderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW)
        return CSliderCtrl::OnChildNotify(message, wParam, lParam, pResult);
    NMCUSTOMDRAW* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    switch (cd->dwDrawStage) {
    // Without this answer the trackbar sends no notices for the channel and the thumb.
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_PREERASE:
    case CDDS_POSTERASE:
        *pResult = CDRF_SKIPDEFAULT;
        break;
    case CDDS_ITEMPREPAINT:
        if (cd->dwItemSpec == TBCD_THUMB && m_bOwnThumb) {
            DrawThumb(cd->hdc, cd->rc, cd->uItemState);
            *pResult = CDRF_SKIPDEFAULT;
        } else if (cd->dwItemSpec == TBCD_CHANNEL) {
            // The order matters: Composite reads the background already in the DC, and the channel
            // comes after it because the parent's pixels would otherwise replace its colours.
            if (m_bDrawBackground)
                FillClientRect(cd->hdc, m_hWnd, m_crBack);
            m_snapshot.Composite(this, cd->hdc);
            DrawChannel(cd->hdc, cd->rc);
            *pResult = CDRF_SKIPDEFAULT;
        } else {
            *pResult = CDRF_DODEFAULT;
        }
        break;
    default:
        *pResult = CDRF_DODEFAULT;
        break;
    }
    return TRUE;
}

void CProSliderCtrl::OnMouseMove(UINT flags, CPoint point)
{
    RECT thumb = {};
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The hot zone is 2 pixels wider at each side and 2 shorter at top and bottom than the thumb:
    // 50 to 61 across becomes 48 to 63.
    thumb.left -= 2;
    thumb.right += 2;
    thumb.top += 2;
    thumb.bottom -= 2;
    m_crThumb = PtInRect(&thumb, point) ? m_crThumbHot : m_crThumbNormal;
    Redraw();
    CSliderCtrl::OnMouseMove(flags, point);
}

void CProSliderCtrl::OnTimer(UINT_PTR id)
{
    // The thumb and the background take the same colour, whichever timer fired.
    m_crThumb = kIdle;
    m_crBack = kIdle;
    Redraw();
    CSliderCtrl::OnTimer(id);
}

// Reports the background as erased, so nothing is wiped before the channel stage paints it.
BOOL CProSliderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }
