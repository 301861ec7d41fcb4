#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <fstream>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "alarms/alarmlinkstore.h"
#include "map/alarmshieldset.h"
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "cwinapp.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/devtreehost.h"
#include "alarms/dlgeventlist.h"
#include "events/eventrecordpool.h"
#include "fakeplatform.h"
#include "langfile.h"
#include "linkdesk.h"
#include "linkdeskrecords.h"
#include "shell/maindlg.h"
#include "mainprobe.h"
#include "video/core/mcisoundplayer.h"
#include "paths.h"
#include "core/resulttext.h"
#include "shell/shellservices.h"
#include "langtable.h"
#include "tempfolder.h"
#include "tone.h"
#include "core/useroptions.h"
#include "alarms/vehialarmchannel.h"
#include "alarms/videotimeoutwatcher.h"
#include "pump.h"
#include "waitfor.h"
#include "programresources.h"

namespace {
// Private message that the probe posts to itself, so that the body starts from the modal loop and
// not from within the initialisation.
const UINT kRunBody = WM_APP + 21;

// Makes wide text comparable with plain literals. A null pointer gives an empty string, and a
// character of 128 or above becomes '?', so a wrong non-ASCII text still shows up as a difference.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

// The text that the test language gives for an id: T(31052) is "t31052". Expected texts are built
// from ids this way, so no real translation matters here.
std::string T(int id) { return "t" + std::to_string(id); }

// A copy of one event record, taken because the record itself goes back to the pool as soon as the
// panel has seen it.
struct Record {
    int kind;
    std::string text;
    int highlight;
};

// One popup as it would have been shown. Both texts are copied, since the pointers are only the
// caller's.
struct Notice {
    std::string caption;
    std::string body;
};

// The event list's stand-in: takes message 1280 and gives the record back, as the list would when
// the row goes.
std::vector<Record>* g_records = nullptr;
// Receives the records on the window's own thread. The message passes ownership of the record, so
// it is released here even when no test is collecting.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CMainDlg::kEventRecordMessage) {
        EventRecord* record = reinterpret_cast<EventRecord*>(wParam);
        if (g_records)
            g_records->push_back({record->nKind, Narrow(record->strText), record->nHighlight});
        // Must come after the copy above: once released, the record may be handed out again.
        CEventRecordPool::GetInstance().Release(record);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Counts the MCI errors instead of showing them.
class QuietPlayer : public CMciSoundPlayer {
public:
    // Number of error boxes that would have appeared; tests that expect sound to work check that
    // it stays 0.
    int errors = 0;

protected:
    void ShowError(MCIERROR) override { ++errors; }
};

// The main window run modally, logged in; the body runs once the initialisation is done.
class SessionProbe : public CMainDlg {
public:
    // Called once from the modal loop. A failed ASSERT inside it only leaves the body, so most
    // bodies queue their WM_CLOSE first.
    std::function<void(SessionProbe&)> body;
    std::vector<Record> records;
    std::vector<Notice> notices;
    std::vector<int> endedCodes;
    // The records collected up to the point just before the base initialisation; expected to be
    // empty.
    std::vector<Record> beforeLogin;
    HWND panel = nullptr;
    // Kept as a plain pointer next to the intake's own, so that a test can read the error count.
    QuietPlayer* player = new QuietPlayer();

    SessionProbe() { GetAlarmIntake().SetSoundPlayer(player); }

