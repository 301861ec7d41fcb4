#pragma once
#include <windows.h>
#include <map>
#include "isubschan.h"
#include "lock.h"
#include "workerthread.h"

// Running state of the devices added one by one; the device map is guarded by the lock. An add or a
// removal only changes the map: the whole list goes to feedwatch from the channel's own thread once a
// run of changes has ended (and at the start), so adding a fleet device by device costs one copy of
// the list, not one per device.
class CIVehiRun : public CISubsChan {
public:
    CIVehiRun();
    ~CIVehiRun() override;
    void SetCallback(void* user, LINKDESK_RunningCB callback)
    {
        m_pUser = user;
        m_pfnRunning = callback;
    }
    // 1 when the key is subscribed already, else 0; feedwatch gets the new list shortly after.
    int AddDevice(int key, const char* devId);
    // 1 when the key is not subscribed, else 0; feedwatch gets the new list shortly after.
    int DelDevice(int key);
    // Hands feedwatch a list that changed since the last hand-off first, so the subscription starts
    // with it.
    int StartWork();
    void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) override;

    // How long the hand-off waits for further changes after the first of a run.
    static const DWORD kSettleMs = 20;

private:
    // Under m_lock: the list changed; the hand-off thread runs from the first change on. False when
    // there is no thread to be had: the caller then hands the list off itself, outside the lock.
    bool ListChanged();
    // The list as it stands, to feedwatch, when it changed since the last time.
    void HandOff();
    static uint32_t HandOffRoutine(void* self);

    CLock m_lock;
    std::map<int, FeedDevEntry> m_devices;
    bool m_bChanged;
    // One hand-off at a time, so lists reach feedwatch in the order they were taken.
    CLock m_handOffLock;
    HANDLE m_hChanged;
    CWorkerThread m_handOff;
    LINKDESK_RunningCB m_pfnRunning;
    void* m_pUser;
};
