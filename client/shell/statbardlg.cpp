/*
 * Draws and runs the strip at the bottom of the main window. A one-second timer invalidates the
 * text area, and the paint that follows reads the fleet counts afresh, formats them and draws the
 * strip through a memory bitmap. The buttons' look is not stored: DescribeButton derives it from
 * the client options, and ApplyLook must run again after an option has changed. OnSize sets both
 * the button places and the text rectangle that painting and the timer use. The formatting and
 * counting helpers are static and need no window.
 */
#include "shell/statbardlg.h"
#include "cpaintdc.h"
#include "devices/devstore.h"
#include "devices/dlgleftpane.h"
#include "core/langtext.h"
#include "shell/mainframe.h"
#include "shell/previewpage.h"
#include "shell/resource.h"
#include "timeutil.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uitheme.h"
#include "core/useroptions.h"

namespace {
const UINT_PTR kTextTimer = 1;

CString Format(LPCWSTR format, LPCWSTR text, int value)
{
    wchar_t buffer[512] = {};
    // _snwprintf writes no terminator when the text is cut off. The buffer is zero-filled and one
    // character longer than the limit, so its last character stays zero.
    _snwprintf(buffer, 511, format, text, value);
    return buffer;
}

// A part of 45 in a total of 60 gives 75.00, and 1 in 3 gives 33.33. The doubled percent sign in
// the callers' formats prints a single one.
CString FormatRate(LPCWSTR format, LPCWSTR text, int part, int total)
{
    // Rates in single precision as the strip always showed them; no device is a rate of 0.
    float rate = total > 0 ? static_cast<float>(part) * 100.0f / static_cast<float>(total) : 0.0f;
    wchar_t buffer[512] = {};
    _snwprintf(buffer, 511, format, text, static_cast<double>(rate));
    return buffer;
}

// The layout mode is the page number the top bar sets, 0 to 7; pages 0 to 3 are the preview
// layouts. OnCommand relies on this range before it indexes its table.
bool IsPreviewMode(int mode) { return mode >= 0 && mode <= 3; }
}  // namespace

CStatBarDlg::CStatBarDlg(CWnd* pParent)
    : CDialog(IDD_STATBAR, pParent), m_dwStartTick(GetTickNow()), m_rcText{0, 0, 0, 0}
{
}

// One of these options is enough. The result decides whether the lower button is shown, both in
// ShowInitial and in DescribeButton.
bool CStatBarDlg::HasLowerPanel()
{
    const CClientOptions& options = CClientOptions::GetInstance();
    return options.GetFlagE() || options.GetFlagF() || options.IsFlagGWithRight626() || options.IsFlagHWithRight624() ||
           options.IsFlagIWithRight623();
}

// Picks the look from the current state: a part that is shown gets the "hide" picture and tip, a
// hidden one the "show" pair. Outside the preview pages the buttons are invisible, but they still
// get valid pictures.
CStatBarDlg::ButtonLook CStatBarDlg::DescribeButton(int id)
{
    const CClientOptions& options = CClientOptions::GetInstance();
    const int mode = options.GetLayoutMode();
    const bool preview = IsPreviewMode(mode);
    switch (id) {
    case IDC_STAT_LOWER:
        if (options.AnyShownAndSwitchOn())
            return {preview && HasLowerPanel(), L"btn_hide_down_normal.jpg", L"btn_hide_down_over.jpg", 19987};
        return {preview && HasLowerPanel(), L"btn_show_down_normal.jpg", L"btn_show_down_over.jpg", 19986};
    case IDC_STAT_EVENT:
        if (options.GetEventListFlag())
            return {preview, L"btn_hide_down_normal.jpg", L"btn_hide_down_over.jpg", 19990};
        return {preview, L"btn_show_down_normal.jpg", L"btn_show_down_over.jpg", 19991};
    case IDC_STAT_RIGHT:
        // Modes 2 and 3 are the ones with the right part open; OnCommand switches between them and
        // 0 and 1.
        if (mode == 2 || mode == 3)
            return {preview && options.GetFlagD(), L"btn_hide_right_normal.jpg", L"btn_hide_right_over.jpg", 19988};
        return {preview && options.GetFlagD(), L"btn_show_right_normal.jpg", L"btn_show_right_over.jpg", 19989};
    default:
        // ApplyLook is called with the three ids above only, so these null names do not reach
        // SetImages.
        return {false, nullptr, nullptr, 0};
    }
}

CStatBarDlg::FleetCounts CStatBarDlg::ReadFleetCounts()
{
    CDevStore& store = CDevStore::GetInstance();
    FleetCounts counts = {};
    counts.nFlagged = store.CountStatusFlagged();
    counts.nOnline = store.CountOnline();
    counts.nLongOffline = store.CountLongOffline();
    // Only the number returned is used; the collected records are dropped when the method ends.
    DevRecordMap collected;
    counts.nService256 = store.CollectDevices(collected, 17, 273, 256);
    counts.nTotal = store.GetDeviceCount();
    return counts;
}

