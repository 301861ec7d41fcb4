/*
 * Lets the user set up a report search and passes it to the host window. Button clicks arrive in
 * OnCommand and go to the handlers, which keep the panel's state in the controls themselves:
 * GetQueryKind, GetTimeRange and ReadChosenEntries read it back when it is needed. The chosen list
 * is shared with the chooser, which fills it, and is emptied when the kind or log type changes.
 * OnSearch hands the host the chosen entries before it starts the matching query, since the query
 * calls do not carry them.
 */
#include "dlgsearchoption.h"
#include <stdio.h>
#include "dlgserachuser.h"
#include "reportlayout.h"
#include "reportpickers.h"
#include "reportrowtext.h"
#include "reporttext.h"
#include "tallybookres.h"

namespace {
// Used both for the panel's brush and as the text background in OnCtlColor; the two must match or
// labels show as patches.
const COLORREF kBack = RGB(222, 227, 233);
// Shown only while the log kind is selected; OnKindChanged hides them for transparent data and
// voltage.
const int kLogOnlyIds[6] = {IDC_SEARCH_LOGTYPE_GROUP,   IDC_SEARCH_USERLOG,   IDC_SEARCH_ALARMLOG,
                            IDC_SEARCH_ALARMTYPE_GROUP, IDC_SEARCH_ALARMTYPE, IDC_SEARCH_ALARMTYPE_LABEL};
// Pairs of control and text number. The two entries with 109 are only a start: OnInitDialog ends
// with SetChooserCaptions(true), which puts text 110 there.
const ControlText kTexts[] = {{IDC_SEARCH_TIME_GROUP, 111},
                              {IDC_SEARCH_BEGIN_LABEL, 100},
                              {IDC_SEARCH_END_LABEL, 101},
                              {IDC_SEARCH_KIND_GROUP, 112},
                              {IDC_SEARCH_LOG, 113},
                              {IDC_SEARCH_TRANSPARENT, 114},
                              {IDC_SEARCH_VOLTAGE, 115},
                              {IDC_SEARCH_LOGTYPE_GROUP, 116},
                              {IDC_SEARCH_USERLOG, 117},
                              {IDC_SEARCH_ALARMLOG, 118},
                              {IDC_SEARCH_ALARMTYPE_GROUP, 119},
                              {IDC_SEARCH_ALARMTYPE_LABEL, 119},
                              {IDC_SEARCH_START, 102},
                              {IDC_SEARCH_CHOSEN_GROUP, 109},
                              {IDC_SEARCH_CHOOSE, 109}};

void RunChooser(CDlgSearchOption* panel, int mode)
{
    // The panel is passed twice, as the owner whose list gets filled and as the parent window.
    // DoModal returns only when the chooser is closed, so callers can read the list straight
    // afterwards.
    CDlgSerachUser chooser(panel, panel, mode);
    chooser.DoModal();
}

// One pointer for all panels. It is never null, because SetChooserRunner puts RunChooser in place
// of a null, so the calls through it need no check.
CDlgSearchOption::ChooserRunner g_pfnChooser = &RunChooser;

}  // namespace

void CDlgSearchOption::SetChooserRunner(ChooserRunner runner) { g_pfnChooser = runner ? runner : &RunChooser; }

CDlgSearchOption::CDlgSearchOption(ISearchPanelHost* pHost, CWnd* pParent)
    : CDialog(IDD_SEARCH_OPTION, pParent), m_pHost(pHost), m_hBack(CreateSolidBrush(kBack))
{
}

const std::vector<GPSDevInfo>& CDlgSearchOption::GetChooserDevices() const
{
    // Static because a reference to it is returned and has to stay valid after the call.
    static const std::vector<GPSDevInfo> none;
    return m_pHost ? m_pHost->GetDevList() : none;
}

CDlgSearchOption::~CDlgSearchOption() { DeleteObject(m_hBack); }

