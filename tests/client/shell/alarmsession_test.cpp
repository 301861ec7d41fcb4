// The running main window against the fake platform, logged in through linkdesk, with a sound device of
// the test's own (a private PulseAudio whose recording source hears what is played): an alarm raised on
// the platform's console is listed and plays the AlarmWav file its linkage entry names, the device
// tree's alarm confirmation lists its event without a word to the platform, and with the map component
// a type-35 alarm shows its marker and address on the main map.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "alarms/alarmlinkstore.h"
#include "map/alarmshieldset.h"
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "alarms/dlgalarmlink.h"
#include "devices/dlgdevtree.h"
#include "alarms/dlgeventlist.h"
#include "map/dlgmapview.h"
#include "geoboard.h"
#include "map/geoboardcalls.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "mainprobe.h"
#include "mainsession.h"
#include "messageboxdlg.h"
#include "platformsession.h"
#include "shell/postloginloader.h"
#include "programresources.h"
#include "programsession.h"
#include "pump.h"
#include "shell/shellcommands.h"
#include "shell/shellservices.h"
#include "video/live/singleviewdlg.h"
#include "video/live/liveviewpane.h"
#include "shell/topbardlg.h"
#include "tone.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "waverecorder.h"

namespace {
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out.push_back(text[i] < 128 ? static_cast<char>(text[i]) : '?');
    return out;
}

class AlarmSession : public ProgramSession {
protected:
    void SetUp() override
    {
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH_TEXTS);
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
        StartSession(PlatformOptions(6));
    }
    void TearDown() override
    {
        ProgramSession::TearDown();
        CAlarmLinkStore::GetInstance().Clear();
    }
    void RunMainWindow(const std::function<void(MainProbe&)>& body) { RunLoggedInMainWindow(m_platform, body); }
    // An online vehicle of the fleet.
    CFakeFleet::Vehicle OnlineVehicle(size_t& index)
    {
        const CFakeFleet fleet = m_platform.Fleet();
        for (index = 0; index < fleet.Vehicles().size(); ++index)
            if (fleet.Vehicles()[index].bOnline)
                return fleet.Vehicles()[index];
        index = 0;
        return fleet.Vehicles()[0];
    }
    bool Console(const std::string& line)
    {
        std::string answer;
        m_platform.Command(line, answer);
        return answer.empty();
    }
};
}  // namespace

// Type 19 (the first linkage entry) asks for beep.wav twice: the recording hears the beep's 880 Hz, not
// the chime's first note, while the alarm's row is listed.
TEST_F(AlarmSession, AConsoleAlarmWhoseEntryAsksForSoundPlaysItsAlarmWavFile)
{
    ASSERT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((std::wstring(GetProgramFolder()) + L"AlarmWav\\beep.wav").c_str()));
    size_t index = 0;
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(index);
    AlarmLinkRecord record;
    memset(&record, 0, sizeof record);
    record.nArmed = 1;
    record.nWindowStart = 0;
    record.nWindowEnd = 86399;
    record.entries[0].nSound = 1;
    strcpy(record.entries[0].szSoundFile, "beep.wav");
    record.entries[0].nPlayCount = 2;
    std::vector<int16_t> heard;
    RunMainWindow([&](MainProbe& main) {
        CDlgEventList* panel = main.GetEventPanel();
        ASSERT_NE(nullptr, panel);
        // The window's initialisation loaded the (empty) store of this session.
        PutLinkRecord(vehicle.nId, record);
        CWaveRecorder recorder(4000);
        ASSERT_TRUE(recorder.Open());
        ASSERT_TRUE(Console("alarm " + vehicle.idno + " 19"));
        CStatusListCtrl& alarms = panel->GetList(CDlgEventList::kListAlarm);
        ASSERT_TRUE(PumpUntil([&] { return alarms.GetItemCount() == 1; }));
        ASSERT_NE(nullptr, panel->GetAlarmRecord(0));
        EXPECT_EQ(19, panel->GetAlarmRecord(0)->wAlarmType);
        EXPECT_EQ(vehicle.idno, panel->GetAlarmRecord(0)->szDevIDNO);
        EXPECT_EQ("beep.wav", Narrow(main.GetAlarmIntake().GetCurrentSoundFile().Mid(
                                  main.GetAlarmIntake().GetCurrentSoundFile().ReverseFind(L'\\') + 1)));
        EXPECT_TRUE(PumpUntil([&] { return recorder.Full(); }));
        heard = recorder.Samples();
    });
    const int beeps = CountToneBlocks(heard.data(), heard.size(), 880);
    EXPECT_GE(beeps, 6) << "two plays of three 150 ms beeps";
    EXPECT_EQ(0, CountToneBlocks(heard.data(), heard.size(), 988)) << "another file played";
}

