/*
 * Picks the panel plug-in for one device, lays out the window around it and carries the panel's
 * traffic. In direct mode the panel calls the two static callbacks, which arm m_wait, start the
 * work and block in RunWait while posted messages bring the result. In file mode a download fills
 * path A before the panel is made; Config then saves the panel to path B, uploads it and starts
 * the set. Library threads reach the window by posted messages, and m_nSuccess and m_nError are
 * written before the wait ends, because the blocked caller reads them next.
 */
#include "admin/dlgdevconfig.h"
#include <algorithm>
#include <cstring>
#include "admin/configpluginbatchops.h"
#include "pluginhost/configpluginmanager.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgdevselecttree.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "pluginhost/pluginwrappers.h"
#include "core/resulttext.h"
#include "core/useroptions.h"

namespace {
const int kPanelArea = 1198;
const int kSaveToDevices = 1004;
const int kConfigButton = 1005;
const int kExportButton = 1089;
const int kImportButton = 1090;
const int kHint = 1201;
const int kStatusLine = 1170;

// Texts of our own failures: a request or an answer longer than the channel carries, a device gone.
const int kRequestTooLongTextId = 60040;
const int kAnswerTooLongTextId = 60041;
const int kDeviceGoneTextId = 60042;
// While a send or a configuration runs, a press of Config stops it: the button says so.
const int kStopCaptionTextId = 60033;
const int kTooLargeTextId = 22700;
const int kUnreadableTextId = 22701;
const int kWriteFailedTextId = 40008;
// The result shown when an answer could not be handed to the dialog.
const int kLostAnswerCode = 6;

// The device's number text as the message centre names devices: the record's own ANSI bytes.
void DeviceNumber(const CDevBase* device, char (&idno)[32])
{
    // At most 31 of the 32 bytes are copied, so the last zero stays as the terminator even for a
    // number that fills the field. A device without a record gives an empty text.
    memset(idno, 0, sizeof(idno));
    const DevInfoRecord* record = device->GetDeviceInfo();
    if (record)
        memcpy(idno, record->szIDNO, sizeof(idno) - 1);
}
}  // namespace

