/*
 * Runs a firmware upgrade from choosing a file to the last listed device. ChooseFile identifies
 * the file, StartUpload sends it, and the finished upload leaves a server value and a destination
 * name that NextDevice hands to one device after another. The transfers report through posted
 * messages: OnUploadState starts the first device, and OnUpgradeState closes one upgrade and calls
 * NextDevice again until EndRun. A non-null m_hUpload or m_hUpgrade means that transfer is
 * running, and state messages that arrive without their handle are dropped. Rows carry the device
 * id as item data, which ties the list to m_listed, m_tried and m_nCurrentId. The Browse button's
 * enabled state doubles as the idle flag that the list menu and drops check.
 */
#include "admin/dlgdevupgrade.h"
#include <cstdio>
#include <cstring>
#include "alarms/alarmcommands.h"
#include "cfiledialog.h"
#include "cmenu.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreeimages.h"
#include "devices/devtreehost.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "admin/upgradeversiontext.h"

namespace {
const int kCaptionTextId = 39900;
const int kRunEndedTextId = 39901;
const int kVersionTextId = 39903;
const int kTypeTextId = 39904;
const int kUnreadableTextId = 39905;
const int kWaitingTextId = 39906;
const int kNameColumnTextId = 39907;
const int kUpgradeTextId = 39908;
const int kStateColumnTextId = 39909;
const int kHiddenTextId = 39910;
const int kFileCaptionTextId = 39914;
const int kNoFileTextId = 39916;
const int kNoRowsTextId = 39917;
const int kStopUpgradeTextId = 39918;
const int kStopTextId = 39919;
const int kUploadTextId = 39920;
const int kStopUploadTextId = 39922;
const int kHaltedTextId = 39923;
const int kStoppedTextId = 39924;
const int kWrongKindCaptionTextId = 39932;
const int kWrongKindTextId = 39933;
const int kUpgradingTextId = 39934;
const int kUpgradedTextId = 39935;
const int kStartingTextId = 39936;
const int kOtherKindTextId = 39937;
const int kFileChangedTextId = 39938;
const int kOtherTextId = 31001;
const int kOfflineTextId = 10544;
const int kBrowseTextId = 39764;
const int kCloseTextId = 10002;
const int kDeleteSelectedTextId = 39721;
const int kDeleteAllTextId = 39722;
const int kIconResource = 128;
const int kListPopup = 21;  // the 22nd popup of the device tree's menu container
const UINT kDeleteSelected = ID_LIST_DELETE_SELECTED;
const UINT kDeleteAll = ID_LIST_DELETE_ALL;
// A transfer that fails with this code ends the whole run with an alert; an upgrade that fails
// with another code lets the run go on to the next device.
const int kHaltCode = 2;
// Compared literally in the hidden done column, so it must not come from LangText: other text
// there reads as not finished.
const wchar_t kSuccess[] = L"SUCCESS";
const wchar_t kDeviceText[] = L"Device";
// The values are the column indexes given to InsertColumn, so the order here and the order in
// OnInitDialog must stay the same.
enum { kColName, kColKind, kColProgress, kColState, kColDone, kColMark };

// The kind a device of each store type must match: MDVR files for type 1, DVR files for type 3.
int FileKindOf(const CDevBase* device) { return device->GetType(); }

// Converts to the ANSI code page in two calls, the first only measuring. A failed conversion gives
// an empty string.
std::string Narrow(const CString& text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    // The measured length counts the terminator, because -1 was passed as the source length: "AB"
    // measures 3, and this cuts the string back to 2 characters.
    out.resize(strlen(out.c_str()));
    return out;
}

CString Percent(int value)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"%d%%", value);
    // _snwprintf writes no terminator when the text fills the buffer. The longest int takes 11
    // characters, 12 with the percent sign, so 16 leaves room.
    text[15] = 0;
    return text;
}
}  // namespace

