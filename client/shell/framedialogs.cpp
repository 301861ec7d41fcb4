/*
 * Makes the main window's tool dialogs on demand, keeps one of each, and runs a few modal dialogs
 * from the stack. A getter tests its slot, creates the window if the slot is empty and stores the
 * pointer only once Create has succeeded, so a failed attempt leaves null and the next request
 * tries again. The show methods build on those getters and centre a dialog only when it was
 * hidden. DestroyAll has to run while this object and its host still exist, because the destructor
 * does not delete the dialogs and two of them hold hooks back into this object. The snapshot and
 * the tour set-up share the modal guard, so one cannot open over the other.
 */
#include "shell/framedialogs.h"
#include "admin/dlgdevconfig.h"
#include "admin/dlgdevinfo.h"
#include "admin/dlgdevupgrade.h"
#include "alarms/dlgdispatch.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgsmswindow.h"
#include "alarms/dlgtextchat.h"
#include "core/langconfig.h"
#include "core/waitprogressdlg.h"
#include "devices/devbase.h"
#include "devices/dlgdevtree.h"
#include "map/dlgfencetrackquery.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "shell/modalguard.h"
#include "video/control/pttintercomdlg.h"
#include "video/control/toursetupdlg.h"
#include "video/core/videoservices.h"
#include "video/pictures/pictureviewerdlg.h"
#include "video/pictures/remotesnapshot.h"
#include "video/pictures/snapshotsavedlg.h"

namespace {
// Takes the slot by reference so that it ends up null: a second call does nothing, and a later
// getter would make the dialog anew.
template <class T>
void DestroyDialog(T*& dialog)
{
    if (!dialog)
        return;
    // The window goes while the object is still whole, so its closing messages reach the derived
    // class. A window that is already gone only leaves the object to delete.
    if (dialog->IsWindow())
        dialog->DestroyWindow();
    delete dialog;
    dialog = nullptr;
}
}  // namespace

CFrameDialogs::CFrameDialogs(IFrameDialogsHost& host, CModalGuard& modalGuard)
    : m_host(host), m_modalGuard(modalGuard), m_pUpgradeDlg(nullptr), m_pDevInfoDlg(nullptr), m_pMultiSmsDlg(nullptr),
      m_pDispatchDlg(nullptr), m_pPictureViewer(nullptr), m_pSmsWindow(nullptr), m_pFenceQueryDlg(nullptr),
      m_pChatDlg(nullptr), m_pTransparentDataDlg(nullptr), m_pIntercomDlg(nullptr), m_strCentreDefault(L"127.0.0.1")
{
}

CFrameDialogs::~CFrameDialogs() = default;

CWnd* CFrameDialogs::Owner() { return m_host.GetFrameWnd(); }

// On failure the slot stays null, and GetPictureViewerDlg hands that null to its callers.
void CFrameDialogs::CreatePictureViewer()
{
    auto* viewer = new CPictureViewerDlg(Owner());
    if (!viewer->Create(viewer->m_nIDTemplate, Owner())) {
        delete viewer;
        return;
    }
    viewer->ShowWindow(SW_HIDE);
    m_pPictureViewer = viewer;
}

// The preset texts are not released here. They belong to m_pTtsTexts, so the pointer held by the
// chat dialog stays valid until that dialog is gone.
void CFrameDialogs::DestroyAll()
{
    DestroyDialog(m_pChatDlg);
    DestroyDialog(m_pTransparentDataDlg);
    DestroyDialog(m_pDevInfoDlg);
    DestroyDialog(m_pUpgradeDlg);
    DestroyDialog(m_pMultiSmsDlg);
    DestroyDialog(m_pDispatchDlg);
    DestroyDialog(m_pPictureViewer);
    DestroyDialog(m_pSmsWindow);
    DestroyDialog(m_pFenceQueryDlg);
    DestroyDialog(m_pIntercomDlg);
}