// Hours may pass two digits: 3725 seconds give 01:02:05 and 360000 give 100:00:00.
CString CStatBarDlg::FormatRunTime(uint32_t seconds)
{
    wchar_t buffer[512] = {};
    _snwprintf(buffer, 511, L"%s: %02d:%02d:%02d", static_cast<LPCWSTR>(LangText(39060)),
               static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return buffer;
}

CString CStatBarDlg::FormatFlaggedText(int flagged) { return Format(L"    %s:%d", LangText(39061), flagged); }

// Both rates use the total count as their base. With 45 online, 10 long offline and 60 in total
// they are 75.00 and 16.67, so they need not add up to 100.
CString CStatBarDlg::FormatStatisticsText(const FleetCounts& counts)
{
    CString text = Format(L"    %s:%d", LangText(30965), counts.nOnline);
    text += Format(L" / %s:%d", LangText(39063), counts.nLongOffline);
    text += Format(L" / %s:%d", LangText(10082), counts.nService256);
    text += Format(L" / %s:%d", LangText(30966), counts.nTotal);
    text += FormatRate(L"    %s:%0.2f%%", LangText(39062), counts.nOnline, counts.nTotal);
    text += FormatRate(L" / %s:%0.2f%%", LangText(30964), counts.nLongOffline, counts.nTotal);
    return text;
}

// The buttons must be attached to their controls before RefreshButtons, because ApplyLook skips a
// button without a window.
BOOL CStatBarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnLower.SubclassDlgItem(IDC_STAT_LOWER, this);
    m_btnEvent.SubclassDlgItem(IDC_STAT_EVENT, this);
    m_btnRight.SubclassDlgItem(IDC_STAT_RIGHT, this);
    m_btnUnused.SubclassDlgItem(IDC_STAT_UNUSED, this);
    // The tooltip window exists before the buttons' tips are set.
    m_tipHost.Attach(this);
    RefreshButtons();
    SetTimer(kTextTimer, 1000);
    return TRUE;
}

void CStatBarDlg::ShowInitial()
{
    if (m_btnLower.IsWindow())
        m_btnLower.ShowWindow(HasLowerPanel() ? SW_SHOW : SW_HIDE);
    RefreshButtons();
}

// Applies picture, tip and visibility in one go, so that they agree with each other. It does not
// move the button; RefreshButtons does that through OnSize.
void CStatBarDlg::ApplyLook(CImageButton& button, int id)
{
    if (!button.IsWindow())
        return;
    ButtonLook look = DescribeButton(id);
    const CString skin = GetSkinPath();
    button.SetImages(skin + look.pszNormal, skin + look.pszOver);
    m_tipHost.AddTool(&button, LangText(look.nTipId));
    button.ShowWindow(look.bVisible ? SW_SHOW : SW_HIDE);
    button.Invalidate();
}

void CStatBarDlg::RefreshButtons()
{
    ApplyLook(m_btnLower, IDC_STAT_LOWER);
    ApplyLook(m_btnEvent, IDC_STAT_EVENT);
    ApplyLook(m_btnRight, IDC_STAT_RIGHT);
    if (m_btnUnused.IsWindow())
        m_btnUnused.ShowWindow(SW_HIDE);
    // SetImages sizes the buttons; their places follow the strip's width.
    RECT client = {};
    if (IsWindow()) {
        GetClientRect(&client);
        OnSize(SIZE_RESTORED, client.right, client.bottom);
    }
}

// Unlike RefreshButtons, this leaves the other buttons and all positions alone.
void CStatBarDlg::RefreshEventButton() { ApplyLook(m_btnEvent, IDC_STAT_EVENT); }

