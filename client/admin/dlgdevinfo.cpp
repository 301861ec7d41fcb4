/*
 * Shows one device's stored details and the status that the device itself reports. FillFromDevice,
 * called directly or after a drop, writes the stored fields and ends in a status request. The
 * answer reaches a callback that only posts it to the window, where OnAppMessage passes it to
 * OnStatusAnswer for checking, copying and display. m_strIdno links the two halves: it names the
 * device in the request and decides whether an answer still belongs to what is shown. Ownership of
 * the answer travels with the posted message.
 */
#include "admin/dlgdevinfo.h"
#include <algorithm>
#include <cstring>
#include "devices/devbase.h"
#include "devices/devmdvr.h"
#include "admin/devstatusview.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "core/dlgtexts.h"
#include "core/dragdata.h"
#include "core/langtext.h"
#include "core/resulttext.h"

namespace {
const int kCaptionTextId = 39781;
const int kWaitingTextId = 39803;
const int kAnsweredTextId = 39804;
const int kFailedTextId = 39805;
const int kPresentTextId = 39824;
const int kAbsentTextId = 39825;
const int kSetTextId = 39820;
const int kClearTextId = 39821;
const int kCloseTextId = 10002;

// Label controls and their texts.
const DlgText kLabels[] = {{1129, 39782}, {1150, 39783}, {1132, 39785}, {1137, 39786}, {1141, 39788}, {1143, 39789},
                           {1145, 39790}, {1147, 39791}, {1159, 39792}, {1163, 39794}, {1171, 39819}, {1165, 39795},
                           {1172, 39808}, {1183, 39817}, {1179, 39811}, {1176, 39812}, {1177, 39812}, {1193, 39806},
                           {1194, 39807}, {1174, 39809}, {1175, 39813}, {1184, 39815}, {1185, 39816}, {1178, 39810},
                           {1180, 39810}, {1004, 39818}};
// The status fields a refresh empties.
const int kStatusEdits[] = {1001, 1000, 1002, 1173, 1169, 1005, 1164, 1166};

CString Wide(const char* text)
{
    // The length -1 makes the count include the terminator; ReleaseBuffer later cuts the string
    // back to its real length. A count of 0 means failure and gives an empty string.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    CString out;
    if (n > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.GetBufferSetLength(n), n);
        out.ReleaseBuffer();
    }
    return out;
}

std::string Narrow(const CString& text)
{
    // One byte is held back, so the zero at the end always stands. The 31 characters kept of a
    // number take at most 62 bytes in a double-byte code page, and with the terminator they just
    // fit the 63 offered.
    char out[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}
}  // namespace

CDlgDevInfo::CDlgDevInfo(CWnd* pParent) : CSkinDialog(IDD, pParent), m_bDropsRegistered(false), m_record() {}

BOOL CDlgDevInfo::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The result is kept so that OnDestroy revokes only a registration that succeeded.
    m_bDropsRegistered = m_dropTarget.Register(this) != FALSE;
    SetWindowText(LangText(kCaptionTextId));
    ApplyDlgTexts(m_hWnd, kLabels);
    m_disks.SubclassDlgItem(kDiskList, this);
    m_channels.SubclassDlgItem(kChannelList, this);
    for (CListCtrl* list : {&m_disks, &m_channels})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect client;
    m_disks.GetClientRect(&client);
    // A column is at least as wide as its title and the header's margins, so a language's longer
    // title ("Capacity (GB)") shows whole; the last column takes what is left.
    auto fit = [](CListCtrl& list, const CString& title, int width) {
        // A title 60 pixels wide in a column meant to be 50 makes the column 76.
        return std::max(width, list.GetStringWidth(title) + 16);
    };
    const CString diskTitles[3] = {LangText(39798), LangText(39799), LangText(39800)};
    const int disk0 = fit(m_disks, diskTitles[0], 50), disk1 = fit(m_disks, diskTitles[1], 88);
    m_disks.InsertColumn(0, diskTitles[0], LVCFMT_LEFT, disk0);
    m_disks.InsertColumn(1, diskTitles[1], LVCFMT_LEFT, disk1);
    // In a client width of 300, first columns of 76 and 88 leave 136 here. If the rest is too
    // small or negative, the title's own width wins and the list scrolls sideways.
    m_disks.InsertColumn(2, diskTitles[2], LVCFMT_LEFT, fit(m_disks, diskTitles[2], client.Width() - disk0 - disk1));
    m_channels.GetClientRect(&client);
    const CString channelTitles[3] = {LangText(39797), LangText(39822), LangText(39823)};
    const int channel0 = fit(m_channels, channelTitles[0], 90), channel1 = fit(m_channels, channelTitles[1], 80);
    m_channels.InsertColumn(0, channelTitles[0], LVCFMT_LEFT, channel0);
    m_channels.InsertColumn(1, channelTitles[1], LVCFMT_LEFT, channel1);
    m_channels.InsertColumn(2, channelTitles[2], LVCFMT_LEFT,
                            fit(m_channels, channelTitles[2], client.Width() - channel0 - channel1));
    // Both links read as absent until an answer reports otherwise.
    SetDlgItemText(1189, LangText(kAbsentTextId));
    SetDlgItemText(1190, LangText(kAbsentTextId));
    SetDlgItemText(IDCANCEL, LangText(kCloseTextId));
    return TRUE;
}

