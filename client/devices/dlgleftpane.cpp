/*
 * Fills the pane with one tab bar window, inset by a one-pixel frame that the pane paints itself.
 * OnInitDialog builds the bar, and OnSize keeps it fitted through PlaceTabBar. UpdateTabs and
 * ToggleLayoutFlag reach the pages and the control panel through the bar, and leave it alone while
 * it has no window.
 */
#include "devices/dlgleftpane.h"
#include "buffereddc.h"
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devtreehost.h"
#include "devices/dlgdevtree.h"
#include "devices/dlglefttabbar.h"
#include "devices/dlgpollgrouptree.h"
#include "devices/leftpanehost.h"
#include "uidraw.h"

namespace {
const COLORREF kPaneColor = RGB(211, 218, 224);
const int kRightMyMap = 611;
}

CDlgLeftPane::CDlgLeftPane(CWnd* pParent) : CDialog(IDD, pParent), m_pTabBar(nullptr) {}

CDlgLeftPane::~CDlgLeftPane() { delete m_pTabBar; }

BOOL CDlgLeftPane::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pTabBar = new CDlgLeftTabBar(this);
    if (m_pTabBar->Create(CDlgLeftTabBar::IDD, this))
        m_pTabBar->ShowWindow(SW_SHOW);
    // An OnSize that came before the bar existed returned early in PlaceTabBar, so the first fit
    // has to happen here.
    PlaceTabBar();
    return TRUE;
}

void CDlgLeftPane::UpdateTabs()
{
    if (!m_pTabBar || !m_pTabBar->GetSafeHwnd())
        return;
    if (CDlgDevTree* tree = m_pTabBar->GetDeviceTreePage())
        tree->Start();
    if (CDlgPollGroupTree* groups = m_pTabBar->GetPollGroupPage())
        groups->LoadAndFill();
    if (CLeftControlPanel* panel = m_pTabBar->GetControlPanel())
        panel->ApplySettings();
    const CDevTreeSettings& settings = CDevTreeSettings::Get();
    // All three must hold; one false is enough to hide the tab, and nothing in UpdateTabs shows it
    // again.
    bool myMap = CLeftPaneHost::Get().GetServerSwitch(0) && settings.HasRight(kRightMyMap) && settings.GetDisplayFlag(5);
    if (!myMap)
        m_pTabBar->HideMyMapTab();
}

void CDlgLeftPane::ToggleLayoutFlag()
{
    const CLeftPaneHost& host = CLeftPaneHost::Get();
    // Flip first: Layout reads this switch to divide the height.
    host.SetExtendedAreaSwitch(!host.IsExtendedAreaShown());
    if (m_pTabBar && m_pTabBar->GetSafeHwnd())
        m_pTabBar->Layout();
}

void CDlgLeftPane::OnDestroy()
{
    // Nulling the pointer keeps the destructor from deleting the bar twice and makes a late OnSize
    // return early.
    if (m_pTabBar) {
        if (m_pTabBar->IsWindow())
            m_pTabBar->DestroyWindow();
        delete m_pTabBar;
        m_pTabBar = nullptr;
    }
    CDialog::OnDestroy();
}

void CDlgLeftPane::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    PlaceTabBar();
}

void CDlgLeftPane::PlaceTabBar()
{
    if (!m_pTabBar || !m_pTabBar->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // A 200 by 400 client area gives a 198 by 398 bar at (1, 1).
    client.DeflateRect(1, 1);
    m_pTabBar->MoveWindow(client.left, client.top, client.Width(), client.Height(), TRUE);
}

void CDlgLeftPane::PaintTo(HDC hdc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    FillRectColor(hdc, client, kPaneColor);
}

void CDlgLeftPane::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBufferedDC buffer(&dc, client);
    PaintTo(buffer.GetSafeHdc());
}

BOOL CDlgLeftPane::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgLeftPane::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->GetSafeHdc()); }
