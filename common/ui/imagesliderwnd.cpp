/*
 * Shows a position between 0 and m_nRange as a thumb on a track and lets the mouse change it.
 * PaintTo calls Layout, which turns the position into m_rcThumb, m_rcTrack and m_dPixelsPerUnit;
 * the mouse handlers test against these, so they work with the geometry of the last paint. A press
 * on the thumb starts a timer, the timer starts the drag, and each move then goes through
 * SetPosFromPoint, which undoes Layout's scaling.
 */
#include "imagesliderwnd.h"
#include "cpaintdc.h"
#include "uidraw.h"
#include "uiimage.h"

namespace {
// FALSE both when the picture object could not be made and when the file does not load.
BOOL Load(CUiImage* image, LPCWSTR path) { return image && image->LoadFile(path); }
}  // namespace

CImageSliderWnd::CImageSliderWnd()
    : m_crBack(RGB(44, 44, 44)), m_dPixelsPerUnit(0), m_rcThumb(), m_rcTrack(), m_nMarginLeft(0), m_nMarginRight(0),
      m_nTrackHeight(4), m_nThumbWidth(7), m_nRange(8), m_nPos(5), m_bDragging(0), m_pBack(CUiImage::Create(1)),
      m_pThumb(CUiImage::Create(1)), m_pThumbDown(CUiImage::Create(1)), m_pChannel(CUiImage::Create(1)),
      m_pTrack(CUiImage::Create(1))
{
}

CImageSliderWnd::~CImageSliderWnd()
{
    // The five pictures belong to this object; deleting a null one does nothing.
    delete m_pBack;
    delete m_pThumb;
    delete m_pThumbDown;
    delete m_pChannel;
    delete m_pTrack;
}

BOOL CImageSliderWnd::LoadBackImage(LPCWSTR path) { return Load(m_pBack, path); }
BOOL CImageSliderWnd::LoadThumbImage(LPCWSTR path) { return Load(m_pThumb, path); }
BOOL CImageSliderWnd::LoadThumbDownImage(LPCWSTR path) { return Load(m_pThumbDown, path); }
BOOL CImageSliderWnd::LoadChannelImage(LPCWSTR path) { return Load(m_pChannel, path); }
BOOL CImageSliderWnd::LoadTrackImage(LPCWSTR path) { return Load(m_pTrack, path); }

void CImageSliderWnd::SetPos(int position)
{
    // Keeps an update from the program from pulling the thumb away from the mouse.
    if (m_bDragging)
        return;
    m_nPos = position;
    if (IsWindow())
        Invalidate(FALSE);
}

void CImageSliderWnd::Layout(const RECT& client)
{
    // With the default height of 4 the track spans 6 to 10 and the thumb 2 to 14, so both are
    // centred on 8.
    m_rcTrack = RECT{client.left + m_nMarginLeft, client.top + 6, client.right - m_nMarginRight,
                     client.top + 6 + m_nTrackHeight};
    const int end = client.right - m_nMarginRight;
    // An empty range has no scale (and no division).
    m_dPixelsPerUnit = m_nRange > 0 ? static_cast<double>(end - m_nMarginLeft - client.left) / m_nRange : 0.0;
    // The thumb is centred on its position. With a width of 200, no margins, range 8 and position
    // 5, the scale is 25, and x is 125 - 3 = 122.
    int x = m_nMarginLeft + static_cast<int>(m_dPixelsPerUnit * m_nPos) - m_nThumbWidth / 2;
    if (x < client.left)
        x = client.left;
    // At the right end the thumb is pushed back so that it stops at the margin.
    if (x + m_nThumbWidth > end)
        m_rcThumb = RECT{end - m_nThumbWidth, client.top + 2, end, client.top + 14};
    else
        m_rcThumb = RECT{x, client.top + 2, x + m_nThumbWidth, client.top + 14};
}

void CImageSliderWnd::OnPaint()
{
    CPaintDC dc(this);
    PaintTo(dc);
}

LRESULT CImageSliderWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        PaintTo(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CImageSliderWnd::PaintTo(HDC dc)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetBkMode(mem, TRANSPARENT);
    // The new bitmap has undefined contents, so the colour goes under the picture.
    FillRectColor(mem, client, m_crBack);
    if (m_pBack)
        m_pBack->DrawRect(mem, client);
    // Must come before the track and thumb are drawn, as it sets their rectangles.
    Layout(client);
    if (m_pTrack)
        m_pTrack->DrawRect(mem, m_rcTrack);
    CUiImage* thumb = m_bDragging ? m_pThumbDown : m_pThumb;
    if (thumb)
        thumb->DrawRect(mem, m_rcThumb);
    BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

// PaintTo covers the whole client area in one copy, so erasing first would add nothing but
// flicker.
BOOL CImageSliderWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CImageSliderWnd::SetPosFromPoint(int x)
{
    // Zero until the first paint and for an empty range; there is no scale to divide by.
    if (m_dPixelsPerUnit <= 0)
        return;
    double v = (x - m_nMarginLeft) / m_dPixelsPerUnit;
    int position = static_cast<int>(v);
    // The first decimal decides. At 25 pixels a unit, x = 137 gives 5.48 and stays 5, while x =
    // 140 gives 5.6 and becomes 6.
    if (static_cast<int>(v * 10) % 10 > 4)
        position += 1;
    if (position < 0)
        position = 0;
    if (position > m_nRange)
        position = m_nRange;
    m_nPos = position;
    if (IsWindow())
        Invalidate(FALSE);
}

void CImageSliderWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (::PtInRect(&m_rcThumb, point))
        SetTimer(1, 300);
    CWnd::OnLButtonDown(flags, point);
}

void CImageSliderWnd::OnTimer(UINT_PTR id)
{
    if (id != 1) {
        CWnd::OnTimer(id);
        return;
    }
    // The timer would repeat every 300 ms; one tick is enough to start the drag.
    KillTimer(1);
    m_bDragging = TRUE;
    SetCapture();
}

void CImageSliderWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging)
        SetPosFromPoint(point.x);
    CWnd::OnMouseMove(flags, point);
}

void CImageSliderWnd::OnLButtonUp(UINT flags, CPoint point)
{
    // A release before the 300 ms are over must not start a drag afterwards, when the mouse button
    // is already up.
    KillTimer(1);
    if (m_bDragging) {
        m_bDragging = FALSE;
        ::ReleaseCapture();
        Invalidate(FALSE);
    } else if (::PtInRect(&m_rcTrack, point)) {
        SetPosFromPoint(point.x);
    } else {
        CWnd::OnLButtonUp(flags, point);
    }
}
