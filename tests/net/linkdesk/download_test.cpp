/*
 * Runs downloads of the LinkDesk interface against a fake TCP server and checks what their
 * callbacks receive. A test scripts the answer to a command pair with tcp.On, opens a handle,
 * registers a callback, starts the download and waits in WaitEnd for the end notice: kind 3 for
 * success, kind 2 with a code for failure. Callbacks and test share a DownEvents list under its
 * mutex. That list must be emptied before a handle is started again, or the old end notice
 * satisfies the next wait at once. The last two tests use no server and check refusals at the
 * interface itself.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <winsock2.h>
#include <windows.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakedirtcpserver.h"
#include "fakesessionserver.h"
#include "fakewire.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "testclock.h"

using FakeWire::PutText;
using FakeWire::PutU32;

namespace {
// What a download handed to its callbacks, copied during the call.
struct DownEvents {
    struct Event {
        int kind;
        // OnB stores the part number here and OnC the data length; OnA and OnWhole leave it 0.
        int part;
        intptr_t value;
        std::string bytes;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> list;
    size_t copyBytes = 0;  // bytes copied from a data pointer (kinds 0, 1, 4, 5)

    // Notifies after the lock is released, so a woken waiter does not run straight into a mutex
    // that is still held.
    void Add(Event e)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            list.push_back(std::move(e));
        }
        changed.notify_all();
    }
    static void CALLBACK OnA(int kind, intptr_t value, void* user)
    {
        DownEvents* self = static_cast<DownEvents*>(user);
        std::string bytes;
        // For kinds 2 and 3 the value is a code and not an address, so it must not be read
        // through. For the others copyBytes is the test's promise that every record is at least
        // that long.
        if (kind != 2 && kind != 3 && self->copyBytes)
            bytes.assign(reinterpret_cast<const char*>(value), self->copyBytes);
        self->Add({kind, 0, value, bytes});
    }
    // Copies each record whole: a group (kind 1) of 104 bytes, a device (kind 0) of 856. Only the end
    // notice wakes the waiter: thousands of wake-ups would cost more than the download.
    static void CALLBACK OnWhole(int kind, intptr_t value, void* user)
    {
        DownEvents* self = static_cast<DownEvents*>(user);
        if (kind != 0 && kind != 1) {
            self->Add({kind, 0, value, ""});
            return;
        }
        // Appends directly instead of through Add, which would notify for each record.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->list.push_back(
            {kind, 0, value, std::string(reinterpret_cast<const char*>(value), kind == 1 ? 104 : 856)});
    }
    static void CALLBACK OnB(int kind, int part, intptr_t value, void* user)
    {
        // Byte size of each user information part, indexed by part number. Only kind 1 with a part
        // from 0 to 5 is copied; the end notice comes with part -1 and would otherwise index
        // outside the table.
        static const size_t sizes[6] = {4, 1028, 144, 552, 4, 28};
        std::string bytes;
        if (kind == 1 && part >= 0 && part < 6)
            bytes.assign(reinterpret_cast<const char*>(value), sizes[part]);
        static_cast<DownEvents*>(user)->Add({kind, part, value, bytes});
    }
    // Takes the length from the call itself, so copyBytes plays no role here. A null pointer or a
    // length of 0 leaves the bytes empty, while the length is still recorded.
    static void CALLBACK OnC(int kind, const void* data, int length, void* user)
    {
        std::string bytes;
        if (data && length > 0)
            bytes.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        static_cast<DownEvents*>(user)->Add({kind, length, 0, bytes});
    }
    // Waits for an end notice (kind 2 or 3).
    bool WaitEnd(uint32_t ms = 10000)
    {
        // Looks at the newest event only, which is enough because an end notice is the last thing
        // a run reports. Returns false when the time runs out, so callers assert on it.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return !list.empty() && (list.back().kind == 2 || list.back().kind == 3); });
    }
    // Returns a copy, so a test can index the events without holding the lock.
    std::vector<Event> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }
};

// Builds a group record of 4 + 32 + 4 + 64 = 104 bytes; the parent id therefore sits at offset 36.
std::string Group(int32_t id, const std::string& name, int32_t parent)
{
    std::string g;
    PutU32(g, static_cast<uint32_t>(id));
    PutText(g, name, 32);
    PutU32(g, static_cast<uint32_t>(parent));
    PutText(g, "", 64);
    return g;
}

// Builds a device record whose type sits at offset 4 + 32 + 32 + 16 = 84 and whose parent id sits
// at 92.
std::string Device(int32_t id, const std::string& idno, int32_t type, int32_t parent)
{
    std::string d;
    PutU32(d, static_cast<uint32_t>(id));
    PutText(d, idno, 32);
    PutText(d, "car " + idno, 32);
    PutText(d, "", 16);
    PutU32(d, static_cast<uint32_t>(type));
    PutU32(d, 0);
    PutU32(d, static_cast<uint32_t>(parent));
    PutU32(d, 1);
    // The named fields end at byte 100; the rest is filled with a non-zero pattern, so a record
    // that is cut or left unfilled does not compare equal.
    d.resize(856, '\x5A');
    return d;
}

int32_t I32(const std::string& bytes, size_t at) { return static_cast<int32_t>(FakeWire::GetU32(bytes, at)); }

class DownloadTest : public LoggedInTest {
protected:
    DownloadTest() : LoggedInTest(9000000) {}

    // Downloads get this object's address as their user pointer and write to it from their
    // callbacks, so it has to outlive them. The fixture is built anew for each test, which starts
    // the list empty.
    DownEvents events;
};

TEST_F(DownloadTest, DeviceListArrivesGroupByGroupThenDeviceByDevice)
{
    std::string body;
    PutU32(body, 2);
    PutU32(body, 3);
    body += Group(10, "north", 0) + Group(11, "south", 10);
    body += Device(101, "A101", 1, 10) + Device(102, "B102", 2, 11) + Device(103, "C103", 3, 11);
    // The script holds body by reference, so the string must stay alive and unchanged until the
    // download has ended.
    tcp.On(2, 32, [&](CFakeDirTcpConn& c) { c.Answer(0, body); });

    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_DEVOpenDevDownEx(&h), 0);
    ASSERT_NE(h, nullptr);
    events.copyBytes = 104;  // enough for a group and the head of a device
    ASSERT_EQ(LINKDESK_DEVRegDevDownCBEx(h, &events, &DownEvents::OnA), 0);
    ASSERT_EQ(LINKDESK_DEVStartDevDownEx(h, 0, 0), 0);
    ASSERT_TRUE(events.WaitEnd());

    auto all = events.All();
    // Two groups, three devices and the end notice make six events.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].kind, 1);
    EXPECT_EQ(I32(all[0].bytes, 0), 10);
    EXPECT_EQ(all[0].bytes.substr(4, 5), "north");
    EXPECT_EQ(all[1].kind, 1);
    // Offset 36 is the parent id: the second group hangs below group 10.
    EXPECT_EQ(I32(all[1].bytes, 36), 10);
    const int32_t ids[3] = {101, 102, 103};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[2 + i].kind, 0);
        EXPECT_EQ(I32(all[2 + i].bytes, 0), ids[i]);
        // Offset 84 is the type, which the three devices were given as 1, 2 and 3.
        EXPECT_EQ(I32(all[2 + i].bytes, 84), i + 1);
    }
    EXPECT_EQ(all[5].kind, 3);
    EXPECT_EQ(all[5].value, 0);

    auto requests = tcp.Requests(2, 32);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first.session, "S-0001");
    EXPECT_EQ(requests[0].second, std::string(4, '\0'));
    EXPECT_EQ(LINKDESK_DEVCloseDevDownEx(h), 0);
}

// A list of some megabytes cut into two receives where it matters: inside the counts, inside a
// group, between the groups and the devices, inside a device, where the answer's memory grows, at
// the last byte. Every record arrives whole, the groups first, in the order of the answer.
TEST_F(DownloadTest, ALargeListArrivesWholeAndInOrderWhereverItIsCut)
{
    const int groups = 100, devices = 2000;
    std::vector<std::string> records;
    for (int g = 0; g < groups; ++g)
        records.push_back(Group(1 + g, "group " + std::to_string(g), g / 10));
    for (int d = 0; d < devices; ++d) {
        std::string device = Device(1000 + d, "D" + std::to_string(d), 1 + d % 3, 1 + d % groups);
        // Spreads the index over two bytes deep in the record, the second being its last: device
        // 1999 (0x07CF) gets 0xCF at 600 and 0x07 at 855. A record shifted or mixed with its
        // neighbour then fails the comparison.
        device[600] = static_cast<char>(d & 0xFF);
        device[855] = static_cast<char>(d >> 8);
        records.push_back(device);
    }
    std::string body;
    PutU32(body, groups);
    PutU32(body, devices);
    for (const auto& r : records)
        body += r;
    const std::string packet = FakeWire::Packet(2, 33, 0, body);
    // The packet has 48 bytes before the body and the two counts take 8, so the groups start at 56
    // and the devices at 56 + 100 * 104 = 10456.
    const size_t groupsAt = 48 + 8, devicesAt = groupsAt + groups * 104;
    const size_t splits[] = {48 + 3, groupsAt + 50, devicesAt, devicesAt + 428, 48 + 65536, packet.size() - 1};

    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_DEVOpenDevDownEx(&h), 0);
    ASSERT_EQ(LINKDESK_DEVRegDevDownCBEx(h, &events, &DownEvents::OnWhole), 0);
    for (size_t split : splits) {
        SCOPED_TRACE(split);
        // The split is captured by value because it changes with every round; the packet is the
        // same for all of them and too large to copy each time.
        tcp.On(2, 32, [&packet, split](CFakeDirTcpConn& c) {
            c.Send(packet.substr(0, split));
            // The pause lets the first piece be received on its own; sent back to back, both could
            // arrive in one receive and the cut would go untested.
            Sleep(5);
            c.Send(packet.substr(split));
        });
        {
            std::lock_guard<std::mutex> lock(events.mutex);
            events.list.clear();
        }
        ASSERT_EQ(LINKDESK_DEVStartDevDownEx(h, 0, 0), 0);
        ASSERT_TRUE(events.WaitEnd());
        auto all = events.All();
        ASSERT_EQ(all.size(), records.size() + 1);
        // Counts the bad records instead of asserting on each, so a shifted list reports one
        // number and not up to 2100 failures with binary contents.
        size_t wrong = 0;
        for (size_t i = 0; i < records.size(); ++i)
            wrong += all[i].kind != (i < static_cast<size_t>(groups) ? 1 : 0) || all[i].bytes != records[i];
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(all.back().kind, 3);
    }
    EXPECT_EQ(LINKDESK_DEVCloseDevDownEx(h), 0);
}

// A list whose counts and body disagree is no list: nothing of it is handed on, every try fails as a
// broken exchange and the end notice says so (a client would otherwise log in to part of its fleet, or
// to none of it, as if that were all).
TEST_F(DownloadTest, AListWhoseCountsDisagreeWithItsBodyFailsWithNothingHandedOn)
{
    auto list = [](uint32_t groups, uint32_t devices, const std::string& records) {
        std::string body;
        PutU32(body, groups);
        PutU32(body, devices);
        return body + records;
    };
    const std::string twoGroups = Group(1, "g1", 0) + Group(2, "g2", 1);
    const std::string oneDevice = Device(7, "D7", 1, 1);
    // The two huge counts also probe the size arithmetic. In 32 bits 0x40000000 groups of 104
    // bytes wrap to 0, and 0x10000000 devices of 856 bytes wrap to 0x80000000, which is negative
    // as a signed number. A length check on such a product could let the list through.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"a device cut short", list(2, 3, twoGroups + oneDevice + std::string(400, '\x11'))},
        {"a device missing", list(2, 2, twoGroups + oneDevice)},
        {"bytes beyond the last device", list(2, 1, twoGroups + oneDevice + std::string(10, '\0'))},
        {"a group count past the body", list(0x40000000, 1, oneDevice)},
        {"a device count past the body", list(0, 0x10000000, oneDevice)},
        {"counts only in part", std::string(4, '\0')},
        {"no body", std::string()},
    };
    // Two tries per download, which is why each case below adds 2 to the expected request count.
    LINKDESK_SetRecntCount(2);
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_DEVOpenDevDownEx(&h), 0);
    LINKDESK_DEVRegDevDownCBEx(h, &events, &DownEvents::OnA);
    // Running total, because the server's counter goes on across the cases: 2 after the first, 14
    // after the seventh.
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = c.body;
        tcp.On(2, 32, [body](CFakeDirTcpConn& conn) { conn.Answer(0, body); });
        {
            std::lock_guard<std::mutex> lock(events.mutex);
            events.list.clear();
        }
        ASSERT_EQ(LINKDESK_DEVStartDevDownEx(h, 0, 0), 0);
        ASSERT_TRUE(events.WaitEnd());
        auto all = events.All();
        // The end notice is the only event, even where the leading groups and a device were
        // complete in the body.
        ASSERT_EQ(all.size(), 1u) << "no record of a broken list";
        EXPECT_EQ(all[0].kind, 2);
        EXPECT_EQ(all[0].value, 1);
        asked += 2;
        EXPECT_EQ(tcp.Count(2, 32), asked) << "tried again like a broken exchange";
    }
    LINKDESK_DEVCloseDevDownEx(h);
}

// The application information is one 328-byte record: an answer without a whole one ends as a
// failed download, never as success with no record (the client would read version 0).
TEST_F(DownloadTest, AnApplicationAnswerWithoutAWholeRecordFails)
{
    LINKDESK_SetRecntCount(1);
    const struct {
        // Sizes on both sides of the limit: 327 is one byte short, 328 just fits, and 400 shows
        // that extra bytes do no harm, unlike in the device list.
        size_t bytes;
        bool whole;
    } cases[] = {{0, false}, {4, false}, {327, false}, {328, true}, {400, true}};
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_DOWNOpenAppInfo(&h), 0);
    events.copyBytes = 4;
    LINKDESK_DOWNRegAppInfoCB(h, &events, &DownEvents::OnA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string body(c.bytes, '\0');
        // Puts 7 into the first four bytes wherever they exist. The bodies of 4 and 327 bytes thus
        // hold a readable number too, and only their length can make them fail. The explicit
        // length keeps the zero bytes of the literal.
        if (c.bytes >= 4)
            body.replace(0, 4, std::string("\x07\0\0\0", 4));
        tcp.On(6, 17, [body](CFakeDirTcpConn& conn) { conn.Answer(0, body); });
        {
            std::lock_guard<std::mutex> lock(events.mutex);
            events.list.clear();
        }
        ASSERT_EQ(LINKDESK_DOWNStartAppInfo(h), 0);
        ASSERT_TRUE(events.WaitEnd());
        auto all = events.All();
        if (c.whole) {
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[0].kind, 1);
            EXPECT_EQ(FakeWire::GetU32(all[0].bytes, 0), 7u);
            EXPECT_EQ(all[1].kind, 3);
        } else {
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].kind, 2);
            EXPECT_EQ(all[0].value, 1);
        }
    }
    LINKDESK_DOWNCloseAppInfo(h);
}

// Stop or Close called from the download's own callback (its end notice) returns at once: the thread
// is signalled, not waited for by itself.
TEST_F(DownloadTest, StopOrCloseFromItsOwnCallbackDoesNotHang)
{
    // A refusal makes the download end with kind 2, the notice from which the callback acts.
    tcp.On(6, 3, [&](CFakeDirTcpConn& c) { c.Answer(5); });
    LINKDESK_SetRecntCount(1);
    // Calls Fire on the failure notice, so the stop or close runs on the thread that delivers the
    // callback.
    struct InCallback : COwnCallbackEnd {
        static void CALLBACK OnA(int kind, intptr_t, void* user)
        {
            if (kind == 2)
                static_cast<InCallback*>(user)->Fire();
        }
    };
    const StopOrCloseCase cases[] = {{"stop", &LINKDESK_DEVStopArmShieldDown, false},
                                     {"close", &LINKDESK_DEVCloseArmShieldDown, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        InCallback in;
        // The operation and the handle must be in place before the start, since the callback may
        // use them at once from the download's thread.
        in.op = k.op;
        ASSERT_EQ(LINKDESK_DEVOpenArmShieldDown(&in.handle), 0);
        LINKDESK_DEVRegArmShieldDownCB(in.handle, &in, &InCallback::OnA);
        ASSERT_EQ(LINKDESK_DEVStartArmShieldDown(in.handle), 0);
        // The object lives on this stack frame, so the loop must not go on before the call inside
        // the callback has returned. A hang shows up here as a failed wait.
        EXPECT_TRUE(WaitFor([&] { return in.returned.load(); }));
        // In the close case the callback has already given up the handle; closing it again here
        // would use a dead one.
        if (!k.closes)
            EXPECT_EQ(LINKDESK_DEVCloseArmShieldDown(in.handle), 0);
    }
    Sleep(200);  // a closed download's last steps end on their own
}

TEST_F(DownloadTest, RefusedDownloadIsTriedRecntCountTimes)
{
    tcp.On(6, 3, [&](CFakeDirTcpConn& c) { c.Answer(5); });
    const struct {
        int recnt;
        int requests;
    } cases[] = {{1, 1}, {3, 3}};
    // The server counts over both rounds: 1 request after the first, 1 + 3 = 4 after the second.
    int seen = 0;
    for (const auto& k : cases) {
        LINKDESK_SetRecntCount(k.recnt);
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_DEVOpenArmShieldDown(&h);
        LINKDESK_DEVRegArmShieldDownCB(h, &events, &DownEvents::OnA);
        {
            std::lock_guard<std::mutex> lock(events.mutex);
            events.list.clear();
        }
        ASSERT_EQ(LINKDESK_DEVStartArmShieldDown(h), 0);
        ASSERT_TRUE(events.WaitEnd());
        seen += k.requests;
        EXPECT_EQ(tcp.Count(6, 3), seen);
        auto all = events.All();
        // Three refused tries still give a single end notice, which carries the server's own code
        // 5 rather than the 1 of a broken exchange.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].kind, 2);
        EXPECT_EQ(all[0].value, 5);
        EXPECT_EQ(LINKDESK_DEVCloseArmShieldDown(h), 0);
    }
}

TEST_F(DownloadTest, ExtendedDeviceListAsksCommand60AndEmptyListEndsAtOnce)
{
    std::string body;
    PutU32(body, 0);
    PutU32(body, 0);
    tcp.On(2, 60, [&](CFakeDirTcpConn& c) { c.Answer(0, body); });
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_DEVOpenDevDownEx(&h);
    // Switches the request from command 32 to 60, so it has to come before the start; the counts
    // at the end check that only 60 was asked.
    EXPECT_EQ(LINKDESK_DEVSetCharEx(h, 1), 0);
    LINKDESK_DEVRegDevDownCBEx(h, &events, &DownEvents::OnA);
    ASSERT_EQ(LINKDESK_DEVStartDevDownEx(h, 0, 0), 0);
    ASSERT_TRUE(events.WaitEnd());
    auto all = events.All();
    // Two zero counts with nothing after them agree with each other, so this is a valid empty
    // list: success, and no record before the notice.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, 3);
    EXPECT_EQ(tcp.Count(2, 60), 1);
    EXPECT_EQ(tcp.Count(2, 32), 0);
    LINKDESK_DEVCloseDevDownEx(h);
}

TEST_F(DownloadTest, UserInfoPartsInMaskOrderAndCutPartSkipped)
{
    // Bits 0, 1 and 5 announced; part 5 (28 bytes) is missing from the body.
    std::string body;
    PutU32(body, 0x23);
    // Part 0 is these 4 bytes, part 1 the next 1028; the 10 bytes after them are too few for the
    // 28 of part 5.
    PutU32(body, 0xABCD);
    body += std::string(1028, 'r');
    body += std::string(10, 'x');
    tcp.On(6, 49, [&](CFakeDirTcpConn& c) { c.Answer(0, body); });
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_DEVOpenUserInfoDown(&h);
    LINKDESK_DEVRegUserInfoDownCB(h, &events, &DownEvents::OnB);
    // The value travels as the first number of the request body, which the last check reads back.
    EXPECT_EQ(LINKDESK_DEVSetUserInfoConfigDown(h, 7), 0);
    ASSERT_EQ(LINKDESK_DEVStartUserInfoDown(h), 0);
    ASSERT_TRUE(events.WaitEnd());
    auto all = events.All();
    // Two whole parts and the end notice: the cut part is left out without turning the download
    // into a failure.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].part, 0);
    EXPECT_EQ(FakeWire::GetU32(all[0].bytes, 0), 0xABCDu);
    EXPECT_EQ(all[1].part, 1);
    EXPECT_EQ(all[1].bytes, std::string(1028, 'r'));
    EXPECT_EQ(all[2].kind, 3);
    EXPECT_EQ(all[2].part, -1);
    EXPECT_EQ(FakeWire::GetU32(tcp.Requests(6, 49)[0].second, 0), 7u);
    LINKDESK_DEVCloseUserInfoDown(h);
}

TEST_F(DownloadTest, UserListAndTransparentData)
{
    std::string users;
    PutU32(users, 2);
    // The records begin after the count and these 16 bytes, at offset 20; each takes 4 + 64 = 68
    // bytes, the amount copied below.
    users += std::string(16, '\0');
    for (uint32_t id : {5u, 6u}) {
        std::string u;
        PutU32(u, id);
        PutText(u, "user" + std::to_string(id), 64);
        users += u;
    }
    tcp.On(6, 52, [&](CFakeDirTcpConn& c) { c.Answer(0, users); });
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_USROpenDownUsrList(&h, 42, 0);
    events.copyBytes = 68;
    LINKDESK_USRSetDownUsrListCB(h, &events, &DownEvents::OnA);
    ASSERT_EQ(LINKDESK_USRStartDownUsrList(h), 0);
    ASSERT_TRUE(events.WaitEnd());
    auto all = events.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(FakeWire::GetU32(all[0].bytes, 0), 5u);
    EXPECT_EQ(all[1].bytes.substr(4, 5), "user6");
    EXPECT_EQ(FakeWire::GetU32(tcp.Requests(6, 52)[0].second, 0), 42u);
    LINKDESK_USRCloseDownUsrList(h);

    // Transparent data: the whole body once, no end notice after success; (2, 0, 0) after a refusal.
    tcp.On(6, 50, [&](CFakeDirTcpConn& c) { c.Answer(c.body == "ask" ? 0 : 9, "reply-bytes"); });
    // A recorder of its own keeps these events apart from those of the user list.
    DownEvents trans;
    LINKDESK_OpenUserTransparent(&h);
    LINKDESK_RegUserTransparentCB(h, &trans, &DownEvents::OnC);
    LINKDESK_SetUserTransData(h, "ask", 3);
    ASSERT_EQ(LINKDESK_StartUserTransparent(h), 0);
    // Since the data is the only event of a successful run, this wait ends on the data event
    // itself, whose kind must be 2 or 3.
    ASSERT_TRUE(trans.WaitEnd());
    EXPECT_EQ(LINKDESK_StopUserTransparent(h), 0);
    all = trans.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].bytes, "reply-bytes");
    // One try is enough here: the body "no" makes the script answer 9, and a repeat would only be
    // refused again.
    LINKDESK_SetRecntCount(1);
    LINKDESK_SetUserTransData(h, "no", 2);
    {
        std::lock_guard<std::mutex> lock(trans.mutex);
        trans.list.clear();
    }
    ASSERT_EQ(LINKDESK_StartUserTransparent(h), 0);
    ASSERT_TRUE(trans.WaitEnd());
    all = trans.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, 2);
    // OnC keeps the length in part. The refusal carries the same reply text, and the 0 shows that
    // none of it is handed on.
    EXPECT_EQ(all[0].part, 0);
    LINKDESK_CloseUserTransparent(h);
}

TEST_F(DownloadTest, StopCutsAPendingRequestShortWithoutEndNotice)
{
    // A manual-reset event stays signalled once set, so the held connection is let go even if it
    // begins to wait late.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    tcp.On(6, 21, [&](CFakeDirTcpConn& c) { c.HoldUntil(release); });
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_DEVOpenMapTabDown(&h);
    LINKDESK_DEVRegMapTabDownCB(h, &events, &DownEvents::OnA);
    EXPECT_EQ(LINKDESK_DEVStopMapTabDown(h), 1);  // nothing runs yet
    ASSERT_EQ(LINKDESK_DEVStartMapTabDown(h), 0);
    // One handle runs one download at a time; a second start is refused while the first is
    // pending.
    EXPECT_EQ(LINKDESK_DEVStartMapTabDown(h), 1);
    // Makes sure the request has reached the server before the stop. Without this the stop could
    // come before anything was pending and prove nothing.
    ASSERT_TRUE(tcp.WaitCount(6, 21, 1, 5000));
    EXPECT_EQ(LINKDESK_DEVStopMapTabDown(h), 0);
    SetEvent(release);
    // Gives the released answer time to come in, so that a late callback would be caught by the
    // next check.
    Sleep(100);
    EXPECT_TRUE(events.All().empty());
    EXPECT_EQ(LINKDESK_DEVCloseMapTabDown(h), 0);
    CloseHandle(release);
}

TEST_F(DownloadTest, NotLoggedInEndsWithCodeOne)
{
    ASSERT_EQ(LINKDESK_LogoutDirSvr(), 0);
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_DOWNOpenAppInfo(&h);
    LINKDESK_DOWNRegAppInfoCB(h, &events, &DownEvents::OnA);
    // The start still returns 0; the missing login is reported through the callback, as an end
    // notice with code 1.
    ASSERT_EQ(LINKDESK_DOWNStartAppInfo(h), 0);
    ASSERT_TRUE(events.WaitEnd());
    auto all = events.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, 2);
    EXPECT_EQ(all[0].value, 1);
    // No connection was opened, so the code comes from the client side and not from a server's
    // refusal.
    EXPECT_EQ(tcp.Connections(), 0);
    LINKDESK_DOWNCloseAppInfo(h);
}

// A count that no request can carry is refused with 1 before anything is allocated or sent, and no
// exception crosses the interface.
TEST(DownloadExports, WildCountsAreRefusedWithOne)
{
    // Only two ids exist, so a call that believed one of the counts would read far past the array;
    // the refusal has to come before the ids are touched.
    static const char ids[2][32] = {"D1", "D2"};
    // The first value is 0x7FFFFFFE. The 9000000 case needs only 288000000 bytes for ids of 32
    // bytes, which fits in an int, so a check for overflow alone would not refuse it.
    for (int count : {-1 + 0x7FFFFFFF, 0x7FFFFFFF, 9000000}) {
        SCOPED_TRACE(count);
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(LINKDESK_DEVOpenGetDevIP(&h), 0);
        EXPECT_EQ(LINKDESK_DEVStartGetDevIP(h, ids[0], count), 1);
        EXPECT_EQ(LINKDESK_DEVCloseGetDevIP(h), 0);
        // Starts as a non-null value, so the null found afterwards proves that the refused call
        // cleared it.
        LINKDESK_HANDLE set = reinterpret_cast<LINKDESK_HANDLE>(1);
        EXPECT_EQ(LINKDESK_MCSetDevOliResistance(ids, count, nullptr, nullptr, &set), 1);
        EXPECT_EQ(set, nullptr);
    }
}

// Covers start, stop, close, register, data and release calls: a null handle gives 1 in each,
// whatever the other arguments are.
TEST(DownloadExports, NullHandlesAreRefused)
{
    EXPECT_EQ(LINKDESK_DEVStartDevDownEx(nullptr, 0, 0), 1);
    EXPECT_EQ(LINKDESK_DEVStopDevDownEx(nullptr), 1);
    EXPECT_EQ(LINKDESK_DEVCloseDevDownEx(nullptr), 1);
    EXPECT_EQ(LINKDESK_DOWNRegAppInfoCB(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(LINKDESK_DEVRegUserInfoDownCB(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(LINKDESK_SetUserTransData(nullptr, "x", 1), 1);
    EXPECT_EQ(LINKDESK_DEVStartGetDevIP(nullptr, nullptr, 0), 1);
    EXPECT_EQ(LINKDESK_CMDReleaseHandle(nullptr), 1);
}
}  // namespace