    // The order matters: the panel and the collecting list exist before the first message is sent,
    // so a record produced too early would be caught and not lost.
    BOOL OnInitDialog() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PanelProc;
        wc.lpszClassName = L"VxEventPanelProbe";
        // The result is not checked: the class stays registered for the process, so from the
        // second test on this call fails and the window is created from the earlier registration.
        RegisterClassW(&wc);
        panel = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        g_records = &records;
        // Before the login wait has ended: no record, the alarm block is freed.
        SendMessage(kLoginStateMessage, 2);
        // Sent, not posted, so that both states and the alarm are handled completely before the
        // records are copied.
        SendMessage(kLoginStateMessage, 0);
        uint8_t* early = new uint8_t[kAlarmBlockBytes]();
        SendMessage(kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(early));
        beforeLogin = records;
        BOOL result = CMainDlg::OnInitDialog();
        // Posted, so that it is handled only once the modal loop runs, after this function has
        // returned.
        PostMessage(kRunBody);
        return result;
    }
    HWND GetEventPanelWindow() const override { return panel; }
    void ShowPopupNotice(LPCWSTR body, LPCWSTR caption) override { notices.push_back({Narrow(caption), Narrow(body)}); }
    // A talk request is answered "no" here: no talk starts.
    bool AskTalkRequest(const CString& question) override
    {
        talkRequests.push_back(Narrow(question.GetString()));
        return false;
    }
    std::vector<std::string> talkRequests;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kRunBody) {
            // Works off whatever the initialisation has queued, so that the body does not mix its
            // own effects with those.
            Pump();
            if (body)
                body(*this);
            return TRUE;
        }
        return CMainDlg::OnAppMessage(message, wParam, lParam, pResult);
    }
    void OnDestroy() override
    {
        // The base class goes first, while panel and list still exist, so records sent during the
        // teardown are still received and released. The list pointer is cleared next because it
        // points into this probe.
        CMainDlg::OnDestroy();
        g_records = nullptr;
        if (panel)
            ::DestroyWindow(panel);
    }

protected:
    // Replaces the notice with a note of its code, which also shows how often it would have come
    // up.
    void ShowSessionEndedNotice(int code) override { endedCodes.push_back(code); }
};

// Builds an answer on the heap for posting; the window that receives it releases it. The texts are
// stored as bare pointers, so they must live until the message has been handled.
MCAnswer* Answer(uint32_t kind, int32_t result, const char* idno, uintptr_t value2 = 0, const char* text3 = nullptr,
                 const char* text4 = nullptr, uintptr_t value4 = 0)
{
    MCAnswer* answer = new MCAnswer();
    answer->nKind = kind;
    answer->nResult = result;
    answer->nValue1 = reinterpret_cast<uintptr_t>(idno);
    answer->nValue2 = value2;
    answer->nValue3 = reinterpret_cast<uintptr_t>(text3);
    // The fourth value is either a text or a number, and a text wins. Kind 7 uses the number: 30
    // there turns up as ":30" in the notice.
    answer->nValue4 = text4 ? reinterpret_cast<uintptr_t>(text4) : value4;
    return answer;
}

// Writes a mono 16-bit PCM file with the usual 44-byte header, so the sound tests need no file
// from outside.
void WriteWav(const std::wstring& path, int milliseconds)
{
    std::vector<int16_t> samples = MakeTone(1000, milliseconds, 8000);
    // Two bytes per sample: 24000 samples would give 48000 bytes of data.
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path.c_str(), std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: the 44-byte header less 8 is 36, plus the
    // data.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kToneRate);
    // Bytes per second: one channel of two bytes per sample, hence twice the rate. The block size
    // of 2 below follows from the same figures.
    u32(kToneRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

// Gives each test two known devices, 7 (D7, Truck7) and 8 (D8, Van8), with no shields and no
// linkages. Its members are destroyed in reverse order, so the language goes first and the program
// resources last.
class SessionEvents : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, resources.module);
        // The data folder is passed without its trailing separator, which Path() includes.
        CAppPaths::GetInstance().SetFolders(std::wstring(data.Path()).substr(0, data.Path().size() - 1).c_str(),
                                            GetProgramFolder());
        // Only the ids that the expectations use are listed; a test that needs another text must
        // add its id here.
        language.reset(new TestLanguage({31051, 31052, 31059, 33036, 33042, 39629, 39705, 39706, 39707,
                                         39708, 39709, 39710, 39743, 39782, 31066, 61017, 61018, 61020,
                                         64004, 64005, 64006, 64007, 64008, 16084, 16090, 10534}));
        CClientOptions::GetInstance().SetLayoutMode(0);
        CDevStore& store = CDevStore::GetInstance();
        store.DeleteAll();
        // The store is emptied first, so that devices left by an earlier test cannot be found by
        // their ids.
        DevTest::MergeRecords(
            store, {DevTest::MakeRecord(7, "D7", "Truck7", 1, 4), DevTest::MakeRecord(8, "D8", "Van8", 1, 4)});
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
        CAlarmLinkStore::GetInstance().Clear();
    }
    // The stores are process-wide, so they are emptied here as well for tests outside this
    // fixture.
    void TearDown() override
    {
        CDevStore::GetInstance().DeleteAll();
        CAlarmLinkStore::GetInstance().Clear();
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
    }
    INT_PTR Run(SessionProbe& probe)
    {
        // Signalled before the window exists, so that the login wait in the initialisation already
        // has its answer.
        probe.SignalLogin(1);
        return probe.DoModal();
    }

    ProgramResources resources;
    TempFolder data;
    std::unique_ptr<TestLanguage> language;
};
}  // namespace

