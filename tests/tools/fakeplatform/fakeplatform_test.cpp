/*
 * Runs a CFakePlatform inside the test process and drives it through the linkdesk and streamhub
 * client calls over loopback, then compares what the callbacks received with the platform's log
 * file and its own fleet and recordings. The fixture's tests share one platform, one temporary
 * folder and one client session, so state left by one test is seen by the next. The ticker is off,
 * and the fleet's clock moves only when a test calls Tick. Callbacks store what they get in a
 * Received or a struct derived from it under its mutex, while the test thread polls with
 * WaitUntil. A client test logs in first, then opens a handle, registers callbacks, starts, waits
 * and closes. The FakePlatformProgram tests instead start fakeplatform.exe as a child process and
 * talk to it over pipes.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "fakeconfigdevice.h"
#include "fakegeoqueries.h"
#include "fakeplatform.h"
#include "filerecord.h"
#include "fakewire.h"
#include "linkdesk.h"
#include "streamhub.h"
#include "tempfolder.h"

using FakeWire::GetU16;
using FakeWire::GetU32;

namespace {
const char kUser[] = "tester";
// The login test searches each log line for this text, so it must stay a string that no ordinary
// log line contains.
const char kPassword[] = "pw-7301";
const uint32_t kServerVersion = 7;

// Reads a fixed-width text field from a record. The text ends at the first zero byte; when there
// is none, find gives npos and the whole width is returned, so a 32-byte field filled with 32
// characters comes back complete. An offset past the end of the record makes substr throw.
std::string Text(const std::string& bytes, size_t offset, size_t width)
{
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

// Polls `done` on the calling thread every 10 ms until it holds or `ms` have passed. The condition
// is tested before the clock, so one that already holds succeeds at once. Since `done` may run
// many times, a predicate with side effects, such as one that calls Tick, repeats them at each
// poll.
bool WaitUntil(const std::function<bool()>& done, uint32_t ms = 10000)
{
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a reading of 0x10 give 0x20, which is 32 ms.
        if (GetTickCount() - start > ms)
            return false;
        Sleep(10);
    }
    return true;
}

// Everything a callback of linkdesk or streamhub handed over, from any thread.
struct Received {
    // Guards the members below and those the derived structs add. The callbacks write them from
    // threads other than the test's.
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::string> records;
    std::vector<int> ends;  // end notices: 2 failed, 3 done
    // Runs `f` with the mutex held and returns its result by value, so a string or vector is
    // copied before the lock is released. The mutex is not recursive: `f` must not call With or
    // Count on the same object. An ASSERT inside `f` leaves only the lambda, and the test goes on
    // after it.
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> g(mutex);
        return f();
    }
    size_t Count()
    {
        return With([&] { return records.size(); });
    }
};

// Appends each login code in order of arrival. `user` must point to a Received that lives for as
// long as the callback is registered, which is why tests with a local one register null before
// they return.
void CALLBACK OnLogin(int code, void* user)
{
    auto* r = static_cast<Received*>(user);
    r->With([&] { r->codes.push_back(code); });
}

struct Download : Received {
    // Filled by OnDown in step with `records`, so kinds[i] tells what records[i] is. OnUserInfo
    // stores part numbers here instead and adds no records.
    std::vector<int> kinds;
    size_t size = 0;  // record size for kinds 0 and 1
    // When not zero, the size of a record of kind 1. With zero, those records take `size` as well.
    size_t groupSize = 0;
};

// Receives the records of a download. Kinds 2 and 3 are end notices and carry no record; for the
// others `value` is the address of a record. The callback is given no length, so the test must set
// the sizes before it starts the download, or the wrong number of bytes is copied.
void CALLBACK OnDown(int kind, intptr_t value, void* user)
{
    auto* d = static_cast<Download*>(user);
    std::lock_guard<std::mutex> g(d->mutex);
    if (kind == 2 || kind == 3) {
        d->ends.push_back(kind);
        return;
    }
    // The device list mixes two record sizes: with size 856 and groupSize 104, a record of kind 1
    // is copied as 104 bytes and the others as 856.
    size_t size = kind == 1 && d->groupSize ? d->groupSize : d->size;
    d->kinds.push_back(kind);
    d->records.push_back(std::string(reinterpret_cast<const char*>(value), size));
}

// Notes which parts of the user information arrived, not their content. End notices go to `ends`
// as in OnDown, so the same wait works for both.
void CALLBACK OnUserInfo(int kind, int part, intptr_t value, void* user)
{
    auto* d = static_cast<Download*>(user);
    std::lock_guard<std::mutex> g(d->mutex);
    if (kind == 2 || kind == 3)
        d->ends.push_back(kind);
    else
        d->kinds.push_back(part);
    (void)value;
}

// One platform and one client session serve the whole suite. A test that changes something
// lasting, such as the stored map view or a device fault, has to put it back for those that run
// later.
class FakePlatformTest : public ::testing::Test {
protected:
    // The folder comes first because the log and the device state file are placed in it. The
    // platform must be listening before the client library is initialised and used against it.
    static void SetUpTestSuite()
    {
        folder = new TempFolder;
        platform = new CFakePlatform;
        CFakePlatform::Options o;
        o.user = kUser;
        o.password = kPassword;
        // No fixed port is asked for; tests connect to the one that Port() reports after Start, so
        // a run does not depend on a certain port being free.
        o.port = 0;
        o.serverVersion = kServerVersion;
        o.tickMs = 0;  // the tests turn the ticker by hand
        o.clips = {VX_CLIP};
        // Pins the day of the recordings to 2026-12-14, so the searches can name fixed dates. Day
        // 14 is expected to have files, and day 7, just outside the seven days 8 to 14, none.
        o.records.year = 2026;
        o.records.month = 12;
        o.records.day = 14;
        o.logPath = folder->PathA() + "fake.log";
        o.deviceState = folder->PathA() + "devices.txt";
        ASSERT_TRUE(platform->Start(o)) << platform->Error();
        ASSERT_EQ(0, LINKDESK_Initialize());
    }
    // Undoes the setup from the client inwards: the client logs out while the platform still runs
    // to hear it, and the folder goes last because the platform keeps its log and state file
    // there.
    static void TearDownTestSuite()
    {
        LINKDESK_RegLoginMsg(nullptr, nullptr);
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        platform->Stop();
        delete platform;
        delete folder;
    }
    // Logs in (once for the suite) with the account the platform printed.
    static void LoggedIn()
    {
        // Static because the client keeps its address after this function returns. Its last code
        // also decides whether to log in again, so a login made by another test with its own
        // receiver does not count here. A failed ASSERT ends only this function, not the test that
        // called it.
        static Received login;
        if (login.With([&] { return !login.codes.empty() && login.codes.back() == GPS_LOGIN_SUCCESS; }))
            return;
        ASSERT_EQ(0, LINKDESK_RegLoginMsg(&login, OnLogin));
        // Counted before the login is sent, so the wait below needs a new code and cannot take one
        // from an earlier attempt as its answer.
        size_t before = login.With([&] { return login.codes.size(); });
        ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", platform->Port(), "", platform->User().c_str(),
                                          platform->Password().c_str(), 0));
        ASSERT_TRUE(WaitUntil([&] { return login.With([&] { return login.codes.size() > before; }); }));
        ASSERT_EQ(GPS_LOGIN_SUCCESS, login.With([&] { return login.codes.back(); }));
    }
    // The lines of the log file (not the in-memory copy: what a test outside the process reads).
    static std::vector<std::string> LogFile()
    {
        // Splits at newlines and keeps only finished lines: a last line still being written has no
        // newline yet and is left out. A file of "a\nb" gives just "a".
        std::string text = TempFolder::ReadFile(folder->File(L"fake.log"));
        std::vector<std::string> lines;
        size_t at = 0, end;
        while ((end = text.find('\n', at)) != std::string::npos) {
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // Compares whole lines, not parts of them, and reads the file once without waiting. Call it
    // when the logged event has surely happened, for instance after its answer came, or wrap it in
    // WaitUntil.
    static bool Logged(const std::string& line)
    {
        auto lines = LogFile();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Picks the lines that begin with the nine characters "download ", in file order. The log
    // keeps growing through the suite, so callers compare against a count taken earlier.
    static std::vector<std::string> Downloads()
    {
        std::vector<std::string> out;
        for (const auto& l : LogFile())
            if (l.compare(0, 9, "download ") == 0)
                out.push_back(l);
        return out;
    }

    static TempFolder* folder;
    static CFakePlatform* platform;
};
TempFolder* FakePlatformTest::folder;
CFakePlatform* FakePlatformTest::platform;
}

TEST_F(FakePlatformTest, OnlyThePrintedUserAndPasswordLogIn)
{
    struct Case {
        const char* user;
        const char* password;
        int code;
    };
    const Case cases[] = {
        {kUser, "not-the-password", GPS_LOGIN_REFUSED_2},
        {"someone-else", kPassword, GPS_LOGIN_REFUSED_2},
        {kUser, "", GPS_LOGIN_REFUSED_2},
        {kUser, kPassword, GPS_LOGIN_SUCCESS},
    };
    Received r;
    ASSERT_EQ(0, LINKDESK_RegLoginMsg(&r, OnLogin));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        // Each attempt waits for one more code than before it, so the code checked is that
        // attempt's own. The accepted login is the last case, which leaves the client logged in
        // rather than refused.
        size_t before = r.With([&] { return r.codes.size(); });
        ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", platform->Port(), "", c.user, c.password, 0));
        ASSERT_TRUE(WaitUntil([&] { return r.With([&] { return r.codes.size() > before; }); }));
        EXPECT_EQ(c.code, r.With([&] { return r.codes.back(); }));
    }
    EXPECT_TRUE(Logged(std::string("login ") + kUser + " refused: wrong password"));
    EXPECT_TRUE(Logged("login someone-else refused: wrong password"));
    EXPECT_TRUE(Logged(std::string("login ") + kUser + " accepted"));
    for (const auto& line : LogFile())
        EXPECT_EQ(std::string::npos, line.find(kPassword)) << line;
    // `r` is about to go out of scope while the client still holds its address, so the callback is
    // taken off first.
    LINKDESK_RegLoginMsg(nullptr, nullptr);
}

TEST_F(FakePlatformTest, TheLoginDownloadsDeliverTheGeneratedFleetAndAreLoggedInOrder)
{
    LoggedIn();
    // Other tests may have downloaded already; the order check at the end looks only at lines
    // after this count and expects exactly five more.
    const size_t before = Downloads().size();

    Download app;
    app.size = 328;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(0, LINKDESK_DOWNOpenAppInfo(&h));
    LINKDESK_DOWNRegAppInfoCB(h, &app, OnDown);
    ASSERT_EQ(0, LINKDESK_DOWNStartAppInfo(h));
    ASSERT_TRUE(WaitUntil([&] { return app.With([&] { return !app.ends.empty(); }); }));
    LINKDESK_DOWNCloseAppInfo(h);
    // From here the results are read without the lock, which relies on no callback coming after
    // the end notice and the close. The single 3 means the download ended once, and successfully.
    ASSERT_EQ(std::vector<int>{3}, app.ends);
    ASSERT_EQ(1u, app.records.size());
    EXPECT_EQ(kServerVersion, GetU32(app.records[0], 0));
    EXPECT_EQ(0, app.records[0][296]) << "the plain device list";

    Download info;
    ASSERT_EQ(0, LINKDESK_DEVOpenUserInfoDown(&h));
    LINKDESK_DEVRegUserInfoDownCB(h, &info, OnUserInfo);
    // The value selects parts by bit: 0x37 is binary 110111, so bits 0, 1, 2, 4 and 5 are set and
    // part 3 is left out. That is why the expected list below is 0, 1, 2, 4, 5.
    LINKDESK_DEVSetUserInfoConfigDown(h, 0x37);
    ASSERT_EQ(0, LINKDESK_DEVStartUserInfoDown(h));
    ASSERT_TRUE(WaitUntil([&] { return info.With([&] { return !info.ends.empty(); }); }));
    LINKDESK_DEVCloseUserInfoDown(h);
    EXPECT_EQ(std::vector<int>{3}, info.ends);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5}), info.kinds);

    Download list;
    list.size = 856;
    list.groupSize = 104;
    ASSERT_EQ(0, LINKDESK_DEVOpenDevDownEx(&h));
    LINKDESK_DEVRegDevDownCBEx(h, &list, OnDown);
    ASSERT_EQ(0, LINKDESK_DEVStartDevDownEx(h, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return list.With([&] { return !list.ends.empty(); }); }));
    LINKDESK_DEVCloseDevDownEx(h);
    ASSERT_EQ(std::vector<int>{3}, list.ends);

    // Maps the id of a group, at byte 0 of its record, to that of its parent, at byte 36. Parent 0
    // means a top group.
    std::map<int32_t, int32_t> parentOf;
    std::vector<std::string> devices;
    for (size_t i = 0; i < list.records.size(); ++i) {
        const std::string& r = list.records[i];
        if (list.kinds[i] == 1) {
            EXPECT_TRUE(devices.empty()) << "groups come first";
            parentOf[static_cast<int32_t>(GetU32(r, 0))] = static_cast<int32_t>(GetU32(r, 36));
            EXPECT_FALSE(Text(r, 4, 32).empty());
        } else {
            devices.push_back(r);
        }
    }
    EXPECT_EQ(40u, devices.size());
    ASSERT_GE(parentOf.size(), 3u);
    // Nested: every parent is a known group, at least one group sits under another, no cycles.
    int nested = 0;
    for (const auto& g : parentOf) {
        int32_t at = g.first;
        // Climbs from the group to the top. In a tree the walk ends at parent 0; a cycle would
        // never end, so 100 steps count as one.
        for (int depth = 0; at != 0; ++depth) {
            ASSERT_LT(depth, 100) << "a cycle at group " << g.first;
            ASSERT_TRUE(parentOf.count(at)) << "unknown parent " << at;
            // The count check above comes first because operator[] would add an unknown id with
            // parent 0, and a broken link would then look like a top group.
            at = parentOf[at];
        }
        nested += g.second != 0;
    }
    EXPECT_GT(nested, 0);

    // Ids and numbers are collected in sets, so a duplicate makes the set smaller than 40 and
    // fails the size checks below.
    std::set<int32_t> types, ids;
    std::set<std::string> numbers;
    int online = 0;
    for (const std::string& d : devices) {
        const int32_t type = static_cast<int32_t>(GetU32(d, 84));
        const int channels = static_cast<uint8_t>(d[104]);
        types.insert(type);
        ids.insert(static_cast<int32_t>(GetU32(d, 0)));
        numbers.insert(Text(d, 4, 32));
        EXPECT_FALSE(Text(d, 36, 32).empty());
        EXPECT_TRUE(parentOf.count(static_cast<int32_t>(GetU32(d, 92)))) << "vehicle in an unknown group";
        EXPECT_GE(channels, 1);
        EXPECT_LE(channels, 8);
        online += GetU32(d, 96) == 1;
        // MDVR names from 236, DVR from 232: one name per channel, none beyond.
        const size_t names = type == 1 ? 236 : type == 3 ? 232 : 0;
        if (names) {
            // There are twelve slots of 16 bytes, and a slot must hold a name exactly when its
            // channel exists. For type 1 with 4 channels, the slots at 236, 252, 268 and 284 are
            // filled and those from 300 on are empty. Type 2 has its names left unchecked.
            for (int c = 0; c < 12; ++c)
                EXPECT_EQ(c < channels, !Text(d, names + 16 * c, 16).empty()) << "channel " << c << " of type " << type;
        }
    }
    EXPECT_EQ((std::set<int32_t>{1, 2, 3}), types);
    EXPECT_EQ(40u, ids.size());
    EXPECT_EQ(40u, numbers.size());
    EXPECT_GE(online, 28);  // about 85 in 100, and never all
    EXPECT_LT(online, 40);
    // The flags counted in the downloaded records must agree with the platform's own count, which
    // holds while nothing switches a vehicle between the download and this line.
    EXPECT_EQ(platform->Fleet().OnlineCount(), online);

    Download shield;
    shield.size = 4;
    ASSERT_EQ(0, LINKDESK_DEVOpenArmShieldDown(&h));
    LINKDESK_DEVRegArmShieldDownCB(h, &shield, OnDown);
    ASSERT_EQ(0, LINKDESK_DEVStartArmShieldDown(h));
    ASSERT_TRUE(WaitUntil([&] { return shield.With([&] { return !shield.ends.empty(); }); }));
    LINKDESK_DEVCloseArmShieldDown(h);
    EXPECT_EQ(std::vector<int>{3}, shield.ends);
    EXPECT_EQ(1u, shield.records.size());

    Download markers;
    markers.size = 672;
    ASSERT_EQ(0, LINKDESK_DEVOpenMapTabDown(&h));
    LINKDESK_DEVRegMapTabDownCB(h, &markers, OnDown);
    ASSERT_EQ(0, LINKDESK_DEVStartMapTabDown(h));
    ASSERT_TRUE(WaitUntil([&] { return markers.With([&] { return !markers.ends.empty(); }); }));
    LINKDESK_DEVCloseMapTabDown(h);
    EXPECT_EQ(std::vector<int>{3}, markers.ends);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4}), markers.kinds);
    std::vector<uint32_t> shapes;
    for (const auto& m : markers.records)
        shapes.push_back(GetU32(m, 4));
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 2, 1, 1, 1, 1}), shapes) << "points, an area, the extinguisher points";
    // Where the fleet drives (Singapore): the first four near its centre, the extinguisher points inside
    // its box, each with its count at byte 638.
    const CFakeRoutes::City& city = *CFakeRoutes::FindCity("singapore");
    // The first four markers are the points and the area; extinguisher points follow, so their
    // index is the marker's less 4. Marker 4 is point 0 with id kFirstPointId, and marker 7 is
    // point 3.
    for (size_t i = 0; i < markers.records.size(); ++i) {
        const std::string& m = markers.records[i];
        // Coordinates are stored as text in two fields of 256 bytes each, at 52 and 308, and are
        // therefore parsed rather than read as integers.
        const double lon = atof(Text(m, 52, 256).c_str()), lat = atof(Text(m, 308, 256).c_str());
        if (i < 4) {
            EXPECT_NEAR(103.85, lon, 0.1) << Text(m, 20, 32);
            EXPECT_NEAR(1.29, lat, 0.1) << Text(m, 20, 32);
            EXPECT_EQ(0u, GetU16(m, 638)) << Text(m, 20, 32);
            continue;
        }
        EXPECT_TRUE(lon > city.west && lon < city.east && lat > city.south && lat < city.north) << Text(m, 20, 32);
        EXPECT_EQ(static_cast<uint16_t>(CFakeGeoQueries::Extinguishers(static_cast<int>(i) - 4)), GetU16(m, 638));
        EXPECT_EQ(static_cast<uint32_t>(CFakeGeoQueries::kFirstPointId) + i - 4, GetU32(m, 0));
    }

    // Each download was waited for before the next began, so the log must show them in exactly
    // this order.
    auto downloads = Downloads();
    ASSERT_EQ(before + 5, downloads.size());
    EXPECT_EQ(
        (std::vector<std::string>{"download appinfo (6/17)", "download userinfo (6/49)", "download devices (2/32)",
                                  "download alarmshield (6/3)", "download maptab (6/21)"}),
        std::vector<std::string>(downloads.begin() + static_cast<long>(before), downloads.end()));
}

TEST_F(FakePlatformTest, AFleetOfTenThousandIsGeneratedTheSameEachTime)
{
    CFakeFleet a(10000), b(10000);
    ASSERT_EQ(10000u, a.Vehicles().size());
    const std::string body = a.DeviceListBody();
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print two bodies of more
    // than 8 MB each.
    EXPECT_TRUE(body == b.DeviceListBody());
    // The body is an 8-byte head, 104 bytes for each group and 856 for each vehicle; the vehicles
    // alone take 8,560,000 bytes.
    EXPECT_EQ(8 + 104 * a.Groups().size() + 856 * 10000u, body.size());
    const double share = a.OnlineCount() / 10000.0;
    EXPECT_GT(share, 0.82);
    EXPECT_LT(share, 0.88);
}

namespace {
struct StatusSeen : Received {
    std::string online;
};
// Appends the records but replaces the online flags, so `online` describes the last call only. The
// test's check of three flags therefore needs all three numbers to come in one call.
void CALLBACK OnStatus(const GPSVehiStatus* records, const uint8_t* online, int count, void* user)
{
    auto* s = static_cast<StatusSeen*>(user);
    std::lock_guard<std::mutex> g(s->mutex);
    for (int i = 0; i < count; ++i)
        s->records.push_back(std::string(reinterpret_cast<const char*>(&records[i]), sizeof(GPSVehiStatus)));
    s->online.assign(reinterpret_cast<const char*>(online), static_cast<size_t>(count));
}
void CALLBACK OnRunning(const GPSVehiStatus* record, void* user)
{
    auto* s = static_cast<Received*>(user);
    std::lock_guard<std::mutex> g(s->mutex);
    s->records.push_back(std::string(reinterpret_cast<const char*>(record), sizeof(GPSVehiStatus)));
}
// Alarm data comes with its length, so what is stored shows the size actually delivered, and the
// test can check it.
void CALLBACK OnAlarm(const void* data, int length, void* user)
{
    auto* s = static_cast<Received*>(user);
    std::lock_guard<std::mutex> g(s->mutex);
    s->records.push_back(std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
}
}

TEST_F(FakePlatformTest, StatusPollAndSubscriptionsDeliverRecordsOfTheFleet)
{
    LoggedIn();
    // A copy, so its online flags stay as they are now even when the platform later switches a
    // vehicle. Numbers and ids can still be used to address the platform.
    CFakeFleet fleet = platform->Fleet();
    // One online, one offline, and a number the platform does not know.
    std::string onlineNo, offlineNo;
    // Runs through the whole fleet and overwrites as it goes, which leaves the last online and the
    // last offline number.
    for (const auto& v : fleet.Vehicles())
        (v.bOnline ? onlineNo : offlineNo) = v.idno;
    ASSERT_FALSE(onlineNo.empty());
    ASSERT_FALSE(offlineNo.empty());
    // The device list is one block of 32-byte slots, so the next number starts 32 bytes on however
    // short this one is. The zero fill supplies the padding.
    char ids[3][32] = {};
    strcpy(ids[0], onlineNo.c_str());
    strcpy(ids[1], offlineNo.c_str());
    strcpy(ids[2], "NOBODY");

    StatusSeen status;
    LINKDESK_HANDLE vs = nullptr;
    ASSERT_EQ(0, LINKDESK_VSOpenVehiStatus(&vs));
    LINKDESK_VSSetStatusCB(vs, &status, OnStatus);
    LINKDESK_VSSetStatusDevice(vs, &ids[0][0], 3);
    ASSERT_EQ(0, LINKDESK_VSStartVSChan(vs));
    ASSERT_TRUE(WaitUntil([&] { return status.Count() >= 3; }));
    LINKDESK_VSCloseVehiStatus(vs);
    status.With([&] {
        ASSERT_EQ(3u, status.records.size());
        // The length is given because the text holds zero bytes; without it the string would end
        // after the first flag. The unknown number still gets a record, and its flag is 0.
        EXPECT_EQ(std::string("\1\0\0", 3), status.online);
        EXPECT_EQ(onlineNo, Text(status.records[0], 0, 32));
        EXPECT_EQ(offlineNo, Text(status.records[1], 0, 32));
        // A status record is a 32-byte number followed by the GPS block, hence offsets written as
        // 32 plus a place in that block. Bit 0 of the word at 16 marks a valid position.
        EXPECT_EQ(1u, GetU32(status.records[0], 32 + 16) & 1) << "a valid position";
        EXPECT_NE(0u, GetU32(status.records[0], 32 + 40)) << "a longitude";
    });

    Received running, alarms;
    LINKDESK_HANDLE vr = nullptr, va = nullptr;
    ASSERT_EQ(0, LINKDESK_VROpenVehiRun(&vr));
    LINKDESK_VRSetRunningCB(vr, &running, OnRunning);
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
        LINKDESK_VRAddDevice(vr, fleet.Vehicles()[i].nId, fleet.Vehicles()[i].idno.c_str());
    ASSERT_EQ(0, LINKDESK_VRStartVRChan(vr));
    ASSERT_EQ(0, LINKDESK_VAOpenVehiAlarm(&va));
    LINKDESK_VASetAlarmInfoCB(va, &alarms, OnAlarm);
    LINKDESK_VASetAlarmDevice(va, &ids[0][0], 2);
    ASSERT_EQ(0, LINKDESK_VAStartVAChan(va));
    // The log lines show that the platform has taken both subscriptions: one for each of the 40
    // vehicles, the other for the first two slots of `ids`, without the unknown number.
    ASSERT_TRUE(WaitUntil([&] {
        auto log = LogFile();
        return std::find(log.begin(), log.end(), "running state subscribed for 40 devices") != log.end() &&
               std::find(log.begin(), log.end(), "alarms subscribed for 2 devices") != log.end();
    }));

    // Rounds of the ticker until both subscriptions carried something (the first rounds may come
    // before the subscriptions are served). Every third round raises an alarm.
    ASSERT_TRUE(WaitUntil([&] {
        // The ticker is turned inside the predicate, so each poll is a new round. The pause gives
        // the pushed records time to reach the callbacks before the counts are read.
        platform->Tick();
        Sleep(50);
        return running.Count() > 0 && alarms.Count() > 0;
    }));
    // Switching vehicle 0 off must raise an alarm of type 67 under its number. This test does not
    // switch it on again, so later tests that need online vehicles should pick them from a fresh
    // copy of the fleet.
    platform->SetOnline(0, false);
    ASSERT_TRUE(WaitUntil([&] {
        return alarms.With([&] {
            for (const auto& a : alarms.records)
                if (Text(a, 0, 32) == fleet.Vehicles()[0].idno && FakeWire::GetU16(a, 144) == 67)
                    return true;
            return false;
        });
    }));
    LINKDESK_VRCloseVehiRun(vr);
    LINKDESK_VAStopVAChan(va);
    LINKDESK_VACloseVehiAlarm(va);

    running.With([&] {
        for (const auto& r : running.records) {
            // A running record is the 32-byte number and a 72-byte GPS block, 104 bytes together.
            ASSERT_EQ(104u, r.size());
            EXPECT_NE(-1, fleet.Find(Text(r, 0, 32))) << "status of a vehicle of the fleet";
        }
    });
    std::set<int> types;
    alarms.With([&] {
        for (const auto& a : alarms.records) {
            ASSERT_EQ(748u, a.size());
            types.insert(FakeWire::GetU16(a, 144));
            EXPECT_NE(0u, GetU32(a, 140)) << "an alarm time";
        }
    });
    EXPECT_TRUE(types.count(67));
    EXPECT_TRUE(Logged("offline " + fleet.Vehicles()[0].idno));
}

// What the status poll and the running state tell of a vehicle is where the fleet's clock puts it
// (the packed GPS time aside): every round of the ticker moves the clock on 3 s.
TEST_F(FakePlatformTest, TheStatusPollAndTheRunningStateTellWhereTheClockPutsEachVehicle)
{
    LoggedIn();
    const CFakeFleet fleet = platform->Fleet();
    EXPECT_STREQ("Singapore", fleet.City().name);
    const size_t n = fleet.Vehicles().size();
    // One zero-filled slot of 32 bytes for each vehicle. A number may have at most 31 characters
    // here, as strcpy also writes the terminator into the slot.
    std::vector<char> ids(32 * n, '\0');
    for (size_t i = 0; i < n; ++i)
        strcpy(&ids[32 * i], fleet.Vehicles()[i].idno.c_str());
    // The GPS block of vehicle `index` at `seconds`, without its time.
    auto expected = [&](size_t index, uint32_t seconds) {
        // The packed time is the first 4 bytes of the block and is cut off, since it need not
        // follow from the fleet's clock. The rest is compared with a record from byte 36 on: 32
        // for the number and 4 for the time.
        return CFakeFleet::GpsBlock(fleet.Motion(index, seconds), 0).substr(4);
    };

    const uint32_t before = platform->FleetSeconds();
    platform->Tick();
    // Only this thread turns the clock, so it must have moved by exactly one round.
    ASSERT_EQ(before + 3, platform->FleetSeconds());
    StatusSeen status;
    LINKDESK_HANDLE vs = nullptr;
    ASSERT_EQ(0, LINKDESK_VSOpenVehiStatus(&vs));
    LINKDESK_VSSetStatusCB(vs, &status, OnStatus);
    LINKDESK_VSSetStatusDevice(vs, ids.data(), static_cast<int>(n));
    ASSERT_EQ(0, LINKDESK_VSStartVSChan(vs));
    ASSERT_TRUE(WaitUntil([&] { return status.Count() >= n; }));
    LINKDESK_VSCloseVehiStatus(vs);
    // Read after the poll, yet it is the clock the poll was answered with, because no Tick ran in
    // between.
    const uint32_t polled = platform->FleetSeconds();
    int parked = 0, noFix = 0;
    status.With([&] {
        ASSERT_EQ(n, status.records.size());
        for (size_t i = 0; i < n; ++i) {
            const std::string& r = status.records[i];
            EXPECT_EQ(fleet.Vehicles()[i].idno, Text(r, 0, 32));
            EXPECT_EQ(expected(i, polled), r.substr(36)) << "vehicle " << i;
            EXPECT_NE(0u, GetU32(r, 32)) << "a GPS time";
            parked += (GetU32(r, 48) & CFakeRoutes::kParked) != 0;
            noFix += (GetU32(r, 48) & CFakeRoutes::kFix) == 0;
        }
    });
    EXPECT_GT(parked, 0);
    // Exactly three vehicles have no fix. Their records are compared with the expected block above
    // like all the others.
    EXPECT_EQ(3, noFix);

    // Pushed records come from the round that sent them: each matches the clock of one round.
    Received running;
    LINKDESK_HANDLE vr = nullptr;
    ASSERT_EQ(0, LINKDESK_VROpenVehiRun(&vr));
    LINKDESK_VRSetRunningCB(vr, &running, OnRunning);
    for (size_t i = 0; i < n; ++i)
        LINKDESK_VRAddDevice(vr, fleet.Vehicles()[i].nId, fleet.Vehicles()[i].idno.c_str());
    ASSERT_EQ(0, LINKDESK_VRStartVRChan(vr));
    // Collects the clock of each round turned below. A pushed record does not say which round sent
    // it, so it passes if it fits one of them.
    std::set<uint32_t> clocks;
    ASSERT_TRUE(WaitUntil([&] {
        platform->Tick();
        clocks.insert(platform->FleetSeconds());
        Sleep(50);
        return running.Count() >= 20;
    }));
    LINKDESK_VRCloseVehiRun(vr);
    running.With([&] {
        for (const auto& r : running.records) {
            const int at = fleet.Find(Text(r, 0, 32));
            ASSERT_GE(at, 0);
            bool matched = false;
            for (uint32_t c : clocks)
                matched = matched || expected(static_cast<size_t>(at), c) == r.substr(36);
            EXPECT_TRUE(matched) << "vehicle " << at;
        }
    });
}

namespace {
// The user information's part 2 (the map start record), by a download of parts 0x37.
std::string StartRecord()
{
    // Local to this function, and the download must therefore be closed before it returns. `part2`
    // stays empty when the part never came, and a comparison with a 144-byte view then fails
    // instead of crashing.
    struct Parts : Received {
        std::string part2;
    } parts;
    // Captures nothing, so that it converts to the plain function pointer the registration takes;
    // the target comes in through `user`.
    auto onPart = [](int kind, int part, intptr_t value, void* user) {
        auto* p = static_cast<Parts*>(user);
        std::lock_guard<std::mutex> g(p->mutex);
        if (kind == 2 || kind == 3)
            p->ends.push_back(kind);
        else if (part == 2)
            p->part2.assign(reinterpret_cast<const char*>(value), 144);
    };
    LINKDESK_HANDLE h = nullptr;
    if (LINKDESK_DEVOpenUserInfoDown(&h) != 0)
        return std::string();
    LINKDESK_DEVRegUserInfoDownCB(h, &parts, onPart);
    LINKDESK_DEVSetUserInfoConfigDown(h, 0x37);
    LINKDESK_DEVStartUserInfoDown(h);
    // The result is not checked: after a timeout the function still closes the handle and returns
    // whatever arrived, leaving the failure to the caller's comparison.
    WaitUntil([&] { return parts.With([&] { return !parts.ends.empty(); }); });
    LINKDESK_DEVCloseUserInfoDown(h);
    return parts.With([&] { return parts.part2; });
}

// Message-centre answers: the result codes, in order.
struct McResults : Received {
    // The result code is copied first, because the message is handed back to the library and must
    // not be read after the release.
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user)
    {
        auto* r = static_cast<McResults*>(user);
        r->With([&] { r->codes.push_back(answer->nResult); });
        LINKDESK_MCReleaseMsg(answer);
    }
    // Waits for the answer with this index, counted from the first one this object received, and
    // gives its code, or -1 when it does not come in time. A test that reuses one object must
    // raise the index for each request.
    int Next(size_t index)
    {
        if (!WaitUntil([&] { return With([&] { return codes.size() > index; }); }))
            return -1;
        return With([&] { return codes[index]; });
    }
};

// Builds a map start record: four 32-bit values, 16 bytes in all, padded with zeros to 144.
// Longitude and latitude are in millionths of a degree, so 103850070 is 103.850070. Negative ones
// go through an unsigned cast and keep their bits.
std::string StartView(int32_t longitude, int32_t latitude, int32_t zoom)
{
    std::string r;
    FakeWire::PutU32(r, 0);
    FakeWire::PutU32(r, static_cast<uint32_t>(longitude));
    FakeWire::PutU32(r, static_cast<uint32_t>(latitude));
    FakeWire::PutU32(r, static_cast<uint32_t>(zoom));
    r.resize(144, '\0');
    return r;
}
}

// The operator's map starts at the fleet's city at zoom 11; a start view stored through the message
// centre is what the next login's user information gives.
TEST_F(FakePlatformTest, TheMapStartsAtTheCityAndAStoredStartViewComesWithTheNextLogin)
{
    LoggedIn();
    // Holds only while the platform still has its initial view, which is why the end of this test
    // stores the city's view again.
    EXPECT_EQ(StartView(103850070, 1289670, 11), StartRecord());

    // Both 0 and 1 are accepted as a successful start.
    ASSERT_LE(LINKDESK_MCStartWork(), 1);
    McResults results;
    const std::string london = StartView(-125740, 51508530, 14);
    ASSERT_EQ(0, LINKDESK_MCSetUsrMapConfig(london.data(), &results, &McResults::OnAnswer, nullptr));
    ASSERT_EQ(0, results.Next(0));
    EXPECT_TRUE(
        Logged(std::string("map start view of ") + kUser + ": -0.125740, 51.508530 zoom 14: answered 0 (6/34)"));

    // A new receiver, so the first code it gets belongs to this login. LoggedIn would not do here:
    // it returns early once it has succeeded, and the stored view is to be seen after a new login.
    Received login;
    ASSERT_EQ(0, LINKDESK_RegLoginMsg(&login, OnLogin));
    ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", platform->Port(), "", kUser, kPassword, 0));
    ASSERT_TRUE(WaitUntil([&] { return login.With([&] { return !login.codes.empty(); }); }));
    ASSERT_EQ(GPS_LOGIN_SUCCESS, login.With([&] { return login.codes.back(); }));
    LINKDESK_RegLoginMsg(nullptr, nullptr);
    EXPECT_EQ(london, StartRecord());

    // Back to the city for the tests after this one.
    const std::string city = StartView(103850070, 1289670, 11);
    // The same `results` object is used, so this second request is answered at index 1.
    ASSERT_EQ(0, LINKDESK_MCSetUsrMapConfig(city.data(), &results, &McResults::OnAnswer, nullptr));
    EXPECT_EQ(0, results.Next(1));
    LINKDESK_MCStopWork();
}

// A fixed position is taken for a vehicle of the fleet and refused for any other number, a number
// of 32 characters without its terminator among them.
TEST_F(FakePlatformTest, AFixedPositionIsTakenForAKnownDeviceOnly)
{
    LoggedIn();
    ASSERT_LE(LINKDESK_MCStartWork(), 1);
    const std::string known = platform->Fleet().Vehicles()[3].idno;
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // A position in millionths of a degree, the result code expected for it and the exact log
    // line. For example, longitude 1 and latitude 2 must be logged as 0.000001 and 0.000002.
    struct Case {
        std::string idno;
        uint8_t mapType;
        int32_t longitude, latitude;
        int result;
        std::string line;
    };
    const Case cases[] = {
        {known, 0, 103851000, 1290000, 0,
         "fixed position of " + known + ": 103.851000, 1.290000 map type 0 action 1: answered 0 (2/56)"},
        {known, 3, -125740, -33867850, 0,
         "fixed position of " + known + ": -0.125740, -33.867850 map type 3 action 1: answered 0 (2/56)"},
        {"NOBODY", 1, 103851000, 1290000, 3,
         "fixed position of NOBODY: 103.851000, 1.290000 map type 1 action 1, no such device: answered 3 (2/56)"},
        {full, 0, 1, 2, 3,
         "fixed position of " + full + ": 0.000001, 0.000002 map type 0 action 1, no such device: answered 3 (2/56)"},
    };
    McResults results;
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idno);
        // Numbers shorter than 32 characters are filled up with zero bytes, while `full` has
        // exactly 32 and leaves no room for a terminator. The platform then has to stop at the
        // field's width by itself, or the byte after it would end up in the logged number.
        std::string block = c.idno.substr(0, 32);
        block.resize(32, '\0');
        // This byte is what the log line reports as the action; the next one is the map type.
        FakeWire::PutU8(block, 1);
        FakeWire::PutU8(block, c.mapType);
        FakeWire::PutU16(block, 0);
        FakeWire::PutU32(block, static_cast<uint32_t>(c.longitude));
        FakeWire::PutU32(block, static_cast<uint32_t>(c.latitude));
        // The number takes 32 bytes, action and map type one each, the filler 2 and the
        // coordinates 4 each: 44 in all. The call takes no length, so a shorter block would be
        // read past its end.
        ASSERT_EQ(44u, block.size());
        ASSERT_EQ(0, LINKDESK_MCSetDevFixGPS(block.data(), &results, &McResults::OnAnswer, nullptr));
        EXPECT_EQ(c.result, results.Next(index++));
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    LINKDESK_MCStopWork();
}

// Records shorter than their size are refused with code 3, whatever a sender put in them.
TEST_F(FakePlatformTest, ShortStartViewsAndFixedPositionsAreRefused)
{
    // Sends hand-made packets from a plain UDP socket, since the client calls take no length and
    // cannot be asked for a short record. Winsock must already be started in this process, as
    // nothing here does it.
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(INVALID_SOCKET, sock);
    // Without a receive timeout, a request the platform does not answer would block the test for
    // good instead of failing it after 10 s.
    DWORD wait = 10000;
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(platform->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The sizes lie just below the limits: 143 against a start view of 144 bytes, 43 against a
    // fixed position of 44, and an empty record as the extreme.
    const struct {
        uint8_t type;
        uint16_t command;
        size_t bytes;
        const char* line;
    } cases[] = {
        {6, 34, 0, "map start view of 0 bytes, too short: answered 3 (6/34)"},
        {6, 34, 143, "map start view of 143 bytes, too short: answered 3 (6/34)"},
        {2, 56, 43, "fixed position of 43 bytes, too short: answered 3 (2/56)"},
    };
    uint16_t sequence = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The sequence is raised before each packet, giving 901, 902 and 903. The answer must
        // repeat it, which ties the answer to this request and not to an earlier one.
        const std::string request = FakeWire::Packet(c.type, c.command, 0, std::string(c.bytes, '\x7f'), ++sequence);
        ASSERT_EQ(static_cast<int>(request.size()), sendto(sock, request.data(), static_cast<int>(request.size()), 0,
                                                           reinterpret_cast<const sockaddr*>(&to), sizeof to));
        char answer[1500];
        const int got = recv(sock, answer, sizeof answer, 0);
        // The length is checked before the head is read, so a stub of an answer fails here and is
        // not parsed.
        ASSERT_GE(got, 48);
        const FakeWire::HeadFields head = FakeWire::ReadHead(std::string(answer, static_cast<size_t>(got)));
        // An answer carries the command after that of its request: 35 for 34 and 57 for 56.
        EXPECT_EQ(c.command + 1, head.wCommand);
        EXPECT_EQ(sequence, head.wSequence);
        EXPECT_EQ(3, head.cResult);
        EXPECT_TRUE(Logged(c.line));
    }
    closesocket(sock);
}

// The console's "where" tells what the records tell: place, speed, heading, parking, the fix.
TEST_F(FakePlatformTest, TheConsoleTellsWhereAVehicleIs)
{
    const CFakeFleet fleet = platform->Fleet();
    // One reading serves all vehicles, because the clock stands still while this thread does not
    // call Tick.
    const uint32_t now = platform->FleetSeconds();
    int parked = 0, noFix = 0;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        const CFakeRoutes::State s = fleet.Motion(i, now);
        char text[160];
        // Latitude comes before longitude here. The state holds millionths of a degree and tenths
        // of a km/h, so a speed of 453 reads as 45.3.
        snprintf(text, sizeof text, "%s at %.6f %.6f, %.1f km/h heading %u", fleet.Vehicles()[i].idno.c_str(),
                 s.nLatitude / 1e6, s.nLongitude / 1e6, s.nSpeed / 10.0, s.nHeading);
        std::string expected = text;
        // The order of the two additions matters: a parked vehicle without a fix gets the parking
        // time first and then the missing fix.
        if (s.nStatus & CFakeRoutes::kParked) {
            expected += ", parked " + std::to_string(s.nParkedSeconds) + " s";
            ++parked;
        }
        if (!(s.nStatus & CFakeRoutes::kFix)) {
            expected += ", no fix";
            ++noFix;
        }
        std::string answer;
        ASSERT_TRUE(platform->Command("where " + fleet.Vehicles()[i].idno, answer));
        EXPECT_EQ(expected, answer);
    }
    EXPECT_GT(parked, 0);
    EXPECT_GT(noFix, 0);
    std::string answer;
    platform->Command("where NOBODY", answer);
    EXPECT_EQ("no vehicle NOBODY", answer);
}

namespace {
struct Frames : Received {
    std::vector<int> types;
};
// Keeps only the frame's type; the data and its length are ignored.
void CALLBACK OnFrame(const char*, int, int type, uint32_t, uint32_t, void* user)
{
    auto* f = static_cast<Frames*>(user);
    std::lock_guard<std::mutex> g(f->mutex);
    f->types.push_back(type);
}
void CALLBACK OnRealMsg(int code, void* user)
{
    auto* f = static_cast<Frames*>(user);
    std::lock_guard<std::mutex> g(f->mutex);
    f->codes.push_back(code);
}
}

TEST_F(FakePlatformTest, ALiveChannelDeliversTheLoopedClip)
{
    LoggedIn();  // hands streamhub the server and the session
    const std::string idno = platform->Fleet().Vehicles()[1].idno;
    STREAMHUB_HANDLE h = 0;
    ASSERT_EQ(0, STREAMHUB_OpenRealPlay(idno.c_str(), 0, 0, 0, 0, &h));
    Frames f;
    // Both callbacks are set before the start, so that the first frame, which the test checks, is
    // not missed.
    STREAMHUB_SetRealMsgCallBack(h, &f, OnRealMsg);
    STREAMHUB_SetRealDataCallBack(h, &f, OnFrame);
    ASSERT_EQ(0, STREAMHUB_StartRealPlay(h, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return f.With([&] { return f.types.size() >= 5; }); }));
    // Stopped and closed before `f` is examined and goes out of scope, as the callbacks hold its
    // address.
    EXPECT_EQ(0, STREAMHUB_StopRealPlay(h));
    EXPECT_EQ(0, STREAMHUB_CloseRealPlay(h));
    f.With([&] {
        ASSERT_GE(f.types.size(), 5u);
        EXPECT_EQ(0x63643000, f.types[0]) << "a key frame first";
        EXPECT_EQ(0x63643100, f.types[1]);
    });
    EXPECT_TRUE(Logged("live " + idno + " -> pattern-cif.h264 (3/1)"));
}

namespace {
// What a file search handed over.
struct Search : Received {
    std::vector<FileRecord> files;
    std::vector<std::pair<int, int>> statuses;
};
void CALLBACK OnSearchFile(const FileRecord* record, void* user)
{
    auto* s = static_cast<Search*>(user);
    s->With([&] { s->files.push_back(*record); });
}
void CALLBACK OnSearchMsg(int kind, int code, void* user)
{
    auto* s = static_cast<Search*>(user);
    s->With([&] { s->statuses.push_back({kind, code}); });
}
// One whole search through streamhub; the statuses and files it gave.
void RunSearch(Search& s, const std::string& idno, int location, int fileKind, int channel, int type, int day,
               int begin = 0, int end = 86399)
{
    // Opens, registers, starts, waits and closes in one go. The default range 0 to 86399 is the
    // whole day in seconds, 24 * 3600 - 1 being its last. Year and month are fixed to those of the
    // generated recordings.
    STREAMHUB_HANDLE h = 0;
    ASSERT_EQ(0, STREAMHUB_SFOpenSrchFile(&h, idno.c_str(), location, fileKind));
    STREAMHUB_SFSetSearchMsgCB(h, &s, OnSearchMsg);
    // The file callback is passed as a bare pointer, so the compiler does not check its signature;
    // OnSearchFile has to match what the library calls.
    STREAMHUB_SFSetSearchFileCB(h, &s, reinterpret_cast<void*>(OnSearchFile));
    // The library takes the type before the channel, while RunSearch takes the channel first. Both
    // are ints, so a swap would compile without notice.
    STREAMHUB_SFStartSearchFile(h, 2026, 12, day, type, channel, begin, end);
    // The first status ends the wait, with 20 s allowed for it. EXPECT is used so that a timeout
    // still reaches the stop and close below, after which `s` may be destroyed.
    EXPECT_TRUE(WaitUntil([&] { return s.With([&] { return !s.statuses.empty(); }); }, 20000));
    STREAMHUB_SFStopSearchFile(h);
    STREAMHUB_SFCloseSearchFile(h);
}
// Gives the index of the first vehicle with this type and online state and at least `minChannels`
// channels, or -1. Callers must check the result before they use it as an index.
int FindVehicle(const CFakeFleet& fleet, int type, bool online, int minChannels)
{
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        const auto& v = fleet.Vehicles()[i];
        if (v.nType == type && v.bOnline == online && v.nChannels >= minChannels)
            return static_cast<int>(i);
    }
    return -1;
}
}

// The storage server lists exactly the files the platform holds for the day, in order; the same
// each time; none beyond the last 7 days; -1/-1 reach it unchanged.
TEST_F(FakePlatformTest, AStorageSearchListsTheRecordingsOfTheDay)
{
    LoggedIn();
    const CFakeFleet fleet = platform->Fleet();
    const auto& v = fleet.Vehicles()[2];
    std::vector<std::string> expected;
    for (const auto& f : platform->Recordings().Files(v, 2026, 12, 14, false))
        if (f.fileKind == 2) {
            expected.push_back(f.name);
            EXPECT_EQ(43u, f.name.substr(f.name.rfind('/') + 1).size()) << f.name;
            // A file with a type other than 0 lasts at least a minute; the others may be as short
            // as one second.
            EXPECT_GE(f.end - f.start, f.type ? 60u : 1u);
            EXPECT_EQ(platform->Recordings().MediaBytes(f.end - f.start), f.size);
        }
    // Makes sure the comparison below is not one of two empty lists.
    ASSERT_GT(expected.size(), 20u);
    Search s;
    RunSearch(s, v.idno, 2, 2, -1, -1, 14);
    std::vector<std::string> names;
    for (const auto& f : s.files) {
        names.push_back(f.szFileName);
        EXPECT_EQ(2u, f.dwValue320);
    }
    EXPECT_EQ(expected, names);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}}), s.statuses);
    EXPECT_TRUE(Logged("storage search recordings of " + v.idno + " channel -1 type -1 2026-12-14 00:00:00-23:59:59: " +
                       std::to_string(expected.size()) + " files (4/9)"));

    // Channel 1 alarms between 06:00 and 18:00 only.
    Search alarms;
    RunSearch(alarms, v.idno, 2, 2, 1, 1, 14, 6 * 3600, 18 * 3600);
    for (const auto& f : alarms.files) {
        EXPECT_EQ(1u, f.dwValue308);
        EXPECT_EQ(1u, f.dwValue316);
        // A file counts when it overlaps the range, not only when it lies inside. With limits of
        // 21600 and 64800 seconds, one from 05:50 to 06:10 belongs to the result.
        EXPECT_TRUE(f.dwEnd >= 6 * 3600u && f.dwBegin <= 18 * 3600u);
    }
    Search old;
    RunSearch(old, v.idno, 2, 2, -1, -1, 7);
    EXPECT_TRUE(old.files.empty());
}

// The device lists ".mdv" files, files of several channels among them for a vehicle of type 1; an
// offline vehicle's device search fails with the platform's code.
TEST_F(FakePlatformTest, ADeviceSearchListsMdvFilesAndRefusesOfflineVehicles)
{
    LoggedIn();
    const CFakeFleet fleet = platform->Fleet();
    const int at = FindVehicle(fleet, 1, true, 3);
    ASSERT_GE(at, 0);
    const auto& v = fleet.Vehicles()[static_cast<size_t>(at)];
    Search s;
    RunSearch(s, v.idno, 1, 2, -1, -1, 14);
    ASSERT_FALSE(s.files.empty());
    int multi = 0;
    for (const auto& f : s.files) {
        std::string name = f.szFileName;
        EXPECT_EQ(".mdv", name.substr(name.size() - 4));
        EXPECT_EQ('H', name[name.rfind('/') + 1]);
        EXPECT_EQ(1u, f.dwValue320);
        // The value 98 in place of a single channel number marks a file that holds several
        // channels.
        multi += f.dwValue308 == 98;
    }
    EXPECT_GE(multi, 2);
    EXPECT_EQ(3, s.statuses.at(0).first);

    // Prefers an offline vehicle of type 1 and falls back to type 2, since which vehicles are
    // offline depends on the generated fleet and on earlier tests.
    const int off = FindVehicle(fleet, 1, false, 1) >= 0 ? FindVehicle(fleet, 1, false, 1)
                                                         : FindVehicle(fleet, 2, false, 1);
    ASSERT_GE(off, 0);
    Search refused;
    RunSearch(refused, fleet.Vehicles()[static_cast<size_t>(off)].idno, 1, 2, -1, -1, 14);
    EXPECT_TRUE(refused.files.empty());
    ASSERT_FALSE(refused.statuses.empty());
    // Kind 1 is the failure, and 23 is the same code the transparent channel gives for an offline
    // vehicle.
    EXPECT_EQ(std::make_pair(1, 23), refused.statuses[0]);
}

// A playback streams the file from the key frame at or before the asked position, faster than real
// time; key frames only reach the platform as a control.
TEST_F(FakePlatformTest, APlaybackStreamsTheFileFromItsPosition)
{
    LoggedIn();
    const CFakeFleet fleet = platform->Fleet();
    const auto& v = fleet.Vehicles()[2];
    CFakeRecordings::File file{};
    // Takes the first recording of more than 300 s, so that a start at 60 s leaves at least four
    // minutes to stream.
    for (const auto& f : platform->Recordings().Files(v, 2026, 12, 14, false))
        if (f.fileKind == 2 && f.end - f.start > 300) {
            file = f;
            break;
        }
    ASSERT_FALSE(file.name.empty());
    // The record is filled in from the platform's own entry, in the form a search would hand over.
    // It starts zeroed, so the fields not set here are 0.
    FileRecord record{};
    strcpy(record.szFileName, file.name.c_str());
    strcpy(record.szDevId, v.idno.c_str());
    record.dwYear = 2026;
    record.dwMonth = 12;
    record.dwDay = 14;
    record.dwBegin = file.start;
    record.dwEnd = file.end;
    record.dwValue308 = static_cast<uint32_t>(file.channel);
    record.dwValue320 = 2;
    STREAMHUB_HANDLE h = 0;
    ASSERT_EQ(0, STREAMHUB_PBOpenPlayBack(&h));
    ASSERT_EQ(0, STREAMHUB_PBStartPlayback(h, &record, file.channel, 60000,
                                           static_cast<int>(file.end - file.start) * 1000, 0, nullptr));
    int down = 0;
    // More than 2 s of video past the start at 60000 ms shows that data really flows. The upper
    // limit below lies well before the end of the file, so a position that jumped to the end would
    // fail.
    EXPECT_TRUE(WaitUntil([&] { return STREAMHUB_PBGetDownTime(h, &down) == 0 && down > 62000; }));
    EXPECT_LT(down, 200000);
    EXPECT_TRUE(Logged("playback of " + v.idno + " " + file.name + " channel " + std::to_string(file.channel) +
                       " from 60000 ms, key frames all (3/5)"));
    EXPECT_EQ(0, STREAMHUB_PBSetPlayIFrame(h, 1));
    // Polled, because the control reaches the platform some time after the call has returned.
    EXPECT_TRUE(WaitUntil([&] { return Logged("playback of " + v.idno + ": key frames only (21)"); }));
    STREAMHUB_PBStopPlayback(h);
    STREAMHUB_PBClosePlayback(h);
}

// A recording's key frames come at the interval it was made with, from the file's start: a recorder's
// one a second by default, or one every ten seconds; a playback starts at the one at or before its
// position, and only those frames carry the key frame's kind.
TEST(FakeRecordings, KeyFramesComeAtTheRecordersInterval)
{
    std::string clip;
    wchar_t path[MAX_PATH] = {};
    // The clip's path is taken as UTF-8 and widened for _wfopen, so that characters outside the
    // system's code page survive. The length -1 converts the terminator too.
    MultiByteToWideChar(CP_UTF8, 0, VX_CLIP, -1, path, MAX_PATH);
    FILE* f = _wfopen(path, L"rb");
    ASSERT_TRUE(f != nullptr);
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        clip.append(buffer, n);
    fclose(f);
    // The clip runs at 25 frames a second. With a key frame each second, position 12340 falls back
    // to 12000 ms, which is frame 300; with one each ten seconds it falls back to 10000 ms, frame
    // 250. Positions 999 and 9999 lie just before the second key frame and go back to frame 0.
    const struct {
        uint32_t keyFrameMs;
        uint32_t positionMs;
        size_t keyFrame;
        size_t keysInAMinute;
    } kCases[] = {{1000, 12340, 300, 60}, {1000, 999, 0, 60}, {10000, 12340, 250, 6}, {10000, 9999, 0, 6}};
    for (const auto& c : kCases) {
        CFakeRecordServer::Options options;
        // The default interval is left untouched for the 1000 ms cases, so they also check that
        // the server's own default is one second.
        if (c.keyFrameMs != 1000)
            options.keyFrameMs = c.keyFrameMs;
        CFakeRecordings recordings;
        recordings.SetClip(clip);
        recordings.SetKeyFrameMs(options.keyFrameMs);
        EXPECT_EQ(c.keyFrame, recordings.KeyFrameAtOrBefore(c.positionMs)) << c.keyFrameMs << " " << c.positionMs;
        size_t keys = 0;
        // 1500 frames at 25 a second are one minute, which gives 60 or 6 key frames.
        for (size_t i = 0; i < 1500; ++i) {
            const CFakeRecordings::Frame frame = recordings.FrameAt(0, i);
            keys += frame.key;
            if (frame.key) {
                // Stamps are in microseconds, hence the interval in milliseconds times 1000.
                EXPECT_EQ(0u, frame.stamp % (c.keyFrameMs * 1000ull)) << i;
            }
        }
        EXPECT_EQ(c.keysInAMinute, keys) << c.keyFrameMs;
    }
}

namespace {
// fakeplatform.exe with its standard input and output on pipes.
struct Program {
    PROCESS_INFORMATION pi{};
    HANDLE in = nullptr, out = nullptr;
    // Starts the program with inheritable pipes as its standard handles; output and errors share
    // one pipe. It returns false when a pipe or the process could not be made. Call it once for
    // each object, as the members are overwritten without being closed.
    bool Start(const std::string& args)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE inRead, outWrite;
        if (!CreatePipe(&inRead, &in, &sa, 0) || !CreatePipe(&out, &outWrite, &sa, 0))
            return false;
        // The child must not inherit the parent's ends. If it held a copy of the write end of its
        // own input, closing `in` here would never give it an end of input.
        SetHandleInformation(in, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead;
        si.hStdOutput = outWrite;
        si.hStdError = outWrite;
        std::string line = "fakeplatform.exe " + args;
        // The command line is passed as a writable buffer because the parameter is not const. With
        // no application name given, the program is found through the first word of that line.
        BOOL ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        // The parent gives up its copies of the child's ends. While it held the write end of the
        // output, ReadFile would never report that the program had closed it.
        CloseHandle(inRead);
        CloseHandle(outWrite);
        return ok != FALSE;
    }
    // Output until `text` came (true) or the program closed its output.
    bool ReadUntil(const std::string& text, std::string& seen)
    {
        // Appends to `seen` and searches all of it, so a text split over two reads is found and
        // one already read returns at once. The read has no timeout: it waits for as long as the
        // program runs and stays silent.
        char buffer[512];
        DWORD got;
        while (seen.find(text) == std::string::npos) {
            if (!ReadFile(out, buffer, sizeof buffer, &got, nullptr) || got == 0)
                return false;
            seen.append(buffer, got);
        }
        return true;
    }
    ~Program()
    {
        // A test that failed halfway may leave the program running, so it is ended here instead of
        // outliving the test. One that has already stopped keeps its own exit code.
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 99);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        // May be null even after a successful start, since a test can close the input itself to
        // signal its end.
        if (in)
            CloseHandle(in);
        if (out)
            CloseHandle(out);
    }
};
}

// Unless told otherwise the user has display flags 5 (the map), 11 (reports) and 12 (bus management)
// and the fleet drives in Singapore; an unknown city or a bad log day is refused like any bad argument.
TEST(FakePlatformProgram, TheUserHasTheMapReportAndBusFlagsAndTheFleetItsCityUnlessToldOtherwise)
{
    TempFolder folder;
    struct Case {
        const char* extra;
        const char* seen;  // in the answers to "flags" and "fleet"; null: the program refuses to start
    };
    const Case cases[] = {
        {"", "display flags: 5,11,12\n"},
        {" --log-day 2026-12-14", "display flags: 5,11,12\n"},
        {" --log-day 2026-13-40", nullptr},
        {" --display-flags 3,8", "display flags: 3,8\n"},
        {" --city london", "online around London;"},
        {" --city Sydney --display-flags 5,6", "online around Sydney;"},
        {" --city atlantis", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Program p;
        ASSERT_TRUE(
            p.Start("--port 0 --tick-ms 0 --server-version 3 --log \"" + folder.PathA() + "flags.log\"" + c.extra));
        std::string seen;
        // A bad argument must end the program by itself with exit code 2; nothing is sent to it.
        if (!c.seen) {
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(p.pi.hProcess, 20000));
            DWORD code = 0;
            GetExitCodeProcess(p.pi.hProcess, &code);
            EXPECT_EQ(2u, code);
            continue;
        }
        // The login lines come first, and the commands are written only after the password line
        // has appeared.
        ASSERT_TRUE(p.ReadUntil("password: ", seen)) << seen;
        // The array's size includes the terminator, which must not go to the program, hence the 1
        // taken off at the write.
        const char input[] = "flags\nfleet\nquit\n";
        DWORD put;
        WriteFile(p.in, input, sizeof input - 1, &put, nullptr);
        // Both answers are in once the program stopped; the lines end as the console ends them.
        EXPECT_TRUE(p.ReadUntil("fakeplatform stopped", seen)) << seen;
        // Carriage returns are dropped so that the expected texts, some of which end in a newline,
        // match. That newline matters: it shows that no further flag follows the last one listed.
        seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
        EXPECT_NE(std::string::npos, seen.find(c.seen)) << seen;
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(p.pi.hProcess, 20000));
    }
}

namespace {
// Answers of the transparent channel: the result and the 1028-byte reply block, in arrival order.
struct Transparent : Received {
    // Kept in order of arrival, which the test of the slow device relies on; `blocks` finds the
    // same reply by its tag.
    std::vector<std::pair<std::string, int>> answers;  // (tag, result)
    std::map<std::string, std::string> blocks;
};
// Passed as the callback's user pointer so that answers to requests under way together can be told
// apart. It must live until its answer has come.
struct TransparentTag {
    Transparent* into;
    std::string tag;
};
// Records the answer and then returns the message to the library. The reply block is read only for
// result 0 and is copied before the release, because the address belongs to the message.
void CALLBACK OnTransparent(MCAnswer* answer, void* user)
{
    auto* t = static_cast<TransparentTag*>(user);
    t->into->With([&] {
        t->into->answers.push_back({t->tag, answer->nResult});
        if (answer->nResult == 0)
            t->into->blocks[t->tag] = std::string(reinterpret_cast<const char*>(answer->nValue1), 1028);
    });
    LINKDESK_MCReleaseMsg(answer);
}

// Packs a command into the block the transparent call sends. The length passed on counts 16 bytes
// of framing besides the payload: 16 for an empty request, 21 for one of 5 bytes.
std::string Request(uint32_t command, const std::string& payload)
{
    return CFakeConfigDevice::TransparentBlock(CFakeConfigDevice::Frame(command, payload),
                                               static_cast<uint32_t>(16 + payload.size()));
}
}

TEST_F(FakePlatformTest, TheTransparentChannelReachesEachVehiclesOwnDevice)
{
    LoggedIn();
    LINKDESK_MCStartWork();
    // Recorders carry class 1 and sub-type 5 or 6 in their device records; every third of the others
    // class 6 (its configuration moves as one file), without a sub-type.
    std::vector<size_t> online;
    CFakeFleet fleet = platform->Fleet();
    int sixes = 0, fileDevices = 0;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i) {
        const auto& v = fleet.Vehicles()[i];
        const std::string record = CFakeFleet::DeviceRecord(v);
        // Vehicle 4 shows the rule: 4 % 3 is 1, so it has class 6 unless it is of type 1, which
        // takes class 1 whatever its index.
        EXPECT_EQ(record[200], v.nType == 1 ? 1 : i % 3 == 1 ? 6 : 0) << v.idno;
        fileDevices += record[200] == 6;
        // Among vehicles of type 1, those with index 3, 8, 13 and so on have sub-type 6 and the
        // rest 5.
        EXPECT_EQ(record[203], v.nType != 1 ? 0 : i % 5 == 3 ? 6 : 5) << v.idno;
        sixes += record[203] == 6;
        if (v.bOnline)
            online.push_back(i);
    }
    EXPECT_GT(sixes, 0);
    EXPECT_GT(fileDevices, 0);
    ASSERT_GE(online.size(), 2u);
    const auto& a = fleet.Vehicles()[online[0]];
    const auto& b = fleet.Vehicles()[online[1]];

    Transparent got;
    TransparentTag readA{&got, "read a"}, setA{&got, "set a"}, slowA{&got, "slow a"}, readB{&got, "read b"};
    LINKDESK_HANDLE h[4] = {};
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(a.idno.c_str(), 0, Request(0x2000, "").data(), &readA, OnTransparent, &h[0]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 1; }); }));
    const std::string reply = got.With([&] { return got.blocks["read a"]; });
    // The reply block starts with the length of the frame, here 16 bytes of framing and 231 of
    // payload. The frame begins at byte 4 and its payload 14 bytes later, which explains the 4 +
    // 14 in the offsets below.
    ASSERT_EQ(GetU32(reply, 0), 16u + 231u);
    EXPECT_EQ(Text(reply, 4 + 14, 56), a.name);
    EXPECT_EQ(static_cast<int>(reply[4 + 14 + 145]), a.nChannels);

    // The length is given because the payload holds zero bytes. Settings go out with 0xFFFFFFFF as
    // the second argument, reads with 0.
    const std::string power("\1\0\1\0\1", 5);
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(a.idno.c_str(), 0xFFFFFFFFu, Request(0x6500, power).data(), &setA,
                                              OnTransparent, &h[1]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 2; }); }));
    // The block is written with command 0x6500 and read back as 0x6600.
    EXPECT_EQ(platform->DeviceBlock(a.idno, 0x6600), power);
    EXPECT_TRUE(Logged("device " + a.idno + " set 0x6500 5 bytes"));
    // The change is in the state file: a platform started on it serves it.
    {
        // A second platform runs beside the first, on a port of its own and with the same state
        // file. It shows that the setting was saved when it was made, not first at the stop.
        CFakePlatform again;
        CFakePlatform::Options o;
        o.port = 0;
        o.tickMs = 0;
        o.deviceState = folder->PathA() + "devices.txt";
        ASSERT_TRUE(again.Start(o)) << again.Error();
        EXPECT_EQ(again.DeviceBlock(a.idno, 0x6600), power);
        again.Stop();
    }

    // A slow device answers late without holding up another vehicle's answer.
    ASSERT_TRUE(platform->SetDeviceFault(a.idno, "slow 1500"));
    // Vehicle a is asked first but answers 1500 ms late, so b's answer has to arrive before it.
    // Were the devices served one after another, the order at index 2 and 3 would be reversed.
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(a.idno.c_str(), 0, Request(0x2000, "").data(), &slowA, OnTransparent, &h[2]));
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(b.idno.c_str(), 0, Request(0x2000, "").data(), &readB, OnTransparent, &h[3]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 4; }); }));
    EXPECT_EQ(got.With([&] { return got.answers[2].first; }), "read b");
    EXPECT_EQ(got.With([&] { return got.answers[3].first; }), "slow a");
    EXPECT_TRUE(platform->SetDeviceFault("all", "normal"));
    // A number outside the fleet is refused, and so is a switch that lacks its value, as "refuse"
    // alone does further down.
    EXPECT_FALSE(platform->SetDeviceFault("99999", "silent"));
    // The console takes the same switches.
    std::string answer;
    EXPECT_TRUE(platform->Command("device " + b.idno + " refuse 36", answer));
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(Logged("device " + b.idno + " refuse 36"));
    EXPECT_TRUE(platform->Command("device all normal", answer));
    EXPECT_EQ(answer, "");
    // Command still returns true for these, since it knows the word "device"; the mistake shows
    // only in the answer, which begins with the usage text.
    for (const char* bad : {"device", "device all", "device all loud", "device 99999 silent", "device all slow"}) {
        EXPECT_TRUE(platform->Command(bad, answer));
        EXPECT_EQ(answer.compare(0, 14, "device NUMBER|"), 0) << bad;
    }
    EXPECT_FALSE(platform->SetDeviceFault(a.idno, "refuse"));
    for (LINKDESK_HANDLE handle : h)
        LINKDESK_MCReleaseHandle(handle);
    // Vehicle a saw three requests: the read, the setting and the slow read. The setting is the
    // middle one, and its mode 0xFFFFFFFF appears as -1. A request sent to a's device by another
    // test would break this count.
    const auto transcript = platform->DeviceTranscript(a.idno);
    ASSERT_EQ(transcript.size(), 3u);
    EXPECT_EQ(transcript[1].nMode, -1);
    EXPECT_EQ(transcript[1].dwCommand, 0x6500u);
}

TEST_F(FakePlatformTest, ARebootTakesTheVehicleOfflineAndBackAndAnOfflineOneIsRefused)
{
    LoggedIn();
    LINKDESK_MCStartWork();
    CFakeFleet fleet = platform->Fleet();
    // The size of the fleet stands for "none found". The loop then runs backwards to the last
    // online vehicle, which keeps the reboot away from the first ones that other tests use; the
    // test before the decrement lets the unsigned index stop after 0.
    size_t at = fleet.Vehicles().size();
    for (size_t i = fleet.Vehicles().size(); i-- > 0;)
        if (fleet.Vehicles()[i].bOnline) {
            at = i;
            break;
        }
    ASSERT_LT(at, fleet.Vehicles().size());
    const std::string idno = fleet.Vehicles()[at].idno;
    // Asks the platform anew at each call. The copy in `fleet` would keep showing the state from
    // before the reboot.
    auto online = [&] { return platform->Fleet().Vehicles()[at].bOnline; };

    Transparent got;
    TransparentTag reboot{&got, "reboot"}, refused{&got, "refused"};
    LINKDESK_HANDLE h[2] = {};
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(idno.c_str(), 0, Request(0x2900, "").data(), &reboot, OnTransparent, &h[0]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 1; }); }));
    EXPECT_EQ(got.With([&] { return got.answers[0].second; }), 0);
    // A length of 16 is the framing alone, without payload.
    EXPECT_EQ(GetU32(got.With([&] { return got.blocks["reboot"]; }), 0), 16u) << "an empty reply";
    // The reply comes before the vehicle leaves, so being offline has to be waited for. The next
    // request must be sent while it is away, and it comes back without a Tick from this test.
    ASSERT_TRUE(WaitUntil([&] { return !online(); }));
    // While it is away the platform answers for it.
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(idno.c_str(), 0, Request(0x2000, "").data(), &refused, OnTransparent, &h[1]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 2; }); }));
    EXPECT_EQ(got.With([&] { return got.answers[1].second; }), 23);
    ASSERT_TRUE(WaitUntil([&] { return online(); }));
    EXPECT_TRUE(Logged("device " + idno + " reboots 0x2900"));
    EXPECT_TRUE(Logged("offline " + idno));
    EXPECT_TRUE(Logged("online " + idno));
    for (LINKDESK_HANDLE handle : h)
        LINKDESK_MCReleaseHandle(handle);
}

// The device's own search lists the recordings the platform's device search serves, and its reset
// brings back the schedule it started with.
TEST_F(FakePlatformTest, ADevicesSearchListsThePlatformsRecordingsAndItsResetItsDefaults)
{
    LoggedIn();
    LINKDESK_MCStartWork();
    const CFakeFleet fleet = platform->Fleet();
    std::vector<size_t> online;
    for (size_t i = 0; i < fleet.Vehicles().size(); ++i)
        if (fleet.Vehicles()[i].bOnline)
            online.push_back(i);
    ASSERT_GE(online.size(), 4u);
    const size_t at = online[2];  // the channel's other tests use the first two and the last
    const auto& v = fleet.Vehicles()[at];
    // The expected list comes straight from the platform's recordings. More than six files are
    // needed so that the device's reply cannot hold them all.
    const auto files = platform->Recordings().Search(v, 2026, 12, 14, true, 2, 0, -1, 0, 86399);
    ASSERT_GT(files.size(), 6u);

    Transparent got;
    TransparentTag search{&got, "search"}, set{&got, "set"}, reset{&got, "reset"};
    LINKDESK_HANDLE h[3] = {};
    std::string criteria("\0\x7F\xEA\x07\x0C\x0E\0\0\0\xEA\x07\x0C\x0E\x17\x3B\x3B\1\0\0\0", 20);
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(v.idno.c_str(), 0, Request(0x2D00, criteria).data(), &search,
                                              OnTransparent, &h[0]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 1; }); }));
    const std::string reply = got.With([&] { return got.blocks["search"]; });
    // The payload is 8 bytes of counts and six entries of 147 bytes, 906 bytes with the framing.
    // The block has 1024 bytes after its length field, and a seventh entry would need 1053.
    ASSERT_EQ(GetU32(reply, 0), 16u + 8 + 6 * 147);
    // The first count is that of all files found, the second that of the entries in this reply.
    EXPECT_EQ(GetU32(reply, 4 + 14), files.size());
    ASSERT_EQ(GetU32(reply, 4 + 18), 6u);
    for (size_t k = 0; k < 6; ++k) {
        // Entries begin after the two counts, at 4 + 14 + 8 = 26. Entry 1 is therefore at 173,
        // with its name in the first 128 bytes and its size at byte 142.
        EXPECT_EQ(Text(reply, 4 + 22 + 147 * k, 128), files[k].name) << k;
        EXPECT_EQ(GetU32(reply, 4 + 22 + 147 * k + 142), files[k].size) << k << ": the bytes a download would give";
    }

    const std::string before = platform->DeviceBlock(v.idno, 0x1D00);
    // A device built afresh for the same vehicle and index shows that the block still has its
    // default, so the reset below has a known state to return to.
    ASSERT_EQ(before, CFakeConfigDevice(v, at).Block(0x1D00));
    // Overwrites the whole 836-byte block with zeros, through 0x1E00 for a block read as 0x1D00.
    // Without this change the reset could do nothing and still pass.
    const std::string cleared = Request(0x1E00, std::string(836, '\0'));
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(v.idno.c_str(), 0xFFFFFFFFu, cleared.data(), &set, OnTransparent, &h[1]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 2; }); }));
    EXPECT_EQ(platform->DeviceBlock(v.idno, 0x1D00), std::string(836, '\0'));
    ASSERT_EQ(0, LINKDESK_MCTransparentConfig(v.idno.c_str(), 0, Request(0x0200, "").data(), &reset, OnTransparent,
                                              &h[2]));
    ASSERT_TRUE(WaitUntil([&] { return got.With([&] { return got.answers.size() == 3; }); }));
    EXPECT_EQ(platform->DeviceBlock(v.idno, 0x1D00), before);
    EXPECT_TRUE(Logged("device " + v.idno + " restored its defaults 0x0200"));
    for (LINKDESK_HANDLE handle : h)
        LINKDESK_MCReleaseHandle(handle);
}

TEST(FakePlatformProgram, PrintsItsLoginAndStopsCleanlyAtTheEndOfInputQuitOrTime)
{
    TempFolder folder;
    struct Case {
        const char* name;
        const char* extra;  // more arguments
        const char* input;  // written after the login lines; null: standard input is closed
        const char* logged;
        const char* printed;
    };
    const Case cases[] = {
        {"end of input", "", nullptr, "voice in G.711 A-law", ""},
        {"quit", "", "fleet\nquit\n", "", "40 vehicles"},
        {"time", " --seconds 1", "", "", ""},
        {"voice", " --voice-codec mulaw", "voice\nquit\n", "voice in G.711 mu-law", "no voice sessions"},
        {"device switches", " --device-fault all:slow:250 --device-fault 10001:refuse:36", "device all normal\nquit\n",
         "device all normal\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = folder.PathA() + "run.log";
        Program p;
        ASSERT_TRUE(
            p.Start("--port 0 --tick-ms 0 --server-version 3 --password pw-x1 --log \"" + log + "\"" + c.extra));
        std::string seen;
        ASSERT_TRUE(p.ReadUntil("password: pw-x1", seen)) << seen;
        EXPECT_NE(std::string::npos, seen.find("user: operator"));
        // Closing the only write end gives the program its end of input. The handle is set to null
        // so that the destructor does not close it a second time.
        if (!c.input) {
            CloseHandle(p.in);
            p.in = nullptr;
        } else {
            DWORD put;
            WriteFile(p.in, c.input, static_cast<DWORD>(strlen(c.input)), &put, nullptr);
        }
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(p.pi.hProcess, 20000));
        // Starts at 1 so that a failed query does not pass for a clean exit.
        DWORD code = 1;
        GetExitCodeProcess(p.pi.hProcess, &code);
        EXPECT_EQ(0u, code);
        // Reads what is left in the pipe, which can still be done after the program has ended. The
        // result is not used, because the check below prints what was seen.
        p.ReadUntil("fakeplatform stopped", seen);
        EXPECT_NE(std::string::npos, seen.find("fakeplatform stopped")) << seen;
        std::string text = TempFolder::ReadFile(folder.File(L"run.log"));
        EXPECT_NE(std::string::npos, text.find("server version 3")) << text;
        EXPECT_NE(std::string::npos, text.find("\nstopped\n")) << text;
        EXPECT_EQ(std::string::npos, text.find("pw-x1")) << "no password in the log";
        EXPECT_NE(std::string::npos, text.find(c.logged)) << text;
        EXPECT_NE(std::string::npos, seen.find(c.printed)) << seen;
        // On the command line the parts of a fault are joined by colons, but they are logged as
        // the console command would be: "all:slow:250" becomes "device all slow 250". The two
        // options must appear in the order given.
        if (std::string(c.name) == "device switches") {
            EXPECT_NE(std::string::npos, text.find("device all slow 250\ndevice 10001 refuse 36\n")) << text;
            EXPECT_NE(std::string::npos, text.find("device all normal\n")) << text;
        }
    }
}
