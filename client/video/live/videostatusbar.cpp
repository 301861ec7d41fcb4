/*
 * Draws a video window's title strip and passes mouse presses on it to the window's input. The
 * setters store a value and invalidate the strip if it has a window; DrawInto then builds
 * everything afresh from those values and the source. Recording state and flow rate are not stored
 * here but asked of the source at each paint, so a timer repaints the strip every second while the
 * rate is shown. Without a source nothing is drawn.
 */
#include "video/live/videostatusbar.h"
#include <algorithm>
#include <cstdio>
#include "uicolorstore.h"
#include "uifonts.h"
#include "video/core/videoservices.h"

namespace {
const UINT_PTR kTimerFlowRate = 1;
const COLORREF kNumberColour = 0x333333;
const COLORREF kRecordingColour = 0x0000FF;
}

void CVideoStatusBar::SetLeftText(const CString& text)
{
    m_strLeft = text;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoStatusBar::SetCenterText(const CString& text)
{
    // Titles come again and again from the cells' threads; an unchanged one repaints nothing.
    if (text == m_strCenter)
        return;
    m_strCenter = text;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoStatusBar::SetFlowRate(bool on)
{
    m_bFlowRate = on;
    if (!m_hWnd)
        return;
    if (on)
        SetTimer(kTimerFlowRate, 1000);
    else
        KillTimer(kTimerFlowRate);
    Invalidate(FALSE);
}

void CVideoStatusBar::SetSelected(bool selected)
{
    m_bSelected = selected;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoStatusBar::OnTimer(UINT_PTR id)
{
    if (id == kTimerFlowRate)
        Invalidate(FALSE);
}

void CVideoStatusBar::DrawInto(HDC dc, const RECT& client)
{
    if (!m_pSource)
        return;
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    // The background covers the whole strip, so the rounding and the texts have to follow it.
    colours.PaintVideoTitle(dc, m_hWnd, m_bSelected);
    // Round at the top, square where the frame below meets it; the tile shows along its top and sides.
    const RECT shape = {client.left + 1, client.top + 1, client.right - 1, client.bottom + 4};
    VideoWndPaint::FillAroundRound(dc, client, shape, colours.GetVideoFrameColor());
    if (!CVideoServices::Get().GetShowViewTitle())
        return;
    HGDIOBJ oldFont = SelectObject(dc, CUiFonts::GetNormalFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_pSource->IsRecording() ? kRecordingColour : kNumberColour);
    RECT left = client;
    left.left += 6;
    DrawTextW(dc, m_strLeft.GetString(), -1, &left, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SIZE number = {};
    GetTextExtentPoint32W(dc, m_strLeft.GetString(), m_strLeft.GetLength(), &number);
    // Where the number's text ends, with a gap of 4: a number 20 wide in a strip starting at 0
    // ends at 6 + 20 + 4 = 30. Without a number the title may use the strip from its left edge.
    const int numberEnd = m_strLeft.IsEmpty() ? client.left : left.left + number.cx + 4;
    // A copy, so the rate is appended for this paint only and does not pile up in m_strCenter.
    CString centre = m_strCenter;
    if (m_bFlowRate) {
        wchar_t rate[32];
        _snwprintf(rate, 32, L" - %d KB/S", m_pSource->GetFlowRateValue());
        // _snwprintf leaves the text unterminated when it fills the buffer.
        rate[31] = 0;
        centre += rate;
    }
    // Centred where it fits beside the number; in a narrow strip it follows the number, cut short with an
    // ellipsis, rather than running under it.
    SIZE title = {};
    GetTextExtentPoint32W(dc, centre.GetString(), centre.GetLength(), &title);
    RECT middle = client;
    UINT align = DT_CENTER;
    // Tests where a centred title would start. In a strip 200 wide with numberEnd 30, a title of
    // 120 starts at 40 and stays centred; one of 160 would start at 20, so it is drawn from 30 to
    // 198 instead.
    if ((client.left + client.right - title.cx) / 2 < numberEnd) {
        middle.left = numberEnd;
        middle.right = std::max(middle.left, client.right - 2);
        align = DT_LEFT | DT_END_ELLIPSIS;
    }
    DrawTextW(dc, centre.GetString(), -1, &middle, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void CVideoStatusBar::OnLButtonDown(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->Select();
}

void CVideoStatusBar::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->OnDoubleClick();
}

void CVideoStatusBar::OnRButtonDown(UINT, CPoint)
{
    if (m_pInput)
        m_pInput->ShowMenu();
}
