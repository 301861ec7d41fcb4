// The alarm linkage dialog under Xvfb over a store of made devices and a linkage store on a temporary
// folder: the type lists per device kind, the entry's checks, save, copy and default read back from the
// controls and the store, the change question, the sound list, and listen heard in the test's own
// PulseAudio. The auto-close dialog's range.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "alarms/alarmlinkstore.h"
#include "devices/devlistenerregistry.h"
#include "devtesthelpers.h"
#include "devices/devtreehost.h"
#include "alarms/dlgalarmlink.h"
#include "alarms/dlgalarmparam.h"
#include "alarms/eventpanelres.h"
#include "langfile.h"
#include "titlebarcheck.h"
#include "video/core/mcisoundplayer.h"
#include "paths.h"
#include "pump.h"
#include "tempfolder.h"
#include "tone.h"
#include "waverecorder.h"
#include "windowtext.h"

namespace {
// Turns a dialog's text into a plain string that gtest can compare and print. Every character
// outside ASCII becomes one '?', so two different non-ASCII texts can compare equal.
std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out.push_back(text[i] < 128 ? static_cast<char>(text[i]) : '?');
    return out;
}

// Switches on display flag 5 alone and answers false for every other index. Install keeps a
// pointer to the host, so it has to be uninstalled before the object goes.
class FlagHost : public CDevTreeHost {
public:
    bool GetDisplayFlag(int index) const override { return index == 5 && mapLock; }
    bool mapLock = true;
};

// Message boxes, the device chooser and the auto-close dialog answered by the test.
class TestLink : public CDlgAlarmLink {
public:
    using CDlgAlarmLink::CDlgAlarmLink;
    std::vector<int> alerts;
    std::vector<std::string> texts;
    std::vector<int> questions;
    // The reply to every question until a test changes it; true stands for OK.
    bool answer = true;
    bool chooses = true;
    std::vector<int> chosen;
    std::vector<CString> opened;

protected:
    int Alert(int textId) override
    {
        alerts.push_back(textId);
        return IDOK;
    }
    int AlertText(const CString& text) override
    {
        texts.push_back(Narrow(text));
        return IDOK;
    }
    bool Ask(int textId) override
    {
        questions.push_back(textId);
        return answer;
    }
    // Fills in the ids even when the choice is cancelled. The dialog must go by the return value,
    // and a test with chooses set to false would catch it using the list anyway.
    bool ChooseDevices(std::vector<int>& ids) override
    {
        ids = chosen;
        return chooses;
    }
    // Always confirms with auto-close off and 600 seconds, the values a test later looks for in
    // the stored entry.
    bool RunParamDialog(int& autoClose, int& seconds) override
    {
        autoClose = 0;
        seconds = 600;
        return true;
    }
    void OpenFolder(const CString& folder) override { opened.push_back(folder); }
};

// Collects the range message as text. The dialog is created modeless in its test, so OK can be
// sent and the window examined afterwards.
class TestParam : public CDlgAlarmParam {
public:
    using CDlgAlarmParam::CDlgAlarmParam;
    std::vector<std::string> texts;
    int ended = 0;

protected:
    int AlertText(const CString& text) override
    {
        texts.push_back(Narrow(text));
        return IDOK;
    }
};

// Ids of the made devices. The tests expect the stored records in ascending order of these
// numbers.
enum Device { kMdvr = 11, kDvs = 12, kMobile = 13, kClassEight = 14, kOther = 15 };

class AlarmLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any device or dialog exists, so that whatever asks the host for a flag
        // finds this one.
        CDevTreeHost::Install(&m_host);
        DevInfoRecord mdvr = DevTest::MakeRecord(kMdvr, "m1", "mdvr", 1, 4);
        DevTest::PutU8(&mdvr, 232, 10);  // inputs 1..10
        // The name of the first input, which the type list must show instead of a made-up caption.
        DevTest::PutText(&mdvr, 492, "door", 16);
        DevInfoRecord dvs = DevTest::MakeRecord(kDvs, "d1", "dvs", 3, 2);
        // Two inputs, which appear as types 19 and 20 in this device's list.
        DevTest::PutU8(&dvs, 776, 2);
        DevInfoRecord mobile = DevTest::MakeRecord(kMobile, "p1", "mobile", 2, 1);
        DevInfoRecord eight = DevTest::MakeRecord(kClassEight, "e1", "eight", 2, 1);
        DevTest::PutU8(&eight, 200, 8);
        DevInfoRecord other = DevTest::MakeRecord(kOther, "o1", "other", 1, 2);
        DevTest::MergeRecords(CDevStore::GetInstance(), {mdvr, dvs, mobile, eight, other});
        // The stores are singletons shared by all tests in the process. The linkage store is
        // emptied and pointed at this test's own folder, so no record of an earlier test shows
        // through.
        CAlarmLinkStore::GetInstance().Clear();
        CAlarmLinkStore::GetInstance().Load(CString(m_store.Path().c_str()));
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    }
    // The dialog goes first, while the stores and the host it works with still exist. The host is
    // uninstalled before m_host is destroyed with the fixture. The handle is checked because a
    // test may have stopped before the dialog was created.
    void TearDown() override
    {
        if (m_dlg.GetSafeHwnd())
            m_dlg.DestroyWindow();
        m_parent.DestroyWindow();
        CAlarmLinkStore::GetInstance().Clear();
        CDevStore::GetInstance().DeleteAll();
        CDevTreeHost::Install(nullptr);
    }
    void Open()
    {
        ASSERT_TRUE(m_dlg.Create(CDlgAlarmLink::IDD, &m_parent));
        // Shown, so that a refused field can take the focus.
        m_dlg.ShowWindow(SW_SHOW);
    }
    // Selects through the tree so that the dialog's own selection handling runs. The dialog can
    // refuse the change, so the result is true only if the selection really ended up on the item;
    // one test relies on the false.
    bool SelectDevice(int id)
    {
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_dlg.GetTree(), id);
        return item && m_dlg.GetTree().SelectItem(item) && m_dlg.GetTree().GetSelectedItem() == item;
    }
    HWND Item(int id) { return ::GetDlgItem(m_dlg.GetSafeHwnd(), id); }
    // Pairs each shown caption with the alarm type number kept as the item's data, in the order of
    // the list.
    std::vector<std::pair<std::string, int>> Types()
    {
        std::vector<std::pair<std::string, int>> types;
        HWND list = Item(IDC_ALARMLINK_TYPES);
        const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            types.emplace_back(Narrow(text), static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, i, 0)));
        }
        return types;
    }
    std::vector<int> TypeNumbers()
    {
        std::vector<int> numbers;
        for (const auto& type : Types())
            numbers.push_back(type.second);
        return numbers;
    }
    // Reads the type from the combo box itself, not from the dialog's state, so a test can tell
    // whether the two agree. It gives -1 when nothing is selected.
    int SelectedType()
    {
        HWND list = Item(IDC_ALARMLINK_TYPES);
        const int index = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
        return index < 0 ? -1 : static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, index, 0));
    }
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand as a user's choice
    // would cause it. A type that is not listed leaves the selection as it was, but the
    // notification still goes out.
    void ChooseType(int type)
    {
        HWND list = Item(IDC_ALARMLINK_TYPES);
        const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, i, 0)) == type)
                ::SendMessageW(list, CB_SETCURSEL, i, 0);
        m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARMLINK_TYPES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    // Sending WM_COMMAND straight to the dialog skips the button's own work, so the four check
    // boxes are toggled first. Otherwise the handler would read the old state. A new check box has
    // to be added to this condition.
    void Click(int id)
    {
        HWND button = Item(id);
        if (id == IDC_ALARMLINK_SOUND || id == IDC_ALARMLINK_PREVIEW || id == IDC_ALARMLINK_RECORD ||
            id == IDC_ALARMLINK_MAPLOCK)
            ::SendMessageW(button, BM_SETCHECK, ::SendMessageW(button, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED,
                           0);
        m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    void Type(int id, LPCWSTR text) { ::SetWindowTextW(Item(id), text); }
    std::string FieldText(int id)
    {
        const std::wstring text = ::WindowText(Item(id));
        return Narrow(text.c_str());
    }
    // Takes seconds since midnight: 36000 is 10:00:00.
    void SetTime(int id, int seconds)
    {
        SYSTEMTIME time = CDlgAlarmLink::TimeOfDay(seconds);
        ::SendMessageW(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    // A device without a record of its own gets the default from the store, so a filled record
    // does not prove that something was saved for this id. StoredIds answers that.
    AlarmLinkRecord Stored(int id)
    {
        AlarmLinkRecord record;
        CAlarmLinkStore::GetInstance().Get(id, &record);
        return record;
    }
    // Reads the file and not the store, so it shows what was really written. The file is a plain
    // row of records with the device id in the first four bytes; an incomplete record at the end
    // is ignored.
    std::vector<int> StoredIds()
    {
        std::vector<int> ids;
        const std::string file = TempFolder::ReadFile(m_store.File(L"action"));
        for (size_t at = 0; at + sizeof(AlarmLinkRecord) <= file.size(); at += sizeof(AlarmLinkRecord)) {
            int id = 0;
            memcpy(&id, file.data() + at, 4);
            ids.push_back(id);
        }
        return ids;
    }

    FlagHost m_host;
    // Text 30033 gets a format of its own because the dialog fills in two numbers. The test then
    // sees the limits as "t30033 30..1800".
    TestLanguage m_lang{
        {30001, 30002, 30003, 30004, 30005, 30006, 30007, 30009, 30010, 30011, 30012, 30013, 30020, 30021,
         30022, 30023, 30024, 30025, 30026, 30027, 30028, 30029, 30030, 30031, 30032, 30034, 39041, 39764,
         16054, 16055, 11003, 31004, 64008, 10010, 31005, 31006, 31012, 31024, 31025, 31008, 31013, 31023,
         31011, 31068, 31069, 31072, 31029, 31031, 31033, 31030, 31032, 31034, 31027, 31028, 22500, 22501},
        {{30033, "t30033 %d..%d"}}};
    TempFolder m_store;
    TempFolder m_sounds;
    CWnd m_parent;
    // Built from m_parent and m_sounds, so both must stay declared above it: members are
    // initialised in order of declaration and destroyed in reverse.
    TestLink m_dlg{&m_parent, CString(m_sounds.Path().c_str()), nullptr};
};
}  // namespace

TEST_F(AlarmLinkTest, EachDeviceKindListsItsAlarmTypes)
{
    Open();
    ExpectControlsBelowTheTitleBar(m_dlg.GetSafeHwnd());
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_ALARMLINK_SAVE))) << "no device yet";
    EXPECT_EQ(-1, m_dlg.GetCurrentDevice());
    ASSERT_TRUE(SelectDevice(kClassEight));
    const auto eight = Types();
    ASSERT_GE(eight.size(), 2u);
    // For this device type 2 gets a numbered caption, and a second, similar entry with type 48
    // follows it. The plain mobile below lists neither the number nor type 48.
    EXPECT_EQ(std::make_pair(std::string("t31004(1)t64008"), 2), eight[0]);
    EXPECT_EQ(std::make_pair(std::string("t31004(5)t64008"), 48), eight[1]);
    EXPECT_EQ((std::vector<int>{2, 48, 3, 4, 10, 15, 18, 27, 28}), TypeNumbers()) << "a mobile lists no inputs";

    ASSERT_TRUE(SelectDevice(kDvs));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 10, 15, 19, 20}), TypeNumbers());
    ASSERT_TRUE(SelectDevice(kMobile));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 10, 15, 18, 27, 28}), TypeNumbers());
    ASSERT_TRUE(SelectDevice(kMdvr));
    // The sequence is the order on screen and is not sorted. The last ten, 19 to 26 and then 41
    // and 42, are the ten inputs given to this device in SetUp.
    const std::vector<int> mdvr = {2,  3,  4,  10, 15, 18, 6,  11, 14, 9,  46, 47, 49, 29, 31, 33,
                                   30, 32, 34, 27, 28, 19, 20, 21, 22, 23, 24, 25, 26, 41, 42};
    EXPECT_EQ(mdvr, TypeNumbers());
    // Position 21 counted from zero is type 19, the first input, so it shows the name written into
    // the record.
    EXPECT_EQ("door", Types()[21].first);
    // Choosing a device also chooses the first type of its list, which the other tests rely on
    // when they edit without calling ChooseType.
    EXPECT_EQ(2, SelectedType());
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_ALARMLINK_SAVE)));
    EXPECT_EQ(kMdvr, m_dlg.GetCurrentDevice());
    // The root is no device: the controls go off.
    ASSERT_TRUE(m_dlg.GetTree().SelectItem(m_dlg.GetTree().GetRootItem()));
    EXPECT_EQ(-1, m_dlg.GetCurrentDevice());
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_ALARMLINK_SAVE)));
}

