/*
 * Answers log queries with rows made on demand: ReadQuery turns the request bytes into a Query,
 * and Answer joins the made history with the rows added in this run, sorts them by time and cuts
 * out the page. The history is not stored; its values come from a hash of a text id, a day number
 * and a draw counter, so a day comes out alike when a later page is asked for. The mutex guards
 * the set day, the two switches and the run's rows, which Answer copies before it builds the
 * history unlocked. The record builders, the Add methods and Spoil share byte offsets and must
 * change together.
 */
#include "fakelogs.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "faketracks.h"
#include "fakewire.h"

using namespace FakeWire;

namespace {
// Day numbers are seconds divided by this, so day 0 is 2000-01-01.
const int64_t kDay = 86400;
// Longer ranges are cut to their last days: a year of history is more than any test reads.
const int64_t kMostDays = 366;
// The cap holds for each of the two lists by itself; at the cap the row added first makes room for
// the new one.
const size_t kMostLiveRows = 100000;

// GBK texts, as the platform stores them.
const char kGbkDispatcher[] = "\xB5\xF7\xB6\xC8\xD4\xB1";          // dispatcher
const char kGbkDoorOpen[] = "\xB3\xB5\xC3\xC5\xB4\xF2\xBF\xAA";    // door open
const char kGbkEmergency[] = "\xBD\xF4\xBC\xB1\xB1\xA8\xBE\xAF";   // emergency alarm
const char kGbkSpeeding[] = "\xB3\xAC\xCB\xD9\xB1\xA8\xBE\xAF";    // speeding alarm
const char kGbkLowVoltage[] = "\xB5\xE7\xD1\xB9\xB9\xFD\xB5\xCD";  // voltage low
// The same alarm texts where the platform keeps device texts in UTF-8.
const char kUtf8DoorOpen[] = "\xE8\xBD\xA6\xE9\x97\xA8\xE6\x89\x93\xE5\xBC\x80";
const char kUtf8Emergency[] = "\xE7\xB4\xA7\xE6\x80\xA5\xE6\x8A\xA5\xE8\xAD\xA6";
const char kUtf8Speeding[] = "\xE8\xB6\x85\xE9\x80\x9F\xE6\x8A\xA5\xE8\xAD\xA6";
const char kUtf8LowVoltage[] = "\xE7\x94\xB5\xE5\x8E\x8B\xE8\xBF\x87\xE4\xBD\x8E";

// Folds the id in byte by byte, then the day and salt, and mixes the bits by shifts and
// multiplications. A change to a constant or a step changes all the made history.
uint32_t Hash(const std::string& id, int64_t day, uint32_t salt)
{
    uint64_t x = 1469598103934665603ull;
    for (unsigned char c : id)
        x = (x ^ c) * 1099511628211ull;
    // The day is multiplied by a large odd number before the salt is added, so a neighbouring day
    // with another salt does not land on the same input: day 5 with salt 2 differs from day 6 with
    // salt 1.
    x ^= static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ull + salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 32;
    return static_cast<uint32_t>(x);
}

// Draws of one (id, day): the same sequence every time.
class CDraws {
public:
    CDraws(const std::string& id, int64_t day) : m_id(id), m_day(day) {}
    // The counter goes up first, so the first draw has salt 1. A draw put in or taken out midway
    // shifts each later value of that id and day.
    uint32_t Next() { return Hash(m_id, m_day, ++m_n); }
    // Gives 0 to n - 1; n must not be 0, as it is the divisor.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    std::string m_id;
    int64_t m_day;
    uint32_t m_n = 0;
};

// Goes through the calendar because the packed form holds date and time fields, not a count of
// seconds; CFakeLogs::Seconds reads those fields back.
uint32_t Packed(int64_t seconds)
{
    const SYSTEMTIME t = CFakeTracks::Calendar(seconds);
    return CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::string TimeText(const SYSTEMTIME& t)
{
    // A WORD prints as at most 5 digits, so even odd field values from a request need no more than
    // 35 characters and the terminator.
    char text[40];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return text;
}

// History passes p1, p2 and p3 through Fill but writes p4 as it stands, so a "%s" in p4 would
// reach the record unfilled.
struct Operation {
    uint32_t family, subType;
    const char *p1, *p2, *p3, *p4;
    bool device;  // about a vehicle
};
// Every operation a user's day holds: the three families in full, sub-types no table lists (3/3, 3/14)
// and a family no table lists (4). Passwords (p3 of 1/5 and 2/3) and session numbers (p2 of 1/1) as
// the server keeps them; "%s" where the day's own value goes.
const Operation kOperations[] = {
    {1, 1, "%s", "%s", "", "", false},
    {1, 2, "", "", "", "", false},
    {1, 3, "", "", "", "", false},
    {1, 4, "DIR-02", "%s", "", "", false},
    {1, 5, "%s", "guest", "pw-%s", "", false},
    {1, 6, "%s", "", "", "", false},
    {2, 1, "please slow down", "", "", "", true},
    {2, 2, "13800138000", "return to depot", "", "", true},
    {2, 3, "2", "admin", "pw-%s", "", true},
    {2, 4, "1", "up", "5", "0", true},
    {2, 5, "", "", "", "", true},
    {2, 6, "30", "", "", "", true},
    {2, 7, "2", "", "", "", true},
    {2, 8, "2", "", "", "", true},
    {2, 9, "", "", "", "", true},
    {2, 10, "", "", "", "", true},
    {2, 11, "", "", "", "", true},
    {2, 12, "1048576", "", "", "", true},
    {2, 13, "", "", "", "", true},
    {2, 14, "", "", "", "", true},
    {2, 15, "", "", "", "", true},
    {2, 16, "", "", "", "", true},
    {2, 17, "", "", "", "", true},
    {2, 18, "", "", "", "", true},
    {2, 19, "", "", "", "", true},
    {2, 20, "", "", "", "", true},
    {2, 21, "", "", "", "", true},
    {2, 22, "", "", "", "", true},
    {2, 23, "", "", "", "", true},
    {2, 24, "", "", "", "", true},
    {2, 25, "", "", "", "", true},
    {2, 26, "", "", "", "", true},
    {2, 27, "", "", "", "", true},
    {3, 1, "1", "", "", "", true},
    {3, 2, "1", "", "", "", true},
    {3, 3, "3", "", "", "", true},
    {3, 4, "2", "", "", "", true},
    {3, 5, "2", "%s", "", "", true},
    {3, 6, "rec-0001.264", "", "", "", true},
    {3, 7, "", "", "", "", true},
    {3, 8, "2048", "", "", "", true},
    {3, 9, "param.cfg", "2048", "", "", true},
    {3, 10, "V2.1.0", "MDVR", "524288", "", true},
    {3, 11, "V2.1.0", "upgrade.bin", "", "", true},
    {3, 12, "rec-0002.264", "", "", "", true},
    {3, 13, "1", "", "", "", true},
    {3, 14, "1", "", "", "", true},
    {4, 1, "4", "", "", "", true},
};
// The table has 48 entries, and History spreads them with a step of 7, which shares no factor with
// 48. A count divisible by 7 would make entries share slots: with 49 entries only 7 slots would be
// used.
const size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

// Replaces the first "%s" only, and returns a pattern without one unchanged. It is a plain text
// replacement, so a percent sign in the value has no effect.
std::string Fill(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}
}  // namespace

std::vector<CFakeLogs::User> CFakeLogs::Users(const std::string& operatorName)
{
    return {{1, operatorName},  {2, "dispatch"}, {3, kGbkDispatcher},
            {4, "night-shift"}, {5, "auditor"},  {6, "fleet-admin"}};
}

// With the six users the body is 4 + 16 + 6 * 68 = 428 bytes.
std::string CFakeLogs::UserListBody(const std::string& operatorName)
{
    const std::vector<User> users = Users(operatorName);
    std::string body;
    PutU32(body, static_cast<uint32_t>(users.size()));
    body += std::string(16, '\0');
    for (const User& u : users) {
        PutU32(body, u.nId);
        PutText(body, u.name, 64);
    }
    return body;
}

// The fixed part is 96 bytes, with the lists after it. Bytes beyond what the counts need are
// accepted. A request under 96 bytes leaves the query as it was; one that fails the count check
// leaves it reset, with only the command set.
bool CFakeLogs::ReadQuery(uint16_t command, const std::string& request, Query& query, std::string& why)
{
    if (request.size() < 96) {
        why = std::to_string(request.size()) + " bytes";
        return false;
    }
    query = Query();
    query.command = command;
    // Held in 64 bits so that the size sums below cannot wrap: a count of 0xFFFFFFFF times 32
    // would overflow 32 bits and could pass the length check.
    const uint64_t count = GetU32(request, 48);
    const uint64_t second = GetU32(request, 52);
    // An alarm query for 3 devices and 2 types needs 96 + 4 * 2 + 32 * 3 = 200 bytes. The second
    // count adds to the size for alarms only; for transparent data that field is the flag.
    const uint64_t need = command == kUserLogCommand ? 96 + 4 * count
                          : command == kAlarmCommand ? 96 + 4 * second + 32 * count
                                                     : 96 + 32 * count;
    if (need > request.size()) {
        why = std::to_string(request.size()) + " bytes where the counts need " + std::to_string(need);
        return false;
    }
    // Copied rather than cast, as the bytes of a string need not be aligned for a SYSTEMTIME.
    memcpy(&query.begin, request.data() + 56, sizeof query.begin);
    memcpy(&query.end, request.data() + 72, sizeof query.end);
    query.start = GetU32(request, 88);
    query.count = GetU32(request, 92);
    size_t at = 96;
    if (command == kUserLogCommand) {
        for (uint64_t i = 0; i < count; ++i, at += 4)
            query.users.push_back(GetU32(request, at));
        return true;
    }
    // The type list lies before the device list, so it has to be read first to bring the offset to
    // the devices.
    if (command == kAlarmCommand) {
        for (uint64_t i = 0; i < second; ++i, at += 4)
            query.types.push_back(GetU32(request, at));
    } else {
        query.flag = static_cast<uint32_t>(second);
    }
    // A device number may fill all 32 bytes without a terminator, so the search for its end stops
    // at the field's edge.
    for (uint64_t i = 0; i < count; ++i, at += 32)
        query.devices.emplace_back(request.data() + at, strnlen(request.data() + at, 32));
    return true;
}

std::string CFakeLogs::Describe(const Query& query)
{
    std::string text;
    if (query.command == kUserLogCommand)
        text = "user log of " + std::to_string(query.users.size()) + " users";
    else if (query.command == kAlarmCommand)
        text = "alarm log of " + std::to_string(query.devices.size()) + " devices, " +
               std::to_string(query.types.size()) + " types";
    else
        text = std::string(query.flag ? "voltage" : "transparent data") + " of " +
               std::to_string(query.devices.size()) + " devices";
    return text + ", from " + TimeText(query.begin) + " to " + TimeText(query.end) + ", start row " +
           std::to_string(query.start) + ", row count " + std::to_string(query.count);
}

// The three numbers take 12 bytes, the device 40 and the parameters 4 * 256, which puts the time
// at 12 + 40 + 1024 = 1076. AddUserLog reads it there, and Spoil overwrites just the texts between
// 12 and 1076.
std::string CFakeLogs::UserLogRecord(uint32_t user, uint32_t family, uint32_t subType, const std::string& device,
                                     const std::string& p1, const std::string& p2, const std::string& p3,
                                     const std::string& p4, uint32_t packedTime)
{
    std::string r;
    PutU32(r, user);
    PutU32(r, family);
    PutU32(r, subType);
    PutText(r, device, 40);
    for (const std::string* p : {&p1, &p2, &p3, &p4})
        PutText(r, *p, 256);
    PutU32(r, packedTime);
    // The fields end at 1080; zeros fill the record up to its 1144 bytes.
    r.resize(kUserLogBytes, '\0');
    return r;
}

// The length field is written as given and not checked against the data, so the caller has to keep
// the two equal.
std::string CFakeLogs::TransparentRecord(const std::string& device, int64_t seconds, const std::string& data,
                                         uint32_t length)
{
    std::string r;
    PutU32(r, 0);
    PutText(r, device, 36);
    const SYSTEMTIME t = CFakeTracks::Calendar(seconds);
    // The order is that of SYSTEMTIME in memory, where the day of the week stands between month
    // and day.
    for (WORD w : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
        PutU16(r, w);
    PutU32(r, length);
    return r + data;
}

// From the lowest bit up: 6 bits of year after 2000, 4 of month, 5 of day, 5 of hour, 6 of minute
// and 6 of second. Midnight of 2026-12-14 is 26 + (12 << 6) + (14 << 10) = 15130. The years reach
// from 2000 to 2063.
int64_t CFakeLogs::Seconds(uint32_t packedTime)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(2000 + (packedTime & 0x3F));
    t.wMonth = static_cast<WORD>(packedTime >> 6 & 0xF);
    t.wDay = static_cast<WORD>(packedTime >> 10 & 0x1F);
    t.wHour = static_cast<WORD>(packedTime >> 15 & 0x1F);
    t.wMinute = static_cast<WORD>(packedTime >> 20 & 0x3F);
    t.wSecond = static_cast<WORD>(packedTime >> 26 & 0x3F);
    return CFakeTracks::Seconds(t);
}

// The year alone decides whether the day is set; with year 0 the month and day are ignored and
// Answer uses the clock.
void CFakeLogs::SetToday(int year, int month, int day)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_year = year;
    m_month = month;
    m_day = day;
}

