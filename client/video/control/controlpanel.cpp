/*
 * Runs the left control panel: a row of tab buttons above one visible page (status, PTZ, colour or
 * voice). The status page is made with the dialog, the others when first needed, and settings that
 * arrive earlier are kept and given to the page once it exists. Layout asks the left pane host
 * which tabs are offered, lets PlanTabs decide what shows, then places buttons and pages.
 * SelectTab changes the current tab, which later plans prefer while it is offered.
 */
#include "video/control/controlpanel.h"
#include "buffereddc.h"
#include "cdc.h"
#include "video/control/controlpagesres.h"
#include "cpaintdc.h"
#include "devices/dlgdevlist.h"
#include "devices/dlgleftpane.h"
#include "core/langtext.h"
#include "video/control/ptzdlg.h"
#include "video/control/talkpanel.h"
#include "uicolorstore.h"
#include "uiimage.h"
#include "uitheme.h"
#include "video/control/videocolordlg.h"
#include "ownedwindow.h"

namespace {
// By tab index: status, PTZ, colour, voice.
const int kTabIds[CControlPanel::kTabCount] = {IDC_CPANEL_STATUS, IDC_CPANEL_PTZ, IDC_CPANEL_COLOR, IDC_CPANEL_VOICE};
const int kTabCaptionTextIds[CControlPanel::kTabCount] = {33114, 33102, 33103, 25021};
const int kSystemCaptionTextId = 33001;
// The left pane host's tests that offer each tab: display flag H or edition bit 5, flag 6, flag 7,
// any voice right.
const int kTabOfferTests[CControlPanel::kTabCount] = {3, 1, 2, 0};

// Accepts null and windows not created yet, so callers can loop over all tabs whatever has been
// made.
void ShowIf(CWnd* wnd, bool show)
{
    if (wnd && wnd->GetSafeHwnd())
        wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
}  // namespace

CControlPanel::CControlPanel(CWnd* pParent)
    : CLeftControlPanel(IDD, pParent), m_pStatus(nullptr), m_pPtz(nullptr), m_pColor(nullptr), m_pVoice(nullptr),
      m_nCurrentTab(0)
{
}

CControlPanel::~CControlPanel()
{
    delete m_pStatus;
    delete m_pPtz;
    delete m_pColor;
    delete m_pVoice;
}

BOOL CControlPanel::OnInitDialog()
{
    CLeftControlPanel::OnInitDialog();
    m_pBackground.reset(CUiImage::Create(1));
    if (m_pBackground)
        m_pBackground->LoadFile(GetSkinPath() + L"pan_cam_bg.png");
    // The status page comes first because MakePage copies its rectangle for the later pages and
    // Layout does nothing without it.
    m_pStatus = new CDlgDevList(this);
    m_pStatus->Create(CDlgDevList::IDD, this);
    for (int i = 0; i < kTabCount; ++i)
        ShowIf(GetPage(i), i == kStatusTab);
    SetUpButtons();
    Layout();
    return TRUE;
}

void CControlPanel::SetUpButtons()
{
    const CString skin = GetSkinPath();
    const CString normal = skin + L"uinbut_system_normal.jpg";
    const CString over = skin + L"uinbut_system_over.jpg";
    for (int i = 0; i < kTabCount; ++i) {
        if (!m_btnTabs[i].SubclassDlgItem(kTabIds[i], this))
            continue;
        m_btnTabs[i].SetImages(normal, over, over);
        m_btnTabs[i].SetCaption(LangText(kTabCaptionTextIds[i]));
    }
    if (m_btnSystem.SubclassDlgItem(IDC_CPANEL_SYSTEM, this)) {
        m_btnSystem.SetImages(normal, over, over);
        m_btnSystem.SetCaption(LangText(kSystemCaptionTextId));
        // The system button stays hidden, and OnCommand swallows its click.
        m_btnSystem.ShowWindow(SW_HIDE);
    }
    m_btnTabs[kStatusTab].SetToggled(TRUE);
}

CPtzDlg* CControlPanel::GetPtzPage() const
{
    // Making a page on demand changes the panel, hence the cast in a const getter. The result is
    // null while the panel has no window.
    const_cast<CControlPanel*>(this)->MakePage(kPtzTab);
    return m_pPtz;
}

CVideoColorDlg* CControlPanel::GetColorPage() const
{
    const_cast<CControlPanel*>(this)->MakePage(kColorTab);
    return m_pColor;
}

CTalkPanel* CControlPanel::GetVoicePage() const
{
    const_cast<CControlPanel*>(this)->MakePage(kVoiceTab);
    return m_pVoice;
}

void CControlPanel::MakePage(int index)
{
    // A page is made once. If its window cannot be created the object still stays, so users of a
    // page test GetSafeHwnd and not only the pointer.
    if (!GetSafeHwnd() || GetPage(index))
        return;
    CWnd* page = nullptr;
    switch (index) {
    case kPtzTab:
        m_pPtz = new CPtzDlg(this);
        // Replays the light and wiper state that SetPtzSwitchState received before this page
        // existed.
        if (m_pPtz->Create(CPtzDlg::IDD, this) && m_bPtzSwitchSet)
            m_pPtz->SetPtzSwitchState(m_nPtzLight, m_nPtzWiper);
        page = m_pPtz;
        break;
    case kColorTab:
        m_pColor = new CVideoColorDlg(this);
        if (m_pColor->Create(CVideoColorDlg::IDD, this))
            m_pColor->SetBackgroundImage(m_pBackground.get());
        page = m_pColor;
        break;
    case kVoiceTab:
        m_pVoice = new CTalkPanel(this);
        // Likewise, a page made after ApplySettings catches up here.
        if (m_pVoice->Create(CTalkPanel::IDD, this) && m_bSettingsApplied)
            m_pVoice->ApplySettings();
        page = m_pVoice;
        break;
    // The status page and the plan's -1 for "no page" end here.
    default:
        return;
    }
    if (!page->GetSafeHwnd() || !m_pStatus || !m_pStatus->GetSafeHwnd())
        return;
    // The new page takes the status page's place, since no layout need follow its making.
    RECT place = {};
    m_pStatus->GetWindowRect(&place);
    ScreenToClient(&place);
    page->SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CControlPanel::GetPage(int index) const
{
    switch (index) {
    case kStatusTab:
        return m_pStatus;
    case kPtzTab:
        return m_pPtz;
    case kColorTab:
        return m_pColor;
    case kVoiceTab:
        return m_pVoice;
    default:
        return nullptr;
    }
}

bool CControlPanel::AreaShown() const { return CLeftPaneHost::Get().IsExtendedAreaShown(); }

// Decides from its arguments alone, without touching a window. With status and colour offered, the
// area shown and PTZ current, the page falls back to status (0) and both buttons show. With only
// PTZ offered, the page is 1 and its button is hidden. With the area hidden the page is -1 and all
// offered buttons remain.
CControlPanel::TabPlan CControlPanel::PlanTabs(const bool offered[kTabCount], bool areaShown, int currentTab)
{
    TabPlan plan = {};
    plan.page = -1;
    int first = -1;
    for (int i = 0; i < kTabCount; ++i) {
        plan.buttons[i] = offered[i];
        if (!offered[i])
            continue;
        ++plan.offered;
        if (first < 0)
            first = i;
    }
    if (areaShown && first >= 0) {
        const bool currentOffered = currentTab >= 0 && currentTab < kTabCount && offered[currentTab];
        plan.page = currentOffered ? currentTab : first;
    }
    // One page alone fills the panel without its button.
    if (plan.offered == 1 && areaShown)
        plan.buttons[first] = false;
    return plan;
}

int CControlPanel::UpdateTabButtons()
{
    const CLeftPaneHost& host = CLeftPaneHost::Get();
    bool offered[kTabCount];
    for (int i = 0; i < kTabCount; ++i)
        offered[i] = host.GetLayoutTest(kTabOfferTests[i]);
    const TabPlan plan = PlanTabs(offered, AreaShown(), m_nCurrentTab);
    // The page must exist before the loop below can show it. m_nCurrentTab is left alone even when
    // the plan falls back, so the chosen tab returns once it is offered again.
    MakePage(plan.page);
    for (int i = 0; i < kTabCount; ++i) {
        ShowIf(&m_btnTabs[i], plan.buttons[i]);
        ShowIf(GetPage(i), i == plan.page);
    }
    return plan.offered;
}

void CControlPanel::Layout()
{
    if (!m_pStatus || !m_pStatus->GetSafeHwnd())
        return;
    const int offered = UpdateTabButtons();
    if (offered == 0)
        return;
    RECT client = {};
    GetClientRect(&client);
    // Room for each button and each page; moving them in one batch avoids repainting between the
    // steps. When there is no batch, the lambda moves each window directly.
    HDWP batch = ::BeginDeferWindowPos(kTabCount * 2);
    auto place = [&batch](HWND wnd, int x, int y, int cx, int cy, UINT flags) {
        if (batch)
            batch = ::DeferWindowPos(batch, wnd, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
        else
            ::SetWindowPos(wnd, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    RECT voice = {};
    if (m_btnTabs[kVoiceTab].GetSafeHwnd())
        m_btnTabs[kVoiceTab].GetWindowRect(&voice);
    int x = RowStart(client.right, voice.right - voice.left);
    for (int i = 0; i < kTabCount; ++i) {
        // The style bit is tested, not IsWindowVisible, which would also be false while a parent
        // is hidden, as during OnInitDialog. Hidden buttons take no room, so the row closes up.
        if (!m_btnTabs[i].GetSafeHwnd() || !(m_btnTabs[i].GetStyle() & WS_VISIBLE))
            continue;
        RECT rect = {};
        m_btnTabs[i].GetWindowRect(&rect);
        place(m_btnTabs[i].m_hWnd, x, 0, 0, 0, SWP_NOSIZE);
        x += rect.right - rect.left;
    }
    // A lone page has no button while the area is shown, so it starts at the top; with more tabs
    // the pages start below the row.
    const int top = offered > 1 ? kTabRowHeight : 0;
    // Hidden pages are sized too, so switching tabs needs no new layout. The height stops at 0
    // when the panel is lower than the row.
    for (int i = 0; i < kTabCount; ++i)
        if (CWnd* page = GetPage(i); page && page->GetSafeHwnd())
            place(page->m_hWnd, 0, top, client.right, client.bottom - top > 0 ? client.bottom - top : 0, 0);
    if (batch)
        ::EndDeferWindowPos(batch);
}

void CControlPanel::SelectTab(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    // A tab chosen while the area is hidden must first open it. The left pane may be several
    // parents up, so the chain is walked until a window's permanent object is a CDlgLeftPane.
    if (!AreaShown()) {
        CDlgLeftPane* pane = nullptr;
        for (HWND wnd = ::GetParent(m_hWnd); wnd && !pane; wnd = ::GetParent(wnd))
            pane = dynamic_cast<CDlgLeftPane*>(CWnd::FromHandlePermanent(wnd));
        if (pane)
            pane->ToggleLayoutFlag();
    }
    MakePage(index);
    if (index == m_nCurrentTab)
        return;
    // The offer tests are not asked here. If the tab is not offered, the next Layout shows the
    // first offered page instead.
    m_nCurrentTab = index;
    for (int i = 0; i < kTabCount; ++i) {
        if (m_btnTabs[i].GetSafeHwnd()) {
            m_btnTabs[i].SetToggled(i == index ? TRUE : FALSE);
            m_btnTabs[i].Invalidate();
        }
        ShowIf(GetPage(i), i == index);
    }
}

BOOL CControlPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int i = 0; i < kTabCount; ++i) {
            if (LOWORD(wParam) == kTabIds[i]) {
                SelectTab(i);
                return TRUE;
            }
        }
        if (LOWORD(wParam) == IDC_CPANEL_SYSTEM)
            return TRUE;
    }
    return CLeftControlPanel::OnCommand(wParam, lParam);
}

void CControlPanel::OnDestroy()
{
    // The pages' windows go first, while the panel still exists.
    DestroyOwnedWindow(m_pStatus);
    DestroyOwnedWindow(m_pPtz);
    DestroyOwnedWindow(m_pColor);
    DestroyOwnedWindow(m_pVoice);
    CLeftControlPanel::OnDestroy();
}

void CControlPanel::OnSize(UINT type, int cx, int cy)
{
    CLeftControlPanel::OnSize(type, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has made the status page; Layout then returns at
    // once.
    Layout();
}

void CControlPanel::PaintTo(HDC hdc)
{
    RECT client = {};
    GetClientRect(&client);
    CUiColorStore::GetInstance().PaintCameraPane(hdc, client);
}

void CControlPanel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBufferedDC buffer(&dc, client);
    PaintTo(buffer.GetSafeHdc());
}

// Reports the background as erased: OnPaint covers the whole client area from a buffer, and
// erasing first would flicker.
BOOL CControlPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CControlPanel::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->GetSafeHdc()); }