TEST_F(AlarmLinkTest, AnAllZeroEntryShowsZeroesAndRefusesSoundUntilACountIsGiven)
{
    Open();
    ASSERT_TRUE(SelectDevice(kMdvr));
    ChooseType(27);
    EXPECT_EQ(27, m_dlg.GetCurrentType());
    EXPECT_EQ("0", FieldText(IDC_ALARMLINK_COUNT));
    EXPECT_EQ("0", FieldText(IDC_ALARMLINK_RECORD_SECONDS));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_ALARMLINK_COUNT)));
    // Switching the sound on enables the count but leaves it at 0, so the save that follows must
    // be refused.
    Click(IDC_ALARMLINK_SOUND);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_ALARMLINK_COUNT)));
    EXPECT_TRUE(m_dlg.IsChanged());
    Click(IDC_ALARMLINK_SAVE);
    EXPECT_EQ(std::vector<int>{30021}, m_dlg.alerts);
    // The refused field gets the focus, which works only because Open shows the dialog.
    EXPECT_EQ(Item(IDC_ALARMLINK_COUNT), ::GetFocus());
    EXPECT_FALSE(FileExists(m_store.File(L"action").c_str())) << "nothing stored";
    Type(IDC_ALARMLINK_COUNT, L"4");
    Click(IDC_ALARMLINK_SAVE);
    // The alerts add up over the whole test, so the earlier refusal comes first and the new
    // message last.
    EXPECT_EQ((std::vector<int>{30021, 10010}), m_dlg.alerts);
    EXPECT_FALSE(m_dlg.IsChanged());
    const AlarmLinkRecord stored = Stored(kMdvr);
    EXPECT_EQ(kMdvr, stored.nValue0);
    // Type 27 is kept in entries[25], while type 2 is kept in entries[16]. The index is therefore
    // not the type number less a constant, and a test has to use the right slot.
    EXPECT_EQ(1, stored.entries[25].nSound);
    EXPECT_EQ(4, stored.entries[25].nPlayCount);
    EXPECT_EQ(std::vector<int>{kMdvr}, StoredIds());
}

