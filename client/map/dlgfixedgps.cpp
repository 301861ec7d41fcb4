/*
 * Sends a fixed position for one device and takes the answer without blocking the window. OnOK
 * builds the record and starts the command; the callback posts the answer to the window, and
 * OnAnswer releases it, tells the result and closes the dialog on success. m_hCommand is set while
 * a command is out and bars a second one. Init must be called before the dialog opens, because
 * OnInitDialog shows its strings.
 */
#include "map/dlgfixedgps.h"
#include <cstring>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgselectdevices.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "map/mappanelsres.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "textconv.h"

namespace {
const int kTextTitle = 10038;
const int kTextDevice = 20006;
const int kTextLongitude = 20008;
const int kTextLatitude = 20009;
const int kTextSelect = 39602;
const int kTextOk = 10001;
const int kTextCancel = 10003;
const int kTextDone = 10030;

void CALLBACK OnFixedGpsAnswer(_tagMCAnswer* answer, void* user)
{
    // Posting hands the answer over to the window, where OnAnswer releases it. If the post fails,
    // for instance because the window is gone, nobody else will, so it is released here.
    if (!PostMessageW(static_cast<HWND>(user), CDlgFixedGps::kAnswerMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}
}

CDlgFixedGps::CDlgFixedGps(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nMapType(0), m_nDeviceId(-1), m_hCommand(nullptr)
{
}

CDlgFixedGps::~CDlgFixedGps()
{
    if (m_hWnd)
        DestroyWindow();
}

void CDlgFixedGps::Init(int mapType, const CString& longitude, const CString& latitude)
{
    m_nMapType = mapType;
    m_strLongitude = longitude;
    m_strLatitude = latitude;
}

FixedGpsRecord CDlgFixedGps::BuildRecord(const CDevBase& device, int mapType, const CString& longitude,
                                         const CString& latitude)
{
    FixedGpsRecord record;
    // Clears the whole record, so fields not set below and any padding go out as zeros.
    std::memset(&record, 0, sizeof(record));
    const DevInfoRecord* info = device.GetDeviceInfo();
    // Copies as many bytes as the target holds, so szIDNO must not be shorter than szIdno.
    std::memcpy(record.szIdno, info->szIDNO, sizeof(record.szIdno));
    record.cSet = 1;
    record.cMapType = static_cast<uint8_t>(mapType);
    // Millionths of a degree: 113.5 becomes 113500000. The cast cuts further decimals toward zero
    // instead of rounding, and 180 degrees still fits 32 bits.
    record.nLongitude = static_cast<int32_t>(WideToDouble(longitude) * 1000000.0);
    record.nLatitude = static_cast<int32_t>(WideToDouble(latitude) * 1000000.0);
    return record;
}

BOOL CDlgFixedGps::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kTextTitle));
    SetDlgItemText(IDC_FIXGPS_DEVICE_LABEL, LangText(kTextDevice));
    SetDlgItemText(IDC_FIXGPS_LONGITUDE_LABEL, LangText(kTextLongitude));
    SetDlgItemText(IDC_FIXGPS_LATITUDE_LABEL, LangText(kTextLatitude));
    // Display only: OnOK builds the record from the members, not from these two fields.
    SetDlgItemText(IDC_FIXGPS_LONGITUDE, m_strLongitude);
    SetDlgItemText(IDC_FIXGPS_LATITUDE, m_strLatitude);
    if (m_btnSelect.SubclassDlgItem(IDC_FIXGPS_SELECT, this)) {
        m_btnSelect.SetImages(nullptr, nullptr);
        m_btnSelect.SetCaption(LangText(kTextSelect));
    }
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(kTextOk));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(kTextCancel));
    }
    return TRUE;
}

BOOL CDlgFixedGps::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FIXGPS_SELECT && HIWORD(wParam) == BN_CLICKED) {
        SelectDevice();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

bool CDlgFixedGps::ChooseDevice(int& deviceId)
{
    CDlgSelectDevices select(this);
    select.m_nCheckMode = 0;
    select.m_nShowChannels = 0;
    if (select.DoModal() != IDOK)
        return false;
    deviceId = select.m_nDevId;
    return true;
}

void CDlgFixedGps::SelectDevice()
{
    // The id and the shown name change together, and only once the device is found; a cancelled
    // selection keeps the earlier choice.
    int chosen = -1;
    if (!ChooseDevice(chosen))
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(chosen);
    if (!device)
        return;
    m_nDeviceId = chosen;
    SetDlgItemText(IDC_FIXGPS_DEVICE, device->GetName());
}

void CDlgFixedGps::EnableControls(BOOL enable)
{
    // Cancel is disabled too, so neither button can close the dialog while the answer is awaited.
    for (int id : {IDC_FIXGPS_DEVICE, IDC_FIXGPS_SELECT, IDOK, IDCANCEL})
        if (HWND control = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(control, enable);
}

void CDlgFixedGps::OnOK()
{
    // A second command would overwrite m_hCommand and leave the first handle unreleased.
    if (m_hCommand)
        return;
    wchar_t name[64] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_FIXGPS_DEVICE, name, 64);
    // With no device yet, OK opens the selection itself and then goes straight on to send.
    if (name[0] == 0 || m_nDeviceId < 0)
        SelectDevice();
    if (m_nDeviceId < 0)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    // The device may have left the store since it was chosen.
    if (!device)
        return;
    FixedGpsRecord record = BuildRecord(*device, m_nMapType, m_strLongitude, m_strLatitude);
    void* command = nullptr;
    if (LINKDESK_MCSetDevFixGPS(&record, m_hWnd, &OnFixedGpsAnswer, &command) != 0)
        return;
    // The answer comes as a posted message, so it is handled only after this method returns and
    // finds m_hCommand set, however early the callback runs.
    m_hCommand = command;
    EnableControls(FALSE);
}

BOOL CDlgFixedGps::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kAnswerMessage) {
        OnAnswer(reinterpret_cast<_tagMCAnswer*>(wParam));
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgFixedGps::OnAnswer(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    // The result is read before the release, after which the answer must not be touched.
    const int result = answer->nResult;
    LINKDESK_MCReleaseMsg(answer);
    if (m_hCommand) {
        LINKDESK_MCReleaseHandle(m_hCommand);
        m_hCommand = nullptr;
    }
    if (result != 0) {
        TellUser(FormatResultMessage(result));
        // After a failure the dialog stays open with the device still chosen, so OK can try again.
        EnableControls(TRUE);
        return;
    }
    TellUser(LangText(kTextDone));
    EndDialog(IDOK);
}

void CDlgFixedGps::TellUser(const CString& text) { ShowMessageText(text, 0); }

void CDlgFixedGps::OnDestroy()
{
    // Covers a dialog destroyed while a command is out; after an answer the handle is already null
    // and is not released twice.
    if (m_hCommand) {
        LINKDESK_MCReleaseHandle(m_hCommand);
        m_hCommand = nullptr;
    }
    CSkinDialog::OnDestroy();
}
