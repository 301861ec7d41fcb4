/*
 * Spreads live video over four tabbed panes and passes requests on to them. Dialog start, resizing
 * and tab changes all go through PlaceTabs, which makes the current tab's pane if needed, fits it
 * into the tab's display area and hides the others. Most requests go either to the current pane or
 * to every pane made so far, and have no effect until OnInitDialog has made the tab control.
 * Rights and column mode are also kept in members, because a pane made later has missed the
 * earlier broadcasts and MakePane must replay them.
 */
#include "video/live/quadviewdlg.h"
#include <commctrl.h>
#include "video/live/liveviewpane.h"
#include "video/core/videocommands.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"

namespace {
const UINT kCommandFullScreen = ID_VIEW_FULL_SCREEN;
const UINT kCommandWindowTitles = ID_VIEW_TITLES;
}

CQuadViewDlg::CQuadViewDlg(CWnd* pParent) : CDialog(IDD_QUAD_VIEW, pParent), m_hTab(nullptr), m_panes{} {}

CQuadViewDlg::~CQuadViewDlg()
{
    // Done here, while the object is still a CQuadViewDlg, so that its own OnDestroy override can
    // run and delete the panes; from a base destructor the virtual call would no longer reach it.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CQuadViewDlg::Create(CWnd* pParent) { return CDialog::Create(IDD_QUAD_VIEW, pParent); }

BOOL CQuadViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Painting is held back while the tabs and the first pane are built; the RedrawWindow call at
    // the end then paints the dialog and all its children once.
    SetRedraw(FALSE);
    RECT client;
    GetClientRect(&client);
    // For a child window the menu argument carries the control id, which OnNotify later compares
    // with idFrom.
    m_hTab = CreateWindowExW(0, WC_TABCONTROLW, L"", 0x5000000B & ~WS_EX_STATICEDGE, client.left, client.top,
                             client.right - client.left, client.bottom - client.top, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabId)), GetModuleHandleW(nullptr), nullptr);
    const wchar_t* captions[kPaneCount] = {L"1", L"2", L"3", L"4"};
    for (int i = 0; i < kPaneCount; ++i) {
        if (m_hTab) {
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(captions[i]);
            ::SendMessageW(m_hTab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    // No tab may be selected yet, but GetCurrentTab turns -1 into 0, so MakePane does not hide
    // this pane.
    MakePane(0);
    if (m_hTab)
        ::SendMessageW(m_hTab, TCM_SETCURSEL, 0, 0);
    SetRedraw(TRUE);
    PlaceTabs();
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    return TRUE;
}

void CQuadViewDlg::OnDestroy()
{
    // The handle is cleared before the panes go, so Ready() is already false and requests arriving
    // during their teardown are ignored.
    if (m_hTab) {
        ::DestroyWindow(m_hTab);
        m_hTab = nullptr;
    }
    for (CLiveViewPane*& pane : m_panes) {
        if (pane) {
            // The window goes before its object, and the slot is cleared so that GetMadePane
            // cannot return a deleted pane.
            pane->DestroyWindow();
            delete pane;
            pane = nullptr;
        }
    }
    CDialog::OnDestroy();
}

void CQuadViewDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can come before OnInitDialog has made the tab control; PlaceTabs then returns
    // at once.
    PlaceTabs();
}

// The tab control fills the client area; the current tab's pane fills its display area.
void CQuadViewDlg::PlaceTabs()
{
    if (!m_hTab)
        return;
    RECT client;
    GetClientRect(&client);
    ::MoveWindow(m_hTab, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    // TCM_ADJUSTRECT with FALSE shrinks the control's rectangle, in place, to the area left beside
    // the tabs.
    RECT display = client;
    ::SendMessageW(m_hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    const int current = GetCurrentTab();
    // This is where a tab's pane is made on its first showing. MakePane does not position it, so
    // the loop has to come afterwards.
    MakePane(current);
    for (int i = 0; i < kPaneCount; ++i) {
        // Besides empty slots, this skips a pane whose window could not be created, which MakePane
        // leaves in its slot.
        if (!m_panes[i] || !m_panes[i]->GetSafeHwnd())
            continue;
        if (i == current) {
            m_panes[i]->SetWindowPos(HWND_TOP, display.left, display.top, display.right - display.left,
                                     display.bottom - display.top, SWP_SHOWWINDOW);
        } else {
            m_panes[i]->ShowWindow(SW_HIDE);
        }
    }
}

int CQuadViewDlg::GetCurrentTab() const
{
    if (!m_hTab)
        return 0;
    int current = static_cast<int>(::SendMessageW(m_hTab, TCM_GETCURSEL, 0, 0));
    // The result is a valid index into m_panes even when the control reports -1 for no selection.
    return current >= 0 && current < kPaneCount ? current : 0;
}

void CQuadViewDlg::SelectTab(int index)
{
    if (!m_hTab || index < 0 || index >= kPaneCount)
        return;
    ::SendMessageW(m_hTab, TCM_SETCURSEL, index, 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the steps of OnNotify are repeated here. Sound
    // stops in every pane first; the new pane's sound comes back only after PlaceTabs, which may
    // have just made that pane.
    StopSoundAll();
    PlaceTabs();
    if (CLiveViewPane* pane = GetActivePane())
        pane->RestoreSound();
}

BOOL CQuadViewDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kTabId && header->code == TCN_SELCHANGE) {
        StopSoundAll();
        PlaceTabs();
        if (CLiveViewPane* pane = GetActivePane())
            pane->RestoreSound();
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CQuadViewDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCommandFullScreen:
        CVideoServices::Get().ToggleFullScreen();
        return TRUE;
    case kCommandWindowTitles: {
        const CVideoServices& services = CVideoServices::Get();
        // The setting is inverted before the relayout, since the windows lay themselves out by it.
        services.SetShowViewTitle(!services.GetShowViewTitle());
        RelayoutAllWindows();
        return TRUE;
    }
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

CLiveViewPane* CQuadViewDlg::GetPane(int index) { return MakePane(index); }

CLiveViewPane* CQuadViewDlg::GetMadePane(int index) const
{
    return index >= 0 && index < kPaneCount ? m_panes[index] : nullptr;
}

CLiveViewPane* CQuadViewDlg::MakePane(int index)
{
    if (index < 0 || index >= kPaneCount)
        return nullptr;
    // Returns the pane already made, or null while the dialog has no window to be its parent.
    if (m_panes[index] || !m_hWnd)
        return m_panes[index];
    CLiveViewPane* pane = new CLiveViewPane(0, index + 1, this);
    // Stored before Create, so a nested call for the same index gets this pane instead of making a
    // second. If Create fails, the pane stays in the slot without a window and is returned by
    // later calls.
    m_panes[index] = pane;
    if (!pane->Create(this))
        return pane;
    // A pane asked for behind another tab stays hidden until PlaceTabs shows it.
    if (index != GetCurrentTab())
        pane->ShowWindow(SW_HIDE);
    if (m_bRightsApplied)
        pane->ApplyRights();
    // At -1 no mode was ever broadcast and the pane keeps its own; 0 passes false and 1 passes
    // true.
    if (m_nColumnMode >= 0)
        pane->SetColumnMode(m_nColumnMode != 0);
    return pane;
}

// Null before the tab control exists, and also when the current tab's pane is not made; callers
// must test it.
CLiveViewPane* CQuadViewDlg::GetActivePane() const { return Ready() ? m_panes[GetCurrentTab()] : nullptr; }

int CQuadViewDlg::FindChannelWindow(int deviceId, int channel, int mainStream)
{
    int number = 0;
    // The window number is 1-based, which leaves 0 free to mean not found.
    return FindChannelInActivePane(deviceId, channel, mainStream, &number) ? number : 0;
}

bool CQuadViewDlg::OpenInFreeWindow(int deviceId, int channel, int mainStream)
{
    return OpenChannelInFreeWindow(deviceId, channel, mainStream) != 0;
}

bool CQuadViewDlg::OpenInActiveWindow(int deviceId, int channel, int mainStream)
{
    return OpenChannelInActiveWindow(deviceId, channel, mainStream) != 0;
}

int CQuadViewDlg::FindChannelInActivePane(int deviceId, int channel, int mainStream, int* number)
{
    CLiveViewPane* pane = GetActivePane();
    return pane ? pane->FindWindow(deviceId, channel, mainStream, number) : 0;
}

int CQuadViewDlg::FindChannelAnyPane(int deviceId, int channel, int mainStream, int* number)
{
    if (!Ready())
        return 0;
    // Panes are searched in tab order and the first match ends the search. The number counts
    // within that pane, so it does not tell the caller which pane matched.
    for (CLiveViewPane* pane : m_panes)
        if (pane && pane->FindWindow(deviceId, channel, mainStream, number))
            return 1;
    return 0;
}

int CQuadViewDlg::FindPictureWindow(int deviceId, int* number)
{
    CLiveViewPane* pane = Ready() ? GetActivePane() : nullptr;
    return pane ? pane->GetWindows().FindPictureWindow(deviceId, number) : 0;
}

int CQuadViewDlg::ShowPictures(int deviceId)
{
    CLiveViewPane* pane = Ready() ? GetActivePane() : nullptr;
    return pane ? pane->ShowPictures(deviceId) : 0;
}

int CQuadViewDlg::ClosePictures(int deviceId)
{
    CLiveViewPane* pane = Ready() ? GetActivePane() : nullptr;
    return pane ? pane->GetWindows().ClosePictures(deviceId) : 0;
}

void CQuadViewDlg::ShowDevicePictures(int deviceId, bool show)
{
    if (show)
        ShowPictures(deviceId);
    else
        ClosePictures(deviceId);
}

int CQuadViewDlg::OpenChannelInActiveWindow(int deviceId, int channel, int mainStream)
{
    CLiveViewPane* pane = GetActivePane();
    return pane ? pane->OpenInActiveWindow(deviceId, channel, mainStream) : 0;
}

int CQuadViewDlg::OpenChannelInFreeWindow(int deviceId, int channel, int mainStream)
{
    CLiveViewPane* pane = GetActivePane();
    return pane ? pane->OpenInFreeWindow(deviceId, channel, mainStream) : 0;
}

void CQuadViewDlg::CloseChannelAll(int deviceId, int channel)
{
    if (!Ready())
        return;
    // The final 0 closes the windows without making them forget the channel, so they can reopen it
    // later.
    for (CLiveViewPane* pane : m_panes)
        if (pane)
            pane->GetWindows().CloseChannel(deviceId, channel, 0);
}

int CQuadViewDlg::FindTourGroup(const CString& name)
{
    if (!Ready())
        return 0;
    for (CLiveViewPane* pane : m_panes) {
        // The window index is needed only for the call and is dropped; callers learn just whether
        // some pane tours the group.
        int index = 0;
        if (pane && pane->FindTourGroup(name, &index))
            return 1;
    }
    return 0;
}

void CQuadViewDlg::StopTourGroupAll(const CString& name)
{
    if (!Ready())
        return;
    for (CLiveViewPane* pane : m_panes)
        if (pane)
            pane->GetWindows().StopTourGroup(name);
}

void CQuadViewDlg::StopFinishedToursAll()
{
    if (!Ready())
        return;
    for (CLiveViewPane* pane : m_panes)
        if (pane)
            pane->GetWindows().StopFinishedTours();
}

void CQuadViewDlg::DropTourIndex(const CString& groupName, int index)
{
    if (!Ready())
        return;
    // The two arguments swap places on the way down: SetTourTextAll takes the index first.
    for (CLiveViewPane* pane : m_panes)
        if (pane)
            pane->GetWindows().SetTourTextAll(index, groupName);
}

int CQuadViewDlg::StartTourGroup(const CString& name)
{
    CLiveViewPane* pane = GetActivePane();
    if (!pane)
        return 0;
    // A negative index means the current pane has no free window, reported as 0 like a tour that
    // did not start.
    int index = pane->GetGrid().FindFreeWindow();
    return index < 0 ? 0 : pane->GetWindows().StartTourGroupAt(name, index);
}

// The return leaves the function that uses the macro, so it fits only void functions, and
// statements that must run without a tab control have to stand before it. The do/while makes it a
// single statement. Empty slots are skipped, so a pane made later does not get the call.
#define VX_EVERY_PANE(call)                  \
    do {                                     \
        if (!Ready())                        \
            return;                          \
        for (CLiveViewPane * pane : m_panes) \
            if (pane)                        \
                pane->call;                  \
    } while (0)

void CQuadViewDlg::ApplyRights()
{
    // Set before the macro, which may return early; MakePane then still applies the rights to
    // panes made afterwards.
    m_bRightsApplied = true;
    VX_EVERY_PANE(ApplyRights());
}
void CQuadViewDlg::SetColumnModeAll(bool on)
{
    // Recorded first for the same reason as the rights flag, and as 1 or 0 to stay distinct from
    // -1.
    m_nColumnMode = on ? 1 : 0;
    VX_EVERY_PANE(SetColumnMode(on));
}
void CQuadViewDlg::StopSoundAll() { VX_EVERY_PANE(StopSoundAll()); }
void CQuadViewDlg::NotifyPictureAll(int deviceId, const _tagGPSAlarmInfo& alarm)
{
    VX_EVERY_PANE(GetWindows().NotifyPictureAll(deviceId, alarm));
}
void CQuadViewDlg::ApplyDisplayModeAll() { VX_EVERY_PANE(ApplyDisplayModeAll()); }
void CQuadViewDlg::ApplyRatioAll() { VX_EVERY_PANE(ApplyRatioAll()); }
void CQuadViewDlg::ApplyDelayTimesAll() { VX_EVERY_PANE(ApplyDelayTimesAll()); }
void CQuadViewDlg::RefreshAllWindows() { VX_EVERY_PANE(GetWindows().RefreshAll()); }
void CQuadViewDlg::RefreshChannelTitle(int deviceId, int channel)
{
    VX_EVERY_PANE(GetWindows().RefreshChannelTitle(deviceId, channel));
}
void CQuadViewDlg::RelayoutAllWindows() { VX_EVERY_PANE(RelayoutAllWindows()); }
void CQuadViewDlg::UpdateSplitButtonsAll() { VX_EVERY_PANE(RecalcLayout()); }
void CQuadViewDlg::UpdateFullScreenButtonAll() { VX_EVERY_PANE(UpdateFullScreenButton()); }

int CQuadViewDlg::SendPtz(int command, int parameter, int speed)
{
    CLiveViewPane* pane = GetActivePane();
    return pane ? pane->SendPtz(command, parameter, speed) : 0;
}

void CQuadViewDlg::SetVideoColor(const void* colour)
{
    // Without a current pane the colour is dropped, not kept for later.
    if (CLiveViewPane* pane = GetActivePane())
        pane->SetVideoColor(colour);
}
