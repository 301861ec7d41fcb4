/*
 * Runs the bar along the top of the main window: page tabs, window buttons, hover menus, logo and
 * title, and moving or resizing the frame. Clicks and menu commands meet in OnCommand, which finds
 * a handler and passes it the frame. Page choices go through SwitchPage into the shared layout
 * mode, from which MarkPageTab picks the lit tab. OnInitDialog must attach the buttons before
 * LayoutButtons can place them, and DrawTitle takes its space from those places. Logo and branding
 * file use one loader in turn, and its reports cross threads as posted messages.
 */
#include "shell/topbardlg.h"
#include <algorithm>
#include "alarms/dlgalarmshield.h"
#include "admin/dlgoilpage.h"
#include "shell/aboutdlg.h"
#include "core/apppaths.h"
#include "shell/brandingdownload.h"
#include "shell/clientapp.h"
#include "shell/dlglogin.h"
#include "cmenu.h"
#include "cpaintdc.h"
#include "core/langconfig.h"
#include "core/langtext.h"
#include "shell/localsettingsdlg.h"
#include "shell/passworddlg.h"
#include "video/pictures/httppictureloader.h"
#include "shell/mainframe.h"
#include "messageboxdlg.h"
#include "shell/popupmenubuilder.h"
#include "shell/resource.h"
#include "shell/shellcommands.h"
#include "tapedeck.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uitheme.h"
#include "core/useroptions.h"

namespace {
const UINT_PTR kBrandingTimer = 0;
// How long the closing top bar waits for a branding download it has cancelled.
const DWORD kLoaderExitWaitMs = 2000;
const COLORREF kTabText = 0x464646;
// A COLORREF holds blue, green and red from high to low byte, so this is red 22, green 111, blue
// 167: a blue, not an orange.
const COLORREF kTabTextHot = 0xA76F16;

// The one top bar tracking a menu on this thread, for the message-filter hook.
thread_local CTopBarDlg* t_pTracking = nullptr;

// One page tab: its control, its caption text and the stem from which SetSkinImages forms both
// picture names.
struct TabInfo {
    int id;
    int captionTextId;
    LPCWSTR image;
};
// Row order.
const TabInfo kTabs[7] = {
    {IDC_TOP_MAP, 69309, L"top_tag_btn_map"},          {IDC_TOP_VIDEO, 69310, L"top_tag_btn_video"},
    {IDC_TOP_TRACK, 69301, L"top_tag_btn_track_back"}, {IDC_TOP_RECORD, 69311, L"top_tag_btn_record"},
    {IDC_TOP_REPORT, 69312, L"top_tag_btn_report"},    {IDC_TOP_BUS, 69318, L"top_tag_btn_bus_mgr"},
    {IDC_TOP_OTHER, 69313, L"top_tag_btn_other"},
};

// The stem "top_tag_btn_map" gives top_tag_btn_map.jpg and top_tag_btn_map_over.jpg in the skin
// folder, so a new button needs both files.
void SetSkinImages(CImageButton& button, LPCWSTR stem)
{
    const CString skin = GetSkinPath();
    button.SetImages(skin + stem + L".jpg", skin + stem + L"_over.jpg");
}
}  // namespace

// An open menu of -1 means none, as 0 to 3 are the menus themselves. The bar starts in the
// maximised state, which keeps dragging off until ToggleMaximize has run.
CTopBarDlg::CTopBarDlg(CWnd* pParent)
    : CDialog(IDD_TOPBAR, pParent), m_rcRestore{0, 0, 0, 0}, m_nMaximized(1),
      m_nOpenMenu(-1), m_rcMenu{0, 0, 0, 0}, m_rcMenuButton{0, 0, 0, 0}, m_nDownloadBusy(0), m_nDownloadKind(0),
      m_hMenuHook(nullptr), m_pLoader(new CHttpPictureLoader())
{
}

// Defined here, where the loader's header is included, so that the owning pointer deletes a
// complete type.
CTopBarDlg::~CTopBarDlg() = default;

// The order must match kTabs and the conditions in LayoutButtons: map, video, track, record,
// report, bus, other. An index outside 0 to 6 gives null.
CImageButton* CTopBarDlg::GetTab(int order)
{
    CImageButton* tabs[7] = {&m_btnMap, &m_btnVideo, &m_btnTrack, &m_btnRecord, &m_btnReport, &m_btnBus, &m_btnOther};
    return order >= 0 && order < 7 ? tabs[order] : nullptr;
}

