#include "fakefleet.h"
#include <cstdio>
#include <ctime>
#include "fakewire.h"

using namespace FakeWire;

namespace {
// xorshift32: the same numbers on every machine and compiler.
class Numbers {
public:
    explicit Numbers(uint32_t seed) : m_state(seed ? seed : 1) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_state;
};

const char* const kPlaces[] = {"North", "South", "East", "West", "Harbour", "Airport", "Centre", "Hills"};
const char* const kChannels[] = {"Front", "Cabin", "Rear", "Door", "Left", "Right", "Cargo", "Driver"};

void PutI32(std::string& s, int32_t v) { PutU32(s, static_cast<uint32_t>(v)); }

// Writes `text` into the fixed field at `offset` of `record`.
void Place(std::string& record, size_t offset, const std::string& text, size_t width)
{
    std::string field;
    PutText(field, text, width);
    record.replace(offset, width, field);
}
}

CFakeFleet::CFakeFleet(int vehicles, uint32_t seed, Shape shape, int groupCount)
    : m_nSeed(seed), m_routes(CFakeRoutes::DefaultCity(), seed)
{
    if (vehicles < 1)
        vehicles = 1;
    Numbers rnd(seed);
    const int groups = groupCount > 0 ? groupCount : 2 + vehicles / 10;
    for (int g = 0; g < groups; ++g) {
        Group group;
        group.nId = g + 1;
        // The first two stand at the top; every later one under an earlier one, so chains form.
        group.nParent = g < 2 ? 0 : 1 + rnd.Below(g);
        char name[32];
        snprintf(name, sizeof name, "%s depot %d", kPlaces[g % 8], g + 1);
        group.name = name;
        m_groups.push_back(group);
    }
    for (int i = 0; i < vehicles; ++i) {
        Vehicle v;
        v.nId = 1001 + i;
        char text[32];
        snprintf(text, sizeof text, "%05d", 10001 + i);
        v.idno = text;
        snprintf(text, sizeof text, "Bus %d", 101 + i);
        v.name = text;
        v.nType = 1 + rnd.Below(3);
        v.nChannels = 1 + rnd.Below(8);
        for (int c = 0; c < v.nChannels; ++c)
            v.channelNames.push_back(std::string(kChannels[c]) + " " + std::to_string(c + 1));
        v.nGroup = m_groups[static_cast<size_t>(rnd.Below(groups))].nId;
        v.bOnline = rnd.Below(100) < 85;
        v.nRoute = static_cast<uint32_t>(i);
        // Most recorders take the panel of sub-type 5, every fifth the encoding one of sub-type 6.
        if (v.nType == 1) {
            v.cClass = 1;
            v.cSubType = i % 5 == 3 ? 6 : 5;
        } else if (i % 3 == 1) {
            v.cClass = 6;  // its configuration moves as one file (file mode)
        }
        if (i % 6 != 5) {
            snprintf(text, sizeof text, "1380013%04d", i % 10000);
            v.driverPhone = text;
        }
        m_vehicles.push_back(v);
    }
    Reshape(shape, groupCount);
    IndexNumbers();
}

void CFakeFleet::SeedAttention(int64_t now)
{
    for (size_t i = 0; i < m_vehicles.size(); ++i) {
        Vehicle& v = m_vehicles[i];
        if (now < 0) {
            v.bService = v.bDiskAlarm = false;
            v.nSilentHours = 0;
            continue;
        }
        if (i % 8 == 1 || i % 8 == 2) {
            // The period ends at its start plus its days; an hour's margin keeps the day count whole.
            v.bService = true;
            v.cServiceDays = 0;
            v.nServiceStart = static_cast<int32_t>(i % 8 == 1 ? now - 5 * 86400 + 3600 : now + 2 * 86400 + 3600);
        }
        v.bDiskAlarm = v.bOnline && i % 5 == 3;
        v.nSilentHours = v.bOnline ? 0 : i % 2 == 0 ? 79 : i % 4 == 1 ? 77 : 0;
    }
}