TEST_F(AlarmLinkTest, ABadCountKeepsTheTypeAndABackwardPeriodIsRefused)
{
    Open();
    ASSERT_TRUE(SelectDevice(kMdvr));
    Click(IDC_ALARMLINK_SOUND);
    Type(IDC_ALARMLINK_COUNT, L"11");
    // Leaving a type checks its entry first. The count of 11 is too high, so the combo box must go
    // back to type 2.
    ChooseType(3);
    EXPECT_EQ(std::vector<int>{30021}, m_dlg.alerts);
    EXPECT_EQ(2, SelectedType());
    // Checked beside the control: if only one of them went back, later edits would land in the
    // wrong entry.
    EXPECT_EQ(2, m_dlg.GetCurrentType());

    Type(IDC_ALARMLINK_COUNT, L"2");
    SetTime(IDC_ALARMLINK_START, 36000);
    // One second before the start. Equal times are accepted, as the save further down shows.
    SetTime(IDC_ALARMLINK_END, 35999);
    Click(IDC_ALARMLINK_SAVE);
    EXPECT_EQ((std::vector<int>{30021, 30026}), m_dlg.alerts);
    EXPECT_FALSE(FileExists(m_store.File(L"action").c_str()));

    // Record seconds out of range name the range; in range, the period and the entry are stored.
    SetTime(IDC_ALARMLINK_END, 36000);
    Click(IDC_ALARMLINK_RECORD);
    // One below the lower limit. The refusal must name both limits, and the upper one, 1800, is
    // then accepted.
    Type(IDC_ALARMLINK_RECORD_SECONDS, L"29");
    Click(IDC_ALARMLINK_SAVE);
    EXPECT_EQ(std::vector<std::string>{"t30033 30..1800"}, m_dlg.texts);
    Type(IDC_ALARMLINK_RECORD_SECONDS, L"1800");
    Click(IDC_ALARMLINK_PARAMS);
    Click(IDC_ALARMLINK_SAVE);
    const AlarmLinkRecord stored = Stored(kMdvr);
    EXPECT_EQ(36000, stored.nWindowStart);
    EXPECT_EQ(36000, stored.nWindowEnd);
    EXPECT_EQ(1, stored.nArmed);
    EXPECT_EQ(2, stored.entries[16].nPlayCount);
    EXPECT_EQ(1800, stored.entries[16].sRecordSeconds);
    EXPECT_EQ(0, stored.entries[16].nAutoClose);
    EXPECT_EQ(600, stored.entries[16].wAutoCloseSeconds);
}