CString CTopBarDlg::GetTitleText()
{
    // The platform title is the login dialog's, so both windows name the platform alike.
    if (CFeatureBits::GetInstance().HasPlatformTitle())
        return CDlgLogin::GetPlatformTitle(CLangConfig::GetInstance().GetLanguageIndex());
    return CBrandingConfig::GetInstance().GetName();
}

// Prepares what the later steps rely on: the picture object, the loader's callback and the
// attached buttons. No download starts here; that waits for ApplyRightsAndLogo.
BOOL CTopBarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pLogo.reset(CUiImage::Create(1));
    ::SetRectEmpty(&m_rcRestore);
    ::SetRectEmpty(&m_rcMenu);
    // Set before a download can start, so that its end is reported.
    m_pLoader->SetCallback(OnLoaderReport, this);

    for (int i = 0; i < 7; ++i) {
        CImageButton* tab = GetTab(i);
        tab->SubclassDlgItem(kTabs[i].id, this);
        SetSkinImages(*tab, kTabs[i].image);
        tab->SetTextX(kTabTextX);
        tab->SetBold(TRUE);
        tab->SetTextColor(kTabText);
        tab->SetHotTextColor(kTabTextHot);
        const CString caption = LangText(kTabs[i].captionTextId);
        tab->SetCaption(caption);
        // The window text is needed as well as the drawn caption: TabWidthForCaption measures the
        // window text.
        tab->SetWindowText(caption);
    }
    struct WindowButton {
        CImageButton* button;
        int id;
        LPCWSTR image;
        int tipTextId;
    } windowButtons[] = {
        {&m_btnRestart, IDC_TOP_RESTART, L"top_tag_btn_reboot", 69304},
        {&m_btnMin, IDC_TOP_MIN, L"top_tag_btn_min", 69305},
        {&m_btnMax, IDC_TOP_MAX, L"top_tag_btn_reposition_normal", 69316},
        {&m_btnExit, IDC_TOP_EXIT, L"top_tag_btn_exit", 69306},
    };
    for (WindowButton& entry : windowButtons) {
        entry.button->SubclassDlgItem(entry.id, this);
        SetSkinImages(*entry.button, entry.image);
        entry.button->SetWindowText(LangText(entry.tipTextId));
    }
    struct MenuButton {
        CSkinHoverButton* button;
        int id;
        int captionTextId;
    } menuButtons[] = {
        {&m_btnSystem, IDC_TOP_SYSTEM_MENU, 33001},
        {&m_btnView, IDC_TOP_VIEW_MENU, 33003},
        {&m_btnSettings, IDC_TOP_SETTINGS_MENU, 33008},
        {&m_btnHelp, IDC_TOP_HELP_MENU, 33019},
    };
    for (MenuButton& entry : menuButtons) {
        entry.button->SubclassDlgItem(entry.id, this);
        SetSkinImages(*entry.button, L"top_tag_btn_menu");
        entry.button->SetTextColor(RGB(0, 0, 0));
        entry.button->SetHotTextColor(RGB(255, 255, 255));
        const CString caption = LangText(entry.captionTextId);
        entry.button->SetCaption(caption);
        entry.button->SetWindowText(caption);
    }
    m_btnHelp.ShowWindow(SW_HIDE);
    // If this file loads, the picture has a height and ApplyRightsAndLogo does not fetch a logo
    // from the server.
    m_pLogo->LoadFile(CUiTheme::GetInstance().GetLogoFolder() + L"logo_ex.png");
    m_tipHost.Attach(this);
    return TRUE;
}

// OK and Cancel are left empty so that the base class's handlers, which would end the dialog, do
// not run for the bar.
void CTopBarDlg::OnOK() {}

void CTopBarDlg::OnCancel() {}

BOOL CTopBarDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc and Enter go on to the main window, which never lets them close anything.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_tipHost.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

// Settles what depends on the user and the server: the settings menu, the logo and the downloads.
// It must come after OnInitDialog, and after the rights are known.
void CTopBarDlg::ApplyRightsAndLogo()
{
    CRightList& rights = CRightList::GetInstance();
    // One of the four rights is enough to keep the menu; the button is hidden only when all are
    // missing.
    if (!rights.HasRight(661) && !rights.HasRight(662) && !rights.HasRight(663) && !rights.HasRight(664))
        m_btnSettings.ShowWindow(SW_HIDE);
    // A height of 0 means that no picture is loaded. Then the user's stored logo is shown for now
    // while the server's is fetched.
    if (m_pLogo && m_pLogo->GetHeight() != 0) {
        StartBrandingFileDownload();
    } else {
        if (m_pLogo)
            m_pLogo->LoadFile(CLogoFiles::GetInstance().GetLogoPath());
        StartLogoDownload();
        // The loader takes one download at a time. The timer looks every half second whether the
        // logo is done and then starts the branding file; if the logo download did not start, the
        // first tick does so.
        SetTimer(kBrandingTimer, 500);
    }
    LayoutButtons();
    Invalidate();
}