namespace {
// The operator's steps in the alarm linkage dialog, run from a timer of the main thread so that they
// also run inside the modal loops of the dialog and its message box.
struct LinkageOperator {
    int vehicleId = 0;
    int step = 0;
    bool busy = false;
    std::vector<std::string> failures;
};
LinkageOperator* g_operator = nullptr;

template <typename Kind>
Kind* FindShown()
{
    struct Search {
        Kind* found;
    } search = {nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* kind = dynamic_cast<Kind*>(CWnd::FromHandlePermanent(hwnd));
            if (!kind || !IsWindowVisible(hwnd))
                return TRUE;
            reinterpret_cast<Search*>(param)->found = kind;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void Command(CWnd* dialog, int id, int code)
{
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog->m_hWnd, id)));
}

void CALLBACK OperateLinkage(HWND, UINT, UINT_PTR, DWORD)
{
    LinkageOperator* op = g_operator;
    if (!op || op->busy)
        return;
    op->busy = true;
    CDlgAlarmLink* link = FindShown<CDlgAlarmLink>();
    CMessageBoxDlg* box = FindShown<CMessageBoxDlg>();
    // Only what a user could act on: the dialog behind the save's box waits until the box is answered.
    if (link && !IsWindowEnabled(link->m_hWnd))
        link = nullptr;
    if (op->step == 0 && link) {
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&link->GetTree(), op->vehicleId);
        if (!item || !link->GetTree().SelectItem(item) || link->GetCurrentDevice() != op->vehicleId)
            op->failures.push_back("the vehicle is not in the dialog's tree");
        // Type 2 is the first item of every device.
        for (int id : {1197, 1198}) {
            link->CheckDlgButton(id, BST_CHECKED);
            Command(link, id, BN_CLICKED);
        }
        HWND sounds = ::GetDlgItem(link->m_hWnd, 1118);
        if (::SendMessageW(sounds, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(L"beep.wav")) == CB_ERR)
            op->failures.push_back("beep.wav is not listed");
        Command(link, 1118, CBN_SELCHANGE);
        link->SetDlgItemText(1120, L"2");
        // The save's message box is modal: posted, so that this tick returns.
        link->PostMessage(WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), 0);
        op->step = 1;
    } else if (op->step == 1 && box) {
        box->PostMessage(WM_COMMAND, IDOK, 0);
        op->step = 2;
    } else if (op->step == 2 && link && !box) {
        link->PostMessage(WM_COMMAND, IDCANCEL, 0);
        op->step = 3;
    }
    op->busy = false;
}
}  // namespace