TEST_F(AlarmLinkTest, SaveAndCopyStoresOnlyTheChosenDevices)
{
    Open();
    ASSERT_TRUE(SelectDevice(kMdvr));
    Click(IDC_ALARMLINK_PREVIEW);
    // Given out of order and without the current device. The file is expected in ascending order,
    // 12 before 15, and device 11 must not appear in it.
    m_dlg.chosen = {kOther, kDvs};
    Click(IDC_ALARMLINK_SAVE_COPY);
    EXPECT_EQ(std::vector<int>{10010}, m_dlg.alerts);
    EXPECT_EQ((std::vector<int>{kDvs, kOther}), StoredIds());
    EXPECT_EQ(1, Stored(kOther).entries[16].nPreview);
    // The copy must carry the id of the device it was made for and not that of the device it came
    // from.
    EXPECT_EQ(kOther, Stored(kOther).nValue0);
    EXPECT_EQ(0, Stored(kMdvr).entries[16].nPreview) << "the current device keeps its stored record";
    // The edit stays in the dialog's working record although the current device's stored one did
    // not change, and it no longer counts as unsaved.
    EXPECT_EQ(1, m_dlg.GetWorkingRecord().entries[16].nPreview);
    EXPECT_FALSE(m_dlg.IsChanged());
    // A cancelled or empty choice stores nothing.
    m_dlg.chosen = {};
    Click(IDC_ALARMLINK_SAVE_COPY);
    // The ids are filled in this time but the choice is cancelled, so device 13 must not be
    // stored.
    m_dlg.chooses = false;
    m_dlg.chosen = {kMobile};
    Click(IDC_ALARMLINK_SAVE_COPY);
    EXPECT_EQ((std::vector<int>{kDvs, kOther}), StoredIds());
}