// Posts every case in one go and lets the modal loop work through them after the body has
// returned. Records and notices are then compared by position, so a case that should be silent but
// is not shifts all that follow.
TEST_F(SessionEvents, ConnectionStatesAndAnswersGiveTheirRecordsAndNoticesAndAnEndingStateClosesTheWindow)
{
    SessionProbe probe;
    probe.body = [](SessionProbe& main) {
        HWND w = main.m_hWnd;
        const std::string r3 = Narrow(GetResultCodeText(3)), r2 = Narrow(GetResultCodeText(2));
        // These four states together give only the first three expected records: 102, 101 and 102
        // again.
        PostMessageW(w, CMainDlg::kLoginStateMessage, 2, 0);
        PostMessageW(w, CMainDlg::kLoginStateMessage, 0, 0);
        PostMessageW(w, CMainDlg::kLoginStateMessage, 10, 0);
        PostMessageW(w, CMainDlg::kLoginStateMessage, 5, 0);
        // Static because the posted answers are read after this lambda has returned, when ordinary
        // locals would be gone.
        static const char d7[] = "D7", nobody[] = "D99";
        // The number has 28 digits on purpose: the notice is expected to show only the first 24 of
        // them.
        static const char number[] = "1234567890123456789012345678", content[] = "hello";
        auto post = [w](MCAnswer* a) { PostMessageW(w, CMainDlg::kServerMessage, reinterpret_cast<WPARAM>(a), 0); };
        post(Answer(1, 0, d7, 0, number, content));      // SMS sent: nothing
        post(Answer(1, 3, nobody, 0, number, content));  // unknown device: nothing
        post(Answer(1, 3, d7, 0, number, content));
        post(Answer(3, 0, d7));  // PTZ done: nothing
        post(Answer(3, 3, d7));
        post(Answer(4, 0, d7, 1));
        post(Answer(4, 3, d7, 1));
        // A value of 7 has no text of its own: the record stops after "Truck7," and the notice has
        // an empty caption.
        post(Answer(4, 0, d7, 7));
        post(Answer(6, 0, nullptr));
        post(Answer(6, 3, nullptr));
        // Result 2 is a failure, so the notice ends with the result text. The success with 15
        // after it has no such line.
        post(Answer(7, 2, d7, 0, nullptr, nullptr, 30));
        post(Answer(7, 0, d7, 0, nullptr, nullptr, 15));
        post(Answer(2, 0, d7));  // kinds without a handler: only released
        post(Answer(5, 0, d7));
        // The ending state comes last, so that everything posted before it is handled while the
        // window is still open.
        PostMessageW(w, CMainDlg::kLoginStateMessage, 7, 0);
        PostMessageW(w, CMainDlg::kLoginStateMessage, 8, 0);  // already closing: no second notice
        (void)r3;
        (void)r2;
    };
    EXPECT_EQ(IDCANCEL, Run(probe)) << "WM_CLOSE ends the modal run";
    EXPECT_TRUE(probe.beforeLogin.empty());
    const std::string r3 = Narrow(GetResultCodeText(3)), r2 = Narrow(GetResultCodeText(2));
    std::vector<Record> expect = {
        {102, T(31052), 0},
        {101, T(31051), 1},
        {102, T(31052), 0},
        {106, T(61020), 0},
        {104, T(31059) + r3, 0},
        {104, "Truck7," + T(16084), 0},
        {104, "Truck7," + T(16090), 1},
        {104, "Truck7,", 0},
        {104, T(33036), 0},
        {104, T(33042) + r3, 0},
        {104, "Truck7," + T(39743), 1},
        {104, "Truck7," + T(31066), 1},
    };
    // An ASSERT, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(expect.size(), probe.records.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expect[i].kind, probe.records[i].kind);
        EXPECT_EQ(expect[i].text, probe.records[i].text);
        EXPECT_EQ(expect[i].highlight, probe.records[i].highlight);
    }
    // Six notices against twelve records: connection states and the answers of kinds 3 and 6 are
    // only listed, without a popup.
    std::vector<Notice> notices = {
        {T(61020), T(39782) + ":Truck7\r\n" + T(61018) + "123456789012345678901234\r\n" + T(61017) + "hello\r\n" +
                       T(39629) + ":" + r3},
        {T(16084), T(39782) + ":Truck7"},
        {T(16090), T(39782) + ":Truck7\r\n" + T(39629) + ":" + r3},
        {"", T(39782) + ":Truck7"},
        {T(39743), T(64004) + ":" + T(64005) + "\r\n" + T(39782) + ":Truck7\r\n" + T(64007) + ":30" + T(64008) +
                       "\r\n" + T(39629) + ":" + r2},
        {T(31066), T(64004) + ":" + T(64006) + "\r\n" + T(39782) + ":Truck7\r\n" + T(64007) + ":15" + T(64008)},
    };
    ASSERT_EQ(notices.size(), probe.notices.size());
    for (size_t i = 0; i < notices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notices[i].caption, probe.notices[i].caption);
        EXPECT_EQ(notices[i].body, probe.notices[i].body);
    }
    // Exactly one entry shows that state 8, which arrived while closing, was not reported as well.
    EXPECT_EQ(std::vector<int>{7}, probe.endedCodes);
    EXPECT_FALSE(CVideoTimeoutWatcher::GetInstance().IsRunning());
}

