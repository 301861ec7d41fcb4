#pragma once
// The fake fleet's vehicles in the device store, for the benchmarks that list or draw them.
#include <algorithm>
#include <cstring>
#include <string>
#include "devices/devfactory.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "fakefleet.h"

// A device object for each of the fleet's vehicles, each record as the device list carries it (a record
// shorter than the structure leaves the rest zero); the caller owns them.
inline void BenchFleetDevices(const CFakeFleet& fleet, DevObjectMap& devices)
{
    for (const auto& v : fleet.Vehicles()) {
        const std::string bytes = CFakeFleet::DeviceRecord(v);
        DevInfoRecord r;
        memset(&r, 0, sizeof r);
        memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        CDevBase* device = CDevFactory::CreateDevice(r.nDevType);
        if (!device)
            continue;
        device->SetDeviceInfo(r);
        device->SetOnline(r.nOnline);
        devices[r.nID] = device;
    }
}

// The fleet's vehicles, without groups, in the device store.
inline void BenchStoreFleet(const CFakeFleet& fleet)
{
    DevObjectMap devices;
    GroupObjectMap groups;
    BenchFleetDevices(fleet, devices);
    CDevStore::GetInstance().MergeFrom(devices, groups);
    for (auto& entry : devices)
        delete entry.second;
}

// The fleet's groups and vehicles in the device store, each record as the device list carries it.
inline void BenchStoreFleetWithGroups(const CFakeFleet& fleet)
{
    DevObjectMap devices;
    GroupObjectMap groups;
    BenchFleetDevices(fleet, devices);
    for (const auto& g : fleet.Groups()) {
        const std::string bytes = CFakeFleet::GroupRecord(g);
        GPSGroupInfo r;
        memset(&r, 0, sizeof r);
        memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        auto* group = new CDevGroup;
        group->SetRecord(r);
        groups[r.nGroupID] = group;
    }
    CDevStore::GetInstance().MergeFrom(devices, groups);
    for (auto& entry : devices)
        delete entry.second;
    for (auto& entry : groups)
        delete entry.second;
}
