/*
 * Answers what the device windows ask of the program, from its settings, rights, stores and
 * windows. Methods that drive a window look the main dialog up again on each call, and the class
 * adds no fields of its own, so it keeps no pointer that could go stale. Where the wanted window
 * is missing, they mostly return null or false or do nothing, but several modal dialogs still open
 * with a null parent. A shared login is kept in the device tree panel. ShowMultiSms puts up the
 * SMS window that SetMultiSmsTarget then fills with a device and its login.
 */
#include "shell/shelldevtreehost.h"
#include "admin/devicecall.h"
#include "pluginhost/pluginhostdlg.h"
#include "admin/devuserinfostore.h"
#include "admin/dlgdevextinfo.h"
#include "admin/dlgdevlogin.h"
#include "admin/dlggpsinterval.h"
#include "admin/dlgmotiondetect.h"
#include "admin/dlgnetflowconfig.h"
#include "admin/dlgnetflowstat.h"
#include "alarms/dlgeventlist.h"
#include "alarms/dlgsmsdevice.h"
#include "alarms/dlgsmsmulti.h"
#include "alarms/dlgsmswindow.h"
#include "alarms/vehialarmchannel.h"
#include "cmenu.h"
#include "core/clientconfig.h"
#include "core/dragdata.h"
#include "core/langconfig.h"
#include "core/useroptions.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgdevtree.h"
#include "devices/dlglefttabbar.h"
#include "devices/dlgpollgrouptree.h"
#include "shell/clientapp.h"
#include "shell/maindlg.h"
#include "shell/passworddlg.h"
#include "shell/popupmenubuilder.h"
#include "video/control/controlpanel.h"
#include "video/live/quadviewdlg.h"
#include "video/pictures/remotesnapshot.h"
#include "video/records/recordsearchpage.h"

bool CShellDevTreeHost::HasRight(int rightId) const { return CRightList::GetInstance().HasRight(rightId); }
bool CShellDevTreeHost::CheckRight(int rightId) const { return CRightList::GetInstance().CheckRight(rightId); }
bool CShellDevTreeHost::HasFeature(int bit) const { return CFeatureBits::GetInstance().HasFeature(bit); }
bool CShellDevTreeHost::GetDisplayFlag(int index) const { return CClientOptions::GetInstance().GetFlag(index); }
int CShellDevTreeHost::GetDragMainStream() const { return GetAppSettings().GetDragMainStream(); }
// A grid object without a window counts as no grid, so a caller needs only the null test before
// using it.
CVideoGridOps* CShellDevTreeHost::GetVideoGrid() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CQuadViewDlg* grid = main ? main->GetVideoGrid() : nullptr;
    return grid && grid->GetSafeHwnd() ? grid : nullptr;
}

CEventPanelOps* CShellDevTreeHost::GetEventPanel() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgEventList* panel = main ? main->GetEventPanel() : nullptr;
    return panel && panel->GetSafeHwnd() ? panel : nullptr;
}

// Passes on the handle the main dialog gives, without the window test that GetEventPanel makes on
// the panel object.
HWND CShellDevTreeHost::GetEventPanelWnd() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetEventPanelWindow() : nullptr;
}

int CShellDevTreeHost::GetPreviewCoverTip() const { return GetAppSettings().GetPreviewCoverTip(); }
int CShellDevTreeHost::GetPreviewCover() const { return GetAppSettings().GetPreviewCover(); }
void CShellDevTreeHost::SetPreviewCover(int tip, int cover) const { GetAppSettings().SetPreviewCover(tip, cover); }
// Both drag formats come from the one CDragFormats object, so a drag source and a drop target that
// ask it compare the same number.
UINT CShellDevTreeHost::GetDevChnDragFormat() const { return CDragFormats::GetInstance().GetDevChnDragFormat(); }
UINT CShellDevTreeHost::GetDevNodeDragFormat() const { return CDragFormats::GetInstance().GetDevNodeDragFormat(); }