BOOL CDlgSearchOption::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both combo boxes must be attached to their controls before anything below fills or disables
    // them.
    m_comboChosen.SubclassDlgItem(IDC_SEARCH_CHOSEN, this);
    m_comboAlarmType.SubclassDlgItem(IDC_SEARCH_ALARMTYPE, this);
    ApplyControlTexts(m_hWnd, kTexts);
    // Each text carries its alarm type as item data, set at the index AddString returned, so the
    // search does not depend on the row's position. Picking text 137, for example, searches for
    // type 17; type 0 sets no type filter.
    const struct {
        int textId;
        int type;
    } types[7] = {{136, 0}, {137, 17}, {138, 67}, {139, 19}, {140, 20}, {141, 21}, {142, 22}};
    for (const auto& type : types)
        m_comboAlarmType.SetItemData(m_comboAlarmType.AddString(ReportText(type.textId)),
                                     static_cast<DWORD_PTR>(type.type));
    m_comboAlarmType.SetCurSel(0);
    // The alarm type counts only for the alarm log, and the panel starts on the user log.
    m_comboAlarmType.EnableWindow(FALSE);
    // The defaults span the whole of today, from 00:00:00 to 23:59:59.
    const struct {
        int id;
        LPCWSTR format;
        int hour, minute, second;
    } pickers[4] = {{IDC_SEARCH_BEGIN_DATE, L"yyy-MM-dd", 0, 0, 0},
                    {IDC_SEARCH_END_DATE, L"yyy-MM-dd", 0, 0, 0},
                    {IDC_SEARCH_BEGIN_TIME, L"HH:mm:ss", 0, 0, 0},
                    {IDC_SEARCH_END_TIME, L"HH:mm:ss", 23, 59, 59}};
    for (const auto& picker : pickers)
        SetTodayPicker(::GetDlgItem(m_hWnd, picker.id), picker.format, picker.hour, picker.minute, picker.second);
    // These two checks and the user captions belong together: they make GetQueryKind answer user
    // log and GetChooserMode answer 0.
    CheckDlgButton(IDC_SEARCH_LOG, BST_CHECKED);
    CheckDlgButton(IDC_SEARCH_USERLOG, BST_CHECKED);
    SetChooserCaptions(true);
    return TRUE;
}

// Uses the same two texts as the chooser's window title, 110 for users and 109 for terminals, so
// group, button and dialog agree.
void CDlgSearchOption::SetChooserCaptions(bool users)
{
    const CString caption = ReportText(users ? 110 : 109);
    SetDlgItemText(IDC_SEARCH_CHOSEN_GROUP, caption);
    SetDlgItemText(IDC_SEARCH_CHOOSE, caption);
}

int CDlgSearchOption::GetChooserMode() const { return GetQueryKind() == ISearchPanelHost::KindUserLog ? 0 : 1; }

int CDlgSearchOption::GetQueryKind() const
{
    // The log kind is tested first, and the alarm button counts only inside it. With transparent
    // data selected, an alarm button left checked while hidden changes nothing.
    if (IsDlgButtonChecked(IDC_SEARCH_LOG))
        return IsDlgButtonChecked(IDC_SEARCH_ALARMLOG) ? ISearchPanelHost::KindAlarmLog : ISearchPanelHost::KindUserLog;
    if (IsDlgButtonChecked(IDC_SEARCH_TRANSPARENT))
        return ISearchPanelHost::KindTransparent;
    if (IsDlgButtonChecked(IDC_SEARCH_VOLTAGE))
        return ISearchPanelHost::KindVoltage;
    // With no kind button checked the panel counts as a user log search.
    return ISearchPanelHost::KindUserLog;
}

void CDlgSearchOption::GetTimeRange(SYSTEMTIME& begin, SYSTEMTIME& end) const
{
    // The pickers' own values: their text depends on the system's calendar settings.
    begin = JoinDateAndTime(ReadPicker(::GetDlgItem(m_hWnd, IDC_SEARCH_BEGIN_DATE)),
                            ReadPicker(::GetDlgItem(m_hWnd, IDC_SEARCH_BEGIN_TIME)));
    end = JoinDateAndTime(ReadPicker(::GetDlgItem(m_hWnd, IDC_SEARCH_END_DATE)),
                          ReadPicker(::GetDlgItem(m_hWnd, IDC_SEARCH_END_TIME)));
}

// Takes every item in the list, not just the selected one. Only one field is filled per entry: the
// user id from the item data in mode 0, the device number from the item's text in mode 1. This
// mirrors how the chooser's OnOK stores them.
std::vector<CSearchEntry> CDlgSearchOption::ReadChosenEntries() const
{
    std::vector<CSearchEntry> entries;
    const bool users = GetChooserMode() == 0;
    const int count = m_comboChosen.GetCount();
    for (int i = 0; i < count; ++i) {
        CSearchEntry entry = {};
        if (users) {
            entry.nUserId = static_cast<uint32_t>(m_comboChosen.GetItemData(i));
        } else {
            CString text;
            m_comboChosen.GetLBText(i, text);
            // The number as the device record held it, before the chooser showed it.
            entry.strDevIdno = WireIdno(text);
        }
        entries.push_back(entry);
    }
    return entries;
}

// Going back to the log kind starts at the user log again, whatever was checked before. That is
// why the captions can follow the log flag alone and the alarm type is disabled in both cases.
void CDlgSearchOption::OnKindChanged()
{
    const bool log = IsDlgButtonChecked(IDC_SEARCH_LOG) != 0;
    for (int id : kLogOnlyIds)
        ::ShowWindow(::GetDlgItem(m_hWnd, id), log ? SW_SHOW : SW_HIDE);
    if (log) {
        CheckDlgButton(IDC_SEARCH_USERLOG, BST_CHECKED);
        CheckDlgButton(IDC_SEARCH_ALARMLOG, BST_UNCHECKED);
    }
    SetChooserCaptions(log);
    // The old entries may be of the other sort: a terminal's item read as a user would give its
    // item data as an id.
    m_comboChosen.ResetContent();
    m_comboAlarmType.EnableWindow(FALSE);
}