// Choosing the current page again does nothing. The layout mode is stored before ShowPage, so code
// that runs during the switch already reads the new page.
void CTopBarDlg::SwitchPage(int index)
{
    CClientOptions& options = CClientOptions::GetInstance();
    if (index == options.GetLayoutMode())
        return;
    options.SetLayoutMode(index);
    if (IMainFrame* frame = IMainFrame::Of(GetParent()))
        frame->ShowPage(index);
    MarkPageTab(index);
}

// Lights the tab that belongs to a page and clears the others. It changes the look only, not the
// page.
void CTopBarDlg::MarkPageTab(int index)
{
    // Pages 0 and 2 belong to the video tab, 1 and 3 to the map tab, and 4 to 7 to track, record,
    // report and bus. Page 5, for example, lights tab 3. The Other tab opens a window and has no
    // page, so it is not in the table.
    static const int kTabOfPage[8] = {1, 0, 1, 0, 2, 3, 4, 5};
    const int selected = index >= 0 && index < 8 ? kTabOfPage[index] : -1;
    for (int i = 0; i < 7; ++i) {
        CImageButton* tab = GetTab(i);
        const BOOL toggled = i == selected;
        // Only a changed tab is repainted, which avoids flicker when the row is laid out again.
        if (tab->IsToggled() != toggled) {
            tab->SetToggled(toggled);
            if (tab->IsWindow())
                tab->Invalidate();
        }
    }
}

// The width the caption needs, text offset and right margin included. 0 means nothing could be
// measured, and the caller then falls back on the picture's width.
int CTopBarDlg::TabWidthForCaption(CImageButton& tab)
{
    CString caption;
    tab.GetWindowText(caption);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc || caption.IsEmpty()) {
        if (dc)
            ::ReleaseDC(m_hWnd, dc);
        return 0;
    }
    // Must be the font the tabs draw with; they are set to bold in OnInitDialog, and a lighter
    // font would measure too little.
    HGDIOBJ old = ::SelectObject(dc, CUiFonts::GetBoldFont());
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, caption, caption.GetLength(), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return kTabTextX + extent.cx + kTabTextMargin;
}