// A list kind of -1 stands for no identified file and a current id of 0 for no device; FindRow
// answers -1 for id 0 without searching.
CDlgDevUpgrade::CDlgDevUpgrade(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_bDropsRegistered(false), m_hIcon(nullptr), m_info(), m_nListKind(-1),
      m_chosenStamp(),
      m_hUpload(nullptr), m_hUpgrade(nullptr), m_nServerValue(-1), m_nCurrentId(0), m_nUploadStopped(0),
      m_nUpgradeStopped(0), m_nUpgradeCaptionTextId(kUpgradeTextId)
{
}

CDlgDevUpgrade::~CDlgDevUpgrade()
{
    // OnDestroy has normally stopped both already. The repeat costs nothing, since each stop
    // returns at once on a null handle.
    StopUpload();
    StopUpgrade();
}

BOOL CDlgDevUpgrade::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource));
    if (m_hIcon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    }
    SetWindowText(LangText(kCaptionTextId));
    SetDlgItemText(kBrowse, LangText(kBrowseTextId));
    SetDlgItemText(kUpgrade, LangText(kUpgradeTextId));
    SetDlgItemText(IDCANCEL, LangText(kCloseTextId));
    SetDlgItemText(1049, LangText(kHiddenTextId));
    // The list must be attached to its control before the styles, columns and registration below,
    // which all work on its window.
    m_list.SubclassDlgItem(kList, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                            LVS_EX_SUBITEMIMAGES | LVS_EX_ONECLICKACTIVATE);
    GiveDeviceIcons(m_list);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(kColName, LangText(kNameColumnTextId), LVCFMT_LEFT, 90);
    m_list.InsertColumn(kColKind, LangText(kTypeTextId), LVCFMT_LEFT, 110);
    m_list.InsertColumn(kColProgress, LangText(kUpgradeTextId), LVCFMT_LEFT, 70);
    // The state column takes what the first three leave: 90 + 110 + 70 = 270, so a client width of
    // 600 gives it 330. Below 270 the width is held at 0 rather than going negative.
    m_list.InsertColumn(kColState, LangText(kStateColumnTextId), LVCFMT_LEFT, std::max(0, client.Width() - 270));
    // The two zero-width columns store data, not display: the done word and the mark of the file
    // it was earned with. ChooseFile and IsDoneWithFile read them back.
    m_list.InsertColumn(kColDone, L"", LVCFMT_LEFT, 0);
    m_list.InsertColumn(kColMark, L"", LVCFMT_LEFT, 0);
    // The registry keeps a pointer to m_list from here on, so OnDestroy has to unregister it.
    CDevListenerRegistry::GetInstance().RegisterList(&m_list, this);
    m_bDropsRegistered = m_dropTarget.Register(this) != FALSE;
    return TRUE;
}

void CDlgDevUpgrade::OnDestroy()
{
    // Unregistered first, while the list still exists, so the registry is not left with a list
    // whose window is going away.
    CDevListenerRegistry::GetInstance().Unregister(&m_list);
    if (m_bDropsRegistered)
        m_dropTarget.Revoke();
    m_bDropsRegistered = false;
    // The callbacks post to this window's handle, so both transfers end before the base class
    // finishes the destruction.
    StopUpload();
    StopUpgrade();
    CSkinDialog::OnDestroy();
}

// Stops no transfer and leaves the stop flags alone; OnCancel has dealt with both before it hides
// the dialog.
void CDlgDevUpgrade::ResetUpgradePanel()
{
    m_strPath.Empty();
    m_strVersion.Empty();
    m_strMark.Empty();
    m_nListKind = -1;
    m_nCurrentId = 0;
    m_tried.clear();
    SetDlgItemText(kPath, L"");
    SetDlgItemText(kInfo, L"");
    SetDlgItemText(kProgress, L"");
    // Empties m_listed together with the rows, so the same devices can be added again.
    DeleteAllRows();
    SetUpgradeCaption(kUpgradeTextId);
    EnableBrowse(true);
    UpdateWindow();
}

void CDlgDevUpgrade::SetUpgradeCaption(int captionTextId)
{
    // The id is kept because the button serves for both start and stop, and OnUpgrade later asks
    // which caption is showing.
    m_nUpgradeCaptionTextId = captionTextId;
    SetDlgItemText(kUpgrade, LangText(captionTextId));
}

void CDlgDevUpgrade::EnableBrowse(bool enable)
{
    if (CWnd* browse = GetDlgItem(kBrowse))
        browse->EnableWindow(enable);
}

// Answers false as well when the dialog or the button has no window, so drops and the menu are
// refused then too.
bool CDlgDevUpgrade::BrowseEnabled() const
{
    HWND browse = ::GetDlgItem(GetSafeHwnd(), kBrowse);
    return browse && ::IsWindowEnabled(browse);
}

// ---- choosing the file -------------------------------------------------------------------------

bool CDlgDevUpgrade::AskFilePath(CString& path)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       L"Promote file (*.crc;*.up)|*.crc;*.up|", this);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

void CDlgDevUpgrade::OnBrowse()
{
    // Cleared before the file dialog opens, so cancelling leaves no file chosen. The rows and
    // their marks stay, and with an empty path AddDevices accepts devices of any type.
    m_strPath.Empty();
    SetDlgItemText(kPath, L"");
    SetDlgItemText(kInfo, L"");
    UpdateWindow();
    memset(&m_info, 0, sizeof m_info);
    CString path;
    if (!AskFilePath(path))
        return;
    ChooseFile(path);
}