BOOL CStatBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    IMainFrame* main = IMainFrame::Of(GetParent());
    CClientOptions& options = CClientOptions::GetInstance();
    switch (LOWORD(wParam)) {
    case IDC_STAT_LOWER:
        if (CDlgLeftPane* pane = main ? main->GetLeftPane() : nullptr)
            pane->ToggleLayoutFlag();
        ApplyLook(m_btnLower, IDC_STAT_LOWER);
        return TRUE;
    // The button is not redrawn here, in contrast to the other two cases; its picture changes with
    // RefreshEventButton or RefreshButtons.
    case IDC_STAT_EVENT:
        if (main)
            main->ToggleEventPanel();
        return TRUE;
    case IDC_STAT_RIGHT: {
        // Swaps 0 with 2 and 1 with 3, so a second press brings the first layout back: 1 goes to
        // 3, then 3 to 1. The range check below keeps other pages from indexing the table.
        static const int kNext[4] = {2, 3, 0, 1};
        const int mode = options.GetLayoutMode();
        if (IsPreviewMode(mode))
            options.SetLayoutMode(kNext[mode]);
        if (main && main->GetPreviewPage())
            main->GetPreviewPage()->RecalcLayout();
        // After the mode has changed, since DescribeButton reads it.
        ApplyLook(m_btnRight, IDC_STAT_RIGHT);
        return TRUE;
    }
    case IDC_STAT_UNUSED:
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CStatBarDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has attached the buttons; there is nothing to
    // place then.
    if (!m_btnLower.IsWindow() || !m_btnEvent.IsWindow() || !m_btnRight.IsWindow())
        return;
    auto place = [this](CWnd& button, int x, int y) {
        if (!button.IsWindow())
            return;
        button.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // For a strip 1000 wide the right button goes to 950, the event button to 640 and the text
    // runs from 60 to 640, ending where the event button starts.
    place(m_btnLower, 50, 5);
    place(m_btnRight, cx - 50, 5);
    place(m_btnEvent, cx - 360, 5);
    place(m_btnUnused, cx / 2, 5);
    RECT client = {};
    GetClientRect(&client);
    // Only the lower corners are rounded: the upper ones lie above the window.
    SetWindowRgn(::CreateRoundRectRgn(client.left, client.top - 6, client.right + 1, client.bottom + 1, 6, 6), TRUE);
    m_rcText = RECT{60, 0, cx - 360, client.bottom};
}

void CStatBarDlg::OnTimer(UINT_PTR id)
{
    if (id == kTextTimer) {
        // Only the text changes with time, so the rest of the strip is left out of the repaint.
        InvalidateRect(&m_rcText, TRUE);
        return;
    }
    CDialog::OnTimer(id);
}

// PaintTo covers the whole client area, so erasing first would only cause flicker.
BOOL CStatBarDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CStatBarDlg::OnPaint()
{
    CPaintDC paint(this);
    PaintTo(paint.m_hDC);
}

void CStatBarDlg::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }

// Composes everything in a memory bitmap and copies it once, so no half-drawn state is seen. It
// serves both painting and WM_PRINTCLIENT.
void CStatBarDlg::PaintTo(HDC target)
{
    RECT client = {};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    HDC dc = ::CreateCompatibleDC(target);
    // Made from the target, since a new memory DC holds a one-pixel monochrome bitmap and would
    // give a bitmap without colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    CUiColorStore::GetInstance().PaintBottomBar(dc, client);
    // The standard edition shows the bare background; the counts are not even read.
    if (!CFeatureBits::GetInstance().IsStandardEdition()) {
        const FleetCounts counts = ReadFleetCounts();
        // Texts, colours and widths share one index: run time, flagged devices in red, statistics.
        const CString texts[3] = {FormatRunTime((GetTickNow() - m_dwStartTick) / 1000),
                                  FormatFlaggedText(counts.nFlagged), FormatStatisticsText(counts)};
        const COLORREF colours[3] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 0)};
        HGDIOBJ oldFont = ::SelectObject(dc, CUiFonts::GetNormalFont());
        ::SetBkMode(dc, TRANSPARENT);
        int widths[3] = {};
        int total = 0;
        for (int i = 0; i < 3; ++i) {
            RECT measure = m_rcText;
            ::DrawTextW(dc, texts[i], -1, &measure, DT_CALCRECT | DT_WORDBREAK);
            widths[i] = measure.right - measure.left;
            total += widths[i];
        }
        const int available = m_rcText.right - m_rcText.left;
        // Centres the texts if they fit, otherwise starts at the left edge. With a text area from
        // 60 to 640 and widths of 120, 80 and 300, the total is 500 of 580, so the texts start at
        // 100, 225 and 310.
        int x = total < available ? m_rcText.left + (available - total) / 2 : m_rcText.left;
        for (int i = 0; i < 3; ++i) {
            RECT line = {x, m_rcText.top, x + widths[i], m_rcText.bottom};
            ::SetTextColor(dc, colours[i]);
            ::DrawTextW(dc, texts[i], -1, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            x += widths[i] + 5;
        }
        ::SelectObject(dc, oldFont);
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void CStatBarDlg::OnDestroy()
{
    KillTimer(kTextTimer);
    CDialog::OnDestroy();
}

void CStatBarDlg::OnLButtonDown(UINT flags, CPoint point)
{
    IMainFrame* main = IMainFrame::Of(GetParent());
    const bool maximised = main && main->IsFrameMaximized();
    // A maximised frame must stay in place, so no drag begins; without a frame the drag is
    // allowed.
    if (!maximised)
        m_drag.Begin(this);
    CDialog::OnLButtonDown(flags, point);
}

void CStatBarDlg::OnMouseMove(UINT flags, CPoint point)
{
    m_drag.Move(this, flags);
    CDialog::OnMouseMove(flags, point);
}

void CStatBarDlg::OnLButtonUp(UINT flags, CPoint point)
{
    m_drag.End(this);
    CDialog::OnLButtonUp(flags, point);
}

BOOL CStatBarDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc and Enter go on to the main window, which never lets them close anything.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_tipHost.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}