// The row's time is read from the packed time at byte 140 of the record, so the record must
// already hold it there.
void CFakeLogs::AddAlarm(const std::string& idno, int16_t type, const std::string& record)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_alarms.size() >= kMostLiveRows)
        m_alarms.erase(m_alarms.begin());
    m_alarms.push_back({Seconds(GetU32(record, 140)), idno, type, record});
}

// The user id is kept as decimal text because both logs share Row; Answer turns it back into a
// number to compare it.
void CFakeLogs::AddUserLog(uint32_t user, const std::string& record)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_userLog.size() >= kMostLiveRows)
        m_userLog.erase(m_userLog.begin());
    m_userLog.push_back({Seconds(GetU32(record, 1076)), std::to_string(user), 0, record});
}

void CFakeLogs::SetHostile(bool hostile)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_bHostile = hostile;
}

bool CFakeLogs::Hostile()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_bHostile;
}

void CFakeLogs::SetUtf8(bool utf8)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_bUtf8 = utf8;
}

// Both ends of the range are included, so a query that ends at 23:59:59 gets that second too. The
// type filter works on alarms only, and an empty list lets each type through.
bool CFakeLogs::Wanted(const Query& query, const Row& row)
{
    if (row.seconds < CFakeTracks::Seconds(query.begin) || row.seconds > CFakeTracks::Seconds(query.end))
        return false;
    if (query.command == kAlarmCommand && !query.types.empty() &&
        std::find(query.types.begin(), query.types.end(), static_cast<uint32_t>(row.type)) == query.types.end())
        return false;
    return true;
}