bool CDlgDevUpgrade::ChooseFile(const CString& path)
{
    memset(&m_info, 0, sizeof m_info);
    m_strPath = path;
    SetDlgItemText(kPath, path);
    // Both must succeed: the identification fills m_info, and the stamp records size and write
    // time for StartUpload to compare with later.
    if (LINKDESK_GetDevUpgradeFileInfoW(path, &m_info) != 0 || !ReadFileStamp(path, m_chosenStamp)) {
        ShowAlert(LangText(kUnreadableTextId), kFileCaptionTextId);
        m_strPath.Empty();
        SetDlgItemText(kPath, L"");
        return false;
    }
    CString typeName;
    if (m_info.nFileType == 1) {
        typeName = L"MDVR";
    } else if (m_info.nFileType == 3) {
        typeName = L"DVR";
    } else {
        SetDlgItemText(kInfo, LangText(kTypeTextId) + L":" + LangText(kOtherTextId));
        DeleteAllRows();
        m_strVersion.Empty();
        m_strPrevVersion.Empty();
        m_strMark.Empty();
        m_nListKind = -1;
        // No file stays chosen: a later Upgrade must not send a file of an unknown kind.
        m_strPath.Empty();
        SetDlgItemText(kPath, L"");
        UpdateWindow();
        ShowAlert(LangText(kWrongKindTextId), kWrongKindCaptionTextId);
        return false;
    }
    m_nListKind = static_cast<int>(m_info.nFileType);
    // One byte longer than szName and zero-filled, so the name ends in a terminator even when the
    // field is filled to its last byte.
    char name[sizeof m_info.szName + 1] = {};
    memcpy(name, m_info.szName, sizeof m_info.szName);
    m_strVersion = UpgradeVersionText(name, m_nListKind).c_str();
    m_strTypeName = typeName;
    SetDlgItemText(kInfo, LangText(kVersionTextId) + m_strVersion + L"," + LangText(kTypeTextId) + L":" + typeName);
    UpdateWindow();
    // A SUCCESS mark counts only for the file it was earned with: a mark of this kind with another
    // version is cleared; marks of the other kind stay for a mixed list.
    m_strMark = DoneMark(m_nListKind, m_strVersion);
    // With an empty version the mark is just the kind and colon, such as "1:", which is the start
    // of every mark of that kind.
    const CString kindPrefix = DoneMark(m_nListKind, L"");
    const bool sameType = m_strTypeName == m_strPrevTypeName;
    // Compared before the previous values are overwritten below; the other order would find every
    // file equal to itself.
    const bool newVersion = sameType && m_strVersion != m_strPrevVersion;
    m_strPrevVersion = m_strVersion;
    m_strPrevTypeName = m_strTypeName;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const bool success = m_list.GetItemText(row, kColDone) == kSuccess;
        const CString mark = m_list.GetItemText(row, kColMark);
        if (success && mark == m_strMark)
            continue;
        // Catches what newVersion misses when another type came between. After MDVR 2.0, DVR 5.0
        // and then MDVR 2.1, the previous type is DVR, so newVersion is false, but a row marked
        // "1:2.0" still starts with "1:" and is reset.
        const bool staleMark = success && mark.Left(kindPrefix.GetLength()) == kindPrefix;
        if (newVersion || staleMark) {
            m_list.SetItemText(row, kColProgress, L"");
            m_list.SetItemText(row, kColState, LangText(kWaitingTextId));
            // Overwriting the done word is what makes the row count as unfinished; the waiting
            // text has no further meaning in this column.
            m_list.SetItemText(row, kColDone, LangText(kWaitingTextId));
            m_list.SetItemText(row, kColMark, L"");
        } else if (sameType && !success) {
            // The same type and version were chosen again: a row that did not succeed loses its
            // old progress and result, such as an error text.
            m_list.SetItemText(row, kColProgress, L"");
            m_list.SetItemText(row, kColState, L"");
        }
    }
    return true;
}

// Kind 3 with version "5.1" gives "3:5.1". The colon keeps the prefix of kind 1 from matching a
// kind such as 10.
CString CDlgDevUpgrade::DoneMark(int kind, const CString& version)
{
    return CString(std::to_wstring(kind).c_str()) + L":" + version;
}

bool CDlgDevUpgrade::IsDoneWithFile(int row) const
{
    if (m_list.GetItemText(row, kColDone) != kSuccess)
        return false;
    // Earned with this file, or a mark of the other kind (that device is not for this file).
    const CString mark = m_list.GetItemText(row, kColMark);
    // With the mark "1:2.1" chosen, a successful row marked "1:2.1" is done, one marked "3:5.0" is
    // passed over as the other kind, and one marked "1:2.0" is upgraded again.
    const CString kindPrefix = DoneMark(m_nListKind, L"");
    return mark == m_strMark || mark.Left(kindPrefix.GetLength()) != kindPrefix;
}

// Searches by item data, not text, so the answer holds after rows have moved. It gives -1 for id
// 0, for a list without a window and for an id that has no row.
int CDlgDevUpgrade::FindRow(int deviceId) const
{
    if (deviceId == 0 || !m_list.GetSafeHwnd())
        return -1;
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(deviceId);
    return m_list.FindItem(&find);
}

