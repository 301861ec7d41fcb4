/*
 * Shows the state of one device as rows of label and value. OnInitDialog writes the labels once;
 * after that the timer and SetDevice both run Refresh, which looks the device up by its id and
 * computes the values anew. Labels and values are matched by position alone, so the order in
 * OnInitDialog and in ComputeValues must change together.
 */
#include "devices/dlgdevlist.h"
#include "devices/devbase.h"
#include "devices/devmdvr.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "uiformat.h"

CDlgDevList::CDlgDevList(CWnd* pParent) : CDialog(IDD, pParent), m_nDevId(-1), m_bTypeRow(true) {}

BOOL CDlgDevList::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_DEVLIST_LIST, this);
    m_list.ModifyStyle(0, LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER);
    m_list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                       LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    RECT client;
    GetClientRect(&client);
    int width = client.right - client.left;
    // A client width of 300 gives columns of 142 and 158; OnSize uses the same split.
    int first = width / 2 - 8;
    m_list.AddColumn(0, LangText(20034), LVCFMT_CENTER, first);
    m_list.AddColumn(1, LangText(20010), LVCFMT_CENTER, width - first);
    // Kept in a member because Refresh must produce the same number of rows as the labels made
    // here.
    m_bTypeRow = !CDevTreeSettings::Get().HasFeature(FeatureBit::kDeviceListEdition);
    std::vector<CString> labels;
    if (m_bTypeRow)
        labels.push_back(LangText(20034) + LangText(20016));
    labels.push_back(LangText(m_bTypeRow ? 39782 : 1001));
    // The labels of the eight values after the name, in the order of ComputeValues: ten rows with
    // the type row, nine without.
    for (int textId : {39783, 39789, 21006, 27035, 20010, 27020, 20007, 10084})
        labels.push_back(LangText(textId));
    for (size_t row = 0; row < labels.size(); ++row)
        m_list.InsertItem(static_cast<int>(row), labels[row]);
    m_list.EnableItemTips(TRUE);
    SetTimer(kTimerRefresh, 1000, nullptr);
    return TRUE;
}

void CDlgDevList::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can come before OnInitDialog has attached the list.
    if (!m_list.GetSafeHwnd())
        return;
    m_list.MoveWindow(0, 0, cx, cy);
    m_list.SetColumnWidth(0, cx / 2 - 8);
    m_list.SetColumnWidth(1, cx - cx / 2 + 8);
}

void CDlgDevList::OnTimer(UINT_PTR id)
{
    if (id == kTimerRefresh) {
        Refresh();
        return;
    }
    CDialog::OnTimer(id);
}

void CDlgDevList::SetDevice(int deviceId)
{
    m_nDevId = deviceId;
    // Restarting the timer puts the next refresh a full second after this one.
    KillTimer(kTimerRefresh);
    Refresh();
    SetTimer(kTimerRefresh, 1000, nullptr);
}

// Uses `device` without a test, so the caller must pass a real one.
std::vector<CString> CDlgDevList::ComputeValues(CDevBase* device, bool withTypeRow)
{
    std::vector<CString> values;
    int type = device->GetType();
    if (withTypeRow)
        values.push_back(type == 1 ? L"MDVR" : (type == 3 ? L"DVR" : L"Moblie"));
    values.push_back(device->GetName());
    values.push_back(device->GetIdno());
    // The class is checked as well as the type number before the cast. Other devices give an empty
    // text, which keeps the later rows in place.
    bool mdvr = type == 1 && device->IsKindOf(RUNTIME_CLASS(CDevMDVR));
    values.push_back(mdvr ? static_cast<CDevMDVR*>(device)->GetLongInfoText() : CString());
    CDevGroup* group = CDevStore::GetInstance().FindGroup(device->GetParentGroupId());
    // A device whose group is not found shows text 11003, which the device tree uses for its root.
    values.push_back(group ? group->GetDisplayName() : LangText(11003));
    // The alarm flag goes before the online state, so an offline device with the flag set shows
    // the alarm text.
    values.push_back(LangText(device->GetAlarmFlag() ? 19993 : (device->GetOnline() ? 20012 : 19994)));
    // Zeroed first, so that a field GetRunStatus leaves alone reads as 0.
    GPSVehiStatus status = {};
    device->GetRunStatus(status);
    values.push_back(FormatSystemTime(UnpackDateTime(status.gps.nValue0)));
    values.push_back(device->GetAddressText());
    values.push_back(FormatGpsSpeedAndDirection(status.gps));
    CString value = CDevTreeWindows::Get().GetDeviceValueText(device);
    values.push_back(value.IsEmpty() ? LangText(10087) : value);
    return values;
}

void CDlgDevList::Refresh()
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDevId);
    // When the device is gone from the store, the rows keep the last values written.
    if (!device || !m_list.GetSafeHwnd())
        return;
    std::vector<CString> values = ComputeValues(device, m_bTypeRow);
    for (size_t row = 0; row < values.size(); ++row) {
        int r = static_cast<int>(row);
        if (m_list.GetItemText(r, 1) != values[row])
            m_list.SetItemText(r, 1, values[row]);
    }
}