// Takes one device through a whole alarm: start, sound, recording, end, then a close with
// recordings still running. Alarms are sent, not posted, so each check can follow its alarm
// directly; only the watcher's own notices need waiting for.
TEST_F(SessionEvents, AlarmsRunTheirLinkageAndAnEndOutsideTheWindowStopsTheSound)
{
    const std::wstring soundFolder = std::wstring(GetProgramFolder()) + L"AlarmWav\\";
    CreateDirectoryW(soundFolder.c_str(), nullptr);
    // Three seconds, long enough that the first play is still running when the playing device is
    // checked.
    WriteWav(soundFolder + L"vxtest.wav", 3000);
    AlarmLinkRecord record;
    memset(&record, 0, sizeof record);
    record.nArmed = 1;
    // From 0 to 86399, the seconds of a whole day, so the result does not depend on when the test
    // runs.
    record.nWindowStart = 0;
    record.nWindowEnd = 86399;
    AlarmLinkEntry& entry = record.entries[0];
    entry.nChannel = 2;
    entry.nSound = 1;
    strcpy(entry.szSoundFile, "vxtest.wav");
    entry.nPlayCount = 3;
    entry.nRecord = 1;
    // Ten minutes, far beyond the length of the test: a recording that ends sooner did so because
    // of the alarm's end.
    entry.sRecordSeconds = 600;
    const int stream = GetAppSettings().GetDragMainStream();
    // The watcher's key is device, channel and stream joined by dashes; with stream 1 it would be
    // "7-2-1".
    const std::wstring key = L"7-2-" + std::to_wstring(stream);

    SessionProbe probe;
    probe.body = [&](SessionProbe& main) {
        HWND w = main.m_hWnd;
        // Queued first, so the run ends whatever fails below.
        main.PostMessage(WM_CLOSE);
        // The window's initialisation loaded the store anew.
        PutLinkRecord(7, record);
        CVideoTimeoutWatcher& watcher = CVideoTimeoutWatcher::GetInstance();
        // Each alarm is a fresh heap block that the window takes over, so a block must not be sent
        // twice or freed here.
        auto alarm = [w](const char* idno, int16_t type, int16_t sub = 0) {
            SendMessageW(w, CMainDlg::kAlarmMessage, kAlarmCodeAlarm,
                         reinterpret_cast<LPARAM>(AlarmBlock(idno, type, sub)));
        };
        alarm("D99", 19);  // unknown device
        EXPECT_FALSE(watcher.Contains(key.c_str()));
        // The type shielded here is the very one that runs the linkage further down, so the shield
        // alone makes the difference.
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>{19});
        alarm("D7", 19);
        EXPECT_FALSE(watcher.Contains(key.c_str())) << "a shielded type runs nothing";
        CAlarmShieldSet::GetInstance().Assign(std::set<int32_t>());
        // Types that never look at the shield or the linkage.
        alarm("D7", 17);
        alarm("D7", 109);
        alarm("D7", 127);
        EXPECT_EQ(1u, main.talkRequests.size()) << "the talk request is put to the operator";
        alarm("D7", 129);
        // None of the alarms so far may have started a recording; the next step relies on this
        // empty start.
        EXPECT_EQ(0u, watcher.GetCount());
        // Other sub-codes: the block is only freed.
        SendMessageW(w, CMainDlg::kAlarmMessage, 4711, reinterpret_cast<LPARAM>(new uint8_t[16]));

        alarm("D7", 19);
        EXPECT_TRUE(watcher.Contains(key.c_str()));
        ASSERT_FALSE(main.records.empty());
        EXPECT_EQ(104, main.records.back().kind);
        ASSERT_FALSE(main.notices.empty());
        EXPECT_EQ(T(39707), main.notices.back().caption);
        EXPECT_EQ(Narrow(main.GetAlarmIntake().GetSoundFolder() + L"vxtest.wav"),
                  Narrow(main.GetAlarmIntake().GetCurrentSoundFile()));
        // This binary has a sound device: the first of three plays runs.
        EXPECT_NE(0u, main.GetAlarmIntake().GetSoundPlayer()->GetPlayingDevice());
        // Three plays were asked for, and starting the first leaves 2.
        EXPECT_EQ(2, main.GetAlarmIntake().GetPlaysLeft());
        EXPECT_EQ(0, main.player->errors);

        // The end comes outside the window: the sound stops, the watcher lets the recording end.
        AlarmLinkRecord closed = record;
        // No time of day lies between -1 and -1, so the device is now outside its window. The end
        // must take effect all the same, or the sound would go on.
        closed.nWindowStart = closed.nWindowEnd = -1;
        PutLinkRecord(7, closed);
        alarm("D7", 69);
        EXPECT_EQ(0u, main.GetAlarmIntake().GetSoundPlayer()->GetPlayingDevice());
        EXPECT_EQ(0, main.GetAlarmIntake().GetPlaysLeft());
        // Read after the alarm's end has been handled, so that only a later notice can satisfy the
        // wait.
        const size_t before = main.notices.size();
        EXPECT_TRUE(WaitFor(
            [&] {
            // The watcher reports through a posted message, so without pumping inside the wait the
            // notice would never be handled.
            Pump();
            return main.notices.size() > before;
            },
            6000));
        EXPECT_FALSE(watcher.Contains(key.c_str()));
        ASSERT_GT(main.notices.size(), before);
        EXPECT_EQ(T(39709), main.notices.back().caption);
        // Only the first 6 characters are compared, the length of "t39706"; what follows is left
        // open.
        EXPECT_EQ(T(39706), main.records.back().text.substr(0, 6));

        // A type-4 alarm with sub-value 0x5 records channels 0 and 2; closing with them running
        // reports nothing after the stop.
        AlarmLinkRecord four = record;
        four.entries[17] = entry;
        // Without sound, so that this alarm only tests the recordings.
        four.entries[17].nSound = 0;
        PutLinkRecord(7, four);
        // 0x5 is binary 101: bits 0 and 2 are set and bit 1 is not, which is why channel 1 must
        // stay absent.
        alarm("D7", 4, 0x5);
        EXPECT_TRUE(watcher.Contains((L"7-0-" + std::to_wstring(stream)).c_str()));
        EXPECT_TRUE(watcher.Contains((L"7-2-" + std::to_wstring(stream)).c_str()));
        EXPECT_FALSE(watcher.Contains((L"7-1-" + std::to_wstring(stream)).c_str()));

        // A device-change notice renames the device it names; one of an unknown device changes nothing.
        auto changeNotice = [w](const char* idno, const char* name, int32_t type) {
            // Zero-filled, so copying at most 31 characters leaves both texts terminated. The name
            // takes bytes 4 to 35, the device id 36 to 67 and the type 68 to 71.
            uint8_t* block = new uint8_t[kDeviceChangeBlockBytes]();
            strncpy(reinterpret_cast<char*>(block) + 4, name, 31);
            strncpy(reinterpret_cast<char*>(block) + 36, idno, 31);
            memcpy(block + 68, &type, 4);
            SendMessageW(w, CMainDlg::kAlarmMessage, kAlarmCodeDeviceChange, reinterpret_cast<LPARAM>(block));
        };
        changeNotice("D8", "Renamed8", 1);
        changeNotice("D99", "Nobody", 1);
        changeNotice("D7", "OddType7", 77);
        EXPECT_EQ("Renamed8", Narrow(CDevStore::GetInstance().FindByIdno(L"D8")->GetName()));
        EXPECT_EQ("OddType7", Narrow(CDevStore::GetInstance().FindByIdno(L"D7")->GetName()))
            << "a type the factory does not know still renames";

        // From the watcher's thread only posts: the whole device id in a heap block, and one idle
        // notice queued at a time.
        const uint32_t span = 12000;
        // Called directly, as the watcher would. Device 70001 does not fit in 16 bits, so a key
        // squeezed into half a message parameter would come back wrong.
        CAlarmIntake::OnRecordingTimeout(&main.GetAlarmIntake(), L"70001-3-1", &span);
        // A key that cannot be split into its numbers must post nothing; the second peek below
        // proves it.
        CAlarmIntake::OnRecordingTimeout(&main.GetAlarmIntake(), L"bad key", &span);
        MSG msg;
        ASSERT_TRUE(
            PeekMessageW(&msg, w, CMainDlg::kRecordingFinishedMessage, CMainDlg::kRecordingFinishedMessage, PM_REMOVE));
        // Read before the dispatch, since the window takes the block over when it handles the
        // message.
        auto* notice = reinterpret_cast<CMainDlg::RecordingFinishedNotice*>(msg.wParam);
        EXPECT_EQ(70001, notice->nDeviceId);
        EXPECT_EQ(3, notice->nChannel);
        EXPECT_EQ(12000u, notice->nMilliseconds);
        DispatchMessageW(&msg);
        EXPECT_FALSE(PeekMessageW(&msg, w, CMainDlg::kRecordingFinishedMessage, CMainDlg::kRecordingFinishedMessage,
                                  PM_NOREMOVE));
        // Called twice without handling anything in between: the second call must see that a
        // notice is still queued. Dispatching that one lets the next call post again.
        CSessionEvents::OnIdleTimeout(&main.GetSessionEvents());
        CSessionEvents::OnIdleTimeout(&main.GetSessionEvents());
        ASSERT_TRUE(PeekMessageW(&msg, w, CMainDlg::kIdleMessage, CMainDlg::kIdleMessage, PM_REMOVE));
        EXPECT_FALSE(PeekMessageW(&msg, w, CMainDlg::kIdleMessage, CMainDlg::kIdleMessage, PM_NOREMOVE));
        DispatchMessageW(&msg);
        CSessionEvents::OnIdleTimeout(&main.GetSessionEvents());
        EXPECT_TRUE(PeekMessageW(&msg, w, CMainDlg::kIdleMessage, CMainDlg::kIdleMessage, PM_NOREMOVE))
            << "handled, the next one goes";
    };
    EXPECT_EQ(IDCANCEL, Run(probe));
    CVideoTimeoutWatcher& watcher = CVideoTimeoutWatcher::GetInstance();
    EXPECT_FALSE(watcher.IsRunning());
    const size_t left = watcher.GetCount();
    // The recordings of channels 0 and 2 from the type-4 alarm are still registered after the
    // window has gone.
    EXPECT_EQ(2u, left);
    // Even when due, nobody is called any more.
    watcher.ExpireNow((L"7-0-" + std::to_wstring(stream)).c_str());
    // The watcher's thread has stopped, so the pass is run by hand. It removes the one entry made
    // due, taking the count from 2 to 1.
    watcher.RunPass();
    EXPECT_EQ(1u, watcher.GetCount());
    // Removes the other entry too, so that this shared watcher does not carry it into later tests.
    watcher.ExpireNow((L"7-2-" + std::to_wstring(stream)).c_str());
    watcher.RunPass();
    // This file lies in the program's folder, not in the temporary one, so nothing else removes
    // it.
    DeleteFileW((soundFolder + L"vxtest.wav").c_str());
}