// The first session saves type 2's sound (beep.wav twice) and preview in the dialog opened from
// Settings; the second reads them from its "action" file, and a console alarm of type 2 opens the
// preview of channel 0 and plays the sound.
TEST_F(AlarmSession, ALinkageSavedInTheDialogServesTheNextSessionsAlarms)
{
    size_t index = 0;
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(index);
    CString actionFile;
    RunMainWindow([&](MainProbe& main) {
        actionFile = main.GetFolders().GetAlarmActionDir() + L"action";
        LinkageOperator op;
        op.vehicleId = vehicle.nId;
        g_operator = &op;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, OperateLinkage);
        main.GetTopBar()->PostMessage(WM_COMMAND, ID_TOP_ALARM_LINKAGE, 0);
        EXPECT_TRUE(PumpUntil([&] { return op.step == 3 && !FindShown<CDlgAlarmLink>(); }));
        KillTimer(nullptr, timer);
        g_operator = nullptr;
        EXPECT_EQ(std::vector<std::string>{}, op.failures);
    });
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    ASSERT_TRUE(GetFileAttributesExW(actionFile, GetFileExInfoStandard, &file));
    EXPECT_EQ(sizeof(AlarmLinkRecord), file.nFileSizeLow);
    // Nothing carries over in memory: the next window reads the file.
    CAlarmLinkStore::GetInstance().Clear();

    std::vector<int16_t> heard;
    RunMainWindow([&](MainProbe& main) {
        AlarmLinkRecord record;
        CAlarmLinkStore::GetInstance().Get(vehicle.nId, &record);
        EXPECT_EQ(vehicle.nId, record.nValue0);
        EXPECT_EQ(1, record.entries[16].nPreview);
        EXPECT_EQ(1, record.entries[16].nSound);
        EXPECT_STREQ("beep.wav", record.entries[16].szSoundFile);
        EXPECT_EQ(2, record.entries[16].nPlayCount);
        CDlgEventList* panel = main.GetEventPanel();
        CSingleViewDlg* single = main.GetSingleView();
        ASSERT_TRUE(panel && single);
        CWaveRecorder recorder(4000);
        ASSERT_TRUE(recorder.Open());
        ASSERT_TRUE(Console("alarm " + vehicle.idno + " 2"));
        ASSERT_TRUE(PumpUntil([&] { return panel->GetList(CDlgEventList::kListAlarm).GetItemCount() == 1; }));
        EXPECT_TRUE(single->IsWindowVisible());
        int number = 0;
        EXPECT_EQ(1, single->GetPane()->FindWindow(vehicle.nId, 0, 1, &number)) << "channel 0, main stream";
        EXPECT_EQ("beep.wav", Narrow(main.GetAlarmIntake().GetCurrentSoundFile().Mid(
                                  main.GetAlarmIntake().GetCurrentSoundFile().ReverseFind(L'\\') + 1)));
        EXPECT_TRUE(PumpUntil([&] { return recorder.Full(); }));
        heard = recorder.Samples();
        single->GetPane()->CloseAllVideo();
    });
    EXPECT_GE(CountToneBlocks(heard.data(), heard.size(), 880), 6) << "two plays of three 150 ms beeps";
}

// Confirming a device's alarm from the tree (32886) lists a kind-105 event naming the device and sends
// nothing to the platform.
TEST_F(AlarmSession, ConfirmingAnAlarmFromTheTreeListsItsEventAndSendsNothing)
{
    size_t index = 0;
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(index);
    RunMainWindow([&](MainProbe& main) {
        CDlgEventList* panel = main.GetEventPanel();
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_TRUE(panel && tree);
        ASSERT_TRUE(Console("alarm " + vehicle.idno + " 19"));
        ASSERT_TRUE(PumpUntil([&] { return panel->GetList(CDlgEventList::kListAlarm).GetItemCount() == 1; }));
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), vehicle.nId);
        ASSERT_NE(nullptr, item);
        ASSERT_TRUE(tree->GetTree().SelectItem(item));
        auto sent = [this] {
            const std::vector<std::string> log = m_platform.Log();
            return std::count_if(log.begin(), log.end(), [](const std::string& line) {
                return line.find("message centre") != std::string::npos;
            });
        };
        const auto before = sent();
        CStatusListCtrl& events = panel->GetList(CDlgEventList::kListEvent);
        const int rows = events.GetItemCount();
        tree->SendMessage(WM_COMMAND, ID_DEV_ALARM_CONFIRM, 0);
        ASSERT_EQ(rows + 1, events.GetItemCount());
        EventRecord* confirmed = nullptr;
        for (int row = 0; row < events.GetItemCount(); ++row) {
            EventRecord* record = panel->GetEventRecord(row);
            if (record && record->nKind == 105)
                confirmed = record;
        }
        ASSERT_NE(nullptr, confirmed);
        EXPECT_EQ("Alarm confirmed: " + vehicle.name, Narrow(CString(confirmed->strText)));
        EXPECT_EQ(0, confirmed->nHighlight);
        // A round trip of the session later, still nothing for the platform.
        ASSERT_TRUE(Console("alarm " + vehicle.idno + " 19"));
        ASSERT_TRUE(PumpUntil([&] { return panel->GetList(CDlgEventList::kListAlarm).GetItemCount() == 2; }));
        EXPECT_EQ(before, sent());
    });
}

