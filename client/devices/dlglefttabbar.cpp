/*
 * Switches between three pages in the left pane and shares the height below the tab row between
 * them and a control panel. A click reaches OnCommand, which maps the button to an index, and
 * ShowPage shows that page and toggles its button. The pages occupy the same rectangle, so
 * switching needs no new layout. Layout runs at the end of OnInitDialog, on every resize and when
 * the pane flips the extended area. The my-map page and the control panel come from the host and
 * may be null, so they are tested before use.
 */
#include "devices/dlglefttabbar.h"
#include "buffereddc.h"
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devres.h"
#include "devices/devtreehost.h"
#include "devices/dlgdevtree.h"
#include "devices/dlgpollgrouptree.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "devices/leftpanehost.h"
#include "uicolorstore.h"
#include "uitheme.h"
#include "ownedwindow.h"

namespace {
// Index i means the same tab in both tables, in m_btnTabs and in GetPage, so a reordering has to
// change them all together.
const int kTabIds[3] = {IDC_LEFTTAB_DEVICES, IDC_LEFTTAB_POLLGROUPS, IDC_LEFTTAB_MYMAP};
const int kTabX[3] = {5, 74, 143};
const int kTabY = 5;
const int kPagesTop = 26;
const int kCaptionOffset = 10;
}

CDlgLeftTabBar::CDlgLeftTabBar(CWnd* pParent)
    : CDialog(IDD, pParent), m_pDevTree(nullptr), m_pPollGroups(nullptr), m_pMyMap(nullptr), m_pControlPanel(nullptr)
{
}

CDlgLeftTabBar::~CDlgLeftTabBar()
{
    // The pointers start as null and deleting null does nothing, so this also works when
    // OnInitDialog never ran.
    delete m_pDevTree;
    delete m_pPollGroups;
    delete m_pMyMap;
    delete m_pControlPanel;
}

BOOL CDlgLeftTabBar::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpButtons();
    m_pDevTree = new CDlgDevTree(this);
    if (m_pDevTree->Create(CDlgDevTree::IDD, this))
        m_pDevTree->ShowWindow(SW_SHOW);
    m_pPollGroups = new CDlgPollGroupTree(this);
    m_pPollGroups->Create(CDlgPollGroupTree::IDD, this);
    // The tree page must already be constructed here, because the poll group page is handed its
    // pointer.
    m_pPollGroups->SetDeviceTreePanel(m_pDevTree);
    const CLeftPaneHost& host = CLeftPaneHost::Get();
    m_pMyMap = host.CreateMyMapPage(this);
    m_pControlPanel = host.CreateControlPanel(this);
    if (m_pControlPanel) {
        m_pControlPanel->SetPanelOwner(this);
        m_pControlPanel->ShowWindow(SW_SHOW);
    }
    Layout();
    return TRUE;
}

void CDlgLeftTabBar::SetUpButtons()
{
    const CString skin = GetSkinPath();
    const CString normal = skin + L"uinbut_terminal_monitor_normal.jpg";
    const CString over = skin + L"uinbut_terminal_monitor_over.jpg";
    CString captions[3];
    if (CDevTreeSettings::Get().HasFeature(FeatureBit::kDeviceListEdition))
        captions[0] = LangText(1000) + LangText(1002);
    else
        captions[0] = LangText(66006);
    captions[1] = LangText(66007);
    captions[2] = LangText(69100);
    for (int i = 0; i < 3; ++i) {
        // A button that fails to attach keeps no window; ShowPage, HideMyMapTab and Layout test
        // for that and pass over it.
        if (!m_btnTabs[i].SubclassDlgItem(kTabIds[i], this))
            continue;
        m_btnTabs[i].SetImages(normal, over, over);
        m_btnTabs[i].SetCaption(captions[i]);
        m_btnTabs[i].SetTextX(kCaptionOffset);
    }
    // Matches the device tree, the one page OnInitDialog shows explicitly.
    m_btnTabs[0].SetToggled(TRUE);
    m_btnTabs[0].Invalidate();
}

CWnd* CDlgLeftTabBar::GetPage(int page) const
{
    switch (page) {
    case kDeviceTreePage:
        return m_pDevTree;
    case kPollGroupPage:
        return m_pPollGroups;
    case kMyMapPage:
        return m_pMyMap;
    default:
        return nullptr;
    }
}

