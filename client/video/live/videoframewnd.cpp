#include "video/live/videoframewnd.h"
#include <algorithm>
#include "uicolorstore.h"

namespace {
const UINT kPictureId = 200;
const int kFrameInset = 4;
}

namespace VideoWndRules {
RECT PictureRect(const RECT& client, int ratio)
{
    RECT inner = {client.left + kFrameInset, client.top + kFrameInset, client.right - kFrameInset,
                  client.bottom - kFrameInset};
    const int W = inner.right - inner.left, H = inner.bottom - inner.top;
    if ((ratio != 1 && ratio != 2) || W <= 0 || H <= 0)
        return inner;
    const double r = ratio == 1 ? 4.0 / 3.0 : 16.0 / 9.0;
    int w = W;
    int h = static_cast<int>(W / r);
    if (h > H) {
        h = H;
        w = static_cast<int>(r * h);
        while (w > W && h > 0) {
            h -= 10;
            w = static_cast<int>(r * h);
        }
    }
    h = std::max(h, 0);
    RECT picture;
    picture.left = inner.left + (W - w) / 2;
    picture.top = inner.top + (H - h) / 2;
    picture.right = picture.left + w;
    picture.bottom = picture.top + h;
    return picture;
}
}

void CVideoFrameWnd::SetOwner(CVideoPartSource* source, CVideoPartInput* input)
{
    m_pSource = source;
    m_pInput = input;
    m_picture.SetOwner(source, input);
}

int CVideoFrameWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    RECT rect = {0, 0, 0, 0};
    m_picture.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, this, kPictureId);
    m_dropTarget.Register(this);
    return 0;
}

void CVideoFrameWnd::Relayout()
{
    if (!m_hWnd || !m_picture.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    RECT picture = VideoWndRules::PictureRect(client, m_pSource ? m_pSource->GetRatio() : 0);
    m_picture.MoveWindow(picture, TRUE);
    // Unseen (hidden, or a grid laying its windows out with drawing held), the frame and its picture
    // area repaint when they show, the picture area asking the player for its last picture then.
    if (!IsWindowVisible())
        return;
    // The player keeps to the picture area's client size; a redraw of the last picture follows it.
    if (m_pSource)
        m_pSource->FlashWnd();
    Invalidate(FALSE);
}

void CVideoFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Relayout();
}

void CVideoFrameWnd::SetSelected(bool selected)
{
    m_bSelected = selected;
    m_picture.SetSelected(selected);
    if (!m_hWnd)
        return;
    // At once, around the picture area that clips it.
    HDC dc = ::GetDC(m_hWnd);
    RECT client;
    GetClientRect(&client);
    DrawInto(dc, client);
    ::ReleaseDC(m_hWnd, dc);
    Invalidate(FALSE);
}

void CVideoFrameWnd::DrawInto(HDC dc, const RECT& client)
{
    // Round at the bottom, square where the strip above meets it; the tile shows along its sides.
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    const RECT shape = {client.left + 1, client.top - 5, client.right - 1, client.bottom - 1};
    VideoWndPaint::FillRound(dc, shape, colours.GetVideoViewColor(m_bSelected));
    VideoWndPaint::FillAroundRound(dc, client, shape, colours.GetVideoFrameColor());
}

void CVideoFrameWnd::OnLButtonDown(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->Select();
}

void CVideoFrameWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->OnDoubleClick();
}

void CVideoFrameWnd::OnRButtonDown(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->ShowMenu();
}

BOOL CVideoFrameWnd::OnAppMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    auto effect = [&] {
        return m_pInput && info && m_pInput->CanAccept(info->m_pDataObject) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    };
    switch (message) {
    case WM_DROP_DRAGENTER:
        // Read once per drag: the data stays the same while it moves over the window, and reading it
        // from another process copies the whole block each time.
        m_dwDragEffect = effect();
        m_bDragAnswered = true;
        *pResult = m_dwDragEffect;
        return TRUE;
    case WM_DROP_DRAGOVER:
        *pResult = m_bDragAnswered ? m_dwDragEffect : effect();
        return TRUE;
    case WM_DROP_DRAGLEAVE:
        m_bDragAnswered = false;
        *pResult = 0;
        return TRUE;
    case WM_DROP_DROP:
        m_bDragAnswered = false;
        *pResult = m_pInput && info ? m_pInput->Drop(info->m_pDataObject) : 0;
        return TRUE;
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        return FALSE;
    }
}
