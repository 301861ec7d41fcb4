/*
 * Hosts the status page as a child that fills the panel, passes the chosen device on to it, and
 * offers a helper that centres a row of buttons.
 */
#include "controlpanel.h"
#include "dlgdevlist.h"

CControlPanel::CControlPanel(CWnd* pParent) : CLeftControlPanel(IDD, pParent), m_pStatus(nullptr) {}

// Frees the page object only; its window goes earlier, in OnDestroy.
CControlPanel::~CControlPanel() { delete m_pStatus; }

BOOL CControlPanel::OnInitDialog()
{
    CLeftControlPanel::OnInitDialog();
    m_pStatus = new CDlgDevList(this);
    // If the creation fails the object stays without a window, so later uses test the window
    // handle as well as the pointer.
    if (m_pStatus->Create(CDlgDevList::IDD, this))
        m_pStatus->ShowWindow(SW_SHOW);
    Layout();
    return TRUE;
}

void CControlPanel::OnDestroy()
{
    if (m_pStatus && m_pStatus->IsWindow())
        m_pStatus->DestroyWindow();
    CLeftControlPanel::OnDestroy();
}

void CControlPanel::OnSize(UINT type, int cx, int cy)
{
    CLeftControlPanel::OnSize(type, cx, cy);
    Layout();
}

void CControlPanel::Layout()
{
    if (!m_pStatus || !m_pStatus->GetSafeHwnd())
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    m_pStatus->MoveWindow(0, 0, client.right, client.bottom, TRUE);
}

void CControlPanel::ApplySettings() { Layout(); }

void CControlPanel::SetStatusDevice(int deviceId)
{
    if (m_pStatus && m_pStatus->GetSafeHwnd())
        m_pStatus->SetDevice(deviceId);
}

void CControlPanel::SetPtzSwitchState(int, int, int) {}

void CControlPanel::OpenVoiceTab(int, int, int) {}

void CControlPanel::StopVoice(int) {}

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
    // In a client width of 300, three buttons of 80 with gaps of 10 start at (300 - 20 - 240) / 2
    // = 20, then 110 and 200.
    int x = (width - gap * (count - 1) - count * buttonWidth) / 2;
    for (int i = 0; i < count; ++i, x += buttonWidth + gap) {
        // A missing button keeps its empty place, because x moves on in the loop header.
        if (!buttons[i] || !buttons[i]->IsWindow())
            continue;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // DeferWindowPos may return another handle, so the caller's batch is updated; if it
        // returns null, the remaining buttons are moved directly.
        if (batch && *batch)
            *batch = ::DeferWindowPos(*batch, buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
        else
            ::SetWindowPos(buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
    }
}
