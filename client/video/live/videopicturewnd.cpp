/*
 * Paints the picture area and turns mouse presses on it into window commands. A paint takes one of
 * two ways, chosen by whether the source says its player is drawing: a plain black shape straight
 * on the screen, or a buffered drawing of the source's picture, else the idle picture with logo
 * and caption. The edge goes on last in both, and OnPaint then asks the source to redraw. State
 * changes therefore avoid invalidating the window while the player draws. Source and input are set
 * through SetOwner and may be null, so each use tests them.
 */
#include "video/live/videopicturewnd.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uiimage.h"
#include "video/core/videoservices.h"
#include "video/live/videopanelsres.h"

namespace {
const UINT_PTR kTimerDrag = 2;
const int kPlaySize = 64;
const COLORREF kCaptionColour = 0x61BE7E;
}

namespace VideoWndRules {
// Greedy breaking by measured width: the whole rest is tried first, then its longest fitting
// prefix. With 10 units a character and width 35, "abcdefgh" gives "abc" (30, as 40 is too wide),
// "def" and finally "gh". The test is strictly less, so text exactly as wide as the limit is
// broken too. Breaks ignore spaces, and empty text gives no lines.
std::vector<std::wstring> BreakCaption(const std::wstring& text, int width,
                                       const std::function<int(const wchar_t*, int)>& measure)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    const size_t length = text.size();
    while (start < length) {
        const wchar_t* rest = text.c_str() + start;
        const int restLength = static_cast<int>(length - start);
        if (measure(rest, restLength) < width) {
            lines.emplace_back(rest, restLength);
            break;
        }
        // The longest prefix narrower than the width.
        int fit = 0;
        // Stops at the first prefix that is too wide, so measure is called up to once per code
        // unit for each line.
        for (int n = 1; n <= restLength; ++n) {
            if (measure(rest, n) >= width)
                break;
            fit = n;
        }
        // Never inside a surrogate pair, and at least one character a line.
        if (fit > 0 && fit < restLength && IS_HIGH_SURROGATE(rest[fit - 1]) && IS_LOW_SURROGATE(rest[fit]))
            --fit;
        // Reached when not even one character fits, such as at width 0. Taking one anyway, or both
        // halves of a surrogate pair, keeps start advancing; with fit at 0 the loop would never
        // end.
        if (fit == 0)
            fit = restLength > 1 && IS_HIGH_SURROGATE(rest[0]) && IS_LOW_SURROGATE(rest[1]) ? 2 : 1;
        lines.emplace_back(rest, fit);
        start += fit;
    }
    return lines;
}
}

int CVideoPictureWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    // Only a starting place: CentrePlayButton gives the button its real size and position when the
    // area is sized or the button is shown.
    RECT button = {client.right - 25, client.top + 4, client.right - 5, client.top + 26};
    m_playButton.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, button, this, kPlayButtonId);
    m_playButton.SetIconIds(IDI_VIDEO_PLAY, IDI_VIDEO_PLAY_HOT);
    m_playButton.SetFlatHotBorder(FALSE);
    m_playButton.Invalidate();
    return 0;
}

// Puts the button in the middle as a 64-pixel square: a client of 300 x 200 places it at 118, 68.
// In a client narrower than 64 the offset turns negative and the button is clipped evenly, for
// example x = -12 at width 40.
void CVideoPictureWnd::CentrePlayButton()
{
    if (!m_playButton.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    int x = client.left + (client.right - client.left - kPlaySize) / 2;
    int y = client.top + (client.bottom - client.top - kPlaySize) / 2;
    m_playButton.MoveWindow(x, y, kPlaySize, kPlaySize, TRUE);
    m_playButton.ReleaseBackground(FALSE);
}

void CVideoPictureWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A hidden button (the area plays) is centred when it shows: a grid's layout moves it no more.
    if (m_playButton.GetSafeHwnd() && (m_playButton.GetStyle() & WS_VISIBLE))
        CentrePlayButton();
}