void CDlgLeftTabBar::ShowPage(int page)
{
    for (int i = 0; i < 3; ++i) {
        CWnd* wnd = GetPage(i);
        if (wnd && wnd->GetSafeHwnd())
            wnd->ShowWindow(i == page ? SW_SHOW : SW_HIDE);
        if (m_btnTabs[i].GetSafeHwnd()) {
            m_btnTabs[i].SetToggled(i == page ? TRUE : FALSE);
            m_btnTabs[i].Invalidate();
        }
    }
}

void CDlgLeftTabBar::HideMyMapTab()
{
    if (m_btnTabs[kMyMapPage].GetSafeHwnd())
        m_btnTabs[kMyMapPage].ShowWindow(SW_HIDE);
    if (m_pMyMap && m_pMyMap->GetSafeHwnd())
        m_pMyMap->ShowWindow(SW_HIDE);
}

void CDlgLeftTabBar::SetPtzSwitchState(int light, int wiper, int extra)
{
    if (m_pControlPanel)
        m_pControlPanel->SetPtzSwitchState(light, wiper, extra);
}

void CDlgLeftTabBar::SetStatusDevice(int deviceId)
{
    if (m_pControlPanel)
        m_pControlPanel->SetStatusDevice(deviceId);
}

void CDlgLeftTabBar::Layout()
{
    // Resizes can arrive before OnInitDialog has made the pages. The device tree's window stands
    // for them all: without it nothing is moved.
    if (!m_pDevTree || !m_pDevTree->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    for (int i = 0; i < 3; ++i) {
        if (!m_btnTabs[i].GetSafeHwnd())
            continue;
        CRect rect;
        // These are screen coordinates, so only the width and height are used; the position comes
        // from the tables.
        m_btnTabs[i].GetWindowRect(&rect);
        m_btnTabs[i].MoveWindow(kTabX[i], kTabY, rect.Width(), rect.Height(), TRUE);
    }
    const CLeftPaneHost& host = CLeftPaneHost::Get();
    int falseTests = 0;
    for (int i = 0; i < 4; ++i)
        falseTests += host.GetLayoutTest(i) ? 0 : 1;
    int pagesHeight, panelTop;
    if (host.IsExtendedAreaShown()) {
        // With exactly one of the tab-row tests on the panel's row is shorter and the pages gain it.
        const int offset = falseTests == 3 ? -22 : 0;
        // With a client bottom of 600 and three false tests, d is 622: the pages get 392 and the
        // panel starts at 418, 182 high. Otherwise d is 600, giving 370, 396 and 204. The pages
        // end exactly where the panel starts, since 230 is 204 plus kPagesTop.
        const int d = client.bottom - offset;
        pagesHeight = d - 230;
        panelTop = d - 204;
    } else {
        // With the extended area off, one true test is enough to keep a 21-pixel strip for the
        // panel. For a bottom of 600 the pages get 553 and the panel starts at 579; with all four
        // false they get 574 and the panel's height is 0.
        const int d = falseTests < 4 ? client.bottom - 21 : client.bottom;
        pagesHeight = d - kPagesTop;
        panelTop = d;
    }
    for (int i = 0; i < 3; ++i) {
        CWnd* page = GetPage(i);
        if (page && page->GetSafeHwnd())
            page->MoveWindow(client.left, kPagesTop, w, pagesHeight, TRUE);
    }
    if (m_pControlPanel && m_pControlPanel->GetSafeHwnd()) {
        m_pControlPanel->MoveWindow(client.left, panelTop, w, client.bottom - panelTop, TRUE);
        if (host.IsExtendedAreaShown())
            m_pControlPanel->ShowWindow(SW_SHOW);
    }
}

BOOL CDlgLeftTabBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int i = 0; i < 3; ++i) {
            if (LOWORD(wParam) == kTabIds[i]) {
                ShowPage(i);
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgLeftTabBar::OnDestroy()
{
    DestroyOwnedWindow(m_pDevTree);
    DestroyOwnedWindow(m_pControlPanel);
    DestroyOwnedWindow(m_pPollGroups);
    DestroyOwnedWindow(m_pMyMap);
    CDialog::OnDestroy();
}

void CDlgLeftTabBar::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgLeftTabBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBufferedDC buffer(&dc, client);
    CUiColorStore::GetInstance().PaintNavPane(buffer.GetSafeHdc(), m_hWnd);
}

// Claims the erase as done because OnPaint draws the client area through a buffer; a separate
// erase would flicker.
BOOL CDlgLeftTabBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgLeftTabBar::OnPrintClient(CDC* pDC, UINT)
{
    CUiColorStore::GetInstance().PaintNavPane(pDC->GetSafeHdc(), m_hWnd);
}