// Online (17) and offline (67) alarms change the device's state through the device tree panel, and
// the device keeps the address the alarm carries.
TEST_F(SessionEvents, OnlineAndOfflineAlarmsReachTheDeviceTree)
{
    SessionProbe probe;
    probe.body = [](SessionProbe& main) {
        main.PostMessage(WM_CLOSE);
        ASSERT_NE(nullptr, main.GetDeviceTreePanel());
        CDevBase* device = CDevStore::GetInstance().FindByIdno(L"D7");
        ASSERT_NE(nullptr, device);
        // The device must start online, so that the first 67 is a real change, the second a repeat
        // and the 17 the way back.
        ASSERT_EQ(1, device->GetOnline());
        struct Case {
            int16_t type;
            int online;
        } cases[] = {{67, 0}, {67, 0}, {17, 1}};
        for (const Case& c : cases) {
            uint8_t* block = AlarmBlock("D7", c.type);
            GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(block);
            alarm->nParam[0] = 0x0100007F;
            alarm->nParam[1] = 6605;
            SendMessageW(main.m_hWnd, CMainDlg::kAlarmMessage, kAlarmCodeAlarm, reinterpret_cast<LPARAM>(block));
            EXPECT_EQ(c.online, device->GetOnline()) << c.type;
        }
        EXPECT_FALSE(device->GetNetAddressText().IsEmpty());
    };
    EXPECT_EQ(IDCANCEL, Run(probe));
}