void CControlPanel::ApplySettings()
{
    // Set before Layout, because Layout may make the voice page, and MakePage reads this flag.
    // Layout also repeats the offer tests.
    m_bSettingsApplied = true;
    Layout();
    if (m_pVoice && m_pVoice->GetSafeHwnd())
        m_pVoice->ApplySettings();
}

void CControlPanel::SetStatusDevice(int deviceId)
{
    if (m_pStatus && m_pStatus->GetSafeHwnd())
        m_pStatus->SetDevice(deviceId);
}

void CControlPanel::SetPtzSwitchState(int light, int wiper, int)
{
    // Kept even when the page exists; the flag tells MakePage that the two values are real.
    m_bPtzSwitchSet = true;
    m_nPtzLight = light;
    m_nPtzWiper = wiper;
    if (m_pPtz && m_pPtz->GetSafeHwnd())
        m_pPtz->SetPtzSwitchState(light, wiper);
}

void CControlPanel::OpenVoiceTab(int deviceId, int mode, int channel)
{
    // SelectTab makes the page, so m_pVoice is looked at only afterwards.
    SelectTab(kVoiceTab);
    if (m_pVoice && m_pVoice->GetSafeHwnd())
        m_pVoice->OpenVoice(deviceId, mode, channel);
}

void CControlPanel::StopVoice(int)
{
    SelectTab(kVoiceTab);
    // The page's button would start a session (and ask for a target) when none runs.
    if (m_pVoice && m_pVoice->GetSafeHwnd() && m_pVoice->IsRunning())
        m_pVoice->OnStartStop();
}