TEST_F(AlarmLinkTest, TheDefaultIsSetLoadedAndAskedAboutWhenLeft)
{
    Open();
    ASSERT_TRUE(SelectDevice(kMdvr));
    Click(IDC_ALARMLINK_MAPLOCK);
    // Writes the default only. The edit still counts as unsaved for the current device, and that
    // is what brings up the question when another device is selected.
    Click(IDC_ALARMLINK_SET_DEFAULT);
    EXPECT_TRUE(m_dlg.alerts.empty()) << "no message";
    // The map lock box is kept in nMonitor. Device 13 has no record, so the value can only come
    // from the default.
    EXPECT_EQ(1, Stored(kMobile).entries[16].nMonitor) << "a device without a record has the new default";
    EXPECT_TRUE(FileExists(m_store.File(L"default").c_str()));

    // Cancel on the question drops the change and the selection moves.
    m_dlg.answer = false;
    ASSERT_TRUE(SelectDevice(kDvs));
    EXPECT_EQ(std::vector<int>{30020}, m_dlg.questions);
    EXPECT_FALSE(FileExists(m_store.File(L"action").c_str()));

    // Load default counts as a change: OK on the question saves it.
    Click(IDC_ALARMLINK_LOAD_DEFAULT);
    EXPECT_TRUE(m_dlg.IsChanged());
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(Item(IDC_ALARMLINK_MAPLOCK), BM_GETCHECK, 0, 0));
    m_dlg.answer = true;
    ASSERT_TRUE(SelectDevice(kMobile));
    // The record saved is that of the device being left, not of the one just selected.
    EXPECT_EQ(std::vector<int>{kDvs}, StoredIds());
    EXPECT_EQ((std::vector<int>{30020, 30020}), m_dlg.questions);

    // A save that fails its check keeps the selection where it is.
    Click(IDC_ALARMLINK_SOUND);
    Type(IDC_ALARMLINK_COUNT, L"0");
    // The answer is still OK, so the dialog tries to save first. A count of 0 with the sound on
    // fails the check, and the selection must not move, or the edit would be lost.
    ASSERT_FALSE(SelectDevice(kMdvr));
    EXPECT_EQ(kMobile, m_dlg.GetCurrentDevice());
}

// The file cannot be replaced: the old one stays and the operator is told, instead of "saved".
TEST_F(AlarmLinkTest, AFailedWriteSaysSoAndKeepsTheOldFile)
{
    Open();
    ASSERT_TRUE(SelectDevice(kMdvr));
    Click(IDC_ALARMLINK_SAVE);
    ASSERT_EQ(std::vector<int>{10010}, m_dlg.alerts);
    const std::string before = TempFolder::ReadFile(m_store.File(L"action"));
    // A folder that occupies the name of the new file makes writing it fail. The next line does
    // the same for the default.
    ASSERT_TRUE(CreateDirectoryW(m_store.File(L"action.new").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(m_store.File(L"default.new").c_str(), nullptr));
    Click(IDC_ALARMLINK_PREVIEW);
    Click(IDC_ALARMLINK_SAVE);
    EXPECT_EQ((std::vector<int>{10010, 22500}), m_dlg.alerts);
    // Equal bytes show that the old file was neither cut short nor partly rewritten.
    EXPECT_EQ(before, TempFolder::ReadFile(m_store.File(L"action")));
    Click(IDC_ALARMLINK_SET_DEFAULT);
    EXPECT_EQ((std::vector<int>{10010, 22500, 22500}), m_dlg.alerts);
    RemoveDirectoryW(m_store.File(L"action.new").c_str());
    RemoveDirectoryW(m_store.File(L"default.new").c_str());
}

TEST_F(AlarmLinkTest, TheSoundListOffersStorableNamesAndFollowsTheFolder)
{
    TempFolder::WriteFile(m_sounds.File(L"siren.wav"), "RIFF");
    // This name has 32 characters and the next one 31. Only the shorter is offered, and the text
    // file is not listed either.
    TempFolder::WriteFile(m_sounds.File(L"a-name-of-exactly-32-bytes-x.wav"), "RIFF");
    TempFolder::WriteFile(m_sounds.File(L"a-name-of-exactly-31-bytes-.wav"), "RIFF");
    TempFolder::WriteFile(m_sounds.File(L"notes.txt"), "x");
    Open();
    auto listed = [this] {
        std::vector<std::string> names;
        HWND list = Item(IDC_ALARMLINK_SOUNDS);
        for (int i = 0; i < static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i) {
            wchar_t text[128] = {};
            ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            names.push_back(Narrow(text));
        }
        // The folder's order is not fixed, so the names are sorted. The first item is the empty
        // choice and stays in place, which lets the comparison also prove that it comes first.
        std::sort(names.begin() + 1, names.end());
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{"", "a-name-of-exactly-31-bytes-.wav", "siren.wav"}), listed());
    ASSERT_TRUE(SelectDevice(kMdvr));
    Click(IDC_ALARMLINK_SOUND);
    HWND list = Item(IDC_ALARMLINK_SOUNDS);
    ::SendMessageW(list, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(L"a-name-of-exactly-31-bytes-.wav"));
    // Selecting by message does not notify the dialog, so the change is reported by hand;
    // otherwise the entry would keep its old file.
    m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARMLINK_SOUNDS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Click(IDC_ALARMLINK_SAVE);
    EXPECT_STREQ("a-name-of-exactly-31-bytes-.wav", Stored(kMdvr).entries[16].szSoundFile);

    // A file copied in meanwhile is listed at the next activation, the choice kept.
    TempFolder::WriteFile(m_sounds.File(L"bell.wav"), "RIFF");
    // Activation makes the dialog read the folder again. The list is refilled, and the chosen name
    // has to be found again by its text because its position may have changed.
    m_dlg.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ((std::vector<std::string>{"", "a-name-of-exactly-31-bytes-.wav", "bell.wav", "siren.wav"}), listed());
    EXPECT_EQ("a-name-of-exactly-31-bytes-.wav", Narrow(m_dlg.GetCurrentSoundFile()));
    const std::wstring shown = ::WindowText(list);
    EXPECT_EQ("a-name-of-exactly-31-bytes-.wav", Narrow(shown.c_str()));
}