// Shows the tabs the user may see, centres them as one row, and puts the window buttons at the
// right edge. It runs on every size change and after steps that may alter rights or button sizes.
void CTopBarDlg::LayoutButtons()
{
    // OnSize can call this before the buttons are attached.
    if (!m_btnMap.IsWindow() || !m_btnRestart.IsWindow())
        return;
    const CClientOptions& options = CClientOptions::GetInstance();
    CRightList& rights = CRightList::GetInstance();
    // In tab order. Video and Other are constantly true, so the row holds at least two tabs.
    const bool conditions[7] = {options.GetFlagD(),
                                true,
                                rights.HasRight(631) && options.GetFlag4(),
                                rights.HasRight(641),
                                options.GetFlag11(),
                                options.GetFlag12(),
                                true};
    CWnd* row[7] = {};
    int count = 0;
    for (int i = 0; i < 7; ++i) {
        CImageButton* tab = GetTab(i);
        // Video and Other keep the visibility they were made with.
        if (i != 1 && i != 6)
            tab->ShowWindow(conditions[i] ? SW_SHOW : SW_HIDE);
        if (conditions[i])
            row[count++] = tab;
    }
    RECT mapRect = {};
    m_btnMap.GetWindowRect(&mapRect);
    RECT client = {};
    GetClientRect(&client);
    // Each tab is its picture's width, or as wide as its caption needs beside the picture where a
    // language's caption is longer ("Bus management"): a cut caption names no page.
    const int pictureWidth = mapRect.right - mapRect.left, tabHeight = mapRect.bottom - mapRect.top;
    int widths[7] = {};
    // Six pixels between neighbours: five tabs of 100 make 24 + 500 = 524. In a bar 1200 wide the
    // row then starts at 338 and the second tab at 444.
    int total = count > 0 ? 6 * (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        // The row is filled from GetTab alone, so the cast back to the button class holds.
        widths[i] = std::max(pictureWidth, TabWidthForCaption(*static_cast<CImageButton*>(row[i])));
        total += widths[i];
    }
    // Collects the moves so that the buttons change place together. The size is a hint: the tabs
    // in the row plus the four window buttons. Without a batch they are moved one by one.
    HDWP batch = ::BeginDeferWindowPos(count + 4);
    for (int i = 0, x = (client.right - client.left - total) / 2; i < count; x += widths[i] + 6, ++i) {
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (batch)
            batch = ::DeferWindowPos(batch, row[i]->m_hWnd, nullptr, x, 9, widths[i], tabHeight, flags);
        else
            row[i]->SetWindowPos(nullptr, x, 9, widths[i], tabHeight, flags);
    }
    RECT restart = {};
    m_btnRestart.GetWindowRect(&restart);
    const int width = restart.right - restart.left;
    const int height = restart.bottom - restart.top;
    CImageButton* windowButtons[4] = {&m_btnRestart, &m_btnMin, &m_btnMax, &m_btnExit};
    for (int i = 0; i < 4; ++i) {
        // Steps of 18 from 72 before the right edge: in a bar 1200 wide the buttons stand at 1128,
        // 1146, 1164 and 1182. All four take the size of the restart button.
        const int x = client.right - 72 + 18 * i;
        if (batch)
            batch = ::DeferWindowPos(batch, windowButtons[i]->m_hWnd, nullptr, x, 4, width, height,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
        else
            windowButtons[i]->SetWindowPos(nullptr, x, 4, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch)
        ::EndDeferWindowPos(batch);
    MarkPageTab(options.GetLayoutMode());
    // Only the top corners are rounded: the lower ones lie below the window.
    SetWindowRgn(::CreateRoundRectRgn(client.left, client.top, client.right + 1, client.bottom + 6, 6, 6), TRUE);
    Invalidate();
}

void CTopBarDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    LayoutButtons();
}

// Scales a picture down to fit the area, keeping its proportions; a smaller one keeps its size. It
// is centred vertically and set against the area's outer edge, left or right. Empty input gives an
// empty rectangle.
RECT CTopBarDlg::FitLogoRect(const RECT& area, int width, int height, bool rightSide)
{
    RECT fit = {0, 0, 0, 0};
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return fit;
    int w = width;
    int h = height;
    // Height first, then width. A picture of 400 by 80 in an area of 200 by 50 becomes 250 by 50,
    // which is still too wide, and then 200 by 40. Both steps calculate from the original size, so
    // rounding does not build up, and in 64 bits, so the product cannot overflow.
    if (h > areaHeight) {
        w = static_cast<int>(static_cast<int64_t>(width) * areaHeight / height);
        h = areaHeight;
    }
    if (w > areaWidth) {
        h = static_cast<int>(static_cast<int64_t>(height) * areaWidth / width);
        w = areaWidth;
    }
    fit.left = rightSide ? area.right - w : area.left;
    fit.right = fit.left + w;
    fit.top = area.top + (areaHeight - h) / 2;
    fit.bottom = fit.top + h;
    return fit;
}

// Draws logo and title in the space beside the tabs. The side comes from the branding, or is the
// right one for the device call edition. The tab that borders the space is the anchor: Other on
// the right, on the left the first visible one of Map and Video.
void CTopBarDlg::DrawTitle(HDC dc, const RECT& client)
{
    const bool rightSide = CBrandingConfig::GetInstance().GetLogoSide() != 0 ||
                           CFeatureBits::GetInstance().IsDeviceCallEdition();
    CWnd* anchor = nullptr;
    if (rightSide) {
        if (m_btnOther.IsWindow() && m_btnOther.IsWindowVisible())
            anchor = &m_btnOther;
    } else if (m_btnMap.IsWindow() && m_btnMap.IsWindowVisible()) {
        anchor = &m_btnMap;
    } else if (m_btnVideo.IsWindow() && m_btnVideo.IsWindowVisible()) {
        anchor = &m_btnVideo;
    }
    // Without a visible tab the free space is unknown, so nothing is drawn.
    if (!anchor)
        return;
    RECT anchorRect = {};
    anchor->GetWindowRect(&anchorRect);
    // The anchor's rectangle is in screen coordinates, while drawing needs those of the bar.
    ScreenToClient(&anchorRect);
    RECT area = {rightSide ? anchorRect.right + 4 : 17, client.top + 20,
                 rightSide ? client.right - 17 : anchorRect.left - 4, client.bottom - 2};
    RECT text = area;
    if (m_pLogo && m_pLogo->GetWidth() && m_pLogo->GetHeight()) {
        RECT logo = FitLogoRect(area, static_cast<int>(m_pLogo->GetWidth()), static_cast<int>(m_pLogo->GetHeight()),
                                rightSide);
        // A very narrow picture can be scaled to a width of 0; the title then keeps the whole
        // area.
        if (!::IsRectEmpty(&logo)) {
            m_pLogo->DrawRect(dc, logo);
            if (rightSide)
                text.right = logo.left - 1;
            else
                text.left = logo.right + 1;
        }
    }
    const CString title = GetTitleText();
    if (title.IsEmpty() || text.right <= text.left)
        return;
    HGDIOBJ oldFont = ::SelectObject(dc, CUiFonts::GetLargeBoldFont());
    ::SetTextColor(dc, CUiColorStore::GetInstance().GetColor(50));
    RECT measure = text;
    ::DrawTextW(dc, title, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int textHeight = measure.bottom - measure.top;
    // Text lower than the area is centred vertically; higher text starts at the area's top and is
    // cut at its bottom.
    if (textHeight < area.bottom - area.top) {
        text.top = area.top + (area.bottom - area.top - textHeight) / 2;
        text.bottom = text.top + textHeight;
    }
    ::DrawTextW(dc, title, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
}

// Draws background, logo and title into a memory bitmap and copies it in one step. OnEraseBkgnd
// can therefore skip the erasing.
void CTopBarDlg::PaintTo(HDC target)
{
    RECT client = {};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    CUiColorStore::GetInstance().PaintTopBar(dc, m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    DrawTitle(dc, client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void CTopBarDlg::OnPaint()
{
    CPaintDC paint(this);
    PaintTo(paint.m_hDC);
}

void CTopBarDlg::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }

BOOL CTopBarDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// Picture and tip name what the next click does: in the maximised state they offer to restore,
// otherwise to maximise. Call it after m_nMaximized has changed.
void CTopBarDlg::SetMaximizeLook()
{
    SetSkinImages(m_btnMax, m_nMaximized ? L"top_tag_btn_reposition_normal" : L"top_tag_btn_reposition_max");
    m_tipHost.AddTool(&m_btnMax, LangText(m_nMaximized ? 69316 : 69315));
}

// Changes the frame by moving it, not through the system's maximised state, so m_nMaximized is
// this bar's own record of it. The flag is set before MoveWindow, because the move sends size
// messages that may lead back here.
void CTopBarDlg::ToggleMaximize()
{
    CWnd* main = GetParent();
    if (!main)
        return;
    if (m_nMaximized) {
        m_nMaximized = 0;
        main->MoveWindow(m_rcRestore, TRUE);
    } else {
        m_nMaximized = 1;
        RECT work = {};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // The work area leaves out the taskbar, so the frame does not cover it.
        main->MoveWindow(work, TRUE);
    }
    SetMaximizeLook();
    // The button may have taken the size of its new image; the row follows.
    LayoutButtons();
    Invalidate();
}

void CTopBarDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    ToggleMaximize();
    CDialog::OnLButtonDblClk(flags, point);
}

void CTopBarDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // In the maximised state the frame is not dragged. Only the start is conditional; moves and
    // releases go to m_drag regardless.
    if (!m_nMaximized)
        m_drag.Begin(this);
    CDialog::OnLButtonDown(flags, point);
}

void CTopBarDlg::OnMouseMove(UINT flags, CPoint point)
{
    m_drag.Move(this, flags);
    CDialog::OnMouseMove(flags, point);
}

void CTopBarDlg::OnLButtonUp(UINT flags, CPoint point)
{
    m_drag.End(this);
    CDialog::OnLButtonUp(flags, point);
}

BOOL CTopBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The handlers of the bar's buttons and its menus' commands; a lambda here has the member's access.
    // `main` is the frame's window, null with the frame.
    using Handler = void (*)(CTopBarDlg&, IMainFrame*, CWnd* main);
    static const Handler MapPage = [](CTopBarDlg& bar, IMainFrame*, CWnd*) {
        // With flag D the tabs lead to the combined layouts, 3 for Map and 2 for Video; without it
        // both lead to page 0. The menu commands further down name their page directly.
        bar.SwitchPage(CClientOptions::GetInstance().GetFlagD() ? 3 : 0);
    };
    static const Handler VideoPage = [](CTopBarDlg& bar, IMainFrame*, CWnd*) {
        bar.SwitchPage(CClientOptions::GetInstance().GetFlagD() ? 2 : 0);
    };
    static const Handler TrackPage = [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(4); };
    static const Handler RecordsPage = [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(5); };
    static const Handler ReportsPage = [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(6); };
    static const Handler OtherWindows = [](CTopBarDlg&, IMainFrame* frame, CWnd*) {
        // The launcher is an existing window that is only centred and shown, so it does not block
        // the bar as the modal dialogs below do.
        if (frame && frame->GetSettingsLauncher()) {
            frame->GetSettingsLauncher()->CenterWindow();
            frame->GetSettingsLauncher()->ShowWindow(SW_SHOW);
        }
    };
    static const Handler Restart = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        if (ShowMessageById(69307, 1) == IDOK) {
            // The restart mark is set before the close is posted, so it is in place when the frame
            // handles WM_CLOSE.
            if (CClientApp* app = GetClientApp())
                app->m_nRestart = 1;
            if (main)
                main->PostMessage(WM_CLOSE);
        }
    };
    static const Handler ExitButton = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        int answer;
        if (CFeatureBits::GetInstance().HasPlatformTitle()) {
            static const LPCWSTR kCaptions[3] = {L"Karelon \x63D0\x9192\x60A8", L"Karelon Remind You",
                                                 L"Karelon Remind You"};
            // The index chooses the caption; one outside 0 to 2, such as 5, takes the first entry.
            const int language = CLangConfig::GetInstance().GetLanguageIndex();
            CMessageBoxDlg box(1);
            box.SetMessage(LangText(69308));
            box.SetCaption(kCaptions[language >= 0 && language < 3 ? language : 0]);
            answer = static_cast<int>(box.DoModal());
        } else {
            answer = ShowMessageById(69308, 1);
        }
        if (answer == IDOK && main)
            main->SendMessage(WM_CLOSE);
    };
    // The menu's exit asks with the plain message box whether or not the platform title is in use.
    static const Handler ExitCommand = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        if (ShowMessageById(69308, 1) == IDOK && main)
            main->SendMessage(WM_CLOSE);
    };
    static const Handler About = [](CTopBarDlg&, IMainFrame*, CWnd*) {
        CAboutDlg about;
        about.DoModal();
    };
    static const Handler LocalRecordings = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        int32_t value = 0;
        TAPEDECK_ManageRec(main ? main->m_hWnd : nullptr, &value);
    };
    static const Handler ChangePassword = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        CChangePasswordDlg dlg(main);
        dlg.DoModal();
    };
    static const Handler SystemSettings = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        CLocalSettingsDlg dlg(main);
        dlg.DoModal();
    };
    static const Handler AlarmShield = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        CDlgAlarmShield dlg(main);
        dlg.DoModal();
    };
    static const Handler OilCalibration = [](CTopBarDlg&, IMainFrame*, CWnd* main) {
        CDlgOilPage page(main);
        page.DoModal();
    };
    static const Handler AlarmLinkage = [](CTopBarDlg&, IMainFrame* frame, CWnd*) {
        if (frame)
            frame->RunAlarmLinkDlg();
    };
    // Every button and command the bar takes, with its handler.
    // clang-format off
    static const struct {
        UINT id;
        Handler run;
    } kCommands[] = {
        {IDC_TOP_MAP, MapPage},
        {IDC_TOP_VIDEO, VideoPage},
        {IDC_TOP_TRACK, TrackPage},
        {ID_TOP_PAGE_TRACK, TrackPage},
        {IDC_TOP_RECORD, RecordsPage},
        {ID_TOP_PAGE_RECORDS, RecordsPage},
        {IDC_TOP_REPORT, ReportsPage},
        {ID_TOP_PAGE_REPORTS, ReportsPage},
        {IDC_TOP_BUS, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(7); }},
        {IDC_TOP_OTHER, OtherWindows},
        {ID_TOP_PAGE_VIDEO, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(0); }},
        {ID_TOP_PAGE_MAP, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(1); }},
        {ID_TOP_PAGE_VIDEO_MAP, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(2); }},
        {ID_TOP_PAGE_MAP_VIDEO, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.SwitchPage(3); }},
        {ID_TOP_EVENT_LIST, [](CTopBarDlg&, IMainFrame* frame, CWnd*) { if (frame) frame->ToggleEventPanel(); }},
        {ID_VIEW_FULL_SCREEN, [](CTopBarDlg&, IMainFrame* frame, CWnd*) { if (frame) frame->ToggleFullScreen(); }},
        {IDC_TOP_RESTART, Restart},
        {IDC_TOP_MIN, [](CTopBarDlg&, IMainFrame*, CWnd* main) { if (main) main->ShowWindow(SW_MINIMIZE); }},
        {IDC_TOP_MAX, [](CTopBarDlg& bar, IMainFrame*, CWnd*) { bar.ToggleMaximize(); }},
        {IDC_TOP_EXIT, ExitButton},
        {ID_TOP_EXIT, ExitCommand},
        {ID_APP_ABOUT, About},
        {ID_TOP_LOCAL_RECORDINGS, LocalRecordings},
        {ID_TOP_CHANGE_PASSWORD, ChangePassword},
        {ID_TOP_SYSTEM_SETTINGS, SystemSettings},
        {ID_TOP_ALARM_SHIELD, AlarmShield},
        {ID_TOP_OIL_CALIBRATION, OilCalibration},
        {ID_TOP_ALARM_LINKAGE, AlarmLinkage},
    };
    // clang-format on
    const UINT id = LOWORD(wParam);
    // The first entry with the id runs. The frame is looked up at this moment, and both frame
    // arguments may be null, so a handler must test them before use.
    for (const auto& c : kCommands) {
        if (c.id == id) {
            IMainFrame* frame = IMainFrame::Of(GetParent());
            c.run(*this, frame, frame ? frame->GetFrameWnd() : nullptr);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Takes the two private messages: a menu button reporting the mouse over it, and the loader's
// report posted by OnLoaderReport. The rest goes to the base class.
BOOL CTopBarDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_SKIN_BUTTON_ENTER) {
        OnMenuButtonHover(static_cast<int>(wParam));
        *pResult = 0;
        return TRUE;
    }
    if (message == kLoaderDoneMessage) {
        OnLoaderDone(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

LRESULT CTopBarDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // While a menu waits for input its owner gets WM_ENTERIDLE with the menu's window in lParam.
    // This is where the menu's screen rectangle comes from, which MenuFilterHook compares with the
    // cursor.
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && lParam)
        ::GetWindowRect(reinterpret_cast<HWND>(lParam), &m_rcMenu);
    return CDialog::WindowProc(message, wParam, lParam);
}

// Opens the menu of the button the mouse has reached, without a click. The popup is filled anew
// each time, so its items follow the current layout and state.
void CTopBarDlg::OnMenuButtonHover(int buttonId)
{
    int index;
    switch (buttonId) {
    case IDC_TOP_SYSTEM_MENU:
        index = 0;
        break;
    case IDC_TOP_VIEW_MENU:
        index = 1;
        break;
    case IDC_TOP_SETTINGS_MENU:
        index = 2;
        break;
    case IDC_TOP_HELP_MENU:
        index = 3;
        break;
    default:
        return;
    }
    // The menu's message loop still delivers hover messages to the bar; a second menu must not
    // open inside the first.
    if (m_nOpenMenu != -1)
        return;
    HMENU resource = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TOPBAR_MENU));
    if (!resource)
        return;
    HMENU popup = ::GetSubMenu(resource, 0);
    // The items of the resource are only placeholders. The first position is deleted repeatedly
    // because the remaining items move up.
    while (popup && ::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    if (popup) {
        CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
        CMenu* menu = CMenu::FromHandle(popup);
        int position = 0;
        switch (index) {
        case 0:
            builder.PopupMenuAddUserMenu(menu, position);
            break;
        case 1:
            // The view menu also needs the current page.
            builder.PopupMenuAddViewMenu(menu, position, CClientOptions::GetInstance().GetLayoutMode());
            break;
        case 2:
            builder.PopupMenuAddSettingsMenu(menu, position);
            break;
        default:
            ::AppendMenuW(popup, MF_STRING, ID_APP_ABOUT, LangText(33020));
            break;
        }
        // Returns only when the menu has closed. The menu can be destroyed after that, and
        // destroying the resource frees its submenu too.
        TrackMenu(popup, buttonId, index);
    }
    ::DestroyMenu(resource);
}