// ---- adding devices ----------------------------------------------------------------------------

std::vector<int> CDlgDevUpgrade::PickDevices(CDevStore& store, int kind, int value, int listKind, bool anyType)
{
    DevRecordMap devices;
    if (kind == 1) {
        // Asks for offline devices too, unlike the group case. Those that are offline drop out
        // later, when CanList and AddOneDevice check each id.
        store.CollectDevices(devices, DEV_ONLINE_MASK_ONLINE | DEV_ONLINE_MASK_OFFLINE,
                             DEV_TYPE_MASK_MDVR | DEV_TYPE_MASK_DVS, 0x11);
    } else if (kind == 2) {
        GPSGroupInfo group;
        GroupRecordMap ancestors, descendants;
        // A group the store cannot resolve gives no devices.
        if (!store.GetGroupFamily(value, group, ancestors, descendants))
            return {};
        // The descendants do not include the group itself, so it is added; otherwise the devices
        // directly in it would be left out.
        GroupRecordMap family = descendants;
        family[value] = group;
        store.CollectDevicesInGroups(value, family, devices, DEV_ONLINE_MASK_ONLINE,
                                     DEV_TYPE_MASK_MDVR | DEV_TYPE_MASK_DVS, 0x11);
    }
    std::vector<int> ids;
    ids.reserve(devices.size());
    for (const auto& entry : devices) {
        // Looked up again by id, because the type test needs the device object; an id without one
        // is skipped.
        CDevBase* device = store.FindById(entry.first);
        if (device && (anyType || FileKindOf(device) == listKind))
            ids.push_back(entry.first);
    }
    return ids;
}

bool CDlgDevUpgrade::CanList(CDevStore& store, int deviceId, int listKind, bool anyType)
{
    // The one device is checked against the filter itself: no enumeration per added device.
    CDevBase* device = store.FindById(deviceId);
    if (!device || !device->GetOnline() || device->IsMobile())
        return false;
    // With no file chosen, neither the filter nor the type is checked. NextDevice compares the
    // type again before it sends anything.
    return anyType || (CDevStore::PassesFilter(device, 0x11, DEV_MASK_ALL, 0x11) && FileKindOf(device) == listKind);
}

void CDlgDevUpgrade::AddDevices(int kind, int value)
{
    CDevStore& store = CDevStore::GetInstance();
    const bool anyType = m_strPath.IsEmpty();
    // Kind 3 is where a batch ends up: kinds 1 and 2 come back here once per device, through the
    // hook or directly, so this branch must not fan out again.
    if (kind == 3) {
        if (CanList(store, value, m_nListKind, anyType))
            AddOneDevice(value);
        return;
    }
    if (kind != 1 && kind != 2)
        return;
    // One wait cursor and one redraw for the whole batch, not one per device.
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const std::vector<int> ids = PickDevices(store, kind, value, m_nListKind, anyType);
    // Read once here and reused by AddOneDevice for each row of the batch.
    m_strWaitingText = LangText(kWaitingTextId);
    // Redraw must be switched on again after the loop, so no path may return between the two
    // calls.
    m_list.SetRedraw(FALSE);
    for (int id : ids) {
        if (m_addHook)
            m_addHook(3, id);
        else
            AddDevices(3, id);
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    ::SetCursor(previous);
}

bool CDlgDevUpgrade::AddOneDevice(int deviceId)
{
    // Checked here as well as in CanList, because this method is public and can be called on its
    // own.
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device || !device->GetOnline() || device->IsMobile())
        return false;
    if (IsListed(deviceId)) {
        // The listener registry drops the rows of devices that left the store: a kept id without its
        // row is forgotten rather than refused.
        LVFINDINFOW find = {};
        find.flags = LVFI_PARAM;
        find.lParam = static_cast<LPARAM>(deviceId);
        if (m_list.FindItem(&find) >= 0)
            return false;
        m_listed.erase(deviceId);
    }
    // Text, icon and device id in one insert.
    const CString name = device->GetName();
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = m_list.GetItemCount();
    // The field is not const, but the insert only reads it. The pointer goes into the local name,
    // which therefore has to live until InsertItem returns.
    item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(name));
    item.iImage = CDevListenerRegistry::GetDeviceIconIndex(device, 0);
    // The id stored here is what FindRow, DeleteRow and NextDevice use to identify the row.
    item.lParam = static_cast<LPARAM>(deviceId);
    const int row = m_list.InsertItem(&item);
    if (row < 0)
        return false;
    // Still empty when a single device is added before any batch has filled it.
    if (m_strWaitingText.IsEmpty())
        m_strWaitingText = LangText(kWaitingTextId);
    m_list.SetItemText(row, kColKind, kDeviceText);
    m_list.SetItemText(row, kColState, m_strWaitingText);
    // Recorded only once the row exists, so a failed insert does not block a later try.
    m_listed.insert(deviceId);
    return true;
}