TEST_F(SessionEvents, AcceptedAlarmsAndPresenceChangesAreListedOnceAndAConfirmationAddsItsEvent)
{
    // The program's services in place, so that the tree reaches the panel as in the program.
    CClientApp app;
    SessionProbe probe;
    app.m_pMainWnd = &probe;
    InstallProgramServices();
    probe.body = [](SessionProbe& main) {
        main.PostMessage(WM_CLOSE);
        CDlgEventList* panel = main.GetEventPanel();
        ASSERT_NE(nullptr, panel);
        // The device tree must reach the same list as the main window, or the presence changes
        // below would be added elsewhere.
        ASSERT_EQ(panel, CDevTreeHost::Get().GetEventPanel());
        CStatusListCtrl& alarms = panel->GetList(CDlgEventList::kListAlarm);
        const int32_t shielded[] = {5};
        CAlarmShieldSet::GetInstance().Assign(shielded, 1);
        // The rows are running totals: 4 adds one, the shielded 5 none, the first 67 one and its
        // repeat none, then 17 and 54 one each, and 109 none, which leaves 4.
        struct Case {
            int16_t type;
            int rows;
        } cases[] = {{4, 1}, {5, 1}, {67, 2}, {67, 2}, {17, 3}, {54, 4}, {109, 4}};
        for (const Case& c : cases) {
            SendMessageW(main.m_hWnd, CMainDlg::kAlarmMessage, kAlarmCodeAlarm,
                         reinterpret_cast<LPARAM>(AlarmBlock("D7", c.type)));
            EXPECT_EQ(c.rows, alarms.GetItemCount()) << c.type;
        }
        // An unknown device's alarm is dropped before the list.
        SendMessageW(main.m_hWnd, CMainDlg::kAlarmMessage, kAlarmCodeAlarm,
                     reinterpret_cast<LPARAM>(AlarmBlock("X1", 4)));
        EXPECT_EQ(4, alarms.GetItemCount());
        ASSERT_NE(nullptr, panel->GetAlarmRecord(0));
        // Row 0 holds the newest alarm: 54 was the last one to be listed.
        EXPECT_EQ(54, panel->GetAlarmRecord(0)->wAlarmType);

        const size_t before = main.records.size();
        CDevTreeHost::Get().OpenWindow(DevWindow::AlarmConfirmed, 7, 1);
        ASSERT_EQ(before + 1, main.records.size());
        EXPECT_EQ(105, main.records.back().kind);
    };
    EXPECT_EQ(IDCANCEL, Run(probe));
    // The services go first and the pointer to the probe next, while both objects still exist.
    RemoveProgramServices();
    app.m_pMainWnd = nullptr;
    MSG quit;
    // A WM_QUIT left in this thread's queue would end the next test's modal loop at once.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Stopping with nothing playing counts as success, while a missing file gives an MCI error, one
// call to the error box and no playing device.
TEST_F(SessionEvents, TheSoundPlayerFailsCleanlyOnAMissingFile)
{
    QuietPlayer player;
    EXPECT_EQ(0u, player.Stop());
    EXPECT_NE(0u, player.Play(nullptr, (data.Path() + L"missing.wav").c_str()));
    EXPECT_EQ(1, player.errors);
    EXPECT_EQ(0u, player.GetPlayingDevice());
}

// A sound that fails again and again is shown once per file, and never while a box is up: an alarm
// dispatched inside the box's own loop fails quietly (it is only logged).
TEST_F(SessionEvents, AFailingSoundIsShownOncePerFileAndNeverInsideABox)
{
    // Plays another file from inside its own error box, as an alarm would that arrives in the
    // box's message loop.
    struct NestingPlayer : public CMciSoundPlayer {
        std::wstring nested;
        int errors = 0;
        void ShowError(MCIERROR) override
        {
            ++errors;
            if (!nested.empty()) {
                const std::wstring again = nested;
                // Cleared before the nested play, so that a box shown for that one could not start
                // yet another.
                nested.clear();
                Play(nullptr, again.c_str());
            }
        }
    } player;
    const std::wstring first = data.Path() + L"gone-first.wav", second = data.Path() + L"gone-second.wav";
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0u, player.Play(nullptr, first.c_str()));
    // Three failures of the same file, one box.
    EXPECT_EQ(1, player.errors);
    player.nested = second;
    // The same file as the nested one, but in capitals. The outer failure shows its box and the
    // nested one stays quiet, so the count goes from 1 to 2.
    EXPECT_NE(0u, player.Play(nullptr, CharUpperW(&std::wstring(second)[0])));
    EXPECT_EQ(2, player.errors) << "the nested failure shows no box of its own";
    // The first file is still remembered after another one has failed in between.
    EXPECT_NE(0u, player.Play(nullptr, first.c_str()));
    EXPECT_EQ(2, player.errors);
    EXPECT_EQ(0u, player.GetPlayingDevice());
}