void CFakeFleet::GiveTextAbility(bool give)
{
    for (size_t i = 0; i < m_vehicles.size(); ++i) {
        Vehicle& v = m_vehicles[i];
        if (!give || i % 7 == 6) {
            v.simNumber.clear();
            v.nAbility &= ~8;
            continue;
        }
        char text[32];
        snprintf(text, sizeof text, "1391000%04d", static_cast<int>(i % 10000));
        v.simNumber = text;
        v.nAbility |= 8;
    }
}

void CFakeFleet::IndexNumbers()
{
    m_byNumber.clear();
    for (size_t i = 0; i < m_vehicles.size(); ++i)
        m_byNumber.emplace(m_vehicles[i].idno, static_cast<int>(i));
}

void CFakeFleet::Remove(size_t index)
{
    m_vehicles.erase(m_vehicles.begin() + static_cast<std::ptrdiff_t>(index));
    IndexNumbers();
}

bool CFakeFleet::ShapeFromName(const std::string& name, Shape& shape)
{
    const struct {
        const char* name;
        Shape shape;
    } names[] = {{"deep", Shape::Deep},
                 {"orphans", Shape::Orphans},
                 {"no-groups", Shape::NoGroups},
                 {"group-zero", Shape::GroupZero}};
    for (const auto& n : names) {
        if (name == n.name) {
            shape = n.shape;
            return true;
        }
    }
    return false;
}

void CFakeFleet::Reshape(Shape shape, int groupCount)
{
    const size_t n = m_vehicles.size();
    switch (shape) {
    case Shape::Normal:
        return;
    case Shape::Deep:
        // One chain of groups, each below the one before (a list of about 1 MB); the vehicles spread
        // over the chain, the last one in its deepest group. A group count asked for is the depth.
        m_groups.clear();
        {
            const int levels = groupCount > 0 ? groupCount : kDeepLevels;
            for (int g = 1; g <= levels; ++g)
                m_groups.push_back({g, "Level " + std::to_string(g), g - 1});
            for (size_t i = 0; i < n; ++i)
                m_vehicles[i].nGroup = static_cast<int32_t>(levels - (n - 1 - i) * static_cast<size_t>(levels) / n);
        }
        return;
    case Shape::Orphans: {
        // Groups no walk from the root reaches: one below a group the list does not hold, two that are
        // each other's parent, one that is its own; the first vehicles in them and in a group the list
        // does not hold at all.
        const int32_t base = static_cast<int32_t>(m_groups.size()) + 1;
        m_groups.push_back({base, "Lost parent", 990001});
        m_groups.push_back({base + 1, "Ring A", base + 2});
        m_groups.push_back({base + 2, "Ring B", base + 1});
        m_groups.push_back({base + 3, "Own parent", base + 3});
        const int32_t homes[] = {base, base + 1, base + 2, base + 3, 990002};
        for (size_t i = 0; i < n && i < sizeof homes / sizeof homes[0]; ++i)
            m_vehicles[i].nGroup = homes[i];
        return;
    }
    case Shape::NoGroups:
        // The vehicles keep the groups they name; the list holds none of them.
        m_groups.clear();
        return;
    case Shape::GroupZero:
        // A group whose id is the root's own, and every third vehicle at the top (group 0).
        m_groups.insert(m_groups.begin(), Group{0, "Group zero", 0});
        for (size_t i = 0; i < n; i += 3)
            m_vehicles[i].nGroup = 0;
        return;
    }
}

int CFakeFleet::OnlineCount() const
{
    int n = 0;
    for (const auto& v : m_vehicles)
        n += v.bOnline;
    return n;
}

int CFakeFleet::Find(const std::string& idno) const
{
    auto at = m_byNumber.find(idno);
    return at == m_byNumber.end() ? -1 : at->second;
}

void CFakeFleet::Rename(size_t index, const std::string& name, int channel, const std::string& channelName)
{
    Vehicle& v = m_vehicles.at(index);
    v.name = name;
    if (channel >= 0 && static_cast<size_t>(channel) < v.channelNames.size())
        v.channelNames[static_cast<size_t>(channel)] = channelName;
}