void CDlgDevUpgrade::DeleteRow(int row)
{
    // The id is read from the row, so this has to come before the deletion.
    m_listed.erase(static_cast<int>(m_list.GetItemData(row)));
    m_list.DeleteItem(row);
}

void CDlgDevUpgrade::DeleteAllRows()
{
    m_list.DeleteAllItems();
    m_listed.clear();
}

// ---- the run -----------------------------------------------------------------------------------

void CDlgDevUpgrade::OnUpgrade()
{
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        // Finished rows keep their result; NextDevice passes over them by the same test.
        if (IsDoneWithFile(row))
            continue;
        m_list.SetItemText(row, kColProgress, L"");
        m_list.SetItemText(row, kColState, LangText(kWaitingTextId));
    }
    // The order of the branches matters: a running transfer is stopped first, then a stopped
    // upgrade or upload is taken up again, and only with none of these does a press start from the
    // beginning.
    if (m_hUpgrade) {
        if (AskById(kStopUpgradeTextId, 1) != IDOK)
            return;
        StopUpgrade();
        SetUpgradeCaption(kUpgradeTextId);
        EnableBrowse(true);
        m_nUpgradeStopped = 1;
        // m_nCurrentId survives the stop, so the interrupted device's row can still be found. It
        // is -1 if that row was deleted meanwhile.
        const int row = FindRow(m_nCurrentId);
        if (row >= 0)
            m_list.SetItemText(row, kColState, LangText(kStopTextId));
    } else if (m_hUpload) {
        StopUpload();
        SetUpgradeCaption(kUpgradeTextId);
        EnableBrowse(true);
        SetDlgItemText(kProgress, LangText(kUploadTextId) + LangText(kStoppedTextId));
        m_nUploadStopped = 1;
    } else if (m_nUpgradeStopped) {
        // Nothing is uploaded here: NextDevice uses the server value and name kept from the last
        // finished upload. The cleared set starts a new pass from the top.
        m_nCurrentId = 0;
        m_tried.clear();
        // Set before NextDevice, which may find no device to start and call EndRun at once. EndRun
        // puts the upgrade caption back, and setting this one afterwards would overwrite it.
        SetUpgradeCaption(kStopTextId);
        NextDevice(true);
    } else if (m_nUploadStopped) {
        SetDlgItemText(kProgress, L"");
        if (StartUpload()) {
            SetUpgradeCaption(kStopTextId);
            EnableBrowse(false);
        }
    } else if (m_strPath.IsEmpty()) {
        AskById(kNoFileTextId, 0);
    } else if (m_list.GetItemCount() == 0) {
        AskById(kNoRowsTextId, 0);
    } else if (m_nUpgradeCaptionTextId == kStopTextId) {
        // The stop caption is showing but nothing runs and no stop is remembered, so the press
        // just returns the buttons to idle.
        SetUpgradeCaption(kUpgradeTextId);
        EnableBrowse(true);
    } else if (StartUpload()) {
        SetUpgradeCaption(kStopTextId);
        EnableBrowse(false);
    }
}