// Tracks the popup below its button and closes it when the mouse leaves both. The rectangles, the
// open index and the tracking pointer must be set before the hook, which reads them, and are put
// back once the menu has gone.
void CTopBarDlg::TrackMenu(HMENU menu, int buttonId, int index)
{
    HWND button = ::GetDlgItem(m_hWnd, buttonId);
    ::GetWindowRect(button, &m_rcMenuButton);
    ::SetRectEmpty(&m_rcMenu);
    m_nOpenMenu = index;
    t_pTracking = this;
    // TrackPopupMenu runs its own loop, in which the bar's PreTranslateMessage is not called; a
    // message filter hook for this thread does see the mouse moves.
    m_hMenuHook = ::SetWindowsHookExW(WH_MSGFILTER, MenuFilterHook, nullptr, ::GetCurrentThreadId());
    if (::GetMenuItemCount(menu) > 0)
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, m_rcMenuButton.left, m_rcMenuButton.bottom, 0, m_hWnd,
                         nullptr);
    ::InvalidateRect(button, nullptr, TRUE);
    // Now another hover may open a menu again.
    m_nOpenMenu = -1;
    if (m_hMenuHook)
        ::UnhookWindowsHookEx(m_hMenuHook);
    m_hMenuHook = nullptr;
    t_pTracking = nullptr;
}

