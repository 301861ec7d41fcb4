// The batch configuration's run without its window: fake transfers fed the states linkdesk would post,
// a seeded device store, and a view that records what the window would show.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "admin/batchconfigrun.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "langfile.h"
#include "linkdesk.h"
#include "core/resulttext.h"

namespace {
// Does no transfer and reports nothing by itself. It notes what the run asked for, and the test
// then plays linkdesk's part by calling OnUploadState and OnSetState on the run.
class FakeTransfers : public CBatchTransfers {
public:
    bool StartUpload(const wchar_t* path) override
    {
        uploads.push_back(path);
        // Stays set until StopUpload: a finished or failed state fed to the run does not clear it,
        // so the run has to close the upload itself.
        uploading = true;
        return true;
    }
    void StopUpload() override { uploading = false; }
    bool IsUploading() const override { return uploading; }
    void GetDestination(uint32_t& value, char (&name)[260]) override
    {
        // An arbitrary value that StartSet expects back unchanged, which shows that the run passes
        // on the destination it was given.
        value = 77;
        // A server's name as long as the field: the run keeps it terminated within its own. Its first
        // character tells the uploads apart ('1' the first).
        memset(name, 'n', sizeof(name));
        // The whole field is filled without a terminating zero; StartSet then expects 259
        // characters, the 260th being the run's terminator. The digit is the number of uploads so
        // far, so sets from the second file carry '2'. It works for up to nine uploads.
        name[0] = static_cast<char>('0' + uploads.size());
    }
    bool StartSet(const char* idno, uint32_t value, const char* name) override
    {
        // One set at a time: the run must call StopSet for a finished or refused device before it
        // opens the next one.
        EXPECT_FALSE(setting) << "a second set-configuration opened while one runs";
        EXPECT_EQ(value, 77u);
        EXPECT_EQ(strlen(name), 259u);
        sets.push_back(idno);
        // One character per set, in order: "111222" means three sets from the first stored file
        // and then three from the second.
        dests.push_back(name[0]);
        setting = true;
        return true;
    }
    void StopSet() override { setting = false; }
    bool IsSetting() const override { return setting; }

    bool uploading = false;
    bool setting = false;
    std::vector<std::wstring> uploads;
    std::vector<std::string> sets;
    std::string dests;  // the first character of each set's stored file
};

class RecordingView : public CBatchConfigView {
public:
    void RowsReset() override { ++resets; }
    // Not recorded, because the tests read the rows from the run itself; RowsReset is counted to
    // tell whether the list was rebuilt.
    void RowChanged(int) override {}
    void SetStatus(const CString& text) override { status = text.GetString(); }
    void SetConfigCaption(const CString& text) override { caption = text.GetString(); }
    void EnableControls(bool enable) override { enabled = enable; }
    void CheckMode(int mode) override { checked = mode; }
    void EnableChangedMode(bool enable) override { changedMode = enable; }
    int Alert(const CString& text, int) override
    {
        alerts.push_back(text.GetString());
        // What the user answers to a question: 1 lets the run go on with what it asked, 2
        // declines, like IDOK and IDCANCEL.
        return answer;
    }
    void RestoreWindows() override { ++restores; }
    int SaveLocalCfgFile(LPCWSTR path, int flag) override
    {
        saves.push_back(std::wstring(path) + L"," + std::to_wstring(flag));
        return saveResult;
    }