void CShellDevTreeHost::RefreshReportDevices() const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CReportHostDlg* reports = main && main->GetSafeHwnd() ? main->GetReportHost() : nullptr;
    if (reports)
        reports->RefreshDevices();
}

// The main dialog takes the text first and the title second, the reverse of this method. Both are
// CString, so a swap here would compile without a word.
void CShellDevTreeHost::ShowPopupNotice(const CString& title, const CString& text) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main && main->GetSafeHwnd())
        main->ShowPopupNotice(text, title);
}

// The alarm intake is reached through the main dialog, so a call made while that has no window is
// dropped and not kept for later.
void CShellDevTreeHost::RunAlarmAction(CDevBase* device, int online) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main && main->GetSafeHwnd())
        main->GetAlarmIntake().RunAlarmAction(device, online);
}

// The alarm channel takes the list whether or not the main window is up: it is process-wide.
void CShellDevTreeHost::SetAlarmChannelDevices(const char* numbers, int count) const
{
    CVehiAlarmChannel::GetInstance().SetDevices(numbers, count);
}

bool CShellDevTreeHost::HasServerSwitch(int bit) const { return CServerSwitches::GetInstance().HasSwitch(bit); }
void CShellDevTreeHost::SetDragMainStream(int value) const { GetAppSettings().SetDragMainStream(value); }

// The meaning of a, b and c changes with the window: for DeviceCall a is the device id, while for
// Upgrade a is the kind of target and b its id. Without a main window the call ends at once,
// before even the base class's default is reached.
void CShellDevTreeHost::OpenWindow(DevWindow window, int a, int b, int c) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (!main || !main->GetSafeHwnd())
        return;
    switch (window) {
    case DevWindow::Snapshot:
        main->GetDialogs().CaptureAndSaveSnapshot(a, b);
        break;
    case DevWindow::PttIntercom:
        main->GetDialogs().ShowPttIntercomDlg();
        break;
    // The show call takes no target, so the window is put up first and the second call opens the
    // chat for a and b. TransparentData below works in the same two steps.
    case DevWindow::Chat:
        main->GetDialogs().ShowChatDlg();
        main->GetDialogs().OpenChatFor(a, b);
        break;
    case DevWindow::TransparentData:
        main->GetDialogs().ShowTransparentDataDlg();
        main->GetDialogs().OpenTransparentDataFor(a, b);
        break;
    case DevWindow::DeviceParam:
        // (device id, 1 for the encoding parameters)
        main->GetDialogs().ShowDeviceParamDlg(CDevStore::GetInstance().FindById(a), b);
        break;
    case DevWindow::DeviceCall:
        // An id that is not in the store starts no call, as the number and the driver's phone are
        // read from the device object.
        if (CDevBase* device = CDevStore::GetInstance().FindById(a))
            CDeviceCall::GetInstance().DeviceCall(device->GetIdno(), device->GetDriverPhone(), 1);
        break;
    case DevWindow::VoiceTab:
        if (CControlPanel* panel = main->GetControlPanel())
            panel->OpenVoiceTab(a, b, c);
        break;
    case DevWindow::StopVoice:
        if (CControlPanel* panel = main->GetControlPanel())
            panel->StopVoice(a);
        break;
    // This window is modal, unlike most others here: the call comes back only once the user has
    // closed it.
    case DevWindow::NetFlowConfig: {
        CDlgNetFlowConfig dialog(main);
        dialog.SetDeviceId(a);
        dialog.DoModal();
        break;
    }
    case DevWindow::Upgrade:
        // (1 all, 2 a group, 3 a device, and its id)
        main->GetDialogs().ShowDeviceUpgradeDlg();
        main->GetDialogs().AddUpgradeDevices(a, b);
        break;
    case DevWindow::VehicleInfo:
        if (CDevBase* device = CDevStore::GetInstance().FindById(a))
            main->GetDialogs().ShowDeviceInfoDlg(device);
        break;
    case DevWindow::AlarmConfirmed:
        // (device id, channel or -1)
        main->GetAlarmIntake().ConfirmAlarm(CDevStore::GetInstance().FindById(a), b);
        break;
    case DevWindow::SmsWindow:
        if (auto* sms = static_cast<CDlgSmsWindow*>(main->GetDialogs().GetSmsWindowDlg())) {
            // The vehicles are added on each call, but the window is centred and shown only if it
            // was hidden. An open one keeps the place the user gave it and just comes to the
            // front.
            sms->AddVehicles(a, b);
            if (!sms->IsWindowVisible()) {
                sms->CenterWindow();
                sms->ShowWindow(SW_SHOW);
            }
            sms->SetForegroundWindow();
        }
        break;
    // Kinds without a case above are left to the base class, so a new DevWindow value compiles and
    // runs its default until a case is added here.
    default:
        CDevTreeHost::OpenWindow(window, a, b, c);
        break;
    }
}