// A hook procedure has no user argument, so it finds the bar through the thread's pointer. It
// watches only and passes each message on.
LRESULT CALLBACK CTopBarDlg::MenuFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    CTopBarDlg* self = t_pTracking;
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (self && code == MSGF_MENU && msg && msg->message == WM_MOUSEMOVE) {
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        // Cursor and rectangles are all in screen coordinates. Until the first WM_ENTERIDLE the
        // menu's rectangle is empty, so only the button counts as inside. The cancel is posted, so
        // the menu ends after the hook has returned.
        if (!::PtInRect(&self->m_rcMenuButton, cursor) && !::PtInRect(&self->m_rcMenu, cursor))
            self->PostMessage(WM_CANCELMODE);
    }
    return ::CallNextHookEx(self ? self->m_hMenuHook : nullptr, code, wParam, lParam);
}

void CTopBarDlg::OnLoaderReport(int kind, int value, void* user)
{
    // On the loader's thread: only a post, which the top bar reads on its own thread.
    CTopBarDlg* self = static_cast<CTopBarDlg*>(user);
    if (self && self->m_hWnd)
        ::PostMessageW(self->m_hWnd, kLoaderDoneMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(value));
}

// Does nothing while another download runs. It leaves m_nDownloadKind at 0, the value by which
// OnLoaderDone recognises the branding file.
void CTopBarDlg::StartBrandingFileDownload()
{
    if (m_nDownloadBusy)
        return;
    CBrandingConfig& branding = CBrandingConfig::GetInstance();
    if (StartBrandingDownload(*m_pLoader, branding.GetServerUrl(CClientApp::CurrentServerWebRoot()), branding.GetPath()))
        m_nDownloadBusy = 1;
}

