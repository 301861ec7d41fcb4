// The fake platform's fleet in the process-wide device store, as the login's download fills it.
#pragma once
#include <cstring>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "fakefleet.h"

// A record of the client's layout from the fleet's bytes (written from the protocol tables).
template <class Record>
Record FleetRecord(const std::string& bytes)
{
    Record r;
    memset(&r, 0, sizeof(r));
    memcpy(&r, bytes.data(), bytes.size() < sizeof(r) ? bytes.size() : sizeof(r));
    return r;
}

// The fleet's groups and vehicles merged into the store; with `offline` every vehicle offline.
inline void MergeFleet(const CFakeFleet& fleet, bool offline = false)
{
    std::vector<DevInfoRecord> devices;
    for (const auto& v : fleet.Vehicles()) {
        devices.push_back(FleetRecord<DevInfoRecord>(CFakeFleet::DeviceRecord(v)));
        if (offline)
            DevTest::PutI32(&devices.back(), 96, 0);
    }
    std::vector<GPSGroupInfo> groups;
    for (const auto& g : fleet.Groups())
        groups.push_back(FleetRecord<GPSGroupInfo>(CFakeFleet::GroupRecord(g)));
    DevTest::MergeRecords(CDevStore::GetInstance(), devices, groups);
}