CDlgDevConfig::CDlgDevConfig(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_nEncodingParams(0), m_pPlugin(nullptr), m_hPanel(nullptr),
      m_szPathA(), m_szPathB(), m_szPathC(), m_szImport(), m_nTransferDeadlineMs(kTransferDeadlineMs),
      m_transfers(this), m_nSetStopped(0), m_nUploadStopped(0), m_pLoading(nullptr), m_wait(this), m_hCommand(nullptr),
      m_answer(), m_nSuccess(0), m_nError(0), m_bClosing(false)
{
}

// OnDestroy has normally done this already and left m_pLoading null, so the delete then does
// nothing. The repeat matters for a dialog object whose window was never created.
CDlgDevConfig::~CDlgDevConfig()
{
    StopTransfers();
    ReleaseCommand();
    delete m_pLoading;
}

// Also false while no plug-in is loaded, as for a device that is gone; the file-mode steps are
// then skipped and a failure goes the direct-mode way.
bool CDlgDevConfig::IsFileMode() const { return m_pPlugin && m_pPlugin->IsLoadConfigFile() != 0; }

int CDlgDevConfig::ChoosePluginNumber(int devClass, int subType, int encodingFlag, bool feature0)
{
    // For class 1, sub-type 6 gives 0 with the flag at 0 and 6 with the flag at 1, while sub-type
    // 4 gives 4 either way. The feature bit counts in the default case alone.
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
        // A failed Create leaves the pointer null, which ShowLoading checks: the transfers then
        // run without the animation instead of the dialog failing.
        if (!m_pLoading->Create(CLoadingDlg::IDD, this)) {
            delete m_pLoading;
            m_pLoading = nullptr;
        } else {
            m_pLoading->ShowWindow(SW_HIDE);
        }
    }
    // m_bClosing is set before the message box, whose own message loop could otherwise let a
    // callback start work. The close is posted, not called, so that OnInitDialog returns first.
    if (!device) {
        // Opened for a device the store no longer holds: nothing to configure.
        m_bClosing = true;
        Alert(LangText(kDeviceGoneTextId), 0);
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    const int number = ChoosePluginNumber(device->GetProtocolKind(), device->GetSubType(), m_nEncodingParams,
                                          CFeatureBits::GetInstance().IsStandardEdition());
    m_pPlugin = CConfigPluginManager::Instance().LoadForDeviceType(number);
    FitToPlugin();
    if (m_pPlugin->IsLoadConfigFile() == 0) {
        for (int id : {kSaveToDevices, kConfigButton, IDCANCEL, kHint})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        // The callbacks are in place before the panel is made, because its device traffic goes
        // through them. The panel itself is made from a posted message, once the dialog has
        // finished initialising.
        m_pPlugin->SetConfigFunction(&CDlgDevConfig::TransparentExchange, &CDlgDevConfig::TransferConfigFile, this);
        PostMessage(kShowPanelMessage, 0, 0);
    } else {
        // The batch is reached from here, and the transfers say where they are.
        for (int id : {kSaveToDevices, kStatusLine})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
        ShowLoading(true);
        // A start that fails goes through the same handler as a failure reported later, so the
        // status line, the message and the posted close are the same in both cases.
        if (!StartGetConfig())
            OnDownloadStateMessage(LINKDESK_TRANSFER_FAILED, m_nError);
    }
    return TRUE;
}

void CDlgDevConfig::SetTexts(CDevBase* device)
{
    CString caption = device ? device->GetName() : CString();
    caption += L" - ";
    caption += LangText(60014);
    SetWindowText(caption);
    const DlgText texts[] = {{kSaveToDevices, 60013}, {kConfigButton, 60007}, {IDCANCEL, 10003},
                             {kExportButton, 60024},  {kImportButton, 60025}, {kHint, 60027}};
    ApplyDlgTexts(m_hWnd, texts);
}

void CDlgDevConfig::FitToPlugin()
{
    const int width = m_pPlugin ? m_pPlugin->GetDisplayWidth() : 0;
    const int height = m_pPlugin ? m_pPlugin->GetDisplayHeight() : 0;
    // A plug-in that names no size keeps the template's own layout.
    if (!width || !height)
        return;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    RECT client = {};
    GetClientRect(&client);
    // With a client area of 600 by 400 at the origin the panel starts at (1, 30) and is 598 wide.
    // In direct mode it is 400 - 10 - 30 = 360 high; in file mode 400 - 30 - 30 = 340, which
    // leaves the lowest 30 pixels to the buttons and text lines.
    const bool direct = m_pPlugin->IsLoadConfigFile() == 0;
    ::MoveWindow(::GetDlgItem(m_hWnd, kPanelArea), client.left + 1, client.top + kPanelTop,
                 client.right - 1 - (client.left + 1),
                 client.bottom - (direct ? kPanelBottomDirect : kPanelTop) - (client.top + kPanelTop), TRUE);
    if (!direct)
        MoveFileControlsBelowPanel(client);
}

void CDlgDevConfig::MoveFileControlsBelowPanel(const RECT& client)
{
    // The panel's area reaches down to the band at the bottom; the controls the template put higher
    // would lie under the panel, seen but never clicked. The buttons keep their columns.
    const int band = client.bottom - kPanelTop;
    for (int id : {kSaveToDevices, kConfigButton, IDCANCEL, kExportButton, kImportButton, kStatusLine, kHint}) {
        HWND item = ::GetDlgItem(m_hWnd, id);
        // GetWindowRect answers in screen coordinates and MoveWindow takes the parent's client
        // coordinates, so both corners are mapped before use.
        RECT r = {};
        if (!item || !::GetWindowRect(item, &r))
            continue;
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        const bool line = id == kStatusLine || id == kHint;
        const int height = line ? std::min<int>(r.bottom - r.top, kPanelTop / 2)
                                : std::min<int>(r.bottom - r.top, kPanelTop - 2);
        // The two text lines share the band, 15 pixels each, status above hint; a button is
        // centred in it. With the client bottom at 400 the band starts at 370: the status line
        // goes to 370, the hint to 385, and a button 24 high to 370 + (30 - 24) / 2 = 373.
        const int top = id == kStatusLine ? band : id == kHint ? band + kPanelTop / 2 : band + (kPanelTop - height) / 2;
        ::MoveWindow(item, r.left, top, r.right - r.left, height, FALSE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDlgDevConfig::OnShowPanel()
{
    // m_hPanel guards against a second panel when the message comes again, and m_bClosing against
    // making one in a dialog about to go.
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
            // The quit message is meant for an outer loop, so it is put back for that loop to
            // find.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // The time is read once, so that until - now cannot wrap below zero: a wait begun at 1000
        // ends at 1040, and at 1015 it sleeps for at most 25 ms. An end reported between the
        // messages is seen before the next sleep.
        const ULONGLONG now = GetTickCount64();
        if (m_wait.HasEnded() || now >= until)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now),
                                    QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
    // Checked again because the answer may have come during the short phase; the animation then
    // never opens.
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

int WINAPI CDlgDevConfig::TransferConfigFile(int flag, const char* path, void* user)
{
    CDlgDevConfig* dialog = static_cast<CDlgDevConfig*>(user);
    if (!dialog || !path || dialog->m_bClosing)
        return 0;
    wchar_t wide[MAX_PATH] = {};
    // The length -1 converts the terminator too, so a path that does not fit in MAX_PATH with its
    // terminator fails here, before anything is started.
    if (!::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH))
        return 0;
    // The old result is cleared and the wait armed before the transfer starts, because a failure
    // can call End before RunWait is reached.
    dialog->m_nSuccess = 0;
    dialog->m_wait.Arm();
    // A device that stays silent must not hold the client for the library's silences: Escape or the
    // deadline ends the wait and the transfer with it.
    dialog->m_wait.AllowCancel(dialog->m_nTransferDeadlineMs);
    if (flag) {
        // The operator's own file: sent as it is, and never one of the dialog's temporary files.
        wcscpy_s(dialog->m_szImport, wide);
        dialog->StartParamUpload(dialog->m_szImport);
    } else {
        wcscpy_s(dialog->m_szPathC, wide);
        // Ending the wait here lets RunWait return at once, and the failure is shown from m_nError
        // below instead of after the deadline.
        if (!dialog->StartGetConfig())
            dialog->m_wait.End();
    }
    dialog->RunWait();
    // A transfer that succeeded just as the wait was cancelled still counts as done. Otherwise the
    // transfers are stopped first, then the controls come back, the Config button included, which
    // StartGetConfig had disabled. A passed deadline is reported; Escape is not, since the
    // operator pressed it.
    if (dialog->m_wait.WasCancelled() && !dialog->m_nSuccess) {
        const bool timedOut = dialog->m_wait.PastDeadline();
        dialog->StopTransfers();
        dialog->EndSendStage(0, LINKDESK_FAIL_NO_ANSWER);
        dialog->SetStatus(CString());
        ::EnableWindow(::GetDlgItem(dialog->m_hWnd, kConfigButton), TRUE);
        if (timedOut)
            dialog->Alert(FailureText(LINKDESK_FAIL_NO_ANSWER), 0);
        return 0;
    }
    if (dialog->m_nSuccess == 1)
        dialog->Alert(LangText(flag ? 60034 : 60035), 0);
    else
        dialog->Alert(FailureText(dialog->m_nError), 0);
    return dialog->m_nSuccess;
}

void CDlgDevConfig::PostTransferState(Stage stage, int kind, int code)
{
    const UINT message = stage == kDownload ? kDownloadStateMessage
                         : stage == kUpload ? kUploadStateMessage
                                            : kSetStateMessage;
    HWND hWnd = m_hWnd;
    if (hWnd && ::PostMessageW(hWnd, message, static_cast<WPARAM>(kind), static_cast<LPARAM>(code)))
        return;
    // The result is written before End, because the waiting side reads both fields as soon as the
    // wait is over.
    if (kind == LINKDESK_TRANSFER_FAILED) {
        m_nSuccess = 0;
        m_nError = code;
        m_wait.End();
    }
}

CString CDlgDevConfig::FailureText(int code)
{
    // These three codes are raised on our own side and have their own texts, so they are taken out
    // before the library's result texts are asked.
    switch (code) {
    case kTooLargeCode:
        return LangText(kTooLargeTextId);
    case kUnreadableCode:
        return LangText(kUnreadableTextId);
    case kWriteFailedCode:
        return LangText(kWriteFailedTextId);
    default:
        return FormatResultMessage(code);
    }
}

int CDlgDevConfig::StartGetConfig()
{
    if (m_transfers.GetDownloadHandle())
        return 0;
    // Preset for the early returns below, which concern the local file; it is replaced only when
    // the download itself cannot be started.
    m_nError = kWriteFailedCode;
    LPCWSTR output = m_szPathC;
    if (!IsFileMode()) {
        // Into a file beside the target: a download that fails leaves the operator's file as it was.
        output = m_transfers.MakePartialBeside(m_szPathC);
        if (!output)
            return 0;
    } else {
        wchar_t folder[MAX_PATH] = {};
        const wchar_t* prefix = CDevConfigTransfers::kTempPrefix;
        // With 0 as its number GetTempFileNameW creates the file as well as naming it, so both
        // paths exist on disk from here on, empty. If the second call fails, path A is still
        // recorded and DeleteTemporaryFiles removes it at closing.
        if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, prefix, 0, m_szPathA))
            return 0;
        if (!::GetTempFileNameW(folder, prefix, 0, m_szPathB))
            return 0;
        output = m_szPathA;
    }
    if (!m_transfers.OpenOutput(output)) {
        m_transfers.StopDownload();
        return 0;
    }
    SetStatus(LangText(60001));
    EnableFileButtons(false);
    ::EnableWindow(::GetDlgItem(m_hWnd, kConfigButton), FALSE);
    char idno[32] = {};
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    if (device)
        DeviceNumber(device, idno);
    if (!m_transfers.StartDownload(idno)) {
        m_nError = LINKDESK_FAIL_NO_ANSWER;
        return 0;
    }
    return 1;
}

void CDlgDevConfig::StartParamUpload(LPCWSTR file)
{
    ShowLoading(true);
    m_transfers.StartUpload(file);
}

// Sends no file itself: it relies on an upload that finished earlier and whose name
// KeepUploadedName put aside in m_transfers. That is why a stopped run can be started again
// without a new upload.
void CDlgDevConfig::StartSetConfig()
{
    char idno[32] = {};
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    if (device)
        DeviceNumber(device, idno);
    m_transfers.StartSet(idno);
}

void CDlgDevConfig::StopTransfers()
{
    m_transfers.StopDownload();
    m_transfers.StopUpload();
    m_transfers.StopSet();
}

void CDlgDevConfig::EnableFileButtons(bool enable)
{
    // The Config button is left out on purpose: during a send it is the button that stops it.
    for (int id : {kSaveToDevices, kExportButton, kImportButton})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CDlgDevConfig::EnablePanel(bool enable)
{
    if (m_hPanel)
        ::EnableWindow(m_hPanel, enable);
}

void CDlgDevConfig::SetStatus(const CString& text)
{
    if (m_hWnd)
        SetDlgItemText(kStatusLine, text);
}

void CDlgDevConfig::ShowLoading(bool show)
{
    // Direct mode has its own animation in m_wait, so this one is for file mode alone.
    if (!IsFileMode() || !m_pLoading || !m_pLoading->GetSafeHwnd())
        return;
    if (show)
        m_pLoading->ShowCentered(this);
    else
        m_pLoading->HideAnimation();
}

void CDlgDevConfig::OnDownloadStateMessage(int kind, int code)
{
    const bool fileMode = IsFileMode();
    if (kind == LINKDESK_TRANSFER_FAILED) {
        SetStatus(LangText(60002));
        StopTransfers();
        m_nSuccess = 0;
        m_nError = code;
        // No message here: TransferConfigFile is blocked in RunWait and shows the failure itself
        // once the wait ends.
        if (!fileMode) {
            m_wait.End();
            return;
        }
        ShowLoading(false);
        Alert(code == 36 ? LangText(10525) + LangText(63012) : FailureText(code), 0);
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (kind == 3) {
        if (!m_transfers.GetDownloadHandle())
            return;  // the end of a download stopped already
        // Direct-mode export: the finished download replaces the operator's file.
        const bool committed = fileMode || m_transfers.CommitPartial(m_szPathC);
        m_transfers.StopDownload();
        EnableFileButtons(true);
        ::EnableWindow(::GetDlgItem(m_hWnd, kConfigButton), TRUE);
        SetStatus(CString());
        if (!fileMode) {
            // A complete download whose file could not replace the operator's is reported as a
            // write failure, not as a success.
            m_nSuccess = committed ? 1 : 0;
            if (!committed)
                m_nError = kWriteFailedCode;
            m_wait.End();
            return;
        }
        ShowLoading(false);
        // The panel is made only now because it reads path A, which the download has just filled.
        if (m_pPlugin && !m_hPanel)
            m_hPanel = m_pPlugin->DisplayConfig(::GetDlgItem(m_hWnd, kPanelArea), m_szPathA);
    }
}

void CDlgDevConfig::OnUploadStateMessage(int kind, int code)
{
    // The unreadable-file failure is let through even without an upload handle; dropping it would
    // leave a direct-mode wait running to its deadline.
    if (!m_transfers.GetUploadHandle() && code != kUnreadableCode)
        return;  // a state of an upload stopped already
    if (kind == LINKDESK_TRANSFER_FAILED) {
        m_transfers.StopUpload();
        if (EndSendStage(0, code))
            Alert(FailureText(code), 0);
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        // The second stage starts from here, so one press of Config covers both upload and set.
        // EndSendStage is not called in between: the wait, the stop caption and the disabled
        // buttons last until the set ends.
        SetStatus(LangText(60005));
        m_transfers.KeepUploadedName();
        m_transfers.StopUpload();
        StartSetConfig();
    } else if (kind == LINKDESK_TRANSFER_PROGRESS) {
        SetStatus(LangText(60004));
        EnablePanel(false);
    }
}

void CDlgDevConfig::OnSetStateMessage(int kind, int code)
{
    if (!m_transfers.GetSetHandle())
        return;
    if (kind == LINKDESK_TRANSFER_FAILED) {
        m_transfers.StopSet();
        SetStatus(LangText(60006));
        if (EndSendStage(0, code))
            Alert(GetResultCodeText(code), 0);
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        m_transfers.StopSet();
        SetStatus(LangText(60021));
        // In direct mode EndSendStage returns false and the text comes from TransferConfigFile, so
        // the operator sees one message, not two. In file mode a finished set also closes the
        // dialog.
        if (EndSendStage(1, 0)) {
            Alert(LangText(60008), 0);
            PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    } else if (kind == LINKDESK_TRANSFER_PROGRESS && IsFileMode()) {
        CString text = LangText(60026);
        text.AppendFormat(L"%d%%", code);
        SetStatus(text);
    }
}

bool CDlgDevConfig::EndSendStage(int success, int code)
{
    SetDlgItemText(kConfigButton, LangText(60007));
    EnablePanel(true);
    EnableFileButtons(true);
    m_nSuccess = success;
    if (!success)
        m_nError = code;
    if (!IsFileMode()) {
        m_wait.End();
        return false;
    }
    ShowLoading(false);
    return true;
}

// One button, and the order of the tests decides what it does. A running set or upload is stopped
// first. With nothing running, a stopped set is started again without an upload, and a stopped
// upload sends path B again as it was saved. Without either flag the panel is saved afresh and
// sent.
void CDlgDevConfig::OnConfig()
{
    if (!IsFileMode())
        return;
    if (m_transfers.GetSetHandle()) {
        // A press during a run stops it: never two runs at once.
        m_transfers.StopSet();
        EnableFileButtons(true);
        SetDlgItemText(kConfigButton, LangText(60007));
        SetStatus(LangText(60010));
        m_nSetStopped = 1;
        ShowLoading(false);
    } else if (m_transfers.GetUploadHandle()) {
        m_transfers.StopUpload();
        SetDlgItemText(kConfigButton, LangText(60007));
        EnableFileButtons(true);
        SetStatus(LangText(60011));
        m_nUploadStopped = 1;
        ShowLoading(false);
    } else if (m_nSetStopped) {
        SetDlgItemText(kConfigButton, LangText(kStopCaptionTextId));
        StartSetConfig();
    } else if (m_nUploadStopped) {
        SetDlgItemText(kConfigButton, LangText(kStopCaptionTextId));
        EnableFileButtons(false);
        StartParamUpload(m_szPathB);
        ShowLoading(false);
    } else if (m_pPlugin && m_pPlugin->ActivePage() != 0) {
        // A result of 0 means there is nothing to send: the hint text is shown, and the caption
        // and buttons stay as they were because they change only after a good save.
        if (m_pPlugin->SaveLocalCfgFile(m_szPathB, 0) == 0) {
            Alert(LangText(60027), 0);
            return;
        }
        SetDlgItemText(kConfigButton, LangText(kStopCaptionTextId));
        EnableFileButtons(false);
        StartParamUpload(m_szPathB);
    }
}

void CDlgDevConfig::OnSaveToDevices()
{
    // A running transfer may be using the two files, and without a panel there is nothing to save,
    // so both cases are refused.
    if (!IsFileMode() || GetDownloadHandle() || GetUploadHandle() || GetSetHandle() || !m_hPanel)
        return;
    // Path B is named to the panel as this dialog's file of changes, so that the batch's changed
    // parameters are the changes alone (the panel's save rule); nothing is sent by this.
    m_pPlugin->SaveLocalCfgFile(m_szPathB, 0);
    CConfigPluginBatchOps ops(m_pPlugin, this);
    RunDeviceSelection(ops);
}

void CDlgDevConfig::RunDeviceSelection(CBatchConfigOps& ops)
{
    // The tree holds a plain pointer to ops, which is valid because DoModal returns before the
    // caller's object goes out of scope.
    CDlgDevSelectTree tree(this);
    tree.m_pPlugin = &ops;
    tree.PrepareParamFile(m_szPathA, m_szPathB);
    tree.DoModal();
}

BOOL CDlgDevConfig::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kConfigButton && HIWORD(wParam) == BN_CLICKED) {
        OnConfig();
        return TRUE;
    }
    if (LOWORD(wParam) == kSaveToDevices && HIWORD(wParam) == BN_CLICKED) {
        OnSaveToDevices();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgDevConfig::DeleteTemporaryFiles()
{
    // Paths A and B are only ever the dialog's own temporary files; the operator's import and export
    // files are kept apart and never deleted here.
    for (wchar_t* path : {m_szPathA, m_szPathB}) {
        // The path is emptied after the delete, so the second call, from OnDestroy after OnCancel,
        // finds nothing to do and cannot touch a file that has since taken the same name.
        if (path[0])
            ::DeleteFileW(path);
        path[0] = 0;
    }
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
    // Must stay ahead of the memcpy below: the length comes from the panel and the copy has room
    // for TUNEDECK_DATA_SIZE bytes.
    if (request->nLength > TUNEDECK_DATA_SIZE) {
        Alert(LangText(kRequestTooLongTextId), 0);
        return 0;
    }
    char idno[32];
    DeviceNumber(device, idno);
    TransparentData copy;
    // Zeroed whole, so the bytes past nLength go out as zeros and not as leftovers of the stack.
    memset(&copy, 0, sizeof(copy));
    copy.nLength = request->nLength;
    memcpy(copy.data, request->data, request->nLength);

    // The command of the previous exchange is held until here. Releasing it also clears
    // m_hCommand, so a late answer to it no longer matches in OnTransparentAnswer and cannot end
    // the new wait.
    ReleaseCommand();
    m_wait.Arm();
    // Escape gives up on the answer (a panel's search asks batch after batch); the library's own
    // time-out bounds the wait otherwise.
    m_wait.AllowCancel(kExchangeCancelDeadlineMs);
    // The answer may arrive on the library's thread before this call returns. It is only posted,
    // and handled in RunWait, when m_hCommand is already filled and can be compared.
    int error = LINKDESK_MCTransparentConfig(idno, static_cast<uint32_t>(mode), &copy, this, &CDlgDevConfig::OnMCAnswer,
                                             &m_hCommand);
    if (error == 0) {
        RunWait();
        // Escape ends the exchange without a message. If the answer was taken at the same moment,
        // m_nSuccess is 1 and it is used after all.
        if (m_wait.WasCancelled() && m_nSuccess != 1) {
            ReleaseCommand();
            return 0;
        }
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

// A successful post hands the answer over to OnTransparentAnswer, which releases it; if the post
// fails it is released here. It must be released in exactly one of the two places.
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
    // Read before the release. A result of 0 becomes 6, so that a failed exchange never carries
    // the code for success; a result of 4 stays 4.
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
        // A good result without data counts as a failure too, since there would be nothing to
        // copy. The data is copied into m_answer before the answer that brought it is released.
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
    // These numbers have a meaning only within this window: the batch dialog uses 7430 for added
    // devices, where this one gets an answer pointer in wParam. Such a message must not be sent to
    // the wrong dialog.
    switch (message) {
    case kTransparentAnswerMessage:
        OnTransparentAnswer(reinterpret_cast<MCAnswer*>(wParam));
        break;
    case kShowPanelMessage:
        OnShowPanel();
        break;
    case kDownloadStateMessage:
        OnDownloadStateMessage(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case kUploadStateMessage:
        OnUploadStateMessage(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case kSetStateMessage:
        OnSetStateMessage(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    default:
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

bool CDlgDevConfig::CanClose()
{
    const struct {
        LINKDESK_HANDLE handle;
        int textId;
        void (CDevConfigTransfers::*stop)();
    } running[] = {{m_transfers.GetDownloadHandle(), 60022, &CDevConfigTransfers::StopDownload},
                   {m_transfers.GetUploadHandle(), 60017, &CDevConfigTransfers::StopUpload},
                   {m_transfers.GetSetHandle(), 60018, &CDevConfigTransfers::StopSet}};
    // Asks about the first running transfer and returns after stopping it, leaving the temporary
    // files to OnDestroy. Any button but the first keeps the dialog open and the transfer running.
    for (const auto& r : running) {
        if (!r.handle)
            continue;
        if (Alert(LangText(r.textId), 1) != 1)
            return false;
        (m_transfers.*r.stop)();
        return true;
    }
    DeleteTemporaryFiles();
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
    // The window is going already, so a refusal cannot hold it; the stop and the delete below then
    // do what CanClose left undone.
    CanClose();
    // Whatever the answer, nothing may run on into a dialog that is gone.
    StopTransfers();
    DeleteTemporaryFiles();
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
        // Cleared only if it is still this dialog's plug-in, so that another one made current
        // since then is kept.
        if (manager.GetCurrent() == m_pPlugin)
            manager.SetCurrent(nullptr);
    }
    CSkinDialog::OnDestroy();
}