// Kind 1 selects the chat slot and any other value the transparent data slot; the callers here
// pass 1 or 4096. Since slot is a reference, the assignment at the end fills the member itself.
CDlgTextChat* CFrameDialogs::TextChatDlg(int kind)
{
    CDialog*& slot = kind == 1 ? m_pChatDlg : m_pTransparentDataDlg;
    if (!slot) {
        auto* dialog = new CDlgTextChat(Owner());
        if (!dialog->Create(CDlgTextChat::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        dialog->SetMode(kind);
        // Only the chat window gets presets. The dialog receives a plain pointer, so m_pTtsTexts
        // must outlive it.
        if (kind == 1) {
            if (!m_pTtsTexts)
                m_pTtsTexts.reset(new CConfigTtsTexts);
            dialog->SetPresetTexts(m_pTtsTexts.get());
        }
        slot = dialog;
    }
    return static_cast<CDlgTextChat*>(slot);
}

// A window that is already visible is left where it is and is not brought to the front.
void CFrameDialogs::ShowChatDlg()
{
    CDlgTextChat* dialog = TextChatDlg(1);
    if (dialog && !dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
}

void CFrameDialogs::ShowTransparentDataDlg()
{
    CDlgTextChat* dialog = TextChatDlg(4096);
    if (dialog && !dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
}

// Makes the chat window if needed and passes both values on unchanged; when it cannot be made, the
// request is dropped.
void CFrameDialogs::OpenChatFor(int scope, int device)
{
    if (CDlgTextChat* dialog = TextChatDlg(1))
        dialog->AddVehicles(scope, device);
}

void CFrameDialogs::OpenTransparentDataFor(int scope, int device)
{
    if (CDlgTextChat* dialog = TextChatDlg(4096))
        dialog->AddVehicles(scope, device);
}

CDlgDevUpgrade* CFrameDialogs::GetUpgradeDlg()
{
    if (!m_pUpgradeDlg) {
        auto* dialog = new CDlgDevUpgrade(Owner());
        if (!dialog->Create(CDlgDevUpgrade::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        // Additions started inside the dialog come back through AddUpgradeDevices. The slot is
        // filled on the next line, so by then GetUpgradeDlg finds this dialog and does not build a
        // second one.
        dialog->SetAddHook([this](int kind, int value) { AddUpgradeDevices(kind, value); });
        m_pUpgradeDlg = dialog;
    }
    return static_cast<CDlgDevUpgrade*>(m_pUpgradeDlg);
}

// Shown centred and reset when it was hidden; a dialog already showing keeps its rows and its run.
int CFrameDialogs::ShowDeviceUpgradeDlg()
{
    CDlgDevUpgrade* dialog = GetUpgradeDlg();
    if (!dialog)
        return 0;
    // Read before showing, because the result tells whether the dialog was already open: 1 if it
    // was, 0 if it was just shown or could not be made.
    const bool visible = dialog->IsWindowVisible() != FALSE;
    if (!visible) {
        dialog->ResetUpgradePanel();
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
    dialog->SetForegroundWindow();
    return visible ? 1 : 0;
}

void CFrameDialogs::AddUpgradeDevices(int kind, int value)
{
    if (CDlgDevUpgrade* dialog = GetUpgradeDlg())
        dialog->AddDevices(kind, value);
}

void CFrameDialogs::AddDevicesToUpgrade(int mode, int id) { AddUpgradeDevices(mode, id); }

CDlgDevInfo* CFrameDialogs::GetDevInfoDlg()
{
    if (!m_pDevInfoDlg) {
        auto* dialog = new CDlgDevInfo(Owner());
        if (!dialog->Create(CDlgDevInfo::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        m_pDevInfoDlg = dialog;
    }
    return static_cast<CDlgDevInfo*>(m_pDevInfoDlg);
}

void CFrameDialogs::ShowDeviceInfoDlg(CDevBase* device)
{
    CDlgDevInfo* dialog = GetDevInfoDlg();
    if (!dialog)
        return;
    // Filled before it is shown, so a reopened dialog does not appear with the previous device's
    // data.
    dialog->FillFromDevice(device);
    if (!dialog->IsWindowVisible()) {
        dialog->ShowWindow(SW_SHOW);
        dialog->CenterWindow();
    }
    dialog->SetForegroundWindow();
}

CDlgSmsMulti* CFrameDialogs::GetMultiSmsDlg()
{
    if (!m_pMultiSmsDlg) {
        auto* dialog = new CDlgSmsMulti(Owner());
        // Server and language are set before Create, since the dialog's initialisation runs inside
        // that call. They are taken only here: a later SetCentreDefault does not reach a dialog
        // that exists.
        dialog->SetCentreDefault(m_strCentreDefault);
        dialog->SetLanguageName(CLangConfig::GetInstance().GetLanguageName());
        if (!dialog->Create(CDlgSmsMulti::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        // The tree is asked for at each reset, not captured, because it may not exist yet or any
        // more.
        dialog->SetResetHook([this] {
            if (CDlgDevTree* tree = m_host.GetDeviceTreePanel())
                tree->ResetSharedLogin();
        });
        m_pMultiSmsDlg = dialog;
    }
    return static_cast<CDlgSmsMulti*>(m_pMultiSmsDlg);
}

// Same result as ShowDeviceUpgradeDlg: 1 only when the dialog was already visible.
int CFrameDialogs::ShowMultiSmsDlg()
{
    if (!GetMultiSmsDlg())
        return 0;
    const bool visible = m_pMultiSmsDlg->IsWindowVisible() != FALSE;
    if (!visible) {
        m_pMultiSmsDlg->ShowWindow(SW_SHOW);
        m_pMultiSmsDlg->CenterWindow();
    }
    m_pMultiSmsDlg->SetForegroundWindow();
    return visible ? 1 : 0;
}

CDialog* CFrameDialogs::GetTextDispatchDlg()
{
    if (!m_pDispatchDlg) {
        auto* dialog = new CDlgDispatch(Owner());
        if (!dialog->Create(CDlgDispatch::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        m_pDispatchDlg = dialog;
    }
    return m_pDispatchDlg;
}

CDialog* CFrameDialogs::GetSmsWindowDlg()
{
    if (!m_pSmsWindow) {
        auto* dialog = new CDlgSmsWindow(Owner());
        if (!dialog->Create(CDlgSmsWindow::IDD, Owner())) {
            delete dialog;
            return nullptr;
        }
        m_pSmsWindow = dialog;
    }
    return m_pSmsWindow;
}

void CFrameDialogs::ShowPttIntercomDlg()
{
    if (!m_pIntercomDlg) {
        auto* dlg = new CPttIntercomDlg(Owner());
        if (!dlg->Create(CPttIntercomDlg::IDD, Owner())) {
            delete dlg;
            return;
        }
        m_pIntercomDlg = dlg;
    }
    if (!m_pIntercomDlg->IsWindowVisible()) {
        m_pIntercomDlg->ShowWindow(SW_SHOW);
        m_pIntercomDlg->CenterWindow();
    }
    m_pIntercomDlg->SetForegroundWindow();
}

// The pointer is untyped but must refer to a MapMarkerRecord, as it is cast to one below. Null is
// ignored.
void CFrameDialogs::ShowGeoQueryDlg(const void* areaRecord)
{
    if (!areaRecord)
        return;
    if (!m_pFenceQueryDlg) {
        auto* dialog = new CDlgFenceTrackQuery(Owner());
        if (!dialog->Create(CDlgFenceTrackQuery::IDD, Owner())) {
            delete dialog;
            return;
        }
        m_pFenceQueryDlg = dialog;
    }
    auto* fence = static_cast<CDlgFenceTrackQuery*>(m_pFenceQueryDlg);
    // Tested before SetFence, so a running query keeps the area it was started with.
    if (fence->IsQueryRunning()) {
        ShowMessageById(27093, 0);
        return;
    }
    fence->SetFence(*static_cast<const MapMarkerRecord*>(areaRecord));
    // With the dialog already open, the new fence is queried at once; a hidden one is only shown.
    if (fence->IsWindowVisible()) {
        fence->StartIfIdle();
        return;
    }
    fence->CenterWindow();
    fence->ShowWindow(SW_SHOW);
    fence->SetForegroundWindow();
}

void CFrameDialogs::CaptureAndSaveSnapshot(int deviceId, int channel)
{
    // Tested first but entered only after the temporary file exists, so the early returns need no
    // Leave.
    if (m_modalGuard.IsSet())
        return;
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameW picks a unique name and creates an empty file there,
    // which is why path is deleted at the end whatever the outcome.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"qevclientbmp", 0, path))
        return;
    m_modalGuard.Enter();
    {
        // The inner block ends the dialogs and the snapshot before their temporary file is deleted
        // and the guard is released.
        CRemoteSnapshot snapshot(path, deviceId, channel);
        CWaitProgressDlg wait(Owner());
        wait.m_pSnapshot = &snapshot;
        if (wait.DoModal() == IDOK) {
            CSnapshotSaveDlg dialog(Owner());
            dialog.SetDeviceChannel(deviceId, channel);
            dialog.SetRemoteSnapshot(&snapshot);
            dialog.DoModal();
        }
        // Stopped before the clean-up, also when the wait was cancelled.
        snapshot.Stop();
        // A picture the dialog did not file stays behind in the temporary folder; the raw pieces never.
        if (wcscmp(snapshot.GetPicturePath(), path) != 0 && FileExists(snapshot.GetPicturePath()))
            DeleteFileW(snapshot.GetPicturePath());
    }
    DeleteFileW(path);
    m_modalGuard.Leave();
}

void CFrameDialogs::ShowPollSetupDlg(int windowIndex)
{
    // Enter both tests and takes the guard, so a refusal must not be followed by Leave.
    if (!m_modalGuard.Enter())
        return;
    CTourSetupDlg dialog(Owner());
    dialog.SetWindow(windowIndex, CVideoServices::Get().GetConfiguredWindowCount());
    dialog.DoModal();
    m_modalGuard.Leave();
}

// Runs without the modal guard. Only the device's id is handed to the dialog, not the pointer.
void CFrameDialogs::ShowDeviceParamDlg(CDevBase* device, int page)
{
    if (!device)
        return;
    CDlgDevConfig dialog(Owner());
    dialog.SetDeviceId(device->GetId());
    dialog.SetEncodingParams(page);
    dialog.DoModal();
}

BOOL CFrameDialogs::IsModalGuardSet() const { return m_modalGuard.IsSet() ? TRUE : FALSE; }
