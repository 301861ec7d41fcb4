/*
 * Pops up a small window for requested channels and hides it again when no video is left.
 * ShowChannel makes the pane on first use, brings the window up, finds or opens the channel, then
 * picks the layout by how many windows have video. A timer started in OnInitDialog closes windows
 * that are due. The single-view mode in CVideoServices is set after a channel is opened and
 * cleared whenever the window is hidden.
 */
#include "video/live/singleviewdlg.h"
#include <algorithm>
#include "alarms/alarmlinkrecords.h"
#include "langtable.h"
#include "video/live/liveviewpane.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"
#include "video/live/videownd.h"

namespace {
const int kTitleText = 39690;
const int kTitleBarHeight = 30;
}

CSingleViewDlg::CSingleViewDlg(CWnd* pParent) : CSkinDialog(IDD_SINGLE_VIEW, pParent) {}

CSingleViewDlg::~CSingleViewDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSingleViewDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(CLangTable::GetInstance()->GetString(kTitleText).c_str());
    CVideoServices::Get().SetSingleViewMode(0);
    // The size is a share of the full-screen client area: 1920 by 1040 gives 768 by 520.
    const int width = static_cast<int>(0.4 * GetSystemMetrics(SM_CXFULLSCREEN));
    const int height = static_cast<int>(0.5 * GetSystemMetrics(SM_CYFULLSCREEN));
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlacePane();
    SetTimer(kTimerCheck, 2000);
    return TRUE;
}

void CSingleViewDlg::OnDestroy()
{
    // The timer stops before the pane goes, and the pointer is cleared so later calls find no
    // pane.
    KillTimer(kTimerCheck);
    if (m_pPane) {
        m_pPane->DestroyWindow();
        delete m_pPane;
        m_pPane = nullptr;
    }
    CSkinDialog::OnDestroy();
}

CLiveViewPane* CSingleViewDlg::MakePane()
{
    if (m_pPane || !m_hWnd)
        return m_pPane;
    CLiveViewPane* pane = new CLiveViewPane(1, 0, this);
    if (!pane->Create(this)) {
        // A failed pane is not kept, so the next request tries again.
        delete pane;
        return nullptr;
    }
    // Set before the layout calls, because PlacePane does nothing while m_pPane is null.
    m_pPane = pane;
    pane->SetSplit(2);
    pane->ShowWindow(SW_SHOW);
    PlacePane();
    return pane;
}

void CSingleViewDlg::PlacePane()
{
    if (!m_pPane || !m_pPane->GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // Leaves 1 pixel at each side, 30 on top and 3 below: a 400 by 300 client gives a pane of 398
    // by 267. The max keeps the height from going negative in a very low window.
    m_pPane->MoveWindow(client.left + 1, client.top + kTitleBarHeight, client.right - client.left - 2,
                        std::max<LONG>(0, client.bottom - client.top - kTitleBarHeight - 3), TRUE);
}

void CSingleViewDlg::OnSizeExtra(UINT, int, int) { PlacePane(); }

void CSingleViewDlg::OnShowWindow(BOOL show, UINT status)
{
    CSkinDialog::OnShowWindow(show, status);
    if (!show) {
        CVideoServices::Get().SetSingleViewMode(0);
        return;
    }
    // The bottom right corner of the work area (of the parent for a child window).
    RECT rect;
    GetWindowRect(&rect);
    // This is the screen width less the window's own: 1920 - 768 = 1152.
    int x = rect.left + GetSystemMetrics(SM_CXFULLSCREEN) - rect.right;
    int y = rect.top + GetSystemMetrics(SM_CYFULLSCREEN) - rect.bottom + 7;
    // A child is positioned in its parent's client coordinates, so the screen values are replaced.
    if (GetStyle() & WS_CHILD) {
        RECT parent;
        ::GetClientRect(::GetParent(m_hWnd), &parent);
        x = parent.right - (rect.right - rect.left);
        y = parent.bottom - (rect.bottom - rect.top);
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSingleViewDlg::ShowChannel(int deviceId, int channel, const AlarmLinkEntry* entry)
{
    if (!entry)
        return;
    // Stream type 0 asks for the main stream, any other value for the sub stream.
    ShowChannel(deviceId, channel, entry->nStreamType == 0 ? 1 : 0, entry->nAutoClose != 0 ? 1 : 0,
                entry->wAutoCloseSeconds);
}

void CSingleViewDlg::ShowChannel(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds)
{
    if (!MakePane())
        return;
    if (!IsWindowVisible() || IsIconic()) {
        if (CWnd* top = GetTopLevelParent())
            if (top->IsIconic())
                top->ShowWindow(SW_RESTORE);
        ShowWindow(SW_RESTORE);
        ShowWindow(SW_SHOW);
        BringWindowToTop();
    }
    int number = 0;
    // A channel already shown is not opened twice; its window is only stamped anew and the layout
    // stays. The number found is 1-based, while GetWindow counts from 0.
    if (m_pPane->FindWindow(deviceId, channel, mainStream, &number)) {
        m_pPane->GetWindow(number - 1)->StampOpenTick();
        return;
    }
    m_pPane->OpenChannelAuto(deviceId, channel, mainStream, autoClose, autoCloseSeconds);
    // Counted after the opening, so the new channel is included. At 0 the layout is left alone.
    const int shown = m_pPane->GetGrid().CountVideoInFirstFour();
    if (shown == 1) {
        m_pPane->ToggleMaximise();
        m_pPane->Maximise();
    } else if (shown > 1) {
        // The split is 2 already while one window is maximised: the maximised layout ends too.
        if (m_pPane->GetGrid().IsMaximised())
            m_pPane->ToggleMaximise();
        m_pPane->SetSplit(2);
    }
    CVideoServices::Get().SetSingleViewMode(1);
}

void CSingleViewDlg::CloseChannel(int deviceId, int channel)
{
    if (m_pPane)
        m_pPane->GetWindows().CloseChannel(deviceId, channel, 0);
}

void CSingleViewDlg::RepaintAll()
{
    if (m_pPane)
        m_pPane->RelayoutAllWindows();
}

void CSingleViewDlg::OnTimer(UINT_PTR)
{
    // With the setting off, nothing is closed here and the window is not hidden either.
    if (!m_pPane || !CVideoServices::Get().GetAlarmCheckClose())
        return;
    for (int i = 0; i < m_pPane->GetWindowCount(); ++i)
        m_pPane->GetWindow(i)->CheckAutoClose(1);
    // Checked after the closing loop, so the window hides on the same tick as its last video ends.
    if (m_pPane->GetGrid().CountVideoInFirstFour() == 0)
        ShowWindow(SW_HIDE);
}

void CSingleViewDlg::OnCancel()
{
    // The base handler is not called: the dialog and its pane stay alive, without video, for the
    // next ShowChannel.
    ShowWindow(SW_HIDE);
    if (m_pPane)
        m_pPane->CloseAllVideo();
}
