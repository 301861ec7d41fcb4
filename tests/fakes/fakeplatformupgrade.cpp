// Firmware upgrades of the fleet's devices through the data server.
#include "fakeconfigdevice.h"
#include "fakeplatform.h"

namespace {
const uint32_t kUnknownDevice = 1, kDeviceOffline = 23;
// A file made for the other kind of device: not 2, so the client's run goes on with the next device.
const uint32_t kWrongDeviceKind = 7;
const uint32_t kUpgradeOfflineMs = 300, kUpgradeOnlineMs = 2500;
}  // namespace

uint32_t CFakePlatform::UpgradeDevice(const std::string& idno, uint32_t fileKind, const std::string& fileName)
{
    int index;
    int32_t type = 0;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        index = m_fleet->Find(idno);
        if (index < 0)
            return kUnknownDevice;
        const CFakeFleet::Vehicle& v = m_fleet->Vehicles()[static_cast<size_t>(index)];
        if (!v.bOnline)
            return kDeviceOffline;
        type = v.nType;
    }
    // MDVR files (kind 1) for type-1 devices, DVR files (kind 3) for type-3 ones.
    if (static_cast<uint32_t>(type) != fileKind) {
        Write("upgrade of " + idno + ": a file of kind " + std::to_string(fileKind) + " for a device of type " +
              std::to_string(type));
        return kWrongDeviceKind;
    }
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        if (!device)
            return kUnknownDevice;
        if (device->GetFault().kind == CFakeConfigDevice::Fault::UpgradeFail)
            return device->GetFault().value;
        device->SetSoftwareVersion(fileName);
    }
    SaveDeviceState();
    Write("software version of " + idno + ": " + fileName);
    auto turn = [this, idno](bool on) {
        int at;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            at = m_fleet->Find(idno);
        }
        if (at >= 0)
            SetOnline(static_cast<size_t>(at), on);
    };
    m_later.After(kUpgradeOfflineMs, [turn] { turn(false); });
    m_later.After(kUpgradeOnlineMs, [turn] { turn(true); });
    return 0;
}
