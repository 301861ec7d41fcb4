// The fake platform's directory server over TCP: the downloads after a login (application and user
// information, the device list, the alarm shield, the map table), the status poll and the
// subscriptions, each behind the console's refusals and holds; the message-centre answers that keep
// the operator's settings (the map start view, the alarm shield, fixed positions, the map table).
#include <cmath>
#include "fakeplatform.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;
using namespace FakeWire;

namespace {
struct Named {
    uint8_t type;
    uint16_t command;
    const char* name;
};
// What the directory server's TCP requests are, for the log.
const Named kRequests[] = {
    {6, 17, "download appinfo"},    {6, 49, "download userinfo"},
    {2, 32, "download devices"},    {2, 60, "download devices-ex"},
    {6, 3, "download alarmshield"}, {6, 21, "download maptab"},
    {6, 52, "download userlist"},   {6, 56, "download oilresistance"},
    {6, 50, "user transparent"},    {2, 58, "download devaddress"},
    {2, 13, "status poll"},         {7, 1, "subscribe"},
    {4, 1, "query track"},          {4, 3, "query alarmlog"},
    {4, 14, "query userlog"},       {4, 11, "query transparent"},
    {6, 25, "upload mapline"},
};

std::string RequestName(uint8_t type, uint16_t command)
{
    for (const Named& n : kRequests)
        if (n.type == type && n.command == command)
            return n.name;
    return "request";
}
}

// Application information, 328 bytes: version at 0, web port at 4, web address [128] at 8, web
// path [32] at 136, release notes [128] at 168, character-set flag at 296.
std::string CFakePlatform::AppInfoRecord() const
{
    std::string r;
    PutU32(r, m_options.serverVersion);
    PutU32(r, 80);
    PutText(r, "", 128);
    PutText(r, "", 32);
    PutText(r, "", 128);
    PutU8(r, m_options.utf8Texts ? 1 : 0);
    r.resize(328, '\0');
    return r;
}

// Parts by the asked mask (0 asks for the usual 0x37): 0 server switches (bit 0: map markers),
// 1 rights (all-rights value 0: every right), 2 map start, 3 unused, 4 number, 5 display flags.
void CFakePlatform::AnswerUserInfo(CFakeDirTcpConn& conn)
{
    uint32_t mask = conn.body.size() >= 4 ? GetU32(conn.body, 0) & 0x3F : 0;
    if (!mask)
        mask = 0x37;
    std::string body;
    PutU32(body, mask);
    if (mask & 1) {
        std::lock_guard<std::mutex> g(m_mutex);
        PutU32(body, m_options.serverSwitches);
    }
    if (mask & 2) {
        PutU32(body, 0);
        PutText(body, "", 1024);
    }
    if (mask & 4)
        body += StartView();
    if (mask & 8)
        body += std::string(552, '\0');
    if (mask & 16)
        PutU32(body, 1);
    if (mask & 32) {
        std::string flags;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            flags = m_options.displayFlags;
        }
        flags.resize(28, '\0');
        body += flags;
    }
    conn.Answer(0, body);
}

// 144 bytes: u32 0, longitude and latitude in millionths of a degree at 4 and 8, zoom at 12: what
// the user stored last, else the fleet's city.
std::string CFakePlatform::StartView()
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto stored = m_startViews.find(m_options.user);
    if (stored != m_startViews.end())
        return stored->second;
    const CFakeRoutes::City& city = m_fleet->City();
    std::string r;
    PutU32(r, 0);
    PutU32(r, static_cast<uint32_t>(static_cast<int32_t>(std::lround(city.longitude * 1e6))));
    PutU32(r, static_cast<uint32_t>(static_cast<int32_t>(std::lround(city.latitude * 1e6))));
    PutU32(r, static_cast<uint32_t>(kStartZoom));
    r.resize(144, '\0');
    return r;
}

std::pair<uint8_t, std::string> CFakePlatform::RefuseShort(const std::string& what, const std::string& datagram,
                                                           const std::string& tag)
{
    Write(what + " of " + std::to_string(datagram.size() - std::min<size_t>(datagram.size(), 48)) +
          " bytes, too short: answered " + std::to_string(kBadValues) + " " + tag);
    return {kBadValues, std::string()};
}

