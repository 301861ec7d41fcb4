#include "dlgdevconfig.h"
#include <cstring>
#include "configpluginmanager.h"
#include "devbase.h"
#include "devstore.h"
#include "langtable.h"
#include "messageboxdlg.h"
#include "pluginwrappers.h"
#include "resulttext.h"
#include "useroptions.h"

namespace {
const int kPanelArea = 1198;
const int kSaveToDevices = 1004;
const int kConfigButton = 1005;
const int kExportButton = 1089;
const int kImportButton = 1090;
const int kHint = 1201;

// Texts of our own failures: a request or an answer longer than the channel carries, a device gone.
const int kRequestTooLongTextId = 60040;
const int kAnswerTooLongTextId = 60041;
const int kDeviceGoneTextId = 60042;
// The result shown when an answer could not be handed to the dialog.
const int kLostAnswerCode = 6;

CString LangText(int textId) { return CString(CLangTable::GetInstance()->GetString(textId).c_str()); }

// The device's number text as the message centre names devices: the record's own ANSI bytes.
void DeviceNumber(const CDevBase* device, char (&idno)[32])
{
    memset(idno, 0, sizeof(idno));
    const DevInfoRecord* record = device->GetDeviceInfo();
    if (record)
        memcpy(idno, record->szIDNO, sizeof(idno) - 1);
}
}  // namespace