    int resets = 0;
    // Starts with the idle caption, so a case whose run is turned away before it begins still
    // compares with T(60007).
    std::wstring status, caption = L"t60007";
    bool enabled = true;
    int checked = -1;
    bool changedMode = true;
    std::vector<std::wstring> alerts;
    int answer = 1;
    int restores = 0;
    // 1 is a save that worked; 0 makes the run treat sending the changed parameters as impossible.
    // Set it before Start, which already saves.
    int saveResult = 1;
    std::vector<std::wstring> saves;
};

std::wstring T(int id) { return L"t" + std::to_wstring(id); }
// The text of a result code goes through two steps: the code gives a text id, and the test
// language gives "t" plus that id.
std::wstring CodeText(int code) { return T(GetResultCodeTextId(code)); }

// Three buses and a car; -1 in a row list stands for an id the store does not hold.
const int kUnknownId = 999;

class BatchConfigRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The store is a single object for the whole process, so records left by another suite
        // would otherwise mix with these.
        CDevStore::GetInstance().DeleteAll();
        // The car's last two numbers differ from the buses', which gives its row another type
        // text: t69429 where the buses show MDVR.
        DevTest::MergeRecords(
            CDevStore::GetInstance(),
            {DevTest::MakeRecord(11, "A11", "Bus A", 1, 4), DevTest::MakeRecord(12, "B12", "Bus B", 1, 4),
             DevTest::MakeRecord(13, "C13", "Bus C", 1, 4), DevTest::MakeRecord(14, "M14", "Car", 2, 1)});
    }
    void TearDown() override { CDevStore::GetInstance().DeleteAll(); }

    static void SetOnline(int id, bool online) { CDevStore::GetInstance().FindById(id)->SetOnline(online ? 1 : 0); }

    // Runs a script of space-separated steps: "config", "mode0", "mode1", "up:N" (progress), "up:done",
    // "up:fail:CODE", "set:N", "set:done", "set:fail:CODE", "online:ID", "offline:ID".
    static void Play(CBatchConfigRun& run, const std::string& script)
    {
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            // Splits at the first colon only: "up:fail:5" gives "up" and "fail:5", and "config"
            // gives the whole word and an empty rest.
            const size_t colon = step.find(':');
            const std::string word = step.substr(0, colon),
                              rest = colon == std::string::npos ? "" : step.substr(colon + 1);
            if (step == "config") {
                run.OnConfig();
            } else if (step == "mode0" || step == "mode1") {
                run.ChooseMode(step == "mode0" ? 0 : 1);
            } else if (word == "up" || word == "set") {
                // A bare number is progress, so "up:40" reports 40 percent. "done" reports
                // finished with the value 0, and "fail:5" reports failed with the 5 that follows
                // its five-character prefix.
                int kind = LINKDESK_TRANSFER_PROGRESS, value = 0;
                if (rest == "done")
                    kind = LINKDESK_TRANSFER_FINISHED;
                else if (rest.compare(0, 5, "fail:") == 0)
                    kind = LINKDESK_TRANSFER_FAILED, value = std::stoi(rest.substr(5));
                else
                    value = std::stoi(rest);
                if (word == "up")
                    run.OnUploadState(kind, value);
                else
                    run.OnSetState(kind, value);
            } else if (word == "online" || word == "offline") {
                // Changes the store in the middle of a script. The run is not told, so it has to
                // look at the device's state when its turn comes.
                SetOnline(std::stoi(rest), word == "online");
            } else {
                // A mistyped step fails the test; skipping it quietly would leave a script that
                // checks less than it seems to.
                ADD_FAILURE() << "bad step " << step;
            }
        }
    }

    // Besides the window's texts, the list holds those of the result codes the scripts may feed.
    // 60031 alone has a format, so that its three counts show in the alert.
    TestLanguage language{{10525,
                          10544,
                          22701,
                          60005,
                          60007,
                          60008,
                          60009,
                          60010,
                          60011,
                          60032,
                          60033,
                          60015,
                          60016,
                          60017,
                          60018,
                          60019,
                          60023,
                          60026,
                          60028,
                          69429,
                          GetResultCodeTextId(2),
                          GetResultCodeTextId(5),
                          GetResultCodeTextId(LINKDESK_FAIL_NO_ANSWER)},
                          {{60031, "end %d/%d/%d"}}};
};

// A run over these devices with its fakes, its changes file prepared and the run started; the tests take
// its parts by name: auto& [transfers, view, devices, run] = started.
struct StartedRun {
    explicit StartedRun(std::vector<int> ids) : devices(std::move(ids))
    {
        // Comes before Start, which saves the changed parameters to this path at once. The
        // recording view writes no file there.
        run.PrepareParamFile(L"first", L"C:\\changes.tmp");
        // The run keeps this pointer and edits the list through it, so a StartedRun must stay
        // where it was built and not be copied or moved.
        run.Start(&devices);
    }
    FakeTransfers transfers;
    RecordingView view;
    std::vector<int> devices;
    // Declared last because it refers to `transfers` and `view`: they are built before it and
    // destroyed after it. The tests name the parts by position, so a change of the member order
    // has to be made in every binding as well.
    CBatchConfigRun run{transfers, view};
};