void CVideoPictureWnd::ShowPlayButton(bool show)
{
    if (!m_playButton.GetSafeHwnd())
        return;
    // OnSize passes over a hidden button, so its position may be stale; it is centred before it
    // appears rather than jumping afterwards.
    if (show && !(m_playButton.GetStyle() & WS_VISIBLE))
        CentrePlayButton();
    m_playButton.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CVideoPictureWnd::SetCaption(const CString& text)
{
    // Done before the test for an unchanged caption, because m_bHasVideo may have changed since
    // the last call. SetHasVideo itself does not touch the button, so it has to come before this
    // call to count.
    ShowPlayButton(!m_bHasVideo && !text.IsEmpty());
    if (text == m_strCaption)
        return;
    m_strCaption = text;
    // The caption is drawn only over the idle picture. Repainting a window the player draws into
    // would wipe its picture and have the player redraw it on the main thread (FlashWnd): the
    // caption shows at the next repaint once the window is idle again.
    if (m_hWnd && (!m_pSource || !m_pSource->IsPlayerDrawing()))
        Invalidate(FALSE);
}

bool CVideoPictureWnd::PaintsThroughMemory() const { return !m_pSource || !m_pSource->IsPlayerDrawing(); }

void CVideoPictureWnd::SetSelected(bool selected)
{
    if (m_bSelected == selected)
        return;
    // Stored before the window test, so a selection made before creation shows in the first paint.
    m_bSelected = selected;
    if (!m_hWnd)
        return;
    // A playing picture takes the edge with the player's next drawing of it.
    if (m_pSource && m_pSource->IsPlayerDrawing())
        m_pSource->FlashWnd();
    else
        Invalidate(FALSE);
}

namespace {
// Where the area's own drawing shows: its client less the last column and row and a pixel at each corner.
RECT EdgeShape(const RECT& client) { return RECT{client.left, client.top, client.right - 1, client.bottom - 1}; }
}

// Of the members it reads just m_bSelected, which is atomic because the player's thread calls this
// too. Any further state read here has to allow for that thread.
void CVideoPictureWnd::DrawEdge(HDC dc, const RECT& client) const
{
    VideoWndPaint::FillAroundRound(dc, client, EdgeShape(client),
                                   CUiColorStore::GetInstance().GetVideoViewColor(m_bSelected));
}

void CVideoPictureWnd::DrawInto(HDC dc, const RECT& client)
{
    // The same condition makes PaintsThroughMemory return false, so dc is then the window's own.
    // The two fills cover separate pixels, which is why this needs no buffer to stay free of
    // flicker.
    if (m_pSource && m_pSource->IsPlayerDrawing()) {
        // Straight to the screen: each pixel once.
        VideoWndPaint::FillRound(dc, EdgeShape(client), RGB(0, 0, 0));
        DrawEdge(dc, client);
        return;
    }
    DrawContent(dc, client);
    DrawEdge(dc, client);
}

void CVideoPictureWnd::DrawContent(HDC dc, const RECT& client)
{
    if (m_pSource && m_pSource->DrawPicture(dc, client))
        return;
    const CVideoServices& services = CVideoServices::Get();
    if (CUiImage* idle = services.GetIdlePicture())
        idle->DrawRect(dc, client);
    else
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (CUiImage* logo = services.GetIdleLogo()) {
        // The same square CentrePlayButton computes, so a visible button lies exactly over the
        // logo.
        RECT square = {client.left + (client.right - client.left - kPlaySize) / 2,
                       client.top + (client.bottom - client.top - kPlaySize) / 2, 0, 0};
        square.right = square.left + kPlaySize;
        square.bottom = square.top + kPlaySize;
        logo->DrawRect(dc, square);
    }
    if (m_strCaption.IsEmpty())
        return;
    HGDIOBJ oldFont = SelectObject(dc, CUiFonts::GetNormalFont());
    SetTextColor(dc, kCaptionColour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    const int width = client.right - client.left;
    std::vector<std::wstring> lines = VideoWndRules::BreakCaption(m_strCaption.GetString(), width,
                                                                  [dc](const wchar_t* text, int count) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, count, &size);
        return static_cast<int>(size.cx);
    });
    // Measured only for its height, which serves as the line step; the width of the unbroken
    // caption is not used.
    SIZE whole = {};
    GetTextExtentPoint32W(dc, m_strCaption.GetString(), m_strCaption.GetLength(), &whole);
    const int lineHeight = whole.cy;
    const int n = static_cast<int>(lines.size());
    // The block starts 24 pixels plus half its own height below the middle, which keeps it under
    // the logo's square reaching 32 below. In a client 200 high, two lines of 16 start at (32 +
    // 200 + 48) / 2 = 140, and the logo ends at 132.
    int y = client.top + (n * lineHeight + (client.bottom - client.top) + 48) / 2;
    for (const std::wstring& line : lines) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        TextOutW(dc, client.left + (width - size.cx) / 2, y, line.c_str(), static_cast<int>(line.size()));
        y += lineHeight;
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void CVideoPictureWnd::OnPaint()
{
    // The base paint must come first: it covers what the player had drawn, and FlashWnd then asks
    // for that picture again.
    CVideoPaintWnd::OnPaint();
    if (m_pSource)
        m_pSource->FlashWnd();
}

void CVideoPictureWnd::OnLButtonDown(UINT, CPoint)
{
    if (!m_pInput)
        return;
    m_pInput->Select();
    // A press selects at once but becomes a drag only when this timer fires after 250 ms. A
    // release before then cancels it while the source has video.
    SetTimer(kTimerDrag, 250);
}

void CVideoPictureWnd::OnLButtonUp(UINT, CPoint)
{
    if (m_pSource && m_pSource->HasVideo())
        KillTimer(kTimerDrag);
}

void CVideoPictureWnd::OnTimer(UINT_PTR id)
{
    if (id != kTimerDrag)
        return;
    // A window timer repeats until killed, so it is stopped before StartDrag to give at most one
    // drag for each press.
    KillTimer(kTimerDrag);
    if (m_pInput)
        m_pInput->StartDrag();
}

void CVideoPictureWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->OnDoubleClick();
}

void CVideoPictureWnd::OnRButtonDown(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->ShowMenu();
}

BOOL CVideoPictureWnd::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == kPlayButtonId && HIWORD(wParam) == BN_CLICKED && m_pInput) {
        m_pInput->OnPlayButton();
        return TRUE;
    }
    return FALSE;
}