// Returns true only if the dialog was closed with OK, and only then writes password; after false
// the caller's string is as it was. The target and the device id have to be set before DoModal,
// which runs the whole dialog.
bool CShellDevTreeHost::RunPasswordConfirm(int kind, int parameter, int deviceId, CString& password) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CPasswordConfirmDlg dialog(main);
    dialog.SetTarget(kind, parameter);
    dialog.SetDeviceId(deviceId);
    if (dialog.DoModal() != IDOK)
        return false;
    password = dialog.GetPassword();
    return true;
}

// The result tells whether the window already lists the device, not whether it was shown. False
// also stands for a null device, a missing main window or a missing dialog, so it must not be read
// as a failure to open.
bool CShellDevTreeHost::ShowMultiSms(int variant, CDevBase* device) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (!main || !main->GetSafeHwnd())
        return false;
    main->GetDialogs().ShowMultiSmsDlg();
    // Asked for only after the show call, so that a dialog made by that call is found as well.
    CDlgSmsMulti* dialog = main->GetDialogs().GetMultiSmsDlg();
    if (!dialog)
        return false;
    dialog->SelectCommand(variant);
    return device && dialog->ContainsVehicle(device->GetId());
}

// Fills the SMS window with the device and its login but does not show it. With no dialog or no
// device the login is dropped and the caller is not told.
void CShellDevTreeHost::SetMultiSmsTarget(CDevBase* device, const CString& user, const CString& password) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgSmsMulti* dialog = main ? main->GetDialogs().GetMultiSmsDlg() : nullptr;
    if (!dialog || !device)
        return;
    dialog->SetTarget(device->GetId(), user, password);
    dialog->AddVehicles(3, device->GetId());
    // The device login that came first gave the activation back to the main window on closing,
    // which left the commands under it (Wine without a window manager): they come to the front.
    if (dialog->IsWindowVisible())
        dialog->SetForegroundWindow();
}

// Needs a device but no main window: without one the dialog opens with a null parent, where
// ShowMultiSms would give up. Target, command and language name are all set before DoModal, since
// the method does nothing more once the dialog has ended.
void CShellDevTreeHost::RunSmsDevice(CDevBase* device, const CString& user, const CString& password, int variant) const
{
    if (!device)
        return;
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgSmsDevice dialog(main);
    dialog.SetTarget(device->GetId(), user, password);
    dialog.SetCommand(variant);
    dialog.SetLanguageName(CLangConfig::GetInstance().GetLanguageName());
    dialog.DoModal();
}

namespace {
// Hands out the panel whether or not its window exists, so a caller that needs the window has to
// test for it. GetSharedLogin and ShareLogin below test only for null.
CDlgDevTree* TreePanel()
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    return main ? main->GetDeviceTreePanel() : nullptr;
}
}  // namespace

// False both where there is no tree panel and where the panel reports no shared login. In the
// first case user and password are left untouched.
bool CShellDevTreeHost::GetSharedLogin(CString& user, CString& password) const
{
    CDlgDevTree* tree = TreePanel();
    return tree && tree->GetSharedLogin(user, password);
}

