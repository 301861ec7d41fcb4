/*
 * Passes the main window's view commands on to the live panes. Broadcasts go through
 * ForEachViewPane to the grid's panes and, for most of them, the single view's pane; the commands
 * for the active view choose between single view and grid by m_nSingleViewMode. The views are
 * asked from the host on each call and not kept, so a view may come or go between two commands.
 */
#include "shell/viewcommands.h"
#include "uitheme.h"
#include "video/control/controlpanel.h"
#include "video/live/liveviewpane.h"
#include "video/live/quadviewdlg.h"
#include "video/live/singleviewdlg.h"
#include "video/records/recordsearchpage.h"

namespace {
// Every pane of the grid and the single view's pane; the single view's joins once it has one.
template <typename F>
void ForEachViewPane(CQuadViewDlg* grid, CSingleViewDlg* single, F apply)
{
    // A null view or pane is skipped, so a broadcast may run before the views exist.
    if (grid)
        for (int i = 0; i < CQuadViewDlg::kPaneCount; ++i)
            if (CLiveViewPane* pane = grid->GetMadePane(i))
                apply(pane);
    if (CLiveViewPane* pane = single ? single->GetMadePane() : nullptr)
        apply(pane);
}

constexpr int kRecordPage = 5;
}  // namespace

CViewCommands::CViewCommands(IViewCommandsHost& host) : m_host(host), m_nLiveSound(0), m_nSingleViewMode(0)
{
    const CString skin = GetSkinPath();
    m_pCellBackground.reset(CUiImage::Create(1));
    if (m_pCellBackground)
        m_pCellBackground->LoadFile(skin + L"video_bk.jpg");
    m_pCellLogo.reset(CUiImage::Create(1));
    if (m_pCellLogo)
        m_pCellLogo->LoadFile(skin + L"video_bk_logo.png");
}

CViewCommands::~CViewCommands() = default;

void CViewCommands::ViewsCommandA()
{
    // Silences the panes but leaves m_nLiveSound as it is; a caller that wants the switch changed
    // does that itself.
    ForEachViewPane(m_host.GetVideoGrid(), m_host.GetSingleView(), [](CLiveViewPane* pane) { pane->StopSoundAll(); });
}

void CViewCommands::ViewsCommandB()
{
    ForEachViewPane(m_host.GetVideoGrid(), m_host.GetSingleView(),
                    [](CLiveViewPane* pane) { pane->ApplyDisplayModeAll(); });
}

void CViewCommands::ViewsCommandC()
{
    ForEachViewPane(m_host.GetVideoGrid(), m_host.GetSingleView(), [](CLiveViewPane* pane) { pane->ApplyRatioAll(); });
    // The cast has no run-time check and holds only while index 5 is the record page. A page not
    // made yet is null and is skipped.
    if (auto* records = static_cast<CRecordSearchPage*>(m_host.GetPageWindow(kRecordPage)))
        records->ApplyRatio();
}

void CViewCommands::ViewsCommandD()
{
    ForEachViewPane(m_host.GetVideoGrid(), m_host.GetSingleView(),
                    [](CLiveViewPane* pane) { pane->ApplyDelayTimesAll(); });
}

void CViewCommands::ApplyViewSettings()
{
    ViewsCommandB();
    ViewsCommandC();
    ViewsCommandD();
}

void CViewCommands::UpdateViewTitles()
{
    if (CSingleViewDlg* single = m_host.GetSingleView())
        single->RepaintAll();
    if (auto* records = static_cast<CRecordSearchPage*>(m_host.GetPageWindow(kRecordPage)))
        records->RelayoutWindows();
}

void CViewCommands::RestartCloseClocksAll() { ForEachGridPane(&CLiveViewPane::RestartCloseClocks); }

void CViewCommands::CloseAllGridVideo() { ForEachGridPane(&CLiveViewPane::CloseAllVideo); }

void CViewCommands::ForEachGridPane(void (CLiveViewPane::*operation)())
{
    // The null single view limits the operation to the grid.
    ForEachViewPane(m_host.GetVideoGrid(), nullptr, [operation](CLiveViewPane* pane) { (pane->*operation)(); });
}

int CViewCommands::PtzOnActiveView(int command, int speed, int value)
{
    if (m_nSingleViewMode) {
        CSingleViewDlg* single = m_host.GetSingleView();
        CLiveViewPane* pane = single ? single->GetPane() : nullptr;
        // SendPtz takes the value before the speed, the reverse of this method's order:
        // PtzOnActiveView(c, 5, 1) becomes SendPtz(c, 1, 5). Without a target the result is 0.
        return pane ? pane->SendPtz(command, value, speed) : 0;
    }
    CQuadViewDlg* grid = m_host.GetVideoGrid();
    return grid ? grid->SendPtz(command, value, speed) : 0;
}

void CViewCommands::ColorOnActiveView(const void* colourRecord)
{
    if (m_nSingleViewMode) {
        CSingleViewDlg* single = m_host.GetSingleView();
        if (CLiveViewPane* pane = single ? single->GetPane() : nullptr)
            pane->SetVideoColor(colourRecord);
        return;
    }
    if (CQuadViewDlg* grid = m_host.GetVideoGrid())
        grid->SetVideoColor(colourRecord);
}

void CViewCommands::ToggleActiveSound()
{
    CLiveViewPane* pane = nullptr;
    if (m_nSingleViewMode) {
        CSingleViewDlg* single = m_host.GetSingleView();
        pane = single ? single->GetPane() : nullptr;
    } else if (CQuadViewDlg* grid = m_host.GetVideoGrid()) {
        pane = grid->GetActivePane();
    }
    if (pane) {
        // With a pane at hand its own button handler does the whole job, so m_nLiveSound must not
        // be flipped here as well.
        pane->OnSoundButton();
        return;
    }
    // No pane to act on: everything is silenced, then the switch alone changes, from 0 to 1 or
    // from non-zero to 0.
    ViewsCommandA();
    m_nLiveSound = m_nLiveSound ? 0 : 1;
}

int CViewCommands::GetTalkPanelState() const
{
    CControlPanel* panel = m_host.GetControlPanel();
    // Without a panel no talk can be running, hence 1.
    return panel ? panel->ConfirmStopVoice() : 1;
}