void CALLBACK CDlgDevUpgrade::OnUploadCallback(int kind, int code, void* user)
{
    ::PostMessageW(static_cast<HWND>(user), kUploadMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

void CALLBACK CDlgDevUpgrade::OnUpgradeCallback(int kind, int code, void* user)
{
    ::PostMessageW(static_cast<HWND>(user), kUpgradeMessage, static_cast<WPARAM>(kind), static_cast<LPARAM>(code));
}

bool CDlgDevUpgrade::ReadFileStamp(const CString& path, FileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return false;
    // Widened before the shift, or the high part would be lost: high 1 and low 5 give 4294967301
    // bytes.
    stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = data.ftLastWriteTime;
    return true;
}

bool CDlgDevUpgrade::StartUpload()
{
    // Closes an upload still open, since m_hUpload is overwritten below and the old handle would
    // be lost.
    StopUpload();
    // The size and version shown are those read when the file was chosen: a file written since would
    // go up as something else than the rows will report.
    FileStamp now = {};
    if (!ReadFileStamp(m_strPath, now) || now.size != m_chosenStamp.size ||
        ::CompareFileTime(&now.written, &m_chosenStamp.written) != 0) {
        ShowAlert(LangText(kFileChangedTextId), kFileCaptionTextId);
        return false;
    }
    LINKDESK_HANDLE handle = nullptr;
    if (LINKDESK_ULOpenDevUpgradeFileW(&handle, &m_info, m_strPath) != 0 || !handle) {
        SetDlgItemText(kProgress, LangText(kUploadTextId) + GetResultCodeText(1));
        return false;
    }
    // Stored before the start, because OnUploadState ignores messages while m_hUpload is null.
    m_hUpload = handle;
    LINKDESK_ULSetUploadMsgCB(handle, GetSafeHwnd(), &CDlgDevUpgrade::OnUploadCallback);
    // A failed start is posted as a failed transfer and the method still returns true. The caller
    // first sets the stop caption and disables Browse, and then the message reaches OnUploadState,
    // which closes the handle and undoes both.
    if (LINKDESK_ULStartUpload(handle) != 0)
        ::PostMessageW(GetSafeHwnd(), kUploadMessage, LINKDESK_TRANSFER_FAILED, 1);
    return true;
}

void CDlgDevUpgrade::StopUpload()
{
    if (!m_hUpload)
        return;
    LINKDESK_ULStopUpload(m_hUpload);
    LINKDESK_ULCloseUpload(m_hUpload);
    // The null handle makes a second call harmless and makes OnUploadState drop messages that were
    // still queued.
    m_hUpload = nullptr;
}

void CDlgDevUpgrade::StopUpgrade()
{
    if (!m_hUpgrade)
        return;
    LINKDESK_DUStopDevUgprade(m_hUpgrade);
    LINKDESK_DUCloseDevUpgrade(m_hUpgrade);
    // As with the upload: messages still queued for the closed upgrade are dropped while no new
    // one is open.
    m_hUpgrade = nullptr;
}

void CDlgDevUpgrade::OnUploadState(int kind, int value)
{
    if (!m_hUpload)
        return;
    if (kind == LINKDESK_TRANSFER_FAILED) {
        // Closed before the alert below, because a modal box keeps handling messages while it is
        // open.
        StopUpload();
        SetUpgradeCaption(kUpgradeTextId);
        // Browse comes back for every failure, the halting one too: else Browse, the menu and drops
        // stay dead with nothing running.
        EnableBrowse(true);
        if (value == kHaltCode)
            ShowAlert(LangText(kHaltedTextId) + GetResultCodeText(kHaltCode), 0);
        else
            SetDlgItemText(kProgress, LangText(kUploadTextId) + GetResultCodeText(value));
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        SetDlgItemText(kProgress, LangText(kUploadTextId) + L"100%");
        SetUpgradeCaption(kStopTextId);
        m_nUploadStopped = 0;
        uint32_t server = 0;
        char dest[260] = {};
        // Needs the open handle, so the server value and name are fetched before StopUpload.
        LINKDESK_ULGetDestFileName(m_hUpload, &server, dest);
        // The buffer has 260 bytes and index 259 is the last, so the name is terminated whatever
        // was written.
        dest[kMaxDestChars] = 0;
        // NextDevice casts it back to unsigned, which restores the same bits: 4294967295 is held
        // as -1 and goes out as 4294967295 again.
        m_nServerValue = static_cast<int32_t>(server);
        m_strDestName.assign(dest, strnlen(dest, kMaxDestChars));
        StopUpload();
        m_nCurrentId = 0;
        m_tried.clear();
        NextDevice(false);
    } else if (kind == LINKDESK_TRANSFER_PROGRESS) {
        SetDlgItemText(kProgress, LangText(kUploadTextId) + Percent(value));
    }
}

void CDlgDevUpgrade::EndRun(bool clearStop)
{
    // Minimized windows are brought back first, the main window and then this dialog, so that the
    // closing message is not shown over hidden windows.
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && main != this && main->IsIconic())
        main->ShowWindow(SW_SHOWMAXIMIZED);
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    EnableBrowse(true);
    StopUpgrade();
    SetUpgradeCaption(kUpgradeTextId);
    // Shown after the buttons are idle and the handle closed, since the box waits for the user.
    AskById(kRunEndedTextId, 0);
    if (clearStop)
        m_nUpgradeStopped = 0;
}

// On return either one upgrade has been opened and started, or the list is used up and EndRun has
// run. m_hUpgrade must be null on entry, because a new handle overwrites it.
void CDlgDevUpgrade::NextDevice(bool clearStopAtEnd)
{
    // Goes on after the current device's row, wherever deletions moved it; when that row is gone, from
    // the top past the devices asked in this pass. A loop rather than recursion: a long list of offline
    // or finished rows must not deepen the stack.
    int row = FindRow(m_nCurrentId);
    // If the last device was at row 4, the search goes on at 5; if a row above it was deleted, it
    // is now at 3 and the search goes on at 4. If its row is gone, the search starts at 0 and
    // m_tried skips the devices already asked.
    row = row >= 0 ? row + 1 : 0;
    for (;; ++row) {
        if (row >= m_list.GetItemCount()) {
            m_nCurrentId = 0;
            EndRun(clearStopAtEnd);
            return;
        }
        const int id = static_cast<int>(m_list.GetItemData(row));
        if (m_tried.count(id) || IsDoneWithFile(row))
            continue;
        // Entered before the checks below, so a device that is offline, of the other kind or
        // cannot be opened is asked just once per pass.
        m_tried.insert(id);
        m_nCurrentId = id;
        CDevBase* device = CDevStore::GetInstance().FindById(id);
        if (!device || !device->GetOnline()) {
            m_list.SetItemText(row, kColState, LangText(kOfflineTextId));
            continue;
        }
        // A row listed before the file was chosen may be of the other kind: it is not sent a file it
        // cannot take.
        if (FileKindOf(device) != m_nListKind) {
            m_list.SetItemText(row, kColProgress, L"");
            m_list.SetItemText(row, kColState, LangText(kOtherKindTextId));
            continue;
        }
        EnableBrowse(false);
        m_list.SetItemText(row, kColState, LangText(kStartingTextId));
        char idno[32] = {};
        const std::string number = Narrow(device->GetIdno());
        // Copies at most 31 characters into the zero-filled 32, so a longer number is cut but
        // stays terminated.
        strncpy(idno, number.c_str(), sizeof idno - 1);
        LINKDESK_HANDLE handle = nullptr;
        if (LINKDESK_DUOpenDevUpgrade(&handle, idno, &m_info, static_cast<uint32_t>(m_nServerValue),
                                      m_strDestName.c_str()) != 0 ||
            !handle) {
            // One device that cannot be opened does not end the run; the loop goes on with the
            // next row.
            m_list.SetItemText(row, kColState, GetResultCodeText(1));
            continue;
        }
        // Stored before the callback is set and the upgrade started, because OnUpgradeState
        // ignores messages while m_hUpgrade is null.
        m_hUpgrade = handle;
        LINKDESK_DUSetDevUpMsgCB(handle, GetSafeHwnd(), &CDlgDevUpgrade::OnUpgradeCallback);
        LINKDESK_DUStartDevUpgrade(handle);
        // Leaves with one upgrade open. OnUpgradeState calls this method again when that one ends.
        return;
    }
}

void CDlgDevUpgrade::OnUpgradeState(int kind, int value)
{
    if (!m_hUpgrade)
        return;
    // The device's row by its id: a device-list reload may have deleted rows above it.
    const int row = FindRow(m_nCurrentId);
    // With the row deleted, the result is not written anywhere, but the run still goes on to the
    // next device.
    const bool rowValid = row >= 0;
    if (kind == LINKDESK_TRANSFER_FAILED) {
        // Must come before NextDevice, which may store a new handle in m_hUpgrade.
        StopUpgrade();
        if (rowValid)
            m_list.SetItemText(row, kColState, GetResultCodeText(value));
        // Ends the run without NextDevice, so the remaining rows are not asked.
        if (value == kHaltCode) {
            EnableBrowse(true);
            SetUpgradeCaption(kUpgradeTextId);
            ShowAlert(LangText(kHaltedTextId) + GetResultCodeText(kHaltCode), 0);
            return;
        }
        NextDevice(m_nUpgradeStopped != 0);
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        StopUpgrade();
        if (rowValid) {
            m_list.SetItemText(row, kColProgress, L"100%");
            m_list.SetItemText(row, kColState, LangText(kUpgradedTextId));
            m_list.SetItemText(row, kColDone, kSuccess);
            // Written together with the done word: IsDoneWithFile needs the mark to tell which
            // file the success belongs to.
            m_list.SetItemText(row, kColMark, m_strMark);
        }
        NextDevice(m_nUpgradeStopped != 0);
    } else if (kind == LINKDESK_TRANSFER_PROGRESS && rowValid) {
        m_list.SetItemText(row, kColProgress, Percent(value));
        m_list.SetItemText(row, kColState, LangText(kUpgradingTextId));
    }
}

// ---- closing, menu, drops ----------------------------------------------------------------------

void CDlgDevUpgrade::OnCancel()
{
    if (m_hUpload) {
        if (AskById(kStopUploadTextId, 1) != IDOK)
            return;
        StopUpload();
    }
    // Tested after the upload and not as its alternative: while the first question is open the
    // upload can finish and start an upgrade.
    if (m_hUpgrade) {
        if (AskById(kStopUpgradeTextId, 1) != IDOK)
            return;
        StopUpgrade();
    }
    // The dialog is hidden, not destroyed, so the rows and members stay until ResetUpgradePanel
    // clears them.
    ShowWindow(SW_HIDE);
    // Without this, the first press after the next showing would take up the stopped run instead
    // of starting from the chosen file.
    m_nUploadStopped = 0;
    m_nUpgradeStopped = 0;
}

int CDlgDevUpgrade::AskById(int messageTextId, int style) { return ShowMessageById(messageTextId, style); }

// The skinned box of the client's other messages, owned by this dialog and titled like it when the
// alert names no caption of its own.
void CDlgDevUpgrade::ShowAlert(const CString& text, int captionTextId)
{
    CMessageBoxDlg box(0, this);
    box.SetMessage(text);
    box.SetCaption(LangText(captionTextId ? captionTextId : kCaptionTextId));
    box.DoModal();
}

UINT CDlgDevUpgrade::TrackMenu(HMENU menu, CPoint at)
{
    // TPM_RETURNCMD gives the chosen command back as the result instead of sending WM_COMMAND.
    // Dismissing the menu gives 0, which matches neither delete command.
    return static_cast<UINT>(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              at.x, at.y, 0, GetSafeHwnd(), nullptr));
}