// The 144-byte start view after the header, kept for the one account the platform has.
std::pair<uint8_t, std::string> CFakePlatform::OnStartView(const std::string& datagram)
{
    const std::string tag = Numbers(6, kStartViewCommand);
    const std::string record = McRecord(datagram, 144);
    if (record.empty())
        return RefuseShort("map start view", datagram, tag);
    std::string user;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        user = m_options.user;
        m_startViews[user] = record;
    }
    Write("map start view of " + user + ": " + Degrees(GetI32(record, 4)) + ", " + Degrees(GetI32(record, 8)) +
          " zoom " + std::to_string(GetI32(record, 12)) + ": answered 0 " + tag);
    return {0, std::string()};
}

std::pair<uint8_t, std::string> CFakePlatform::OnAlarmShield(const std::string& datagram)
{
    const std::string tag = Numbers(6, kAlarmShieldCommand);
    const std::string head = McRecord(datagram, 4);
    if (head.empty())
        return RefuseShort("alarm shield", datagram, tag);
    const uint32_t count = static_cast<uint32_t>(GetI32(head, 0));
    if (count > (datagram.size() - 52) / 4)
        return RefuseShort("alarm shield", datagram, tag);
    const std::string list = McRecord(datagram, 4 + 4 * static_cast<size_t>(count));
    std::vector<uint32_t> types;
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        types.push_back(static_cast<uint32_t>(GetI32(list, 4 + 4 * i)));
        text += (i ? ", " : "") + std::to_string(types.back());
    }
    std::string user;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        user = m_options.user;
        m_alarmShields[user] = types;
    }
    Write("alarm shield of " + user + ": [" + text + "]: answered 0 " + tag);
    return {0, std::string()};
}

// 44 bytes: device number [32] (not terminated when full), u8 1 (set), u8 map type, 2 zero,
// longitude and latitude in millionths of a degree at 36 and 40.
std::pair<uint8_t, std::string> CFakePlatform::OnFixedPosition(const std::string& datagram)
{
    const std::string tag = Numbers(2, kFixedPositionCommand);
    const std::string record = McRecord(datagram, 44);
    if (record.empty())
        return RefuseShort("fixed position", datagram, tag);
    const std::string idno = FieldText(record, 0, 32);
    bool known;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        known = m_fleet->Find(idno) >= 0;
    }
    const uint8_t result = known ? 0 : kBadValues;
    Write("fixed position of " + idno + ": " + Degrees(GetI32(record, 36)) + ", " + Degrees(GetI32(record, 40)) +
          " map type " + std::to_string(static_cast<uint8_t>(record[33])) + " action " +
          std::to_string(static_cast<uint8_t>(record[32])) + (known ? "" : ", no such device") + ": answered " +
          std::to_string(result) + " " + tag);
    return {result, std::string()};
}

// Body: u32 count, u32 0, count device number texts of 32 bytes. Answer: count status records,
// then count online bytes, in the order asked.
void CFakePlatform::AnswerStatus(CFakeDirTcpConn& conn)
{
    const std::string& in = conn.body;
    uint32_t count = in.size() >= 8 ? GetU32(in, 0) : 0;
    if (in.size() < 8 || (in.size() - 8) / 32 < count) {
        conn.Answer(1);
        return;
    }
    std::string records, online;
    const uint32_t packed = PackedNow();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (uint32_t i = 0; i < count; ++i) {
            std::string idno = FieldText(in, 8 + 32 * i, 32);
            int at = m_fleet->Find(idno);
            if (at < 0) {
                PutText(records, idno, 32);
                records += std::string(72, '\0');
                PutU8(online, 0);
                continue;
            }
            const auto& v = m_fleet->Vehicles()[static_cast<size_t>(at)];
            records += m_fleet->StatusRecord(static_cast<size_t>(at), FleetSecondsLocked(), packed);
            PutU8(online, v.bOnline ? 1 : 0);
        }
    }
    conn.Answer(0, records + online);
}