// Labels and group boxes on the dialog's white body: without a brush the group boxes fill black.
HBRUSH CDlgDevInfo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    // The background colour is set as well as the brush, since text is drawn on its own
    // background. The brush is a stock object, so nobody has to delete it.
    if ((ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) && pDC) {
        ::SetBkColor(pDC->GetSafeHdc(), RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CSkinDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

void CDlgDevInfo::OnDestroy()
{
    // Revoking needs the window handle, so it comes before the base class finishes the
    // destruction.
    if (m_bDropsRegistered)
        m_dropTarget.Revoke();
    m_bDropsRegistered = false;
    CSkinDialog::OnDestroy();
}

// The window lives on while hidden, so an answer still under way has somewhere to go.
void CDlgDevInfo::OnCancel() { ShowWindow(SW_HIDE); }

void CDlgDevInfo::FillFromDevice(CDevBase* device)
{
    if (!device)
        return;
    // A number from the store is bounded like any other: at most 31 characters are kept.
    m_strIdno = device->GetIdno().Left(kMaxIdnoChars);
    SetDlgItemText(1149, device->GetName());
    SetDlgItemText(1134, m_strIdno);
    SetDlgItemText(1136, device->GetSimNumber());
    // Null for a device of another class; its fields are then written empty, so nothing of the
    // device shown before remains.
    CDevMDVR* mdvr = dynamic_cast<CDevMDVR*>(device);
    SetDlgItemText(1138, mdvr ? mdvr->GetInfoText1() : CString());
    SetDlgItemText(1142, mdvr ? mdvr->GetInfoText2() : CString());
    SetDlgItemText(1144, mdvr ? mdvr->GetLongInfoText() : CString());
    SetDlgItemText(1146, device->GetDriverName());
    SetDlgItemText(1148, device->GetDriverPhone());
    SetDlgItemText(1160, mdvr ? mdvr->GetInfoText3() : CString());
    SetDlgItemText(1003, device->GetNetAddressText());
    // Comes last because the request reads m_strIdno, which has to name the new device by then.
    OnRefresh();
}

void CDlgDevInfo::OnRefresh()
{
    // The answer comes as a posted message and is handled only after this method has returned, so
    // the clearing below cannot wipe fresh values.
    RequestStatus();
    m_disks.DeleteAllItems();
    m_channels.DeleteAllItems();
    CheckDlgButton(1178, BST_UNCHECKED);
    CheckDlgButton(1180, BST_UNCHECKED);
    for (int id : kStatusEdits)
        SetDlgItemText(id, L"");
}

void CALLBACK CDlgDevInfo::OnAnswerCallback(MCAnswer* answer, void* user)
{
    // The user value is the window handle given with the request, so no dialog object is touched
    // here. If the post fails, for instance because the window is gone, nobody else will receive
    // the answer and it is released on the spot.
    if (!::PostMessageW(static_cast<HWND>(user), kStatusMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

void CDlgDevInfo::RequestStatus()
{
    const int r = LINKDESK_MCReadDevStatus(Narrow(m_strIdno).c_str(), GetSafeHwnd(), &CDlgDevInfo::OnAnswerCallback);
    // Zero means only that the request was accepted; the waiting text stays until OnStatusAnswer
    // replaces it.
    if (r == 0)
        SetDlgItemText(kStatusLine, LangText(kWaitingTextId));
    else
        SetDlgItemText(kStatusLine, LangText(kFailedTextId) + GetResultCodeText(r));
}

void CDlgDevInfo::OnStatusAnswer(MCAnswer* answer)
{
    if (!answer)
        return;
    // Another device may have been chosen since the request went out. The number is narrowed just
    // as for the request, so both sides compare in the same form.
    if (!CDevStatusView::IsFor(answer, Narrow(m_strIdno).c_str())) {
        LINKDESK_MCReleaseMsg(answer);
        return;
    }
    // nValue2 carries the address of the record. A result of 0 without a record still counts as a
    // failure and is shown with code 1; a result of 7 is shown as 7.
    if (answer->nResult != 0 || !answer->nValue2) {
        SetDlgItemText(kStatusLine, LangText(kFailedTextId) + GetResultCodeText(answer->nResult ? answer->nResult : 1));
        LINKDESK_MCReleaseMsg(answer);
        return;
    }
    // linkdesk hands exactly the 380-byte record; nothing past it is read.
    memcpy(m_record, reinterpret_cast<const void*>(answer->nValue2), sizeof m_record);
    // The copy is complete, so nothing below depends on the answer's memory.
    LINKDESK_MCReleaseMsg(answer);

    CDevStore& store = CDevStore::GetInstance();
    // The device is looked up again by number because no pointer is kept across the wait; it may
    // have left the store, hence the null checks below.
    CDevBase* device = store.FindByIdno(m_strIdno);
    CDevStatusView view;
    view.Read(m_record, device ? device->GetChannelCount() : 0);
    SetDlgItemText(kStatusLine, LangText(kAnsweredTextId));
    SetDlgItemText(1169, view.version.c_str());
    // A disk count of 0 leaves the field empty, while the channel and transfer counts show their
    // 0.
    SetDlgItemText(1173, view.diskCount ? CString(std::to_wstring(view.diskCount).c_str()) : CString());
    const int machineTextId =
        CDevStatusView::MachineTypeTextId(view.machineType, device ? device->GetDeviceInfo() : nullptr);
    SetDlgItemText(1164, machineTextId ? LangText(machineTextId) : CString());
    SetDlgItemText(1166, std::to_wstring(view.channelCount).c_str());
    if (view.wireless) {
        SetDlgItemText(1189, LangText(kPresentTextId));
        // A type without a name leaves the field untouched.
        if (const wchar_t* name = CDevStatusView::NetTypeName(view.netType))
            SetDlgItemText(1001, name);
        SetDlgItemText(1000, Wide(view.netAddress.c_str()));
    } else {
        SetDlgItemText(1189, LangText(kAbsentTextId));
    }
    if (view.wifi) {
        SetDlgItemText(1190, LangText(kPresentTextId));
        SetDlgItemText(1002, Wide(view.wifiAddress.c_str()));
    } else {
        SetDlgItemText(1190, LangText(kAbsentTextId));
    }
    SetDlgItemText(1005, std::to_wstring(view.transfers).c_str());
    // Two quick refreshes can bring two answers for the same number; without emptying the lists
    // again the rows would appear twice.
    m_disks.DeleteAllItems();
    for (size_t i = 0; i < view.disks.size(); ++i) {
        const int row = m_disks.InsertItem(static_cast<int>(i), view.disks[i].number.c_str());
        m_disks.SetItemText(row, 1, view.disks[i].first.c_str());
        m_disks.SetItemText(row, 2, view.disks[i].second.c_str());
    }
    m_channels.DeleteAllItems();
    // flagsA sets the number of rows and flagsB is read at the same index, so it has to be at
    // least as long.
    for (size_t i = 0; i < view.flagsA.size(); ++i) {
        const int row = m_channels.InsertItem(static_cast<int>(i), device->GetChannelName(static_cast<int>(i)));
        m_channels.SetItemText(row, 1, LangText(view.flagsA[i] ? kSetTextId : kClearTextId));
        m_channels.SetItemText(row, 2, LangText(view.flagsB[i] ? kSetTextId : kClearTextId));
    }
}

bool CDlgDevInfo::DropNodeBlock(const std::string& bytes)
{
    int kind = 0, id = 0;
    if (!DragData::DecodeDevNode(bytes.data(), bytes.size(), &kind, &id) || kind != DragData::kNodeDevice)
        return false;
    // The block carries just an id, so a device that has left the store since the drag began
    // counts as not shown.
    CDevBase* device = CDevStore::GetInstance().FindById(id);
    if (!device)
        return false;
    FillFromDevice(device);
    return true;
}

BOOL CDlgDevInfo::OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    COleDataObject* data = info ? info->m_pDataObject : nullptr;
    const UINT format = CDevTreeHost::Get().GetDevNodeDragFormat();
    std::string bytes;
    // The data is read afresh for each message that judges or uses it; the two left out here need
    // none.
    if (data && message != WM_DROP_DROPEX && message != WM_DROP_DRAGLEAVE)
        DragData::ReadBlock(data, format, DragData::kDropBlockBytes, &bytes);
    // Zero is not the device kind, so a block that sets nothing leads to the no-drop effect.
    int kind = 0, id = 0;
    DragData::DecodeDevNode(bytes.data(), bytes.size(), &kind, &id);
    switch (message) {
    case WM_DROP_DRAGENTER:
    case WM_DROP_DRAGOVER:
        *pResult = kind == 3 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return TRUE;
    case WM_DROP_DROP:
        *pResult = DropNodeBlock(bytes);
        return TRUE;
    // In MFC's drop protocol -1 from the extended drop means "not handled", after which the plain
    // drop is tried. The cast through DWORD keeps the value at 32 bits in a wider LRESULT.
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        *pResult = 0;
        return TRUE;
    }
}

BOOL CDlgDevInfo::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kStatusMessage) {
        OnStatusAnswer(reinterpret_cast<MCAnswer*>(wParam));
        *pResult = 0;
        return TRUE;
    }
    // Relies on the drop messages being numbered consecutively from DRAGENTER to DRAGLEAVE.
    if (message >= WM_DROP_DRAGENTER && message <= WM_DROP_DRAGLEAVE)
        return OnDropMessage(message, wParam, pResult);
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

BOOL CDlgDevInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kRefresh) {
        OnRefresh();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}
