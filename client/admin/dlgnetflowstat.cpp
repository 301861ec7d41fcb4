#include "admin/dlgnetflowstat.h"
#include <commctrl.h>
#include "devices/devstore.h"
#include "core/excelexport.h"
#include "core/langtext.h"
#include "admin/mcanswerdrain.h"
#include "admin/netflowblock.h"
#include "core/recordhelpers.h"

CDlgNetFlowStat::CDlgNetFlowStat(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_hImages(nullptr), m_bDrawingHeld(false), m_dwHeldAt(0)
{
}

CDlgNetFlowStat::~CDlgNetFlowStat() { ReleaseHolders(); }

size_t CDlgNetFlowStat::GetPendingCount() const
{
    size_t pending = 0;
    for (const Asked& a : m_holders)
        pending += a.answered ? 0 : 1;
    return pending;
}

BOOL CDlgNetFlowStat::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(68000));
    SetDlgItemText(1089, LangText(35016));
    SetDlgItemText(IDCANCEL, LangText(10002));
    SetDlgItemText(1287, LangText(68002));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDOK), SW_HIDE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    m_btnExport.SubclassDlgItem(1089, this);
    m_btnExport.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);
    m_list.SubclassDlgItem(1280, this);
    m_hImages = ImageList_LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134), 18, 0, RGB(255, 255, 255),
                                     IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (m_hImages)
        m_list.SetImageList(m_hImages, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                            LVS_EX_ONECLICKACTIVATE);
    const struct {
        int titleTextId, width;
    } columns[] = {{39782, 100}, {68003, 130}, {68004, 130}, {68005, 110}, {68006, 90}};
    int column = 0;
    for (const auto& c : columns)
        m_list.AddColumn(column++, LangText(c.titleTextId), LVCFMT_LEFT, c.width);
    m_list.AddColumn(5, L"", LVCFMT_LEFT, 0);
    m_list.AddColumn(6, L"", LVCFMT_LEFT, 0);
    FitLastListColumn(m_list.m_hWnd, 4);
    // Ascending device id; the store may have lost a device since the set was made.
    for (const auto& entry : m_devices) {
        CDevBase* device = CDevStore::GetInstance().FindById(entry.first);
        if (!device || device->IsDvs())
            continue;
        Asked asked{std::unique_ptr<CNetMsgHolder>(new CNetMsgHolder), entry.first, false};
        asked.answered = asked.holder->ReadNetFlowStatistics(device, m_hWnd) != 0;
        m_holders.push_back(std::move(asked));
    }
    return TRUE;
}

void CDlgNetFlowStat::HandleAnswer(MCAnswer* answer, CNetMsgHolder* holder)
{
    Asked* asked = nullptr;
    for (Asked& a : m_holders)
        if (a.holder.get() == holder && !a.answered && answer && answer->hCommand == holder->GetHandle())
            asked = &a;
    if (!asked) {
        if (answer)
            LINKDESK_MCReleaseMsg(answer);
        return;
    }
    asked->answered = true;
    NetFlowBlock block = {};
    const void* data = reinterpret_cast<const void*>(answer->nValue1);
    const bool ok = answer->nResult == 0 && data;
    if (ok)
        memcpy(&block, data, sizeof(block));
    LINKDESK_MCReleaseMsg(answer);
    asked->holder->Release();
    // Found again by id: the device object the holder saw may have been replaced by a merge.
    CDevBase* device = CDevStore::GetInstance().FindById(asked->deviceId);
    if (!ok || !device || !device->GetOnline())
        return;
    const int row = m_list.InsertItem(m_list.GetItemCount(), device->GetName(), 2);
    const double values[] = {block.fUsedToday, block.fUsedThisMonth, block.fDayLimit, block.fMonthLimit};
    for (int i = 0; i < 4; ++i)
        m_list.SetItemText(row, i + 1, CNetFlowRules::FormatMb(values[i]));
}

BOOL CDlgNetFlowStat::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NETFLOW_ANSWER)
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    // The answers come in a burst, each posted: they are all taken off the queue into our own, which goes
    // into the list a bounded slice at a time. A message of no answer stands for the rest, posted behind
    // what else came meanwhile. The list's drawing is held while rows wait (a row of a shown list costs
    // tens of milliseconds otherwise, letting it draw again tens more): it shows them a few times a
    // second and once all are in.
    TakeAnswer(wParam, lParam);
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_NETFLOW_ANSWER, WM_NETFLOW_ANSWER, PM_REMOVE))
        TakeAnswer(msg.wParam, msg.lParam);
    if (!m_bDrawingHeld && !m_waiting.empty()) {
        m_list.SetRedraw(FALSE);
        m_bDrawingHeld = true;
        m_dwHeldAt = ::GetTickCount();
    }
    const DWORD began = ::GetTickCount();
    while (!m_waiting.empty() && ::GetTickCount() - began < kSliceMs) {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        HandleAnswer(next.answer, next.holder);
    }
    if (m_bDrawingHeld && (m_waiting.empty() || ::GetTickCount() - m_dwHeldAt >= kShowEveryMs)) {
        m_list.SetRedraw(TRUE);
        m_list.Invalidate(FALSE);
        m_bDrawingHeld = false;
    }
    if (!m_waiting.empty() && !::PostMessageW(m_hWnd, WM_NETFLOW_ANSWER, 0, 0))
        ReleaseWaiting();
    *pResult = 0;
    return TRUE;
}

void CDlgNetFlowStat::TakeAnswer(WPARAM wParam, LPARAM lParam)
{
    if (wParam)
        m_waiting.push_back({reinterpret_cast<MCAnswer*>(wParam), reinterpret_cast<CNetMsgHolder*>(lParam)});
}

void CDlgNetFlowStat::ReleaseWaiting()
{
    for (const Waiting& w : m_waiting)
        LINKDESK_MCReleaseMsg(w.answer);
    m_waiting.clear();
}

void CDlgNetFlowStat::ExportList(CListCtrl* list, LPCWSTR sheetName) { ExportListToExcel(list, sheetName); }

BOOL CDlgNetFlowStat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 1089 && HIWORD(wParam) == BN_CLICKED) {
        ExportList(&m_list, LangText(35017));
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgNetFlowStat::ReleaseHolders()
{
    for (Asked& a : m_holders)
        a.holder->Release();
}

void CDlgNetFlowStat::OnCancel()
{
    ReleaseHolders();
    EndDialog(IDCANCEL);
}

void CDlgNetFlowStat::OnDestroy()
{
    ReleaseHolders();
    // Their holders are still alive while the taken and posted answers go.
    ReleaseWaiting();
    DrainPostedAnswers(m_hWnd, WM_NETFLOW_ANSWER, WM_NETFLOW_ANSWER, true);
    if (m_hImages) {
        m_list.SetImageList(static_cast<HIMAGELIST>(nullptr), LVSIL_SMALL);
        ImageList_Destroy(m_hImages);
        m_hImages = nullptr;
    }
    CSkinDialog::OnDestroy();
}