void CFakePlatform::Serve()
{
    m_dir.SetObserver([this](const HeadFields& h) {
        // Runs under the server's lock: the log keeps the order the requests were taken in.
        Write(RequestName(h.cType, h.wCommand) + " " + Numbers(h.cType, h.wCommand));
    });
    OnDownload(6, 17, [this](CFakeDirTcpConn& c) {
        std::string record = AppInfoRecord();
        if (m_options.appInfoBytes >= 0 && static_cast<size_t>(m_options.appInfoBytes) < record.size())
            record.resize(static_cast<size_t>(m_options.appInfoBytes));
        c.Answer(0, record);
    });
    OnDownload(6, 49, [this](CFakeDirTcpConn& c) { AnswerUserInfo(c); });
    OnDownload(2, 32, [this](CFakeDirTcpConn& c) { AnswerDeviceList(c); });
    OnDownload(2, 60, [this](CFakeDirTcpConn& c) { AnswerDeviceList(c); });
    OnDownload(6, 3, [this](CFakeDirTcpConn& c) {
        // The user's last saved shield; until one is saved, type 45 alone.
        std::vector<uint32_t> types = {45};
        {
            std::lock_guard<std::mutex> g(m_mutex);
            auto stored = m_alarmShields.find(m_options.user);
            if (stored != m_alarmShields.end())
                types = stored->second;
        }
        std::string body;
        PutU32(body, static_cast<uint32_t>(types.size()));
        for (uint32_t type : types)
            PutU32(body, type);
        c.Answer(0, body);
    });
    OnDownload(6, 21, [this](CFakeDirTcpConn& c) { c.Answer(0, MapTable().Body()); });
    ServeMapTable();
    OnDownload(6, 52, [this](CFakeDirTcpConn& c) { c.Answer(0, CFakeLogs::UserListBody(m_options.user)); });
    OnDownload(6, 56, [this](CFakeDirTcpConn& c) { AnswerFuelTables(c); });
    OnDownload(6, 54, [this](CFakeDirTcpConn& c) { AnswerFuelSet(c); });
    m_dir.On(2, 13, [this](CFakeDirTcpConn& c) { AnswerStatus(c); });
    m_records.Serve(m_dir);
    OnDownload(4, 1, [this](CFakeDirTcpConn& c) { AnswerTrack(c); });
    OnDownload(4, 18, [this](CFakeDirTcpConn& c) { AnswerFence(c); });
    for (uint16_t command : {CFakeLogs::kAlarmCommand, CFakeLogs::kUserLogCommand, CFakeLogs::kTransparentCommand})
        OnDownload(4, command, [this](CFakeDirTcpConn& c) { AnswerLog(c); });
    if (m_options.trickleQueries)
        for (uint16_t command : {1, 3, 11, 14, 18})
            m_dir.On(4, command, [this](CFakeDirTcpConn& c) { TrickleQuery(c); });
    m_dir.On(7, 1, [this](CFakeDirTcpConn& c) {
        uint32_t kind = c.body.size() >= 8 ? GetU32(c.body, 0) : 0;
        uint32_t count = c.body.size() >= 8 ? GetU32(c.body, 4) : 0;
        Write(std::string(kind == 2   ? "running state"
                          : kind == 3 ? "alarms"
                                      : "unknown") +
              " subscribed for " + std::to_string(count) + " devices");
        m_feed.Take(c.Socket(), c.StopEvent(), c.headBytes, c.body);
    });
}

void CFakePlatform::AnswerDeviceList(CFakeDirTcpConn& c)
{
    std::string body;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        body = m_fleet->DeviceListBody();
        if (m_options.duplicateFirst && !m_fleet->Vehicles().empty()) {
            // The same id once more, renamed: a server that lists a vehicle twice.
            CFakeFleet::Vehicle twin = m_fleet->Vehicles().front();
            twin.name += " (twin)";
            body += CFakeFleet::DeviceRecord(twin);
            std::string count;
            PutU32(count, static_cast<uint32_t>(m_fleet->Vehicles().size() + 1));
            body.replace(4, 4, count);
        }
        if (m_options.cutDeviceList) {
            // One device more announced than the body holds.
            std::string count;
            PutU32(count, GetU32(body, 4) + 1);
            body.replace(4, 4, count);
        }
    }
    c.Answer(0, body);
}

