#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include "fakeroutes.h"

// A made-up fleet for the fake platform: groups nested under one another and vehicles in them,
// from a fixed seed, so every run and every test sees the same fleet for the same size; the
// vehicles drive their routes through a city (CFakeRoutes). The records are written byte by byte
// from the protocol tables.
class CFakeFleet {
public:
    struct Group {
        int32_t nId;
        std::string name;
        int32_t nParent;  // 0: top level
    };
    struct Vehicle {
        int32_t nId;
        std::string idno;  // the device number text the client asks about
        std::string name;
        int32_t nType;  // 1 MDVR, 2 mobile terminal, 3 DVR
        int nChannels;  // 1 to 8
        std::vector<std::string> channelNames;
        int32_t nGroup;
        bool bOnline;
        uint32_t nRoute;  // the route it drives: its place in the generated list, kept when others go
        // The configuration panel a device gets: record bytes 200 (class) and 203 (sub-type).
        uint8_t cClass = 0;
        uint8_t cSubType = 0;
        // The driver's phone (recorders byte 780, DVS byte 760); every sixth vehicle has none.
        std::string driverPhone;
        // Attention (SeedAttention): a service period (record bytes 216, 219, 220), a disk alarm in the
        // status (word 1 bits 8-9 = 2), and for an offline vehicle the hours its last status lies back.
        bool bService = false;
        int8_t cServiceDays = 0;
        int32_t nServiceStart = 0;
        bool bDiskAlarm = false;
        uint32_t nSilentHours = 0;
        // The SIM number SMS go to (record byte 68) and the ability bits (byte 100); none by default.
        std::string simNumber;
        int32_t nAbility = 0;
    };

    // How the groups hang together. Normal: every group below the root. The others are lists a
    // hostile or broken server sends, each described where it is made.
    enum class Shape { Normal, Deep, Orphans, NoGroups, GroupZero };
    static const int kDeepLevels = 10000;

    // `vehicles` vehicles (at least 1) in `groups` groups (0: about one per ten), about 85 in 100 online;
    // with Shape::Deep `groups` is the chain's depth (0: kDeepLevels).
    explicit CFakeFleet(int vehicles, uint32_t seed = 20120113, Shape shape = Shape::Normal, int groups = 0);
    // The shape of a name on the command line ("deep", "orphans", "no-groups", "group-zero"); false
    // for any other name.
    static bool ShapeFromName(const std::string& name, Shape& shape);

    const std::vector<Group>& Groups() const { return m_groups; }
    const std::vector<Vehicle>& Vehicles() const { return m_vehicles; }
    int OnlineCount() const;
    // Index of the vehicle with this device number text, or -1.
    int Find(const std::string& idno) const;
    // The city the fleet drives in (the default one until set).
    void SetCity(const CFakeRoutes::City& city) { m_routes = CFakeRoutes(city, m_nSeed); }
    const CFakeRoutes::City& City() const { return m_routes.GetCity(); }
    const CFakeRoutes& Routes() const { return m_routes; }
    // Where vehicle `index` is, how it moves and whether it is parked at `seconds` of the fleet's clock.
    CFakeRoutes::State Motion(size_t index, uint32_t seconds) const
    {
        return m_routes.At(m_vehicles.at(index).nRoute, seconds);
    }
    void SetOnline(size_t index, bool online) { m_vehicles.at(index).bOnline = online; }
    // Vehicles that need attention, from `now` on: every eighth from the second has a service period
    // that ended 5 days ago, every eighth from the third one that ends in 3 days; every fifth online one
    // from the fourth reports a disk alarm; of the offline ones, the even-numbered last reported 79 hours
    // ago, every fourth from the second 77 hours ago. A negative `now` takes all of it away again.
    void SeedAttention(int64_t now);
    // Every vehicle but each seventh (index 6, 13, ...) gets a SIM number and the text-message ability
    // (bit 3); false takes them away again.
    void GiveTextAbility(bool give = true);
    // The server's own changes: a vehicle taken off the list, a vehicle renamed (and one of its
    // channels, when `channel` is one of them).
    void Remove(size_t index);
    void Rename(size_t index, const std::string& name, int channel = -1, const std::string& channelName = "");

    // 104-byte group record.
    static std::string GroupRecord(const Group& group);
    // 856-byte device record.
    static std::string DeviceRecord(const Vehicle& vehicle);
    // The device-list answer body: group count, device count, the groups, then the devices.
    std::string DeviceListBody() const;
    // 72-byte GPS block of a state, with the packed GPS time `packedTime`.
    static std::string GpsBlock(const CFakeRoutes::State& state, uint32_t packedTime);
    // 104-byte status record of vehicle `index` at `seconds` of the fleet's clock.
    std::string StatusRecord(size_t index, uint32_t seconds, uint32_t packedTime) const;
    // The 672-byte device-change notice that follows an alarm record of type 131: name [32] at 4,
    // number [32] at 36, type at 68, channel count at 72, 12 channel names [16] from 76, parent group
    // at 524, online at 528.
    static std::string ChangeNotice(const Vehicle& vehicle);
    // 748-byte alarm record of vehicle `index` of `type` at the packed local time `packedTime`, the
    // vehicle where it is at `seconds`.
    // The record carries what its type uses: the channel mask at 146 for 4, 5 and 15 (`value`, else
    // channels 1 and 3), the three speeds at 148 for 11, the axes for 9, the seconds at 146 and 148
    // for 14, the sub-code at 146 for 2, 12 and 49, the fuel values for 46 and 47, and a valid fix for
    // 35, 36 and 38 (a vehicle without one reports the city's centre). `value` -1: the type's default.
    std::string AlarmRecord(size_t index, uint32_t seconds, int16_t type, uint32_t packedTime,
                            const std::string& text, int32_t value = -1) const;
    // The parameters (bytes 146..163) of an alarm of `type`, as AlarmRecord writes them.
    static void PutAlarmParameters(std::string& record, int16_t type, int32_t value);
    // The packed date-time of a server record.
    static uint32_t PackTime(int year, int month, int day, int hour, int minute, int second);

private:
    // `groupCount` (0: the default) is the depth of a deep chain.
    void Reshape(Shape shape, int groupCount);
    void IndexNumbers();

    uint32_t m_nSeed;
    CFakeRoutes m_routes;
    std::vector<Group> m_groups;
    std::vector<Vehicle> m_vehicles;
    std::unordered_map<std::string, int> m_byNumber;  // a fleet of 100,000 is asked about each vehicle
};
