#pragma once
#include <map>
#include "isubschan.h"
#include "lock.h"

// Running state of the devices added one by one; the device map is guarded by the lock.
class CIVehiRun : public CISubsChan {
public:
    CIVehiRun() : CISubsChan(FEEDWATCH_KIND_RUNNING), m_pfnRunning(nullptr), m_pUser(nullptr) {}
    ~CIVehiRun() override;
    void SetCallback(void* user, LINKDESK_RunningCB callback)
    {
        m_pUser = user;
        m_pfnRunning = callback;
    }
    // 1 when the key is subscribed already, else 0 after handing feedwatch the whole list.
    int AddDevice(int key, const char* devId);
    // 1 when the key is not subscribed, else 0 after handing feedwatch the whole list.
    int DelDevice(int key);
    void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) override;

private:
    int SendList();
    CLock m_lock;
    std::map<int, FeedDevEntry> m_devices;
    LINKDESK_RunningCB m_pfnRunning;
    void* m_pUser;
};
