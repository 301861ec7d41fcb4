/*
 * Carries poll-group requests by group name, entry index or window offset to the live video grid.
 * Grid() is looked up again for each request and nothing is kept between calls, so without a grid
 * the queries give false or 0 and the commands do nothing. Starting and stopping go to the grid as
 * a whole, entry changes go cell by cell through ForEachTourCell, and the remaining calls work on
 * the active pane.
 */
#include "shell/shelltourgrid.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "video/live/liveviewpane.h"
#include "video/live/quadviewdlg.h"
#include "video/live/tourcell.h"
#include "video/live/videownd.h"

namespace {
CMainDlg* MainDlg() { return GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr; }
}

CQuadViewDlg* CShellTourGrid::Grid()
{
    CMainDlg* main = MainDlg();
    CQuadViewDlg* grid = main ? main->GetVideoGrid() : nullptr;
    // A grid object without a window counts as no grid, so callers need only the one null test.
    return grid && grid->GetSafeHwnd() ? grid : nullptr;
}

namespace {
// The tour cell of every window in tour mode, in every pane.
template <class Call>
void ForEachTourCell(CQuadViewDlg* grid, Call call)
{
    // The null tests sit in the loop conditions: no grid ends the walk at once, and a pane that
    // GetMadePane does not return is passed over.
    for (int p = 0; grid && p < CQuadViewDlg::kPaneCount; ++p) {
        CLiveViewPane* pane = grid->GetMadePane(p);
        for (int i = 0; pane && i < pane->GetWindowCount(); ++i) {
            CVideoWnd* wnd = pane->GetWindow(i);
            if (wnd && wnd->GetMode() == CVideoWnd::kTour && wnd->GetTourCell())
                call(*wnd->GetTourCell());
        }
    }
}
}

bool CShellTourGrid::IsGroupRunning(const wchar_t* name)
{
    CQuadViewDlg* grid = Grid();
    return grid && grid->FindTourGroup(name) != 0;
}

void CShellTourGrid::StopGroup(const wchar_t* name)
{
    if (CQuadViewDlg* grid = Grid())
        grid->StopTourGroupAll(name);
}

bool CShellTourGrid::StartGroup(const wchar_t* name)
{
    CQuadViewDlg* grid = Grid();
    return grid && grid->StartTourGroup(name) != 0;
}

void CShellTourGrid::AddGroupEntry(const wchar_t* name, int deviceId, int channel)
{
    // The cell takes the pair only when it runs that group.
    const CTourCell::Pair pair = {deviceId, channel};
    ForEachTourCell(Grid(), [&](CTourCell& cell) { cell.AddPair(pair, name); });
}

void CShellTourGrid::RemoveGroupEntry(const wchar_t* name, int index)
{
    ForEachTourCell(Grid(), [&](CTourCell& cell) { cell.RemovePair(index, name); });
}

void CShellTourGrid::StopFinishedGroups()
{
    if (CQuadViewDlg* grid = Grid())
        grid->StopFinishedToursAll();
}

int CShellTourGrid::GetActiveSplitCount()
{
    CQuadViewDlg* grid = Grid();
    CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr;
    return pane ? PaneLayout::SplitWindows(pane->GetSplit()) : 0;
}

void CShellTourGrid::CloseActivePane()
{
    CQuadViewDlg* grid = Grid();
    if (CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr)
        pane->CloseAllVideo();
}

void CShellTourGrid::OpenAtOffset(int offset, int deviceId, int channel, int mainStream)
{
    CQuadViewDlg* grid = Grid();
    CLiveViewPane* pane = grid ? grid->GetActivePane() : nullptr;
    if (!pane)
        return;
    // Only a zero stream value takes the pane's own path; any other value is passed on to the
    // window itself.
    if (mainStream == 0) {
        pane->OpenAtPageOffset(deviceId, channel, offset);
        return;
    }
    // The pane's own call opens the sub stream only; the same window with the main stream.
    const int count = pane->GetWindowCount();
    if (count <= 0)
        return;
    // The double remainder keeps the index within 0 to count - 1 even for a negative sum. With 16
    // windows, offset 5 and first window 14 give 19 and so window 3; offset -3 and first window 0
    // give -3, then 13.
    if (CVideoWnd* wnd = pane->GetWindow(((offset + pane->GetFirst()) % count + count) % count))
        wnd->OpenLive(deviceId, channel, mainStream, 0);
}