// Makes whole days and then drops the rows outside the range, because skipping draws would change
// the rest of the day. Each row's time must stay within its own day: one that ran past midnight
// would be lost to a query that starts on the next day. Rows come out grouped by user or device;
// Answer sorts them.
std::vector<CFakeLogs::Row> CFakeLogs::History(const CFakeFleet& fleet, const Query& query, int64_t last,
                                               bool utf8) const
{
    std::vector<Row> rows;
    // A range that starts before 2000 is moved up to 0, which also keeps the day divisions below
    // free of negative numbers.
    const int64_t first = std::max<int64_t>(0, CFakeTracks::Seconds(query.begin));
    const int64_t until = std::min(last, CFakeTracks::Seconds(query.end));
    if (until < first)
        return rows;
    const int64_t lastDay = until / kDay;
    // Both end days count, hence the + 1: with lastDay 1000 the earliest day is 1000 - 366 + 1 =
    // 635.
    const int64_t firstDay = std::max(first / kDay, lastDay - kMostDays + 1);
    // The check against last hides the rows later than now on the current day.
    auto keep = [&](Row row) {
        if (row.seconds <= last && Wanted(query, row))
            rows.push_back(std::move(row));
    };
    const size_t fleetSize = fleet.Vehicles().size();
    if (query.command == kUserLogCommand) {
        for (uint32_t user : query.users) {
            const std::string id = std::to_string(user);
            for (int64_t day = firstDay; day <= lastDay; ++day) {
                CDraws draw("user " + id, day);
                // One draw serves twice: it turns the order of the time slots and picks the
                // vehicle the day's operations begin with.
                const uint32_t shift = draw.Next();
                char session[16], address[32], secret[16];
                snprintf(session, sizeof session, "S-%04X", draw.Below(0x10000));
                snprintf(address, sizeof address, "10.0.%u.%u", user % 250, 1 + draw.Below(250));
                snprintf(secret, sizeof secret, "%06u", draw.Below(1000000));
                for (size_t i = 0; i < kOperationCount; ++i) {
                    // Half-hour slots from 08:00 in an order of the day's own.
                    const size_t slot = (i * 7 + shift) % kOperationCount;
                    // Slots are 900 seconds apart and the random part stays under 600, so no two
                    // operations of a user's day share a time. With shift 5, entry 0 takes slot 5
                    // (from 09:15) and entry 1 slot 12 (from 11:00); the last slot, 47, starts at
                    // 19:45.
                    const int64_t at = day * kDay + 8 * 3600 + static_cast<int64_t>(slot) * 900 + draw.Below(600);
                    const Operation& o = kOperations[i];
                    // Successive entries go round the fleet. An empty fleet gives an empty device,
                    // which also avoids a remainder by zero.
                    const std::string device = o.device && fleetSize ? fleet.Vehicles()[(shift + i) % fleetSize].idno
                                                                     : "";
                    // Family 3's second value is the searched time; the others' the user's address.
                    const std::string value = o.family == 3 ? TimeText(CFakeTracks::Calendar(at - 3600)) : address;
                    keep({at, id, 0,
                          UserLogRecord(user, o.family, o.subType, device, Fill(o.p1, value),
                                        Fill(o.p2, o.subType == 1 && o.family == 1 ? session : value),
                                        Fill(o.p3, secret), o.p4, Packed(at))});
                }
            }
        }
    } else {
        for (const std::string& idno : query.devices) {
            const int index = fleet.Find(idno);
            // A device the fleet doesn't know adds no history and is no error.
            if (index < 0)
                continue;
            for (int64_t day = firstDay; day <= lastDay; ++day) {
                // The suffix gives each log its own sequence, so a vehicle's alarms do not depend
                // on the draws for its data or voltage rows.
                CDraws draw(idno + (query.command == kAlarmCommand ? " alarms" : query.flag ? " volts" : " data"), day);
                const int64_t base = day * kDay;
                if (query.command == kAlarmCommand) {
                    // The record carries the time twice, as seconds of the day and packed, both
                    // from the same value.
                    auto alarm = [&](int64_t at, int16_t type, const std::string& text) {
                        keep({at, idno, type,
                              fleet.AlarmRecord(static_cast<size_t>(index), static_cast<uint32_t>(at % kDay), type,
                                                Packed(at), text)});
                    };
                    alarm(base + 5 * 3600 + draw.Below(3600), 17, "online");
                    const int io = 1 + static_cast<int>(draw.Below(3));
                    for (int k = 0; k < io; ++k) {
                        // Types 19 to 22 stand for inputs 1 to 4, hence the type - 18 in the
                        // texts.
                        const int16_t type = static_cast<int16_t>(19 + draw.Below(4));
                        const int64_t at = base + 6 * 3600 + draw.Below(14 * 3600);
                        const std::string text = type == 19   ? (utf8 ? kUtf8DoorOpen : kGbkDoorOpen)
                                                 : type == 20 ? (utf8 ? kUtf8Emergency : kGbkEmergency)
                                                              : "input " + std::to_string(type - 18) + " closed";
                        alarm(at, type, text);
                        // The end of an alarm has the type of its start plus 50, so 21 is followed
                        // by 71, and offline is 67 to online's 17. The end comes 30 to 929 seconds
                        // later; a start before 20:00 thus ends by 20:16, on the same day.
                        alarm(at + 30 + draw.Below(900), static_cast<int16_t>(type + 50),
                              "input " + std::to_string(type - 18) + " open again");
                    }
                    static const int16_t kOthers[] = {2, 3, 11, 18, 45};
                    const int others = static_cast<int>(draw.Below(3));
                    for (int k = 0; k < others; ++k) {
                        const int16_t type = kOthers[draw.Below(5)];
                        alarm(base + 6 * 3600 + draw.Below(14 * 3600), type,
                              type == 11   ? std::string(utf8 ? kUtf8Speeding : kGbkSpeeding)
                              : type == 18 ? std::string(utf8 ? kUtf8LowVoltage : kGbkLowVoltage)
                                           : "alarm " + std::to_string(type));
                    }
                    alarm(base + 22 * 3600 + draw.Below(3600), 67, "offline");
                } else if (query.flag == 0) {
                    // Three to six rows, three hours apart from 07:00; the sixth falls between
                    // 22:00 and 23:00, still within the day.
                    const int n = 3 + static_cast<int>(draw.Below(4));
                    for (int k = 0; k < n; ++k) {
                        const int64_t at = base + 7 * 3600 + k * 3 * 3600 + draw.Below(3600);
                        // The day's first row is empty or full, so both ends come up.
                        const uint32_t length = k == 0 ? (day % 2 ? 0 : 64) : draw.Below(65);
                        std::string data;
                        for (uint32_t b = 0; b < length; ++b)
                            data += static_cast<char>(draw.Below(256));
                        keep({at, idno, 0, TransparentRecord(idno, at, data, length)});
                    }
                } else {
                    for (int k = 0; k < 8; ++k) {
                        const int64_t at = base + 1800 + k * 3 * 3600 + draw.Below(1800);
                        char text[16];
                        snprintf(text, sizeof text, "%u.%uV", 11 + draw.Below(3), draw.Below(10));
                        // The terminator belongs to the data and is counted in the length, so
                        // "12.4V" is sent as 6 bytes.
                        const std::string data = std::string(text) + '\0';
                        keep({at, idno, 0, TransparentRecord(idno, at, data, static_cast<uint32_t>(data.size()))});
                    }
                }
            }
        }
    }
    return rows;
}