std::string CFakeFleet::ChangeNotice(const Vehicle& v)
{
    std::string r(672, '\0');
    Place(r, 4, v.name, 32);
    Place(r, 36, v.idno, 32);
    std::string part;
    PutI32(part, v.nType);
    PutU8(part, static_cast<uint8_t>(v.nChannels));
    r.replace(68, part.size(), part);
    for (size_t c = 0; c < v.channelNames.size() && c < 12; ++c)
        Place(r, 76 + 16 * c, v.channelNames[c], 16);
    std::string where;
    PutI32(where, v.nGroup);
    PutI32(where, v.bOnline ? 1 : 0);
    r.replace(524, where.size(), where);
    return r;
}

// id at 0, name [32] at 4, parent at 36, name extension [64] at 40.
std::string CFakeFleet::GroupRecord(const Group& group)
{
    std::string r;
    PutI32(r, group.nId);
    PutText(r, group.name, 32);
    PutI32(r, group.nParent);
    PutText(r, "", 64);
    return r;
}

// id at 0, number [32] at 4, name [32] at 36, shown text [16] at 68, type at 84, parent group at
// 92, online at 96, channel count at 104; channel names from 236 (MDVR) or 232 (DVR), 16 bytes each.
std::string CFakeFleet::DeviceRecord(const Vehicle& v)
{
    std::string r(856, '\0');
    std::string head;
    PutI32(head, v.nId);
    PutText(head, v.idno, 32);
    PutText(head, v.name, 32);
    PutText(head, v.simNumber, 16);
    PutI32(head, v.nType);
    PutI32(head, 0);
    PutI32(head, v.nGroup);
    PutI32(head, v.bOnline ? 1 : 0);
    PutI32(head, v.nAbility);
    PutU8(head, static_cast<uint8_t>(v.nChannels));
    r.replace(0, head.size(), head);
    r[200] = static_cast<char>(v.cClass);
    r[203] = static_cast<char>(v.cSubType);
    const size_t names = v.nType == 1 ? 236 : v.nType == 3 ? 232 : 0;
    if (names)
        for (size_t c = 0; c < v.channelNames.size() && c < 12; ++c)
            Place(r, names + 16 * c, v.channelNames[c], 16);
    if (v.nType == 1 || v.nType == 3)
        Place(r, v.nType == 1 ? 780 : 760, v.driverPhone, 16);
    if (v.bService) {
        r[216] = 1;
        r[219] = static_cast<char>(v.cServiceDays);
        std::string start;
        PutI32(start, v.nServiceStart);
        r.replace(220, 4, start);
    }
    return r;
}

std::string CFakeFleet::DeviceListBody() const
{
    std::string body;
    PutU32(body, static_cast<uint32_t>(m_groups.size()));
    PutU32(body, static_cast<uint32_t>(m_vehicles.size()));
    for (const auto& g : m_groups)
        body += GroupRecord(g);
    for (const auto& v : m_vehicles)
        body += DeviceRecord(v);
    return body;
}

// packed GPS time at 0, speed (tenths of km/h) at 4, mileage (m) at 8, heading at 12, status word 1
// at 16, longitude at 40 and latitude at 44 in millionths of a degree, parked seconds at 52.
std::string CFakeFleet::GpsBlock(const CFakeRoutes::State& state, uint32_t packedTime)
{
    std::string b;
    PutU32(b, packedTime);
    PutU32(b, state.nSpeed);
    PutI32(b, state.nMileage);
    PutU32(b, state.nHeading);
    PutU32(b, state.nStatus);
    b.resize(40, '\0');
    PutI32(b, state.nLongitude);
    PutI32(b, state.nLatitude);
    b.resize(52, '\0');
    PutI32(b, state.nParkedSeconds);
    b.resize(72, '\0');
    return b;
}

