#pragma once
#include <cstdint>
#include <map>
#include "feedwatch.h"
#include "linkdesk.h"
#include "lock.h"

// A feedwatch subscription bound to the directory server logged in when it was opened. Pushed data
// arrives on feedwatch's threads and goes to the host unchanged (nothing is copied).
class CISubsChan {
public:
    explicit CISubsChan(int kind);
    virtual ~CISubsChan();
    CISubsChan(const CISubsChan&) = delete;
    CISubsChan& operator=(const CISubsChan&) = delete;

    virtual void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) = 0;
    int StartWork();
    int StopWork();
    bool IsOpen() const { return m_hSubs != nullptr; }

protected:
    void SetDevices(const FeedDevEntry* entries, int count);
    // Subclasses close in their own destructor, so no push reaches a half-destroyed object.
    void CloseSubs();

private:
    static void CALLBACK OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user);
    FEEDWATCH_HANDLE m_hSubs;
};

// Alarms of a set of devices; the callback pair is a plain field set before StartWork.
class CIVehiAlarm : public CISubsChan {
public:
    CIVehiAlarm() : CISubsChan(FEEDWATCH_KIND_ALARM), m_pfnAlarm(nullptr), m_pUser(nullptr) {}
    ~CIVehiAlarm() override { CloseSubs(); }
    void SetCallBack(void* user, LINKDESK_AlarmCB callback) { m_pUser = user; m_pfnAlarm = callback; }
    void SetAlarmDevices(const char* devIds, int count);
    void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) override;

private:
    LINKDESK_AlarmCB m_pfnAlarm;
    void* m_pUser;
};

// Running state of the devices added one by one; the device map is guarded by the lock.
class CIVehiRun : public CISubsChan {
public:
    CIVehiRun() : CISubsChan(FEEDWATCH_KIND_RUNNING), m_pfnRunning(nullptr), m_pUser(nullptr) {}
    ~CIVehiRun() override;
    void SetCallBack(void* user, LINKDESK_RunningCB callback) { m_pUser = user; m_pfnRunning = callback; }
    // 1 when the key is subscribed already, else 0 after handing feedwatch the whole list.
    int AddDevice(int key, const char* devId);
    // 1 when the key is not subscribed, else 0 after handing feedwatch the whole list.
    int DelDevice(int key);
    void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) override;

private:
    void SendList();
    CLock m_lock;
    std::map<int, FeedDevEntry> m_devices;
    LINKDESK_RunningCB m_pfnRunning;
    void* m_pUser;
};