// The total counts the rows before the cut, so a start past the end gives an empty page with the
// full total.
std::vector<std::string> CFakeLogs::Answer(const CFakeFleet& fleet, const Query& query, size_t& total)
{
    int64_t last;
    std::vector<Row> live;
    bool hostile, utf8;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        SYSTEMTIME today{};
        if (m_year) {
            today.wYear = static_cast<WORD>(m_year);
            today.wMonth = static_cast<WORD>(m_month);
            today.wDay = static_cast<WORD>(m_day);
            // A set day counts up to its last second, 23:59:59, whatever the clock says.
            last = CFakeTracks::Seconds(today) + kDay - 1;
        } else {
            GetLocalTime(&today);
            last = CFakeTracks::Seconds(today);
        }
        // Transparent data has no rows of this run. The empty list keeps the loop from running, so
        // its second branch, which reads the id as a number, meets user-log rows only.
        const std::vector<Row> none;
        const std::vector<Row>* run = query.command == kAlarmCommand     ? &m_alarms
                                      : query.command == kUserLogCommand ? &m_userLog
                                                                         : &none;
        for (const Row& row : *run) {
            const bool asked = query.command == kAlarmCommand
                                   ? std::find(query.devices.begin(), query.devices.end(), row.id) !=
                                         query.devices.end()
                                   : std::find(query.users.begin(), query.users.end(),
                                               static_cast<uint32_t>(std::stoul(row.id))) != query.users.end();
            if (asked && Wanted(query, row))
                live.push_back(row);
        }
        hostile = m_bHostile;
        utf8 = m_bUtf8;
    }
    std::vector<Row> rows = History(fleet, query, last, utf8);
    rows.insert(rows.end(), live.begin(), live.end());
    // Stable, so that rows of the same second keep one order, history before live, and do not
    // change places between two pages.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.seconds < b.seconds; });
    total = rows.size();
    std::vector<std::string> page;
    // A count of 0 asks for every row: the query's open form without a page sends 0 and 0.
    const size_t from = std::min<size_t>(query.start, rows.size());
    // With 50 rows, start 42 and count 21 the page is rows 42 to 49, eight in all.
    const size_t to = query.count ? std::min<size_t>(rows.size(), from + query.count) : rows.size();
    for (size_t i = from; i < to; ++i) {
        page.push_back(rows[i].record);
        // Only the copies on the page are spoiled, after sorting and cutting, so the stored rows,
        // the order and the total stay as they were.
        if (hostile)
            Spoil(query.command, page.back());
    }
    return page;
}

// Overwrites texts and lengths but leaves the time fields alone. The record must have its full
// layout, as replace throws when the position lies past the end.
void CFakeLogs::Spoil(uint16_t command, std::string& record) const
{
    if (command == kAlarmCommand) {
        record.replace(164, kAlarmBytes - 164, std::string(kAlarmBytes - 164, 'A'));
    } else if (command == kUserLogCommand) {
        record.replace(12, 40 + 4 * 256, std::string(40 + 4 * 256, 'U'));
    } else {
        record.replace(4, 36, std::string(36, 'D'));
        // PutU32 appends, so the number is built apart and then laid over the old length.
        std::string length;
        PutU32(length, 0x7FFFFFFF);
        record.replace(56, 4, length);
        // Cuts the real data off first; the row then carries 10240 - 16 - 60 = 10164 bytes, far
        // fewer than its length field claims.
        record.resize(kTransparentHead);
        record += std::string(kMostData, '9');
    }
}
