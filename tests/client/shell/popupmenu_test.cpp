// The popup menus: entries, texts and check marks over rights, feature bits, display flags, server
// switches, settings and device state, read back from real menus; the map's vehicle menu from
// geoboard's log.
#include <gtest/gtest.h>
#include <windows.h>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "core/clientconfig.h"
#include "cmenu.h"
#include "devtesthelpers.h"
#include "langfile.h"
#include "paths.h"
#include "shell/popupmenubuilder.h"
#include "serverrights.h"
#include "tempfolder.h"
#include "core/useroptions.h"

using namespace DevTest;

namespace {
// Every text the builder looks up; the test language gives id N the text "tN".
const std::initializer_list<int> kTextIds = {
    39503, 39504, 39505, 39501, 39502, 16007, 16008, 16015, 16016, 16066, 16067, 16079, 16098, 16068, 16069,
    16096, 16097, 16080, 16100, 16078, 68000, 68001, 64007, 16076, 16070, 16071, 16072, 16073, 16074, 16075,
    67000, 64100, 64101, 64102, 64103, 64104, 64105, 64108, 64109, 16121, 16120, 39506, 39507, 39521, 27056,
    27051, 37023, 20013, 10026, 33042, 33020, 33002, 33032, 33035, 33018, 69000, 27086, 10006, 10007, 10023,
    10008, 10024, 69311, 69312, 10011, 33027, 16081, 25023, 25024, 25051, 10033, 34006, 39781, 60014};

// One line per item: "-" for a separator, "text>command" for an entry with "*" when checked, and
// "text[sub items]" for a sub-menu. Flags are read back from the menu itself.
std::string Describe(HMENU menu)
{
    // Items are read by position, because separators have no command to look them up by, and a
    // sub-menu is described by a recursive call. A menu without items gives an empty string, which
    // is what the tests expect when nothing may be offered.
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += " | ";
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        // The buffer takes 127 characters plus the closing zero; a longer text comes back cut.
        wchar_t text[128] = {};
        GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
        // Each wide character is narrowed on its own, so the result is readable for plain ASCII
        // texts such as the "tN" ones. Other characters would lose their upper bits.
        out += std::string(text, text + wcslen(text));
        // A sub-menu has to be handled before the command number is read: GetMenuItemID returns -1
        // for an item that opens one.
        if (state & MF_POPUP) {
            out += "[" + Describe(GetSubMenu(menu, i)) + "]";
            continue;
        }
        out += ">" + std::to_string(GetMenuItemID(menu, i));
        if (state & MF_CHECKED)
            out += "*";
    }
    return out;
}

// Display flags 0..27 as at start (all set but 11 and 12), then the listed ones cleared or set.
void SetDisplayFlags(std::initializer_list<int> cleared, std::initializer_list<int> set = {})
{
    // The listed flags are applied after the defaults and the cleared ones before the set ones, so
    // an index in both lists ends up set. Indexes must lie below kFlagCount. The whole array is
    // handed over, so a call replaces what an earlier call left: SetDisplayFlags({9}) followed by
    // SetDisplayFlags({}) has flag 9 set again.
    uint8_t flags[CClientOptions::kFlagCount];
    memset(flags, 1, sizeof(flags));
    flags[11] = 0;
    flags[12] = 0;
    for (int i : cleared)
        flags[i] = 0;
    for (int i : set)
        flags[i] = 1;
    CClientOptions::GetInstance().SetFromServer(flags, sizeof(flags));
}

// These three globals play the running sessions. A test writes them directly, and the query
// functions below answer the builder from them. They outlive a test, which is why SetUp clears
// them.
std::set<std::vector<int>> g_recording;  // {device id, channel, stream kind}
std::vector<int> g_listening;            // {device id, channel}
std::wstring g_talking;

// The comparison is by text, so a device counts as talked to when its number equals the stored
// one, "D7" for the devices made by Device().
bool IsTalkingTo(LPCWSTR number) { return g_talking == number; }
// Device and channel must both match. The empty list that SetUp leaves equals no pair, so nothing
// is being listened to.
bool IsListeningTo(int device, int channel) { return g_listening == std::vector<int>{device, channel}; }
// The full triple is looked up: a recording of stream kind 1 on a channel says nothing about kind
// 0 on the same channel.
bool IsRecording(int device, int channel, int kind) { return g_recording.count({device, channel, kind}) != 0; }

