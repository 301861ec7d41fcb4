#pragma once
#include <map>
#include <string>
#include "iotalkback.h"

// Broadcast: the operator's voice to a list of devices. The list (kind 22) goes out when the stream
// starts and whenever it changed; each device's answer comes back as kind 23. The host changes the
// list on its thread; the thread pool's thread sends it, both under the list lock.
class CIOBroadcast : public CIOTalkback {
public:
    CIOBroadcast();
    ~CIOBroadcast() override;

    void OnStreamStart() override;
    void OnPacket(const SubPack& subpack, const uint8_t* data, int length) override;
    void OnPeriodic() override;

    // 0 when added, 1 when present already (or the list is full).
    int AddDevice(const char* devId, int channel);
    // 0 when removed, 1 when absent.
    int DelDevice(const char* devId, int channel);
    size_t GetDeviceCount();

    // The most entries one kind-22 sub-packet can carry (its length is 16 bits).
    static const size_t kMaxDevices = (65535 - 12) / 44;

protected:
    // A device's status (kind 23): traced.
    virtual void OnDeviceStatus(const char* devId, uint32_t status);

private:
    struct Entry {
        char szDevId[40];
        uint32_t dwChannel;
    };
    static std::string MakeKey(const char* devId, int channel);
    void SendListIfChanged();

    CLock m_listLock;
    std::map<std::string, Entry> m_devices;
    size_t m_nDevices;
    volatile LONG m_bListChanged;
    // The stream the list last went out on (the session's serial; 0 before the first).
    LONG m_nListStream;
};