std::string CFakeFleet::StatusRecord(size_t index, uint32_t seconds, uint32_t packedTime) const
{
    std::string r;
    const Vehicle& v = m_vehicles.at(index);
    PutText(r, v.idno, 32);
    CFakeRoutes::State state = Motion(index, seconds);
    if (v.bDiskAlarm)
        state.nStatus = (state.nStatus & ~(3u << 8 | 1u << 28 | 1u << 31)) | 2u << 8;
    if (v.nSilentHours) {
        const time_t then = time(nullptr) - static_cast<time_t>(v.nSilentHours) * 3600;
        struct tm t {};
        if (localtime_s(&t, &then) == 0)
            packedTime = PackTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
    return r + GpsBlock(state, packedTime);
}

// number [32] at 0, GPS block at 68, packed time at 140, type at 144, parameters at 146..163,
// description [256] at 164, an i32 at 420, packed time at 424, message [320] at 428.
std::string CFakeFleet::AlarmRecord(size_t index, uint32_t seconds, int16_t type, uint32_t packedTime,
                                    const std::string& text, int32_t value) const
{
    std::string r(748, '\0');
    Place(r, 0, m_vehicles.at(index).idno, 32);
    CFakeRoutes::State state = Motion(index, seconds);
    if ((type == 35 || type == 36 || type == 38) &&
        (!(state.nStatus & CFakeRoutes::kFix) || !state.nLongitude || !state.nLatitude)) {
        const CFakeRoutes::City& city = m_routes.GetCity();
        state.nStatus |= CFakeRoutes::kFix;
        state.nLongitude = static_cast<int32_t>((city.west + city.east) / 2 * 1e6);
        state.nLatitude = static_cast<int32_t>((city.south + city.north) / 2 * 1e6);
    }
    r.replace(68, 72, GpsBlock(state, packedTime));
    std::string part;
    PutU32(part, packedTime);
    PutU16(part, static_cast<uint16_t>(type));
    r.replace(140, part.size(), part);
    if (type == 17 || type == 67) {
        // The device's address and port with the online and offline notices.
        std::string address;
        PutU32(address, 0x0100007F);
        PutU32(address, 6608);
        r.replace(148, address.size(), address);
    } else {
        PutAlarmParameters(r, type, value);
    }
    Place(r, 164, text, 256);
    std::string when;
    PutU32(when, packedTime);
    r.replace(424, 4, when);
    return r;
}

void CFakeFleet::PutAlarmParameters(std::string& record, int16_t type, int32_t value)
{
    const int start = type > 50 && type <= 100 ? type - 50 : type;
    const bool given = value >= 0;
    std::string p;
    auto put = [&p](int16_t first, int32_t a, int32_t b, int32_t c) {
        PutU16(p, static_cast<uint16_t>(first));
        PutI32(p, a);
        PutI32(p, b);
        PutI32(p, c);
    };
    switch (type == 86 || type == 87 ? type - 40 : start) {
    case 2:  // seconds over the limit, announced with sub-code 1
        put(static_cast<int16_t>(given ? value : 30), 1, 0, 0);
        break;
    case 4:
    case 5:
    case 15:  // the channels
        put(static_cast<int16_t>(given ? value : 0x5), 0, 0, 0);
        break;
    case 9:  // the axis and the three accelerations in hundredths of g
        put(static_cast<int16_t>(given ? value : 1), 150, -250, 1000);
        break;
    case 11:  // high speed (0) or low speed (1); speed, limit, average in hundredths of km/h
        put(static_cast<int16_t>(given ? value : 0), 10520, 8000, 7210);
        break;
    case 12:  // entering (0) or leaving the area, and the area's number
        put(static_cast<int16_t>(given ? value : 0), 7, 0, 0);
        break;
    case 14:  // parked since (seconds of the day) and for how long
        put(static_cast<int16_t>(given ? value : 3725), 1260, 0, 0);
        break;
    case 46:
    case 47:  // fuel after and before, in hundredths
        put(static_cast<int16_t>(given ? value : 3000), 4250, 0, 0);
        break;
    case 49:  // the driver behaviour's kind, 1 to 4
        put(static_cast<int16_t>(given ? value : 2), 0, 0, 0);
        break;
    default:
        if (!given)
            return;
        put(static_cast<int16_t>(value), 0, 0, 0);
        break;
    }
    record.replace(146, p.size(), p);
}

uint32_t CFakeFleet::PackTime(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<uint32_t>((year - 2000) & 0x3F) | (static_cast<uint32_t>(month & 0xF) << 6) |
           (static_cast<uint32_t>(day & 0x1F) << 10) | (static_cast<uint32_t>(hour & 0x1F) << 15) |
           (static_cast<uint32_t>(minute & 0x3F) << 20) | (static_cast<uint32_t>(second & 0x3F) << 26);
}