// One script and what it must leave behind. `states` and `success` hold one entry per row, in the
// order of `rows`; `sets`, `uploads` and `alerts` cover the whole script, over all its presses.
struct BatchCase {
    const char* name;
    std::vector<int> rows;  // device ids
    std::vector<int> offline;
    const char* script;
    std::vector<std::wstring> states;
    const char* success;  // 'S' for a row with "SUCCESS", '-' without
    std::vector<std::string> sets;
    size_t uploads;
    std::vector<std::wstring> alerts;
    std::wstring caption;
    bool running;
};
}  // namespace

// Each case builds a new run, plays its script and compares the end state, so a rule about
// presses, skips or failures is added as a table entry rather than as code.
TEST_F(BatchConfigRunTest, RunsFollowTheModeTheDoneFlagsAndTheDevicesStates)
{
    const std::wstring ok = T(60019), off = T(10544), wait = T(60016), busy = T(60023);
    // The first case, traced: "up:done" opens the set for A11 and "set:50" is mere progress. The
    // first "set:done" finishes A11, passes over the offline B12 and opens C13. The second
    // finishes C13 and ends the run with "end 2/0/1". In the second case B12 then comes online,
    // and the next press opens a set for B12 alone, with the upload count still 1 and text 60008
    // once every row has succeeded.
    const BatchCase cases[] = {
        {"three rows, the middle one offline",
         {11, 12, 13},
         {12},
         "mode1 config up:40 up:done set:50 set:done set:done",
         {ok, off, ok},
         "S-S",
         {"A11", "C13"},
         1,
         {L"end 2/0/1"},
         T(60007),
         false},
        {"a second press repeats only the rows without success, without sending again",
         {11, 12, 13},
         {12},
         "mode1 config up:done set:done set:done online:12 config set:done",
         {ok, ok, ok},
         "SSS",
         {"A11", "C13", "B12"},
         1,
         {L"end 2/0/1", T(60008)},
         T(60007),
         false},
        {"result 2 halts the run at its row",
         {11, 12, 13},
         {},
         "mode1 config up:done set:fail:2",
         {CodeText(2), wait, wait},
         "---",
         {"A11"},
         1,
         {CodeText(2)},
         T(60007),
         false},
        {"another result goes on with the next device",
         {11, 12, 13},
         {},
         "mode1 config up:done set:fail:5 set:done set:done",
         {CodeText(5), ok, ok},
         "-SS",
         {"A11", "B12", "C13"},
         1,
         {L"end 2/1/0"},
         T(60007),
         false},
        {"no device took the file: the end says so",
         {11, 12},
         {11},
         "mode1 config up:done set:fail:5",
         {off, CodeText(5)},
         "--",
         {"B12"},
         1,
         {L"end 0/1/1"},
         T(60007),
         false},
        {"no mode chosen", {11}, {}, "config", {wait}, "-", {}, 0, {T(60028)}, T(60007), false},
        {"no rows", {}, {}, "mode1 config", {}, "", {}, 0, {T(60015)}, T(60007), false},
        {"Config while a device applies stops it; the next press goes on without sending",
         {11, 12},
         {},
         "mode1 config up:done config",
         {T(60032), wait},
         "--",
         {"A11"},
         1,
         {},
         T(60007),
         false},
        {"... and goes on from the first device",
         {11, 12},
         {},
         "mode1 config up:done config config set:done set:done",
         {ok, ok},
         "SS",
         {"A11", "A11", "B12"},
         1,
         {T(60008)},
         T(60007),
         false},
        {"Config during a repeated run stops it instead of opening a second one",
         {11, 12, 13},
         {12},
         "mode1 config up:done set:done set:done online:12 config config",
         {ok, T(60032), ok},
         "S-S",
         {"A11", "C13", "B12"},
         1,
         {L"end 2/0/1"},
         T(60007),
         false},
        {"Config during the upload stops it; the next press sends again",
         {11},
         {},
         "mode1 config up:30 config config",
         {wait},
         "-",
         {},
         2,
         {},
         T(60033),
         true},
        {"a failed upload keeps its handle until a press closes it",
         {11},
         {},
         "mode1 config up:fail:5 config",
         {wait},
         "-",
         {},
         1,
         {T(10525) + CodeText(5)},
         T(60007),
         false},
        {"an id the store no longer knows is skipped like an offline device",
         {11, kUnknownId, 13},
         {},
         "mode1 config up:done set:done set:done",
         {ok, off, ok},
         "S-S",
         {"A11", "C13"},
         1,
         {L"end 2/0/1"},
         T(60007),
         false},
    };
    // Failures differ by code: result 2 ends the run at its row and leaves the later ones waiting,
    // while 5 marks its row and goes on to the next device. A failed upload ends with the count
    // still at 1, as the press after it closes the upload without sending again.
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for all three before each case, because a script's "online:12" stays in the store
        // after its case.
        for (int id : {11, 12, 13})
            SetOnline(id, std::find(c.offline.begin(), c.offline.end(), id) == c.offline.end());
        StartedRun started(c.rows);
        // Bound by reference: the script must act on the run inside `started`, whose pointer and
        // references lead to the other members.
        auto& [transfers, view, devices, run] = started;
        Play(run, c.script);

        // Fatal, since the loop below indexes the rows by the number of expected states.
        ASSERT_EQ(run.Rows().size(), c.states.size());
        for (size_t i = 0; i < c.states.size(); ++i) {
            EXPECT_EQ(run.Rows()[i].strState.GetString(), c.states[i]) << i;
            EXPECT_EQ(run.Rows()[i].bSuccess, c.success[i] == 'S') << i;
        }
        EXPECT_EQ(transfers.sets, c.sets);
        EXPECT_EQ(transfers.uploads.size(), c.uploads);
        EXPECT_EQ(view.alerts, c.alerts);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(run.IsRunning(), c.running);
        // Controls are open when nothing runs and the button shows its idle caption. The case that
        // ends in the middle of a second upload has caption 60033 and expects them closed.
        EXPECT_EQ(view.enabled, !c.running && view.caption == T(60007));
        // Path A is a real file that PrepareParamFile creates, so every case removes its own.
        run.DeletePathA();
    }
}