void CTopBarDlg::StartLogoDownload()
{
    if (m_nDownloadBusy)
        return;
    CLogoFiles& logo = CLogoFiles::GetInstance();
    if (StartBrandingDownload(*m_pLoader, logo.GetServerUrl(CClientApp::CurrentServerWebRoot()), logo.GetLogoPath())) {
        // The worker's report arrives as a posted message on this thread, so kind and busy flag
        // are set before OnLoaderDone can read them, even if the download ends at once.
        m_nDownloadKind = 1;
        m_nDownloadBusy = 1;
    }
}

void CTopBarDlg::OnTimer(UINT_PTR id)
{
    if (id == kBrandingTimer) {
        // While the logo is still loading the timer goes on; once the loader is free it has done
        // its work and stops.
        if (!m_nDownloadBusy) {
            KillTimer(kBrandingTimer);
            StartBrandingFileDownload();
        }
        return;
    }
    CDialog::OnTimer(id);
}

// Completes a download on the bar's thread. Reports other than the end, and those that come when
// no download is marked as running, are ignored, which also covers a message left in the queue.
void CTopBarDlg::OnLoaderDone(int code, int result)
{
    if (!m_nDownloadBusy || code != CHttpPictureLoader::kEnd)
        return;
    // Only a whole file replaces the user's copy; a picture GDI+ cannot read keeps the old logo.
    if (m_nDownloadKind == 1)
        FinishLogoPicture(CLogoFiles::GetInstance().GetLogoPath(), result, m_pLogo.get());
    else
        FinishBrandingFile(CBrandingConfig::GetInstance().GetPath(), result);
    Invalidate();
    // Back to 0 before the next start, because only StartLogoDownload sets the kind.
    m_nDownloadKind = 0;
    m_nDownloadBusy = 0;
    m_pLoader->Wait();
}

void CTopBarDlg::OnDestroy()
{
    // No report may arrive for a window that is gone. The exit (and a requested restart) must not
    // hang on a web port that accepted and never answers: a worker still blocked after a short
    // wait is left to end, and to free its loader, by itself.
    m_pLoader->SetCallback(nullptr, nullptr);
    // The wait is bounded at two seconds. After that the loader is released from the owning
    // pointer, so the bar does not delete an object its worker still uses, and a fresh one takes
    // its place so that the pointer is not null.
    if (!m_pLoader->WaitAtMost(kLoaderExitWaitMs)) {
        CHttpPictureLoader::Abandon(m_pLoader.release());
        m_pLoader.reset(new CHttpPictureLoader());
    }
    m_nDownloadBusy = 0;
    m_nDownloadKind = 0;
    CDialog::OnDestroy();
    // The logo goes last, after the base class has finished with the window; DrawTitle tests the
    // pointer before it draws.
    m_pLogo.reset();
}