// Reads the member instead of GetVoicePage, so that asking does not create the page. 1 means
// nothing stands in the way.
int CControlPanel::ConfirmStopVoice() { return m_pVoice && m_pVoice->GetSafeHwnd() ? m_pVoice->ConfirmStop() : 1; }

// Centres a row of equal buttons in their parent: in a width of 300, three buttons of 60 with gaps
// of 10 start at (300 - 20 - 180) / 2 = 50, then 120 and 190. The first button must exist, as it
// supplies the height and the parent. A row wider than the parent starts at a negative x.
void CControlPanel::CenterButtonRow(CWnd* const* buttons, int count, int buttonWidth, int gap, int y, HDWP* batch)
{
    if (!buttons || count <= 0 || !buttons[0] || !buttons[0]->IsWindow())
        return;
    RECT first = {};
    buttons[0]->GetWindowRect(&first);
    const int height = first.bottom - first.top;
    RECT client = {};
    ::GetClientRect(::GetParent(buttons[0]->m_hWnd), &client);
    const int width = client.right - client.left;
    int x = (width - gap * (count - 1) - count * buttonWidth) / 2;
    for (int i = 0; i < count; ++i, x += buttonWidth + gap) {
        // A missing button keeps its slot empty, since x still advances.
        if (!buttons[i] || !buttons[i]->IsWindow())
            continue;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // DeferWindowPos may return a different handle, so it is written back for the caller, who
        // ends the batch.
        if (batch && *batch)
            *batch = ::DeferWindowPos(*batch, buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
        else
            ::SetWindowPos(buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
    }
}