// Stores the login and raises the panel's flag in two separate calls. Without a panel neither
// happens, so nothing is shared and GetSharedLogin goes on returning false.
void CShellDevTreeHost::ShareLogin(const CString& user, const CString& password) const
{
    if (CDlgDevTree* tree = TreePanel()) {
        tree->SetSharedLogin(user, password);
        tree->SetSharedLoginFlag(true);
    }
}

// applyToAll works in both directions: on entry it says whether the check box is offered, and
// after OK it holds the dialog's answer. Passed in as true with the box left clear, it comes back
// false. On cancel user, password and applyToAll all keep their values, so a true applyToAll
// counts as the user's choice only together with a true result.
bool CShellDevTreeHost::RunDeviceLogin(CDevBase* device, CString& user, CString& password, bool& applyToAll) const
{
    if (!device)
        return false;
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    wchar_t storedUser[8] = {}, storedPassword[8] = {};
    CDevUserInfoStore::GetInstance().Get(device->GetId(), storedUser, storedPassword);
    CDlgDevLogin dialog(main);
    dialog.SetDevice(device->GetId(), storedUser, storedPassword);
    // The wipe has to follow SetDevice, which is given this buffer, and comes before DoModal so
    // that the copy does not stay on the stack while the dialog is open. SecureZeroMemory is used
    // because a compiler may drop a plain memset on a buffer that is not read again.
    SecureZeroMemory(storedPassword, sizeof(storedPassword));
    dialog.SetShowApplyToAll(applyToAll);
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.GetUserName();
    password = dialog.GetPassword();
    applyToAll = dialog.GetApplyToAll();
    return true;
}

// interval is written only after OK; on cancel the caller's value stands.
bool CShellDevTreeHost::RunGpsIntervalDlg(int& interval) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgGpsInterval dialog(main);
    if (dialog.DoModal() != IDOK)
        return false;
    interval = dialog.GetInterval();
    return true;
}

// The fee command opens CDlgDevExtInfo and the traffic command CDlgNetFlowStat, both modal and
// filled with the same device map before they run. Other command ids return without opening a
// window.
void CShellDevTreeHost::RunStatistics(int command, const std::map<int, DevInfoRecord>& devices) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (command == ID_DEV_FEE_STATS) {
        CDlgDevExtInfo lists(main);
        lists.SetDevices(devices);
        lists.DoModal();
        return;
    }
    if (command != ID_DEV_TRAFFIC_STATS)
        return;
    CDlgNetFlowStat dialog(main);
    dialog.SetDevices(devices);
    dialog.DoModal();
}

// The dialog and the snapshot object get the same device id and channel, so the picture and the
// settings belong together. Both are handed over before the modal loop starts.
void CShellDevTreeHost::RunMotionDetect(int deviceId, int channel, const CString& snapshotPath) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgMotionDetect dialog(main);
    dialog.SetChannel(deviceId, channel);
    dialog.SetSnapshot(new CRemoteSnapshot(snapshotPath, deviceId, channel));
    dialog.DoModal();
}

namespace {
// Goes from the main dialog over the left tab bar to the poll group page and gives null at the
// first link that is missing. A page without a window counts as missing too.
CDlgPollGroupTree* PollGroupTree()
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr;
    CDlgPollGroupTree* tree = bar ? bar->GetPollGroupPage() : nullptr;
    return tree && tree->GetSafeHwnd() ? tree : nullptr;
}
}

// The open tree page is asked first, and the base class only where there is none. names is passed
// on without being cleared here, so a caller should hand in an empty list if it wants no older
// entries.
void CShellDevTreeHost::ListPollGroupNames(std::vector<CString>& names) const
{
    if (CDlgPollGroupTree* tree = PollGroupTree())
        tree->ListGroupNames(names);
    else
        CDevTreeHost::ListPollGroupNames(names);
}