// Gives each test the same starting point and one real menu to fill. Rights, feature bits,
// switches, display flags and settings live in process-wide objects, so a test changes them freely
// and the next SetUp puts them back.
class PopupMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test language has to be in place before a menu is built, since the expected entries
        // are written with its "tN" texts.
        m_pLanguage.reset(new TestLanguage(kTextIds));
        // Settings are read from and written to temporary folders, so a value stored by one test
        // does not reach the next one or a real installation.
        GetAppSettings().Init(DataFolder().c_str(), m_program.Path().c_str());
        GetAppSettings().SetDownloadPath(m_data.File(L"DOWNLOAD_FILE\\").c_str());
        GetAppSettings().SetCapturePath(m_data.File(L"CAPTURE_IMAGE\\").c_str());
        GetAppSettings().Map().LoadMapKeys();
        // The start state is the most permissive one: all rights, no feature bits and all 32
        // switches on. Each test then takes something away, so a missing entry can be traced to
        // that one change.
        GrantAllRights();
        CFeatureBits::GetInstance().SetMask(0);
        SetSwitches(0xFFFFFFFFu);
        SetDisplayFlags({});
        CClientOptions::GetInstance().SetEventListFlag(1);
        // A session left over from an earlier test would turn a start entry into a stop entry.
        g_recording.clear();
        g_listening.clear();
        g_talking.clear();
        SetPopupMenuSessionQueries({IsTalkingTo, IsListeningTo, IsRecording});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a menu
        // that was not created. TearDown still runs.
        ASSERT_TRUE(m_menu.CreatePopupMenu());
    }
    void TearDown() override
    {
        // The query functions are withdrawn and the rights emptied so that later tests in the same
        // program do not inherit this fixture's state. Switches and display flags are left as they
        // are; SetUp sets them itself.
        SetPopupMenuSessionQueries({nullptr, nullptr, nullptr});
        SetRights({});
        CFeatureBits::GetInstance().SetMask(0);
        m_pLanguage.reset();
    }
    // Drops the last character, so Path() must be non-empty and end with its separator. The file
    // names appended directly to it elsewhere rely on the same ending.
    std::wstring DataFolder() const { return m_data.Path().substr(0, m_data.Path().size() - 1); }
    void WriteConfig(LPCWSTR section, LPCWSTR key, LPCWSTR value)
    {
        // The full path matters: with a bare file name Windows would look in its own folder. The
        // file is created when missing. Tests write here after Init and expect the next built menu
        // to follow the new value.
        WritePrivateProfileStringW(section, key, value, m_data.File(L"config.ini").c_str());
    }
    // The menu built afresh by one call.
    template <typename Fill>
    std::string Build(Fill fill)
    {
        // Emptying the menu and starting again at position 0 keeps builds independent. The filled
        // menu stays in m_menu after the call, so a test can go on to read the flags of the last
        // build.
        m_menu.DeleteAllItems();
        int position = 0;
        fill(&m_menu, position);
        // Separators count as positions too. A builder method that inserts without advancing the
        // position, or the reverse, would put later entries in the wrong place; this catches it
        // even where the text looks right.
        EXPECT_EQ(m_menu.GetMenuItemCount(), position) << "the running position follows the entries";
        return Describe(m_menu);
    }
    static std::unique_ptr<CDevBase> Device(int type, int online = 1, int ability = 0, int channels = 4, int kind = 0,
                                            int sub = 0)
    {
        // Id 7 and number "D7" are what the session globals have to name to mean this device. The
        // numbers passed to PutI32 and PutU8 are byte offsets in the record: 100 for the ability
        // bits, 200 for the kind and 203 for the sub kind.
        DevInfoRecord r = MakeRecord(7, "D7", "bus 7", type, channels, online);
        PutI32(&r, 100, ability);
        PutU8(&r, 200, static_cast<uint8_t>(kind));
        PutU8(&r, 203, static_cast<uint8_t>(sub));
        return std::unique_ptr<CDevBase>(MakeDevice(r));
    }
    // A device whose service ended a month ago (service state 256).
    static std::unique_ptr<CDevBase> ExpiredDevice(int type)
    {
        // The device is online with four channels and ability bits 1 to 3 set, so apart from the
        // ended service it would qualify for entries. The end time lies 40 days back: 86400 * 40 =
        // 3456000 seconds before now.
        DevInfoRecord r = MakeRecord(9, "D9", "old bus", type, 4, 1);
        PutI32(&r, 100, 0xE);
        PutU8(&r, 216, 1);
        PutI32(&r, 220, static_cast<int32_t>(time(nullptr) - 86400 * 40));
        return std::unique_ptr<CDevBase>(MakeDevice(r));
    }

    // The builder is shared by all tests and gets its target menu and position with each call, so
    // one call chain can fill a menu step by step.
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    TempFolder m_data;
    TempFolder m_program;
    std::unique_ptr<TestLanguage> m_pLanguage;
    CMenu m_menu;
};
}