TEST_F(AlarmLinkTest, BrowseOpensTheProgramsSoundFolderQuoted)
{
    Open();
    Click(IDC_ALARMLINK_BROWSE);
    const CString folder = CString(GetProgramFolder()) + L"AlarmWav";
    // The test holds whether or not the program's folder contains AlarmWav: an existing folder
    // must be opened exactly once, a missing one not at all. The path is shown in both cases.
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        EXPECT_TRUE(m_dlg.opened.empty());
    else
        EXPECT_EQ(std::vector<CString>{folder}, m_dlg.opened);
    EXPECT_EQ(Narrow(folder), FieldText(IDC_ALARMLINK_SOUND_FOLDER));
}

TEST(AlarmParam, ACloseTimeOutOfRangeKeepsTheDialogOpen)
{
    TestLanguage lang{{39041, 39024, 39031, 39032, 39021, 10001, 10003}, {{39030, "t39030 %d..%d"}}};
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    {
        // Starts with auto-close on and 30 seconds, so the seconds field is enabled at first.
        TestParam dialog(&parent, 1, 30);
        ASSERT_TRUE(dialog.Create(CDlgAlarmParam::IDD, &parent));
        ExpectControlsBelowTheTitleBar(dialog.GetSafeHwnd());
        HWND seconds = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_ALARMPARAM_SECONDS);
        EXPECT_TRUE(::IsWindowEnabled(seconds));
        ::SetWindowTextW(seconds, L"4");
        // 4 is one below the lower limit of 5, so OK must show the range and leave the window in
        // place.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(std::vector<std::string>{"t39030 5..1800"}, dialog.texts);
        EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
        // Off greys the field out; 1800 is taken.
        HWND box = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_ALARMPARAM_AUTOCLOSE);
        ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        // BM_SETCHECK changes the box silently; the click is sent so that the dialog updates the
        // seconds field.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARMPARAM_AUTOCLOSE, BN_CLICKED), reinterpret_cast<LPARAM>(box));
        EXPECT_FALSE(::IsWindowEnabled(seconds));
        ::SetWindowTextW(seconds, L"1800");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Still the one message from the refused 4, so the second OK was accepted.
        EXPECT_EQ(1u, dialog.texts.size());
        EXPECT_EQ(0, dialog.GetAutoClose());
        EXPECT_EQ(1800, dialog.GetSeconds());
    }
    parent.DestroyWindow();
}