namespace {
// The map component's vehicle calls, seen on their way through: (key, state, popup) of each update,
// and the deleted keys.
struct MarkerCall {
    void* key;
    int state;
    std::string popup;
};
std::mutex g_mapLock;
std::vector<MarkerCall> g_updates;
std::vector<void*> g_deleted;
int GEOBOARD_API SpyUpdateVehicle(GB_HMAP map, void* key, const wchar_t* lon, const wchar_t* lat, int sector, int state,
                                  const wchar_t* speed, const wchar_t* time, const wchar_t* popup)
{
    {
        std::lock_guard<std::mutex> guard(g_mapLock);
        g_updates.push_back({key, state, popup ? Narrow(CString(popup)) : std::string()});
    }
    return MAP_UpdateVehicle(map, key, lon, lat, sector, state, speed, time, popup);
}
int GEOBOARD_API SpyDeleteVehicle(GB_HMAP map, void* key)
{
    {
        std::lock_guard<std::mutex> guard(g_mapLock);
        g_deleted.push_back(key);
    }
    return MAP_DeleteVehicle(map, key);
}
}  // namespace

// With the map component: a type-35 alarm of the console gets an alarm marker (state 8) on the running
// main map, whose popup gains the address the map's lookup answers, and the marker goes with the clear.
TEST_F(AlarmSession, ATypeThirtyFiveAlarmHasItsMarkerWithItsAddressUntilTheClear)
{
    UseGeoboardExports();
    ASSERT_EQ(0, MAP_Initialize());
    static GeoboardCalls table;
    table = Geoboard();
    table.MAP_UpdateVehicle = SpyUpdateVehicle;
    table.MAP_DeleteVehicle = SpyDeleteVehicle;
    InstallGeoboardCalls(&table);
    SetDisplayFlags({5});
    size_t index = 0;
    const CFakeFleet::Vehicle vehicle = OnlineVehicle(index);
    RunMainWindow([&](MainProbe& main) {
        // The user information (the start view) as the login downloads it.
        HWND sink = CreateWindowExW(0, L"STATIC", L"loader", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        CPostLoginLoader loader;
        loader.SetWindow(sink, WM_APP + 1);
        loader.StartUserInfo();
        ASSERT_TRUE(PumpUntil([] { return CUserInfoExtra::GetInstance().IsReceived(); }));
        CDlgMapView* view = main.GetMapView();
        ASSERT_NE(nullptr, view);
        ASSERT_TRUE(PumpUntil([&] { return view->IsMapLoaded(); }, 60000));
        CDlgEventList* panel = main.GetEventPanel();
        ASSERT_NE(nullptr, panel);
        ASSERT_TRUE(Console("alarm " + vehicle.idno + " 35"));
        ASSERT_TRUE(PumpUntil([&] { return panel->GetList(CDlgEventList::kListAlarm).GetItemCount() == 1; }));
        auto marker = [] {
            std::lock_guard<std::mutex> guard(g_mapLock);
            std::vector<MarkerCall> found;
            for (const MarkerCall& call : g_updates)
                if (call.state == 8)
                    found.push_back(call);
            return found;
        };
        ASSERT_TRUE(PumpUntil([&] { return !marker().empty(); }));
        const std::string first = marker().front().popup;
        // The address answer replaces the popup with one that holds it.
        ASSERT_TRUE(PumpUntil([&] { return marker().size() >= 2; }, 30000)) << first;
        const MarkerCall answered = marker().back();
        EXPECT_EQ(marker().front().key, answered.key);
        EXPECT_GT(answered.popup.size(), first.size()) << answered.popup;
        // The same address fills the row's position column.
        const std::string address = Narrow(panel->GetList(CDlgEventList::kListAlarm).GetItemText(0, 3));
        EXPECT_FALSE(address.empty());
        EXPECT_EQ(std::string::npos, first.find(address)) << first;
        EXPECT_NE(std::string::npos, answered.popup.find(address)) << address << "\n" << answered.popup;
        panel->ClearAlarms();
        {
            std::lock_guard<std::mutex> guard(g_mapLock);
            EXPECT_NE(g_deleted.end(), std::find(g_deleted.begin(), g_deleted.end(), answered.key));
        }
        loader.StopAll();
        DestroyWindow(sink);
    });
    InstallGeoboardCalls(nullptr);
    MAP_UnInitialize();
    SetDisplayFlags({});
}