// Logs in to a fake platform over the real link and has it push the notice. The body queues no
// close of its own, so the run can only return if the notice ends the session.
TEST_F(SessionEvents, ThePlatformsNotice7EndsTheSessionAfterTheNotice)
{
    LINKDESK_Initialize();
    CFakePlatform platform;
    CFakePlatform::Options options;
    options.port = 0;
    options.fleet = 2;
    options.tickMs = 0;
    ASSERT_TRUE(platform.Start(options)) << platform.Error();
    // Logged in through linkdesk as the login dialog does it; the main window takes the login slot.
    std::atomic<int> loggedIn{0};
    // The flag is atomic because the callback may run on another thread while the wait below polls
    // it.
    LINKDESK_RegLoginMsg(&loggedIn, [](int code, void* user) {
        if (code == GPS_LOGIN_SUCCESS)
            *static_cast<std::atomic<int>*>(user) = 1;
    });
    // A return of 0 only means that the login was started; its outcome arrives through the
    // callback.
    ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", platform.Port(), "", platform.User().c_str(),
                                      platform.Password().c_str(), 0));
    ASSERT_TRUE(WaitFor([&] { return loggedIn == 1; }));

    SessionProbe probe;
    bool pushed = false;
    probe.body = [&](SessionProbe&) { pushed = platform.PushNotice(7); };
    EXPECT_EQ(IDCANCEL, Run(probe));
    EXPECT_TRUE(pushed);
    EXPECT_EQ(std::vector<int>{GPS_LOGIN_NOTICE_7}, probe.endedCodes);
    // Taken down in the reverse order of the setup: log out while the platform still answers, then
    // stop it, then release the link.
    LINKDESK_LogoutDirSvr();
    platform.Stop();
    LINKDESK_UnInitialize();
}

// The recording notices' texts are formats from the language file: one that asks for other arguments
// than the notice has is shown as written, never read past what was given.
TEST_F(SessionEvents, RecordingTextsFromTheLanguageFileAreFilledChecked)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"hostile.ini");
    TempFolder::WriteFile(path, "[STRING]\r\n39706=%s%s%s%s%n\r\n");
    // Replaces the fixture's language, so that this one format comes from the file written above.
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
    SessionProbe probe;
    probe.body = [](SessionProbe& main) {
        main.PostMessage(WM_CLOSE);
        // On the heap because the window takes the notice over, just as it does with those from
        // the watcher.
        auto* notice = new CMainDlg::RecordingFinishedNotice{7, 1, 0, 0};
        SendMessageW(main.m_hWnd, CMainDlg::kRecordingFinishedMessage, reinterpret_cast<WPARAM>(notice), 0);
        ASSERT_FALSE(main.records.empty());
        // The first %s takes the device's name. The other three and the %n have no matching
        // argument and stay in the text as they are.
        EXPECT_EQ("Truck7%s%s%s%n", main.records.back().text);
    };
    EXPECT_EQ(IDCANCEL, Run(probe));
}