void CFakePlatform::OnDownload(uint8_t type, uint16_t command, std::function<void(CFakeDirTcpConn&)> script)
{
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    m_dir.On(type, command, [this, key, script](CFakeDirTcpConn& c) {
        HANDLE hold = nullptr;
        uint8_t refusal = 0;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            auto h = m_holds.find(key);
            if (h != m_holds.end())
                hold = h->second;
            auto r = m_refusals.find(key);
            if (r != m_refusals.end())
                refusal = r->second;
        }
        if (hold && !c.HoldUntil(hold)) {
            if (WaitForSingleObject(c.StopEvent(), 0) != WAIT_OBJECT_0)
                Write("held request " + Numbers(static_cast<uint8_t>(key >> 16), static_cast<uint16_t>(key)) +
                      " given up by the client");
            return;
        }
        if (refusal) {
            Write("refused with " + std::to_string(refusal));
            c.Answer(refusal);
            return;
        }
        script(c);
    });
}

void CFakePlatform::Refuse(uint8_t type, uint16_t command, uint8_t result)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    if (result)
        m_refusals[key] = result;
    else
        m_refusals.erase(key);
}

void CFakePlatform::Hold(uint8_t type, uint16_t command, HANDLE release)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    if (release)
        m_holds[key] = release;
    else
        m_holds.erase(key);
}

// ---- the operator's map table -------------------------------------------------------------------

CFakeMapTable& CFakePlatform::MapTable()
{
    double latitude, longitude;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        latitude = m_fleet->City().latitude;
        longitude = m_fleet->City().longitude;
    }
    // The fire-extinguisher points near the fleet follow the seeded markers.
    m_mapTable.Seed(longitude, latitude, [this] { return ResourcePoints(); });
    return m_mapTable;
}

// A marker added (6/19: the 672-byte record, answered with its new id), a marker or route deleted
// (6/23: u32 id, u32 0) and a route uploaded (6/25 on the directory's TCP side: the 220672-byte route,
// answered with its new id).
void CFakePlatform::ServeMapTable()
{
    m_session.SetAnswerer(6, 19, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string record = McRecord(d, CFakeMapTable::kMarkerBytes);
        if (record.empty())
            return RefuseShort("map marker", d, Numbers(6, 19));
        const uint32_t id = MapTable().AddMarker(record);
        Write("map marker " + std::to_string(id) + " added: " + FieldText(record, 20, 32) + " shape " +
              std::to_string(GetU32(record, 4)) + " type " + std::to_string(GetU32(record, 8)) + " colour " +
              FieldText(record, 564, 10) + " (6/19)");
        std::string body;
        PutU32(body, id);
        return {0, body};
    });
    m_session.SetAnswerer(6, 23, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string record = McRecord(d, 4);
        if (record.empty())
            return RefuseShort("map marker delete", d, Numbers(6, 23));
        const uint32_t id = GetU32(record, 0);
        const bool known = MapTable().Delete(id);
        Write("map marker " + std::to_string(id) + (known ? " deleted" : ": no such marker, answered 3") + " (6/23)");
        return {known ? uint8_t(0) : kBadValues, std::string()};
    });
    OnDownload(6, 25, [this](CFakeDirTcpConn& c) {
        if (c.body.size() < CFakeMapTable::kRouteBytes) {
            Write("map route of " + std::to_string(c.body.size()) + " bytes, too short: answered 3 (6/25)");
            c.Answer(kBadValues);
            return;
        }
        const std::string route = c.body.substr(0, CFakeMapTable::kRouteBytes);
        const uint32_t id = MapTable().AddRoute(route);
        const std::string longitudes = FieldText(route, 672, 110000);
        const size_t points = longitudes.empty() ? 0 : 1 + std::count(longitudes.begin(), longitudes.end(), ',');
        Write("map route " + std::to_string(id) + " added: " + FieldText(route, 20, 32) + " colour " +
              FieldText(route, 564, 10) + " points " + std::to_string(points) + " (6/25)");
        std::string body;
        PutU32(body, id);
        c.Answer(0, body);
    });
}