CDlgDevConfig::CDlgDevConfig(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_nEncodingParams(0), m_pPlugin(nullptr), m_hPanel(nullptr),
      m_szPathA(), m_pLoading(nullptr), m_wait(this), m_hCommand(nullptr), m_answer(), m_nSuccess(0), m_nError(0),
      m_bClosing(false)
{
}

CDlgDevConfig::~CDlgDevConfig()
{
    ReleaseCommand();
    delete m_pLoading;
}

int CDlgDevConfig::ChoosePluginNumber(int devClass, int subType, int encodingFlag, bool feature0)
{
    switch (devClass) {
    case 1:
        return subType == 6 && encodingFlag == 0 ? 0 : subType;
    case 2:
        return subType;
    case 6:
        return 106;
    default:
        return feature0 ? 5 : 0;
    }
}

BOOL CDlgDevConfig::OnInitDialog()
{
    // Tab moves into the panel's controls and back.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    CSkinDialog::OnInitDialog();
    for (int id : {kExportButton, kImportButton})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);

    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    SetTexts(device);
    if (!m_pLoading) {
        m_pLoading = new CLoadingDlg(this);
        if (!m_pLoading->Create(CLoadingDlg::IDD, this)) {
            delete m_pLoading;
            m_pLoading = nullptr;
        } else {
            m_pLoading->ShowWindow(SW_HIDE);
        }
    }
    if (!device) {
        // Opened for a device the store no longer holds: nothing to configure.
        m_bClosing = true;
        Alert(LangText(kDeviceGoneTextId), 0);
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    const int number = ChoosePluginNumber(device->GetProtocolKind(), device->GetSubType(), m_nEncodingParams,
                                          CFeatureBits::GetInstance().HasFeature0());
    m_pPlugin = CConfigPluginManager::Instance().LoadForDeviceType(number);
    FitToPlugin();
    if (m_pPlugin->IsLoadConfigFile() == 0) {
        for (int id : {kSaveToDevices, kConfigButton, IDCANCEL, kHint})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        m_pPlugin->SetConfigFunction(&CDlgDevConfig::TransparentExchange, &CDlgDevConfig::TransferConfigFile, this);
        PostMessage(kShowPanelMessage, 0, 0);
    }
    return TRUE;
}

void CDlgDevConfig::SetTexts(CDevBase* device)
{
    CString caption = device ? device->GetName() : CString();
    caption += L" - ";
    caption += LangText(60014);
    SetWindowText(caption);
    const struct {
        int id;
        int textId;
    } texts[] = {{kSaveToDevices, 60013}, {kConfigButton, 60007}, {IDCANCEL, 10003},
                 {kExportButton, 60024},  {kImportButton, 60025}, {kHint, 60027}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, LangText(t.textId));
}

void CDlgDevConfig::FitToPlugin()
{
    const int width = m_pPlugin ? m_pPlugin->GetDisplayWidth() : 0;
    const int height = m_pPlugin ? m_pPlugin->GetDisplayHeight() : 0;
    if (!width || !height)
        return;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    RECT client = {};
    GetClientRect(&client);
    const bool direct = m_pPlugin->IsLoadConfigFile() == 0;
    ::MoveWindow(::GetDlgItem(m_hWnd, kPanelArea), client.left + 1, client.top + kPanelTop,
                 client.right - 1 - (client.left + 1),
                 client.bottom - (direct ? kPanelBottomDirect : kPanelTop) - (client.top + kPanelTop), TRUE);
}

void CDlgDevConfig::OnShowPanel()
{
    if (!m_pPlugin || m_hPanel || m_bClosing)
        return;
    m_hPanel = m_pPlugin->DisplayConfig(::GetDlgItem(m_hWnd, kPanelArea), m_szPathA);
    CConfigPluginManager::Instance().SetCurrent(m_pPlugin);
}

BOOL CDlgDevConfig::PreTranslateMessage(MSG* pMsg) { return CSkinDialog::PreTranslateMessage(pMsg); }

int CDlgDevConfig::Alert(LPCWSTR text, int style) { return ShowMessageText(text, style); }

void CDlgDevConfig::RunWait()
{
    // A device that answers at once is taken without the animation, whose window alone costs more
    // than the whole exchange: for a short while only posted and sent messages are handled (no input,
    // so the operator cannot start a second exchange inside this one).
    const ULONGLONG until = GetTickCount64() + kQuickAnswerMs;
    while (!m_wait.HasEnded()) {
        MSG msg;
        while (!m_wait.HasEnded() &&
               ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (m_wait.HasEnded() || now >= until)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now),
                                    QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
    if (!m_wait.HasEnded())
        m_wait.DoModal();
}

int WINAPI CDlgDevConfig::TransparentExchange(int mode, TransparentData* request, TransparentData* answer, void* user)
{
    CDlgDevConfig* dialog = static_cast<CDlgDevConfig*>(user);
    if (!dialog || !request || !answer)
        return 0;
    return dialog->Exchange(mode, request, answer);
}

int WINAPI CDlgDevConfig::TransferConfigFile(int, const char*, void*)
{
    // Moving whole configuration files between disk and device is not offered yet.
    return 0;
}

int CDlgDevConfig::Exchange(int mode, const TransparentData* request, TransparentData* answer)
{
    m_nSuccess = 0;
    // Once the dialog is closing, the panel's remaining reads fail quietly: the reason was shown once.
    if (m_bClosing)
        return 0;
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    if (!device) {
        m_bClosing = true;
        Alert(LangText(kDeviceGoneTextId), 0);
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (request->nLength > TUNEDECK_DATA_SIZE) {
        Alert(LangText(kRequestTooLongTextId), 0);
        return 0;
    }
    char idno[32];
    DeviceNumber(device, idno);
    TransparentData copy;
    memset(&copy, 0, sizeof(copy));
    copy.nLength = request->nLength;
    memcpy(copy.data, request->data, request->nLength);

    ReleaseCommand();
    m_wait.Arm();
    int error = LINKDESK_MCTransparentConfig(idno, static_cast<uint32_t>(mode), &copy, this, &CDlgDevConfig::OnMCAnswer,
                                             &m_hCommand);
    if (error == 0) {
        RunWait();
        if (m_nSuccess == 1) {
            if (m_answer.nLength > TUNEDECK_DATA_SIZE) {
                Alert(LangText(kAnswerTooLongTextId), 0);
                return 0;
            }
            answer->nLength = m_answer.nLength;
            memcpy(answer->data, m_answer.data, m_answer.nLength);
            return 1;
        }
        error = m_nError;
    }
    Alert(FormatResultMessage(error), 0);
    return 0;
}

void CALLBACK CDlgDevConfig::OnMCAnswer(MCAnswer* answer, void* user)
{
    CDlgDevConfig* dialog = static_cast<CDlgDevConfig*>(user);
    if (!dialog || !answer)
        return;
    HWND hWnd = dialog->m_hWnd;
    if (hWnd && ::PostMessageW(hWnd, kTransparentAnswerMessage, reinterpret_cast<WPARAM>(answer), 0))
        return;
    // Nobody will handle it: fail the exchange here, so the main thread does not wait for ever.
    dialog->m_nSuccess = 0;
    dialog->m_nError = answer->nResult != 0 ? answer->nResult : kLostAnswerCode;
    LINKDESK_MCReleaseMsg(answer);
    dialog->m_wait.End();
}

void CDlgDevConfig::OnTransparentAnswer(MCAnswer* answer)
{
    if (!answer)
        return;
    // Only the answer of the command held now ends the wait; any other is only released.
    const bool current = m_hCommand && answer->hCommand == m_hCommand;
    if (current) {
        if (answer->nResult == 0 && answer->nValue1) {
            m_nSuccess = 1;
            memcpy(&m_answer, reinterpret_cast<const void*>(answer->nValue1), sizeof(m_answer));
        } else {
            m_nSuccess = 0;
            m_nError = answer->nResult != 0 ? answer->nResult : kLostAnswerCode;
        }
    }
    LINKDESK_MCReleaseMsg(answer);
    if (current)
        m_wait.End();
}

BOOL CDlgDevConfig::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case kTransparentAnswerMessage:
        OnTransparentAnswer(reinterpret_cast<MCAnswer*>(wParam));
        break;
    case kShowPanelMessage:
        OnShowPanel();
        break;
    default:
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

bool CDlgDevConfig::CanClose()
{
    // Direct mode runs its transfers inside the panel's calls only; there is no temporary file yet.
    m_szPathA[0] = 0;
    return true;
}

void CDlgDevConfig::OnCancel()
{
    if (CanClose())
        CSkinDialog::OnCancel();
}

void CDlgDevConfig::ReleaseCommand()
{
    if (m_hCommand)
        LINKDESK_MCReleaseHandle(m_hCommand);
    m_hCommand = nullptr;
}

void CDlgDevConfig::OnDestroy()
{
    CanClose();
    if (m_pLoading) {
        if (m_pLoading->GetSafeHwnd())
            m_pLoading->DestroyWindow();
        delete m_pLoading;
        m_pLoading = nullptr;
    }
    ReleaseCommand();
    if (m_pPlugin) {
        // The panel's window goes with ours: nothing may call this dialog back any more.
        m_pPlugin->SetConfigFunction(nullptr, nullptr, nullptr);
        CConfigPluginManager& manager = CConfigPluginManager::Instance();
        if (manager.GetCurrent() == m_pPlugin)
            manager.SetCurrent(nullptr);
    }
    CSkinDialog::OnDestroy();
}