// The user log searches by users and the alarm log by terminals, so the entries chosen for one
// cannot serve the other.
void CDlgSearchOption::OnLogTypeChanged()
{
    m_comboChosen.ResetContent();
    const bool alarms = IsDlgButtonChecked(IDC_SEARCH_ALARMLOG) != 0;
    SetChooserCaptions(!alarms);
    m_comboAlarmType.EnableWindow(alarms);
}

void CDlgSearchOption::OnChoose() { g_pfnChooser(this, GetChooserMode()); }

void CDlgSearchOption::OnSearch()
{
    if (!m_pHost)
        return;
    const int kind = GetQueryKind();
    SYSTEMTIME begin = {}, end = {};
    GetTimeRange(begin, end);
    // Voltage is not in this loop because it shares the transparent data's list.
    for (int k : {ISearchPanelHost::KindUserLog, ISearchPanelHost::KindAlarmLog, ISearchPanelHost::KindTransparent})
        m_pHost->GetList(k).ShowWindow(SW_HIDE);
    if (kind == ISearchPanelHost::KindUserLog) {
        m_pHost->GetList(kind).ShowWindow(SW_SHOW);
        m_pHost->SetSearchEntries(ReadChosenEntries());
        m_pHost->QueryUserLog(begin, end, 0, ISearchPanelHost::RowsPerPage);
    } else if (kind == ISearchPanelHost::KindAlarmLog) {
        m_pHost->GetList(kind).ShowWindow(SW_SHOW);
        const int selected = m_comboAlarmType.GetCurSel();
        // Without a selection GetCurSel is negative and type 0 is used, which leaves the query
        // unfiltered.
        m_pHost->SetAlarmType(selected >= 0 ? static_cast<int>(m_comboAlarmType.GetItemData(selected)) : 0);
        m_pHost->SetSearchEntries(ReadChosenEntries());
        m_pHost->QueryAlarmLog(begin, end, 0, ISearchPanelHost::RowsPerPage, m_pHost->GetAlarmType());
    } else {
        CXListCtrl& list = m_pHost->GetList(kind);
        list.DeleteAllItems();
        list.ShowWindow(SW_SHOW);
        // Nothing is selected until the chooser has filled the list, so the terminals are asked
        // for here, before the entries are read below. If the chooser is cancelled, the search
        // goes on with what the list holds.
        if (m_comboChosen.GetCurSel() < 0)
            g_pfnChooser(this, 1);
        // QueryTransparent serves both kinds and has no parameter for them, so the host must know
        // the kind beforehand.
        m_pHost->SetQueryKind(kind);
        RECT listClient = {};
        list.GetClientRect(&listClient);
        // A transparent list 800 wide gets 100, 150 and 550. Voltage divides the report's width
        // instead: 900 gives three columns of 290.
        const std::vector<int> widths = kind == ISearchPanelHost::KindTransparent
                                            ? CReportLayout::TransparentWidths(listClient.right)
                                            : CReportLayout::EvenWidths(m_pHost->GetReportWidth(), 3);
        for (int i = 0; i < 3; ++i)
            list.SendMessage(LVM_SETCOLUMNWIDTH, i, widths[i]);
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT;
        // The third column's title is set at each search, as both kinds use this list. The string
        // must outlive the message, since the column structure only points to it.
        const CString title = ReportText(kind == ISearchPanelHost::KindTransparent ? 127 : 135);
        column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
        list.SendMessage(LVM_SETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column));
        m_pHost->SetSearchEntries(ReadChosenEntries());
        m_pHost->QueryTransparent(begin, end, 0, ISearchPanelHost::RowsPerPage);
    }
}

BOOL CDlgSearchOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SEARCH_LOG:
        case IDC_SEARCH_TRANSPARENT:
        case IDC_SEARCH_VOLTAGE:
            OnKindChanged();
            return TRUE;
        case IDC_SEARCH_USERLOG:
        case IDC_SEARCH_ALARMLOG:
            OnLogTypeChanged();
            return TRUE;
        case IDC_SEARCH_CHOOSE:
            OnChoose();
            return TRUE;
        case IDC_SEARCH_START:
            OnSearch();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Returning TRUE tells Windows that the background is done, so it does not erase again with the
// class brush.
BOOL CDlgSearchOption::OnEraseBkgnd(CDC* pDC)
{
    RECT client = {};
    GetClientRect(&client);
    ::FillRect(pDC->GetSafeHdc(), &client, m_hBack);
    return TRUE;
}

HBRUSH CDlgSearchOption::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_DLG || ctlColor == CTLCOLOR_BTN) {
        ::SetTextColor(pDC->GetSafeHdc(), RGB(0, 0, 0));
        ::SetBkColor(pDC->GetSafeHdc(), kBack);
        // The brush stays the panel's own and is deleted in the destructor; the caller only paints
        // with it.
        return m_hBack;
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}