// There is no fallback as in ListPollGroupNames: without the page there is no tree to fill.
void CShellDevTreeHost::RefillPollGroupTree() const
{
    if (CDlgPollGroupTree* tree = PollGroupTree())
        tree->Refill();
}

// Turns one menu part into the matching call of the menu builder. position is passed on by
// reference, so parts added one after another can share one running index. channel is used only
// for Listen and Record, value only for Record, RecordOnChannels and Netflow; for other parts they
// are ignored. A part without a case adds nothing and leaves position alone.
void CShellDevTreeHost::AddMenuEntries(DevMenuPart part, HMENU menu, int& position, CDevBase* device, int channel,
                                       int value) const
{
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    // The builder takes a CMenu while the tree hands in a raw handle; the entries go into the
    // caller's own menu.
    CMenu* popup = CMenu::FromHandle(menu);
    switch (part) {
    case DevMenuPart::Separator:
        builder.PopupMenuAddSeparator(popup, position);
        break;
    case DevMenuPart::Preview:
        builder.PopupMenuAddPreview(popup, position, device);
        break;
    case DevMenuPart::PreviewAll:
        builder.PopupMenuAddPreviewAll(popup, position);
        break;
    case DevMenuPart::Talk:
        builder.PopupMenuAddTalk(popup, position, device);
        break;
    case DevMenuPart::Listen:
        builder.PopupMenuAddListen(popup, position, channel, device);
        break;
    case DevMenuPart::DeviceUpgrade:
        builder.PopupMenuAddDeviceUpgrade(popup, position);
        break;
    case DevMenuPart::PicturePreview:
        builder.PopupMenuAddPicturePreview(popup, position, device);
        break;
    case DevMenuPart::Record:
        builder.PopupMenuAddRecord(popup, position, channel, value, device);
        break;
    case DevMenuPart::RecordOnChannels:
        builder.PopupMenuAddRecordOnChannels(popup, position, value, device);
        break;
    case DevMenuPart::ParamConfig:
        builder.PopupMenuAddParamConfig(popup, position, device);
        break;
    case DevMenuPart::VehicleInfo:
        builder.PopupMenuAddVehicleInfo(popup, position, device);
        break;
    case DevMenuPart::Netflow:
        builder.PopupMenuAddNetflow(popup, position, value);
        break;
    case DevMenuPart::GpsInterval:
        builder.PopupMenuAddGpsInterval(popup, position, device);
        break;
    case DevMenuPart::Sms:
        builder.PopupMenuAddSms(popup, position);
        break;
    case DevMenuPart::VehicleCommands:
        builder.PopupMenuAddVehicleCommands(popup, position, device);
        break;
    case DevMenuPart::TextCommands:
        builder.PopupMenuAddTextCommands(popup, position, device);
        break;
    case DevMenuPart::MotionDetect:
        builder.PopupMenuAddMotionDetect(popup, position, device);
        break;
    case DevMenuPart::DeviceCommands:
        builder.PopupMenuAddDeviceCommands(popup, position, device);
        break;
    case DevMenuPart::FeeStats:
        builder.PopupMenuAddFeeStats(popup, position);
        break;
    }
}

// Without the search page the choice is dropped and not remembered, so a page made later does not
// learn of it from here.
void CShellDevTreeHost::SetRecordSearchVehicle(int deviceId, int channel) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (CRecordSearchPage* page = main ? main->GetRecordSearchPanel() : nullptr)
        page->SetVehicle(deviceId, channel);
}

void CShellDevTreeHost::SetTrackVehicle(int deviceId) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (main)
        main->SetTrackVehicle(deviceId);
}

// The status page is reached through the left tab bar, which takes the id; without the bar the
// call does nothing.
void CShellDevTreeHost::SetStatusPageDevice(int deviceId) const
{
    CMainDlg* main = GetClientApp() ? GetClientApp()->GetMainDlg() : nullptr;
    if (CDlgLeftTabBar* bar = main ? main->GetLeftTabBar() : nullptr)
        bar->SetStatusDevice(deviceId);
}