TEST_F(PopupMenus, SeparatorsNeverStartAMenuExceptTheVehicleCommandsOwn)
{
    // At position 0 the separator is dropped and the position stays 0, so callers can ask for one
    // without checking whether anything stands before it.
    EXPECT_EQ("", Build([&](CMenu* m, int& p) { builder.PopupMenuAddSeparator(m, p); }));
    // The device is destroyed when the lambda returns, before the menu is described: an entry
    // carries its text and command and needs no living device.
    EXPECT_EQ("t16007>32818 | -", Build([&](CMenu* m, int& p) {
                  auto device = Device(1);
                  builder.PopupMenuAddPreview(m, p, device.get());
                  builder.PopupMenuAddSeparator(m, p);
              }));
    // Flags read straight from the menu: a separator is MF_SEPARATOR, an entry a plain string.
    EXPECT_EQ(static_cast<UINT>(MF_SEPARATOR), GetMenuState(m_menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // A plain string entry has no flag of its own, since MF_STRING is 0. It is recognised by the
    // absence of the others.
    EXPECT_EQ(0u, GetMenuState(m_menu, 0, MF_BYPOSITION) & (MF_SEPARATOR | MF_CHECKED | MF_POPUP));
    // Ability bit 3 alone (value 8) gives the t16076 entry, and its separator comes first even in
    // an empty menu. This differs from PopupMenuAddSeparator and is the exception in the test's
    // name.
    auto sms = Device(1, 1, 1 << 3);
    EXPECT_EQ("- | t16076>32898",
              Build([&](CMenu* m, int& p) { builder.PopupMenuAddVehicleCommands(m, p, sms.get()); }));
    // 0xE is bits 1, 2 and 3 together: 2 + 4 + 8. Bit 3 gives t16076, bit 1 the pair t16070 and
    // t16071, bit 2 the pair t16072 and t16073, with a separator between the groups.
    auto all = Device(1, 1, 0xE);
    EXPECT_EQ("- | t16076>32898 | - | t16070>32894 | t16071>32895 | - | t16072>32896 | t16073>32897",
              Build([&](CMenu* m, int& p) { builder.PopupMenuAddVehicleCommands(m, p, all.get()); }));
    // With bit 1 alone the pair starts the menu without a separator. The text commands for the
    // same device do begin with one, although the menu is just as empty.
    auto fuel = Device(1, 1, 1 << 1);
    EXPECT_EQ("t16070>32894 | t16071>32895",
              Build([&](CMenu* m, int& p) { builder.PopupMenuAddVehicleCommands(m, p, fuel.get()); }));
    EXPECT_EQ("- | t16074>32899 | t16075>32900",
              Build([&](CMenu* m, int& p) { builder.PopupMenuAddTextCommands(m, p, fuel.get()); }));
}

TEST_F(PopupMenus, ADeviceWhoseServiceEndedGetsNoEntryFromAnyDeviceOperation)
{
    for (int type : {1, 2, 3}) {
        auto device = ExpiredDevice(type);
        // Without this check a record that failed to expire would make the empty results below
        // fail for a misleading reason, or pass for the wrong one.
        ASSERT_TRUE(device->IsServiceExpired());
        CDevBase* d = device.get();
        // With channel 0 recording and three channels idle, both the stop and the start entries
        // would be due if the service were running.
        g_recording.insert({9, 0, 0});
        EXPECT_EQ("", Build(
                          [&](CMenu* m, int& p) {
            // All operations fill one menu, so a single entry or separator from any of them breaks
            // the empty result.
            builder.PopupMenuAddPreview(m, p, d);
            builder.PopupMenuAddTalk(m, p, d);
            builder.PopupMenuAddListen(m, p, 98, d);
            builder.PopupMenuAddPicturePreview(m, p, d);
            builder.PopupMenuAddRecord(m, p, 0, 0, d);
            builder.PopupMenuAddRecordOnChannels(m, p, 0, d);
            builder.PopupMenuAddParamConfig(m, p, d);
            builder.PopupMenuAddVehicleInfo(m, p, d);
            builder.PopupMenuAddGpsInterval(m, p, d);
            builder.PopupMenuAddVehicleCommands(m, p, d);
            builder.PopupMenuAddTextCommands(m, p, d);
            builder.PopupMenuAddMotionDetect(m, p, d);
            builder.PopupMenuAddDeviceCommands(m, p, d);
        })) << type;
    }
}

TEST_F(PopupMenus, DeviceEntriesFollowRightsFlagsSwitchesAndTheDevice)
{
    // The devices differ from the first in one respect each: offline, type 2, type 3, or kind 1
    // with sub kind 6. A changed result can therefore be put down to that property.
    auto mdvr = Device(1);
    auto offline = Device(1, 0);
    auto mobile = Device(2);
    auto dvs = Device(3);
    auto kind16 = Device(1, 1, 0, 4, 1, 6);
    struct Case {
        const char* name;
        std::initializer_list<int> rights;  // {-1}: every right
        uint32_t features;
        uint32_t switches;
        CDevBase* device;
        int op;
        const char* menu;
    };
    // The two netflow values call the same method with argument 0 and 1; the argument decides
    // whether the second entry, t68001, is added.
    enum { kPicture, kParam, kInfo, kNetflow0, kNetflow1, kGps, kSms, kText, kMotion, kUpgrade, kPreview, kFee };
    // Switches are given as masks with one bit taken out: ~8u is 0xFFFFFFF7, switch 3 off, and ~2u
    // is switch 1 off. Features 1 sets bit 0. The device is null for operations that take none.
    // The fee entry shows that one caption can be joined from two texts, t20013 and t10026.
    const Case cases[] = {
        {"picture", {621}, 0, ~0u, mdvr.get(), kPicture, "t16098>32965"},
        {"picture without 621", {622}, 0, ~0u, mdvr.get(), kPicture, ""},
        {"picture offline", {621}, 0, ~0u, offline.get(), kPicture, "t16098>32965"},
        {"param", {651}, 0, ~0u, mdvr.get(), kParam, "t16080>32915"},
        {"param kind 1 sub 6", {651}, 0, ~0u, kind16.get(), kParam, "t16080>32915 | t16100>32999"},
        {"param offline", {651}, 0, ~0u, offline.get(), kParam, ""},
        {"info", {652}, 0, ~0u, dvs.get(), kInfo, "t16078>32903"},
        {"info mobile", {652}, 0, ~0u, mobile.get(), kInfo, ""},
        {"info bit 0", {652}, 1, ~0u, mdvr.get(), kInfo, ""},
        {"info offline", {652}, 0, ~0u, offline.get(), kInfo, "t16078>32903"},
        {"netflow", {654}, 0, ~0u, nullptr, kNetflow0, "t68000>32949"},
        {"netflow flag", {654}, 0, ~0u, nullptr, kNetflow1, "t68000>32949 | t68001>32950"},
        {"netflow switch 3 off", {654}, 0, ~8u, nullptr, kNetflow1, ""},
        {"netflow without 654", {653}, 0, ~0u, nullptr, kNetflow1, ""},
        {"gps", {656}, 0, ~0u, mobile.get(), kGps, "t64007>32933"},
        {"gps dvs", {656}, 0, ~0u, dvs.get(), kGps, ""},
        {"gps offline", {656}, 0, ~0u, offline.get(), kGps, ""},
        {"sms", {656}, 0, ~0u, nullptr, kSms, "t16076>32898"},
        {"sms without 656", {655}, 0, ~0u, nullptr, kSms, ""},
        {"text", {656}, 0, ~0u, mdvr.get(), kText, "- | t16074>32899 | t16075>32900"},
        {"text switch 1 off", {656}, 0, ~2u, mdvr.get(), kText, ""},
        {"text bit 0", {656}, 1, ~0u, mdvr.get(), kText, ""},
        {"motion", {655}, 0, ~0u, mdvr.get(), kMotion, "t67000>32935"},
        {"motion offline", {655}, 0, ~0u, offline.get(), kMotion, ""},
        {"upgrade", {653}, 0, ~0u, nullptr, kUpgrade, "t16079>32908"},
        {"upgrade without 653", {652}, 0, ~0u, nullptr, kUpgrade, ""},
        {"preview needs no right", {}, 0, ~0u, offline.get(), kPreview, "t16007>32818"},
        {"fee", {}, 0, ~0u, nullptr, kFee, "t20013t10026>33004"},
        {"fee bit 0", {}, 1, ~0u, nullptr, kFee, ""},
    };
    // Rights, features and switches are all set anew in each round, so the order of the cases does
    // not matter. Display flags stay as SetUp left them.
    for (const Case& c : cases) {
        SetRights(c.rights);
        CFeatureBits::GetInstance().SetMask(c.features);
        SetSwitches(c.switches);
        EXPECT_EQ(c.menu, Build(
                              [&](CMenu* m, int& p) {
            switch (c.op) {
            case kPicture:
                builder.PopupMenuAddPicturePreview(m, p, c.device);
                break;
            case kParam:
                builder.PopupMenuAddParamConfig(m, p, c.device);
                break;
            case kInfo:
                builder.PopupMenuAddVehicleInfo(m, p, c.device);
                break;
            case kNetflow0:
                builder.PopupMenuAddNetflow(m, p, 0);
                break;
            case kNetflow1:
                builder.PopupMenuAddNetflow(m, p, 1);
                break;
            case kGps:
                builder.PopupMenuAddGpsInterval(m, p, c.device);
                break;
            case kSms:
                builder.PopupMenuAddSms(m, p);
                break;
            case kText:
                builder.PopupMenuAddTextCommands(m, p, c.device);
                break;
            case kMotion:
                builder.PopupMenuAddMotionDetect(m, p, c.device);
                break;
            case kUpgrade:
                builder.PopupMenuAddDeviceUpgrade(m, p);
                break;
            case kPreview:
                builder.PopupMenuAddPreview(m, p, c.device);
                break;
            case kFee:
                builder.PopupMenuAddFeeStats(m, p);
                break;
            }
        })) << c.name;
    }
    // After an entry, the operations that lead with a separator put one first.
    SetRights({651, 653, 654});
    // The running position carries over from call to call, and that is how the later operations
    // know something precedes them. In the table above the upgrade entry stood alone without a
    // separator; here the position is 1 when it is added, so it gets one.
    EXPECT_EQ("t16007>32818 | - | t16079>32908 | - | t68000>32949 | - | t16080>32915", Build([&](CMenu* m, int& p) {
                  builder.PopupMenuAddPreview(m, p, mdvr.get());
                  builder.PopupMenuAddDeviceUpgrade(m, p);
                  builder.PopupMenuAddNetflow(m, p, 0);
                  builder.PopupMenuAddParamConfig(m, p, mdvr.get());
              }));
}

TEST_F(PopupMenus, TalkListenAndRecordEntriesFollowTheRunningSessions)
{
    auto bus = Device(1);
    auto offline = Device(1, 0);
    struct Case {
        const char* name;
        uint32_t features;
        std::initializer_list<int> rights;
        std::initializer_list<int> clearedFlags;
        CDevBase* device;
        const wchar_t* talking;
        const char* menu;
    };
    // The device must be online, with rights 623 and 626 and display flag 8, to get a talk entry,
    // and the stop entry appears when the talk runs to this very device. Bit 5 (value 32) keeps
    // the start entry even then. Bit 1 (value 2) reduces the conditions to right 623: offline,
    // without 626 and with flag 8 clear it still offers start.
    const Case talk[] = {
        {"start", 0, {623, 626}, {}, bus.get(), L"", "t16015>32821"},
        {"running to it", 0, {623, 626}, {}, bus.get(), L"D7", "t16016>32851"},
        {"running elsewhere", 0, {623, 626}, {}, bus.get(), L"D8", "t16015>32821"},
        {"bit 5 offers start", 32, {623, 626}, {}, bus.get(), L"D7", "t16015>32821"},
        {"offline", 0, {623, 626}, {}, offline.get(), L"", ""},
        {"without 626", 0, {623}, {}, bus.get(), L"", ""},
        {"flag 8 clear", 0, {623, 626}, {8}, bus.get(), L"", ""},
        {"without 623", 0, {626}, {}, bus.get(), L"", ""},
        {"bit 1: right 623 alone, even offline", 2, {623}, {8}, offline.get(), L"D7", "t16015>32821"},
        {"bit 1 without 623", 2, {626}, {}, bus.get(), L"", ""},
    };
    for (const Case& c : talk) {
        CFeatureBits::GetInstance().SetMask(c.features);
        SetRights(c.rights);
        SetDisplayFlags(c.clearedFlags);
        g_talking = c.talking;
        EXPECT_EQ(c.menu, Build([&](CMenu* m, int& p) { builder.PopupMenuAddTalk(m, p, c.device); })) << c.name;
    }

    // The last talk case left bit 1 set and right 626 alone; both are put back before the listen
    // entries are tried.
    CFeatureBits::GetInstance().SetMask(0);
    SetDisplayFlags({});
    SetRights({624, 627});
    auto listen = [&](int channel) {
        return Build([&](CMenu* m, int& p) { builder.PopupMenuAddListen(m, p, channel, bus.get()); });
    };
    EXPECT_EQ("t16066>32869", listen(98));
    // The stop entry belongs to the exact channel: with {7, 98} running, channel 98 offers stop
    // and channel 1 of the same device still offers start.
    g_listening = {7, 98};
    EXPECT_EQ("t16067>32868", listen(98));
    EXPECT_EQ("t16066>32869", listen(1));
    // Display flag 9 hides the entry while the session is still running, so not even the stop
    // entry remains. Losing right 624 does the same.
    SetDisplayFlags({9});
    EXPECT_EQ("", listen(98));
    SetDisplayFlags({});
    SetRights({627});
    EXPECT_EQ("", listen(98));

    SetRights({627});
    auto record = [&](int channel, int kind) {
        return Build([&](CMenu* m, int& p) { builder.PopupMenuAddRecord(m, p, channel, kind, bus.get()); });
    };
    auto channels = [&](int kind) {
        return Build([&](CMenu* m, int& p) { builder.PopupMenuAddRecordOnChannels(m, p, kind, bus.get()); });
    };
    EXPECT_EQ("t16068>32880", record(0, 0));
    EXPECT_EQ("t16096>32883", channels(0));
    // Two of the four channels record kind 0. The entry for one channel switches between start and
    // stop, while the one for all channels offers both: start for the idle channels 1 and 3, stop
    // for 0 and 2. Kind 1 is untouched and offers start alone.
    g_recording = {{7, 0, 0}, {7, 2, 0}};
    EXPECT_EQ("t16069>32882", record(0, 0));
    EXPECT_EQ("t16068>32880", record(0, 1)) << "another stream kind";
    EXPECT_EQ("t16068>32880", record(1, 0));
    EXPECT_EQ("t16096>32883 | t16097>32962", channels(0));
    EXPECT_EQ("t16096>32883", channels(1));
    // With all four channels recording there is nothing left to start, so the start entry goes
    // away.
    g_recording = {{7, 0, 1}, {7, 1, 1}, {7, 2, 1}, {7, 3, 1}};
    EXPECT_EQ("t16097>32962", channels(1));
    // A device without channels has neither an idle nor a recording one, so neither entry is
    // added.
    auto none = Device(1, 1, 0, 0);
    EXPECT_EQ("", Build([&](CMenu* m, int& p) { builder.PopupMenuAddRecordOnChannels(m, p, 0, none.get()); }));
    SetRights({621});
    EXPECT_EQ("", record(0, 0));
    EXPECT_EQ("", channels(1));

    // Without the live video code's queries nothing runs: the start entries.
    SetPopupMenuSessionQueries({nullptr, nullptr, nullptr});
    // The globals still say that channel 98 is listened to and that all four channels record kind
    // 1. With the queries in place three of these four entries would be stop entries, so the start
    // entries show that a null query counts as not running.
    SetRights({623, 624, 626, 627});
    EXPECT_EQ("t16015>32821 | t16066>32869 | t16068>32880 | t16096>32883", Build([&](CMenu* m, int& p) {
                  builder.PopupMenuAddTalk(m, p, bus.get());
                  builder.PopupMenuAddListen(m, p, 98, bus.get());
                  builder.PopupMenuAddRecord(m, p, 0, 1, bus.get());
                  builder.PopupMenuAddRecordOnChannels(m, p, 1, bus.get());
              }));
}

TEST_F(PopupMenus, DeviceCommandsFollowTheModelAndTheSettings)
{
    // The extra entries t64100 to t64103 need kind 1 and sub kind 4 together. The third device has
    // the same sub kind with kind 2 and gets the plain menu.
    auto plain = Device(1);
    auto kind14 = Device(1, 1, 0, 4, 1, 4);
    auto kind24 = Device(1, 1, 0, 4, 2, 4);
    auto commands = [&](CDevBase* d) {
        return Build([&](CMenu* m, int& p) { builder.PopupMenuAddDeviceCommands(m, p, d); });
    };
    EXPECT_EQ("t64109>33007", commands(plain.get()));
    EXPECT_EQ("t64100>32994 | t64101>32995 | t64102>32996 | t64103>32997 | - | t64109>33007", commands(kind14.get()));
    EXPECT_EQ("t64109>33007", commands(kind24.get()));
    // Both settings are written while the program runs and count from the next build. OPEN_LOG
    // adds t64104 and t64105; FORMATHDD adds two entries with the same text, told apart by an
    // appended 1 and 2. Separators stand between the groups that are present, so a missing group
    // leaves no double one.
    WriteConfig(L"DEV_LOG", L"OPEN_LOG", L"1");
    WriteConfig(L"FUNCTION", L"FORMATHDD", L"1");
    EXPECT_EQ("t64104>33000 | t64105>33001 | - | t64108 1>33005 | t64108 2>33006 | - | t64109>33007",
              commands(plain.get()));
    WriteConfig(L"DEV_LOG", L"OPEN_LOG", L"0");
    EXPECT_EQ("t64108 1>33005 | t64108 2>33006 | - | t64109>33007", commands(plain.get()));
    // Both optional groups depend on settings that no longer change from here on, and FORMATHDD is
    // still 1. The empty menus therefore come from the right, from feature bit 0 and from the
    // device being offline, in that order.
    SetRights({655});
    EXPECT_EQ("", commands(plain.get()));
    GrantAllRights();
    CFeatureBits::GetInstance().SetMask(1);
    EXPECT_EQ("", commands(plain.get()));
    CFeatureBits::GetInstance().SetMask(0);
    auto offline = Device(1, 0);
    EXPECT_EQ("", commands(offline.get()));
}

TEST_F(PopupMenus, ChoiceMenusCheckTheCurrentSetting)
{
    struct Case {
        int value;
        const char* size;
        const char* mode;
    };
    // The same value is fed to both choices. For the size it picks the entry by place: 1 checks
    // the second, whose command is 32912 because the commands do not run in menu order. The mode
    // has two entries, and both 1 and 2 check the second.
    const Case cases[] = {
        {0, "t39503>32910* | t39504>32912 | t39505>32911", "t39501>32913* | t39502>32914"},
        {1, "t39503>32910 | t39504>32912* | t39505>32911", "t39501>32913 | t39502>32914*"},
        {2, "t39503>32910 | t39504>32912 | t39505>32911*", "t39501>32913 | t39502>32914*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, Build([&](CMenu* m, int& p) { builder.PopupMenuAddViewSizeChoice(m, p, c.value); }))
            << c.value;
        EXPECT_EQ(c.mode, Build([&](CMenu* m, int& p) { builder.PopupMenuAddViewModeChoice(m, p, c.value); }))
            << c.value;
    }
    // Reads the menu left by the last round, the mode choice for value 2, where the item at index
    // 1 is the checked one.
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), GetMenuState(m_menu, 1, MF_BYPOSITION) & MF_CHECKED);

    // The video window's display menu: the title entry comes after the size choice.
    GetAppSettings().SetShowViewTitle(TRUE);
    EXPECT_EQ("t39503>32910 | t39504>32912* | t39505>32911 | t16121>32961", Build([&](CMenu* m, int& p) {
                  builder.PopupMenuAddViewSizeChoice(m, p, 1);
                  builder.PopupMenuAddViewTitle(m, p);
              }));
    // The title entry has one command, 32961, and shows its state through the text: t16121 while
    // titles are shown, t16120 while they are hidden. It carries no check mark.
    GetAppSettings().SetShowViewTitle(FALSE);
    EXPECT_EQ("t16120>32961", Build([&](CMenu* m, int& p) { builder.PopupMenuAddViewTitle(m, p); }));

    // The third entry stands for map type 3, so the type is not the position in the menu. Type 2
    // has no entry and leaves all three unchecked. Command 32962 is also the stop entry for
    // recording on all channels: a command number has its meaning within its own menu.
    const std::pair<int, const char*> maps[] = {
        {0, "t39506>32962* | t39507>32963 | t39521>32964"},
        {1, "t39506>32962 | t39507>32963* | t39521>32964"},
        {3, "t39506>32962 | t39507>32963 | t39521>32964*"},
        {2, "t39506>32962 | t39507>32963 | t39521>32964"},
    };
    for (const auto& map : maps) {
        GetAppSettings().Map().SetMapType(map.first);
        EXPECT_EQ(map.second, Build([&](CMenu* m, int& p) { builder.PopupMenuAddMapTypes(m, p); })) << map.first;
    }
}

TEST_F(PopupMenus, NameListsAndStoredTexts)
{
    auto names = [&](std::vector<CString> list) {
        return Build([&](CMenu* m, int& p) { builder.PopupMenuAddNameList(m, p, list); });
    };
    // An empty list and a single name give the same plain entry. Three names give a sub-menu whose
    // commands count up from 32972 in list order, so the command minus 32972 is the index of the
    // name.
    EXPECT_EQ("t27056>32862", names({}));
    EXPECT_EQ("t27056>32862", names({L"only"}));
    EXPECT_EQ("t27051[a.grec>32972 | b.grec>32973 | c.grec>32974]", names({L"a.grec", L"b.grec", L"c.grec"}));
    EXPECT_EQ(static_cast<UINT>(MF_POPUP), GetMenuState(m_menu, 0, MF_BYPOSITION) & MF_POPUP);

    // The command follows the slot of the text, not its place in the menu: slot 1 gives 32988 + 1
    // = 32989 and slot 4 gives 32992. Empty slots are left out, and the separator appears once
    // there is a stored text before it.
    auto tts = [&] { return Build([&](CMenu* m, int& p) { builder.PopupMenuAddTtsTexts(m, p); }); };
    EXPECT_EQ("t37023>32993", tts());
    GetAppSettings().SetTtsText(1, L"slow down");
    GetAppSettings().SetTtsText(4, L"call the office");
    EXPECT_EQ("slow down>32989 | call the office>32992 | - | t37023>32993", tts());
}

TEST_F(PopupMenus, TopBarMenus)
{
    EXPECT_EQ("t33042>32910 | - | t33020>57664 | - | t33002>32872",
              Build([&](CMenu* m, int& p) { builder.PopupMenuAddUserMenu(m, p); }));

    auto settings = [&] { return Build([&](CMenu* m, int& p) { builder.PopupMenuAddSettingsMenu(m, p); }); };
    struct Settings {
        std::initializer_list<int> rights;
        uint32_t features;
        const char* menu;
    };
    // The single-right rows tie each entry to its right: 663 to 32908, 664 to 32887, 661 to 32871
    // and 662 to 32938. The last entry, t27086, needs none of them but disappears with feature bit
    // 0, which is why those rows set it.
    const Settings table[] = {
        {{661, 662, 663, 664},
         0,
         "t33032>32908 | - | t33035>32887 | - | t33018>32871 | - | t69000>32938 | - | t27086>32998"},
        {{663}, 1, "t33032>32908"},
        {{664}, 1, "t33035>32887"},
        {{661}, 1, "t33018>32871"},
        {{662}, 0, "t69000>32938 | - | t27086>32998"},
        {{621, 651, 652, 653, 654, 655, 656}, 0, "t27086>32998"},
        // Without any of 661 to 664 no settings entry is left at all.
        {{621, 651, 652, 653, 654, 655, 656}, 1, ""},
    };
    for (const Settings& s : table) {
        SetRights(s.rights);
        CFeatureBits::GetInstance().SetMask(s.features);
        EXPECT_EQ(s.menu, settings()) << s.menu;
    }

    CFeatureBits::GetInstance().SetMask(0);
    // The page number decides which entry is checked. The mark on t10011 is separate and follows
    // the event list flag, so two entries can be checked at once.
    auto view = [&](int page) { return Build([&](CMenu* m, int& p) { builder.PopupMenuAddViewMenu(m, p, page); }); };
    struct View {
        std::initializer_list<int> rights;
        std::initializer_list<int> cleared;
        std::initializer_list<int> set;
        uint32_t eventList;
        int page;
        const char* menu;
    };
    // Clearing display flag 5 removes t10006, t10023 and t10008, while t10007 stays. t10024 needs
    // right 631 and flag 4, and t69311 comes with right 641. A page whose entry is absent leaves
    // the page entries unchecked, as in the row for page 2. Separators are expected between groups
    // that have entries, never doubled.
    const View views[] = {
        {{631, 641},
         {},
         {11},
         1,
         1,
         "t10006>32774* | t10007>32776 | t10023>32772 | t10008>32828 | - | t10024>32937 | t69311>32939 | "
         "t69312>32940 | - | t10011>32941* | - | t33027>32906"},
        {{631, 641},
         {},
         {11, 12},
         0,
         6,
         "t10006>32774 | t10007>32776 | t10023>32772 | t10008>32828 | - | t10024>32937 | t69311>32939 | "
         "t69312>32940* | - | t10011>32941 | - | t33027>32906"},
        {{}, {5}, {}, 1, 0, "t10007>32776* | - | t10011>32941* | - | t33027>32906"},
        {{}, {5}, {}, 1, 2, "t10007>32776 | - | t10011>32941* | - | t33027>32906"},
        // Right 631 without display flag 4: no track entry and no extra separator.
        {{631}, {4, 5}, {}, 1, 4, "t10007>32776 | - | t10011>32941* | - | t33027>32906"},
        {{631}, {5}, {}, 1, 4, "t10007>32776 | - | t10024>32937* | - | t10011>32941* | - | t33027>32906"},
        {{641},
         {},
         {},
         1,
         5,
         "t10006>32774 | t10007>32776 | t10023>32772 | t10008>32828 | - | t69311>32939* | - | t10011>32941* | - | "
         "t33027>32906"},
    };
    for (const View& v : views) {
        SetRights(v.rights);
        SetDisplayFlags(v.cleared, v.set);
        CClientOptions::GetInstance().SetEventListFlag(v.eventList);
        EXPECT_EQ(v.menu, view(v.page)) << v.page;
    }
}

namespace {
// The vehicle menu calls geoboard logged for one map handle, in order: "menu <index> <has items>
// <text>" and "item <menu> <index> <text>".
std::vector<std::string> LoggedMapMenu(uintptr_t map, uintptr_t vehicle)
{
    std::vector<std::string> calls;
    std::wstring folder = std::wstring(GetProgramFolder()) + L"Log\\";
    // The blanks around both numbers make the match exact: vehicle 1 is not found in a line for
    // vehicle 10 or 11, and a map handle is not found inside a longer one.
    std::string keys = " " + std::to_string(map) + " " + std::to_string(vehicle) + " ";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*----geoboard----*.log").c_str(), &data);
    // Without a log file the list is empty, the same answer as for a vehicle that got no menu
    // calls.
    if (find == INVALID_HANDLE_VALUE)
        return calls;
    do {
        std::string log = TempFolder::ReadFile(folder + data.cFileName);
        size_t at = 0;
        // The common beginning of the call names finds both kinds of call in one pass, which keeps
        // them in the order they were logged.
        while ((at = log.find("MAP_SetVehi", at)) != std::string::npos) {
            size_t end = log.find_first_of("\r\n", at);
            std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // The search goes on from the end of the line, so one line yields at most one call. A
            // last line without a line break ends the search.
            at = end == std::string::npos ? log.size() : end;
            size_t k = line.find(keys);
            if (k == std::string::npos)
                continue;
            std::string rest = line.substr(k + keys.size());
            // "MAP_SetVehiMenu" is 15 characters long, so the comparison covers exactly that name;
            // calls that do not start with it are taken as items.
            calls.push_back((line.compare(0, 15, "MAP_SetVehiMenu") == 0 ? "menu " : "item ") + rest);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return calls;
}

std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}
}

TEST_F(PopupMenus, TheMapVehicleMenuGoesThroughGeoboardByDeviceTypeAndRights)
{
    // Logs of earlier runs stay in the folder: a map handle of this run's own.
    const uintptr_t map = static_cast<uintptr_t>(GetTickCount64()) * 1000 + GetCurrentProcessId() % 1000;
    // The offset of the channel names depends on the device type: they start at 236 for type 1 and
    // at 232 for type 3, 16 bytes each, so the second is at 236 + 16 = 252. The type 2 record gets
    // no channel name, and its device name "phone" appears in the menu instead.
    DevInfoRecord mdvrRecord = MakeRecord(7, "D7", "bus 7", 1, 2, 1);
    PutText(&mdvrRecord, 236, "front", 16);
    PutText(&mdvrRecord, 252, "rear", 16);
    DevInfoRecord dvsRecord = MakeRecord(8, "D8", "gate", 3, 1, 0);
    PutText(&dvsRecord, 232, "door", 16);
    DevInfoRecord mobileRecord = MakeRecord(6, "D6", "phone", 2, 1, 1);
    std::unique_ptr<CDevBase> mdvr(MakeDevice(mdvrRecord));
    std::unique_ptr<CDevBase> dvs(MakeDevice(dvsRecord));
    std::unique_ptr<CDevBase> mobile(MakeDevice(mobileRecord));
    std::unique_ptr<CDevBase> expired = ExpiredDevice(1);

    struct Case {
        const char* name;
        std::initializer_list<int> rights;  // {0}: every right
        int ability;
        CDevBase* device;
        std::vector<std::string> calls;
    };
    // Group indexes are fixed: when groups 0 to 2 are not allowed, the next one is still menu 3.
    // Items inside group 4 are numbered without gaps, so t16070 is item 4 with all rights but item
    // 0 with right 656 alone. Ability 0x6 is bits 1 and 2 and yields both pairs; bit 3 alone (0x8)
    // yields no group 4. The group can also be announced without an item, as for the DVS with 656.
    const Case cases[] = {
        {"MDVR, every right, every capability",
         {0},
         0xE,
         mdvr.get(),
         Lines({"menu 0 1 t16081", "item 0 0 front", "item 0 1 rear", "menu 1 0 t25023", "menu 2 1 t25024",
                "item 2 0 t25051", "item 2 1 front", "item 2 2 rear", "menu 3 1 t10033", "item 3 0 front",
                "item 3 1 rear", "menu 4 1 t34006", "item 4 0 t39781", "item 4 1 t60014", "item 4 2 t16079",
                "item 4 3 t16070", "item 4 4 t16071", "item 4 5 t16072", "item 4 6 t16073"})},
        {"MDVR without 621, 623, 624",
         {652},
         0,
         mdvr.get(),
         Lines({"menu 3 1 t10033", "item 3 0 front", "item 3 1 rear", "menu 4 1 t34006", "item 4 0 t39781"})},
        {"MDVR, no right", {}, 0xE, mdvr.get(), Lines({"menu 3 1 t10033", "item 3 0 front", "item 3 1 rear"})},
        {"MDVR, 656 with capabilities 0x6",
         {656},
         0x6,
         mdvr.get(),
         Lines({"menu 3 1 t10033", "item 3 0 front", "item 3 1 rear", "menu 4 1 t34006", "item 4 0 t16070",
                "item 4 1 t16071", "item 4 2 t16072", "item 4 3 t16073"})},
        {"MDVR, 656 without capabilities",
         {656},
         0x8,
         mdvr.get(),
         Lines({"menu 3 1 t10033", "item 3 0 front", "item 3 1 rear"})},
        {"DVS, only 656", {656}, 0, dvs.get(), Lines({"menu 3 1 t10033", "item 3 0 door", "menu 4 1 t34006"})},
        {"DVS, 621 651 653",
         {621, 651, 653},
         0,
         dvs.get(),
         Lines({"menu 0 1 t16081", "item 0 0 door", "menu 3 1 t10033", "item 3 0 door", "menu 4 1 t34006",
                "item 4 0 t60014", "item 4 1 t16079"})},
        {"mobile, every right",
         {0},
         0x2,
         mobile.get(),
         Lines({"menu 0 0 t16081", "menu 1 0 t25023", "menu 2 1 t25024", "item 2 0 t25051", "item 2 1 phone",
                "menu 3 0 t10033", "menu 4 1 t34006", "item 4 0 t60014", "item 4 1 t16079"})},
        {"mobile, 656 without capabilities", {656}, 0, mobile.get(), Lines({"menu 3 0 t10033"})},
        {"mobile, 656 with fuel", {656}, 0x2, mobile.get(), Lines({"menu 3 0 t10033", "menu 4 1 t34006"})},
        {"service ended", {0}, 0xE, expired.get(), Lines({})},
    };
    // Each case gets a vehicle number of its own, so the log lines of earlier cases under the same
    // map handle are not picked up.
    uintptr_t vehicle = 1;
    for (const Case& c : cases) {
        if (c.rights.size() == 1 && *c.rights.begin() == 0)
            GrantAllRights();
        else
            SetRights(c.rights);
        // Several cases share one device object, so its ability bits are written each time;
        // otherwise the previous case's value would remain. The expired device is left alone,
        // since its record already holds 0xE.
        if (c.device != expired.get()) {
            DevInfoRecord r = *c.device->GetDeviceInfo();
            PutI32(&r, 100, c.ability);
            c.device->SetDeviceInfo(r);
        }
        // The numbers are passed as handles and serve as keys in the log. The log is read straight
        // after the call, so the lines must have been written by then.
        builder.SetMapVehicleMenu(reinterpret_cast<void*>(map), reinterpret_cast<void*>(vehicle), c.device);
        EXPECT_EQ(c.calls, LoggedMapMenu(map, vehicle)) << c.name;
        // A click in group 4 is told apart by the caption at its index: the same list, by rights and
        // ability bits.
        std::vector<int> adminTextIds;
        builder.GetMapVehicleAdminTextIds(c.device, adminTextIds);
        std::vector<std::string> items, fromIds;
        // The expected lines of group 4 are picked out by their 7-character beginning and compared
        // with lines rebuilt from the ids. Equal lists mean that the index of a clicked item can
        // be used directly as an index into adminTextIds.
        for (const std::string& line : c.calls)
            if (line.compare(0, 7, "item 4 ") == 0)
                items.push_back(line);
        for (size_t i = 0; i < adminTextIds.size(); ++i)
            fromIds.push_back("item 4 " + std::to_string(i) + " t" + std::to_string(adminTextIds[i]));
        EXPECT_EQ(items, fromIds) << c.name;
        ++vehicle;
    }
}