void CDlgDevUpgrade::OnListRightClick(CPoint at)
{
    if (!BrowseEnabled())
        return;
    // Built fresh each time from the tree's menu container, as the tree builds its own.
    CMenu container;
    if (!container.LoadMenu(IDR_DEVTREE_MENU))
        return;
    HMENU popup = ::GetSubMenu(container.GetSafeHmenu(), kListPopup);
    if (!popup)
        return;
    // Emptied from position 0 each time, since the remaining items move up after a deletion.
    while (::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    if (m_list.GetSelectedCount() > 0) {
        ::AppendMenuW(popup, MF_STRING, kDeleteSelected, LangText(kDeleteSelectedTextId));
        ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(popup, MF_STRING, kDeleteAll, LangText(kDeleteAllTextId));
    } else if (m_list.GetItemCount() > 0) {
        ::AppendMenuW(popup, MF_STRING, kDeleteAll, LangText(kDeleteAllTextId));
    } else {
        // An empty list has nothing to delete, so no menu appears.
        return;
    }
    const UINT command = TrackMenu(popup, at);
    if (command == kDeleteAll) {
        DeleteAllRows();
    } else if (command == kDeleteSelected) {
        // Goes from the bottom up because a deletion moves the later rows up by one. With rows 2
        // and 3 selected, going down would delete 2, find the old 3 in its place and step past it.
        for (int row = m_list.GetItemCount() - 1; row >= 0; --row)
            if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
                DeleteRow(row);
    }
}

BOOL CDlgDevUpgrade::OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    COleDataObject* data = info ? info->m_pDataObject : nullptr;
    const UINT format = CDevTreeHost::Get().GetDevNodeDragFormat();
    // A format of 0 counts as not offered, so the data object is asked only about a real format.
    const bool offered = data && format && data->IsDataAvailable(static_cast<CLIPFORMAT>(format));
    switch (message) {
    case WM_DROP_DRAGENTER:
    case WM_DROP_DRAGOVER:
        *pResult = offered && BrowseEnabled() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return TRUE;
    case WM_DROP_DROP: {
        // The data may come from any process: only a node block of at least 8 bytes names what to add.
        int kind = 0, value = 0;
        std::string bytes;
        // Checked again at the drop, because a run may have started since the drag entered.
        if (!BrowseEnabled()) {
            *pResult = FALSE;
            return TRUE;
        }
        if (offered)
            DragData::ReadBlock(data, format, DragData::kDropBlockBytes, &bytes);
        // When nothing was read or the block does not decode, the kind becomes 0: AddDevices then
        // adds nothing and the result is FALSE.
        if (!DragData::DecodeDevNode(bytes.data(), bytes.size(), &kind, &value)) {
            kind = 0;
            value = 0;
        }
        // The result below tells whether the block named something to add, not whether a row was
        // added: a device already listed still gives TRUE.
        AddDevices(kind, value);
        *pResult = kind != 0;
        return TRUE;
    }
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        *pResult = 0;
        return TRUE;
    }
}

BOOL CDlgDevUpgrade::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The casts undo those in the callbacks, so a negative code comes through unchanged.
    if (message == kUploadMessage) {
        OnUploadState(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    if (message == kUpgradeMessage) {
        OnUpgradeState(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    // The range test relies on the drop messages having consecutive numbers from WM_DROP_DRAGENTER
    // to WM_DROP_DRAGLEAVE.
    if (message >= WM_DROP_DRAGENTER && message <= WM_DROP_DRAGLEAVE)
        return OnDropMessage(message, wParam, pResult);
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

BOOL CDlgDevUpgrade::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The list menu's commands do not come this way, since TrackMenu returns them directly to
    // OnListRightClick.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kBrowse:
            OnBrowse();
            return TRUE;
        case kUpgrade:
            OnUpgrade();
            return TRUE;
        default:
            break;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CDlgDevUpgrade::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kList && header->code == NM_RCLICK) {
        // The cursor position is in screen coordinates, as TrackPopupMenu expects, so it is passed
        // on without conversion.
        CPoint at;
        ::GetCursorPos(&at);
        OnListRightClick(at);
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}