TEST_F(BatchConfigRunTest, TheModesSaveAndSendTheirOwnFilesAndAnImpossibleChangeLeavesOnlyAll)
{
    // The first pass can save the changed parameters, the second cannot. Both then meet in the
    // part on path A, which does not depend on that save.
    for (int saveResult : {1, 0}) {
        SCOPED_TRACE(saveResult);
        FakeTransfers transfers;
        RecordingView view;
        // Set before Start, whose first save decides whether the mode for the changed parameters
        // is offered.
        view.saveResult = saveResult;
        std::vector<int> devices = {11, 14, kUnknownId};
        CBatchConfigRun run(transfers, view);
        // A profile's temporary folder may hold letters no ANSI code page has: the file goes up as named.
        const std::wstring changes = L"C:\\\u00fcn\u00ef \u7ca4\u03a9\\changes.tmp";
        run.PrepareParamFile(L"first", changes.c_str());
        const std::wstring pathA = run.GetPathA();
        ASSERT_FALSE(pathA.empty());
        // Path A exists on disk from the preparation on, before anything is saved to it.
        EXPECT_NE(GetFileAttributesW(pathA.c_str()), INVALID_FILE_ATTRIBUTES);
        run.Start(&devices);
        // Start saves the changed parameters although no mode is chosen yet; this is how the run
        // learns whether that mode is possible.
        EXPECT_EQ(view.saves, std::vector<std::wstring>{changes + L",1"});
        // Rows: the name and image, the type's text, the id for a device the store lacks.
        ASSERT_EQ(run.Rows().size(), 3u);
        EXPECT_EQ(run.Rows()[0].strName, CString(L"Bus A"));
        EXPECT_EQ(run.Rows()[0].strType, CString(L"MDVR"));
        EXPECT_EQ(run.Rows()[0].nImage, 2);
        EXPECT_EQ(run.Rows()[1].strType.GetString(), T(69429));
        // An id the store does not hold still gets a row: the number serves as the name, the image
        // is 3 and the type stays empty.
        EXPECT_EQ(run.Rows()[2].strName, CString(L"999"));
        EXPECT_EQ(run.Rows()[2].nImage, 3);
        EXPECT_TRUE(run.Rows()[2].strType.IsEmpty());

        if (saveResult == 0) {
            EXPECT_TRUE(run.ChangedImpossible());
            // With the changed parameters impossible, mode 1 is chosen without a click, and a
            // later choice of mode 0 is ignored.
            EXPECT_EQ(run.Mode(), 1);
            EXPECT_EQ(view.checked, 1);
            EXPECT_FALSE(view.changedMode);
            run.ChooseMode(0);
            EXPECT_EQ(run.Mode(), 1);
        } else {
            // -1 is no choice yet; Config would then just show text 60028, as in the table above.
            EXPECT_EQ(run.Mode(), -1);
            EXPECT_TRUE(view.changedMode);
            run.ChooseMode(0);
            EXPECT_EQ(view.saves.back(), changes + L",1");
            run.OnConfig();
            ASSERT_EQ(transfers.uploads.size(), 1u);
            EXPECT_EQ(transfers.uploads[0], changes);
            // The end of the upload opens the first set within the same call, but just that one:
            // M14 has to wait for A11's result.
            run.OnUploadState(LINKDESK_TRANSFER_FINISHED, 0);
            // The bus and the mobile terminal apply it; the unknown id is skipped.
            EXPECT_EQ(transfers.sets, std::vector<std::string>{"A11"});
            run.OnSetState(LINKDESK_TRANSFER_FINISHED, 0);
            // The second result is M14's. The unknown id comes after it and gets no set, so this
            // call also ends the run.
            run.OnSetState(LINKDESK_TRANSFER_FINISHED, 0);
            EXPECT_EQ(transfers.sets, (std::vector<std::string>{"A11", "M14"}));
            // Set although the unknown id was skipped, so the flag does not require success in
            // every row. Each mode has its own: the one for all parameters stays clear.
            EXPECT_TRUE(run.ChangedDone());
            EXPECT_FALSE(run.AllDone());
            EXPECT_EQ(run.LastMode(), 0);
            EXPECT_EQ(view.restores, 1);
            // Brings this pass to the mode the other one was forced into, so the rest can be
            // shared.
            run.ChooseMode(1);
        }
        // All parameters go into path A, saved first with the flag of several devices.
        view.saves.clear();
        run.OnConfig();
        EXPECT_EQ(view.saves, std::vector<std::wstring>{pathA + L",1"});
        ASSERT_FALSE(transfers.uploads.empty());
        ASSERT_TRUE(run.IsRunning());
        // The last entry and not the first: one pass has already uploaded the changes file, the
        // other has uploaded nothing.
        EXPECT_EQ(transfers.uploads.back(), pathA);
        EXPECT_EQ(view.caption, T(60033));
        EXPECT_FALSE(view.enabled);
        // Closing while it goes up asks; a "no" keeps it, a "yes" stops it and removes path A.
        view.answer = 2;
        // Answer 2 has to leave the upload untouched; the question alone must not stop anything.
        EXPECT_FALSE(run.CanClose());
        EXPECT_TRUE(run.IsRunning());
        view.answer = 1;
        EXPECT_TRUE(run.CanClose());
        EXPECT_FALSE(run.IsRunning());
        EXPECT_EQ(view.alerts.back(), T(60017));
        // CanClose removed the file itself once the answer was yes, which is why this test does
        // not call DeletePathA.
        EXPECT_EQ(GetFileAttributesW(pathA.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(BatchConfigRunTest, DeleteClearAndAddedDevicesKeepTheListAndTheFlags)
{
    for (int id : {11, 12, 13})
        SetOnline(id, true);
    StartedRun started({11, 12, 13});
    auto& [transfers, view, devices, run] = started;
    Play(run, "mode1 config up:done set:done set:done set:done");
    EXPECT_TRUE(run.AllDone());

    // Rows go from the last selected to the first, their ids with them; the flags start over.
    run.DeleteRows({2, 0});
    // Removing row 0 first would move row 2 to index 1 and make the second index point past the
    // end. The ids are erased from the caller's own list as well.
    EXPECT_EQ(devices, std::vector<int>{12});
    ASSERT_EQ(run.Rows().size(), 1u);
    EXPECT_EQ(run.Rows()[0].nDeviceId, 12);
    // The row that is left had succeeded, yet the flag is cleared: it belonged to the list as it
    // was before the deletion.
    EXPECT_FALSE(run.AllDone());
    const int resets = view.resets;
    run.DeleteRows({5});
    // Index 5 is outside the one-row list, so nothing is removed and the view is not told to
    // rebuild.
    EXPECT_EQ(view.resets, resets);

    // The selection added ids: rows for those no row holds, in the list's order.
    devices.push_back(14);
    // 11 was deleted above, so it comes back as a new row that waits, without its earlier success.
    // Row 12 was kept and holds on to its own.
    devices.push_back(11);
    run.OnDevicesAdded();
    ASSERT_EQ(run.Rows().size(), 3u);
    EXPECT_EQ(run.Rows()[1].nDeviceId, 14);
    EXPECT_EQ(run.Rows()[2].nDeviceId, 11);
    EXPECT_EQ(run.Rows()[2].strState.GetString(), T(60016));
    EXPECT_TRUE(run.Rows()[0].bSuccess);

    run.Clear();
    EXPECT_TRUE(run.Rows().empty());
    EXPECT_TRUE(devices.empty());
    // Assigned in place: the run still points to this same vector, so OnDevicesAdded finds the new
    // id after Clear emptied both lists.
    devices = {13};
    run.OnDevicesAdded();
    ASSERT_EQ(run.Rows().size(), 1u);
    EXPECT_EQ(run.Rows()[0].nDeviceId, 13);
    run.DeletePathA();
}

// Each mode keeps its own file on the server: all parameters, then the changed ones (one device
// refusing), then all again sends the file of all parameters to every device, not the changes.
TEST_F(BatchConfigRunTest, AllThenChangedThenAllSendsEachModesOwnFileToEveryDevice)
{
    for (int id : {11, 12, 13})
        SetOnline(id, true);
    StartedRun started({11, 12, 13});
    auto& [transfers, view, devices, run] = started;
    Play(run, "mode1 config up:done set:done set:done set:done");
    // The changed mode has no file on the server yet, so "up:done" is needed here. B12 refuses
    // with 5 and stays without success, which the later round in this mode has to make good.
    Play(run, "mode0 config up:done set:done set:fail:5 set:done");
    ASSERT_EQ(transfers.uploads.size(), 2u);
    EXPECT_EQ(transfers.dests, "111222");
    EXPECT_EQ(view.alerts.back(), L"end 2/1/0");

    // Neither script has an "up" step: if the run sent a file again, the upload count would rise
    // and the "set:done" steps would find no open set.
    const struct {
        const char* script;
        const char* dests;
    } runs[] = {{"mode1 config set:done set:done set:done", "111"}, {"mode0 config set:done set:done set:done", "222"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.script);
        // The sets are cleared so that each round is compared alone. The uploads are kept, since
        // the count of 2 is what shows that nothing was sent again.
        transfers.sets.clear();
        transfers.dests.clear();
        Play(run, r.script);
        EXPECT_EQ(transfers.uploads.size(), 2u);  // both files are on the server still
        // All three devices take part again although rows succeeded before: after a change of mode
        // an earlier success does not excuse a device, unlike a second press in the same mode.
        EXPECT_EQ(transfers.sets, (std::vector<std::string>{"A11", "B12", "C13"}));
        EXPECT_EQ(transfers.dests, r.dests);
        for (const BatchDeviceRow& row : run.Rows())
            EXPECT_TRUE(row.bSuccess);
        // Full success shows text 60008; the counted message appears when a device failed or was
        // skipped.
        EXPECT_EQ(view.alerts.back(), T(60008));
        EXPECT_FALSE(run.IsRunning());
    }
    run.DeletePathA();
}