// Listen plays the chosen file of the sound folder once through the given player: the recording of
// the test's own PulseAudio hears the beep's 880 Hz.
TEST(AlarmLinkListen, ListenPlaysTheChosenSoundOnce)
{
    const CString folder = CString(GetProgramFolder()) + L"AlarmWav\\";
    // The test needs the real sound file beside the program and stops here if it is not there.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder + L"beep.wav"));
    TestLanguage lang{{30001, 11003, 16055}};
    FlagHost host;
    CDevTreeHost::Install(&host);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CMciSoundPlayer player;
    std::vector<std::string> played;
    std::vector<int16_t> heard;
    {
        // Notes the path and count the dialog passes on, then really plays the file. The player is
        // declared outside this block so that it outlives the dialog that calls it.
        TestLink dialog(&parent, folder, [&](LPCWSTR path, int count) {
            played.push_back(Narrow(path) + " " + std::to_string(count));
            player.Play(parent.GetSafeHwnd(), path);
        });
        ASSERT_TRUE(dialog.Create(CDlgAlarmLink::IDD, &parent));
        HWND list = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_ALARMLINK_SOUNDS);
        // The empty item plays nothing.
        ::SendMessageW(list, CB_SETCURSEL, 0, 0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARMLINK_LISTEN, BN_CLICKED), 0);
        EXPECT_TRUE(played.empty());
        ASSERT_NE(CB_ERR, ::SendMessageW(list, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(L"beep.wav")));
        CWaveRecorder recorder(2000);
        // Opened before the click so that the start of the sound is recorded too.
        ASSERT_TRUE(recorder.Open());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARMLINK_LISTEN, BN_CLICKED), 0);
        EXPECT_TRUE(PumpUntil([&] { return recorder.Full(); }));
        heard = recorder.Samples();
        player.Stop();
        dialog.DestroyWindow();
    }
    // One entry, ending in 1, shows a single call asking for a single play. The empty item clicked
    // earlier added nothing.
    EXPECT_EQ(std::vector<std::string>{Narrow(folder) + "beep.wav 1"}, played);
    EXPECT_GE(CountToneBlocks(heard.data(), heard.size(), 880), 3) << "three 150 ms beeps";
    // The second tone must be absent, so a wrong file that happens to contain 880 Hz as well would
    // still be noticed.
    EXPECT_EQ(0, CountToneBlocks(heard.data(), heard.size(), 988)) << "another file played";
    parent.DestroyWindow();
    // The host is a local object, so the global pointer to it is cleared before the function ends.
    CDevTreeHost::Install(nullptr);
}

// Alarm sounds start and stop at alarm rate. The wave driver ends a play on a thread of its own,
// which may still run the driver's code after the close has returned; with the driver unloaded at
// its last device's close, that thread crashed the client at an address of no module.
TEST(AlarmLinkListen, PlaysClosedAtOnceLeaveTheWaveDriversCodeInPlace)
{
    const CString path = CString(GetProgramFolder()) + L"AlarmWav\\beep.wav";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    {
        CMciSoundPlayer player;
        // Stopping right after each start closes the device while its play is still ending, and
        // twenty rounds give that overlap many chances. Both calls return 0 on success.
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(0u, player.Play(parent.GetSafeHwnd(), path)) << "play " << i;
            ASSERT_EQ(0u, player.Stop()) << "play " << i;
        }
    }
    // Looked up after the player is gone, when no device of this test is open any more. Only then
    // does a loaded module show that the driver stays in the process.
    EXPECT_NE(nullptr, GetModuleHandleW(L"mciwave.dll")) << "the wave driver went with its last device";
    // Handles messages the plays may have posted to the parent window before it is destroyed.
    Pump();
    parent.DestroyWindow();
}
