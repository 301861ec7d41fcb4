#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <vector>
#include "connsocket.h"
#include "connthread.h"
#include "linkdesk.h"
#include "lock.h"

// The status poll: on its own thread, asks the logged-in directory server for the status of the
// device list at once, then every five minutes after a success, and every 2 s until one succeeds.
// The device list is guarded by the lock (any thread); the callback pair is a plain field set before
// Start and runs on the poll thread.
class CIVehiStatus {
public:
    CIVehiStatus();
    ~CIVehiStatus();
    CIVehiStatus(const CIVehiStatus&) = delete;
    CIVehiStatus& operator=(const CIVehiStatus&) = delete;

    void SetCallback(void* user, LINKDESK_StatusCB callback)
    {
        m_pUser = user;
        m_pfnStatus = callback;
    }
    // `devIds`: count texts of 32 bytes; count 0 or less empties the list.
    void SetDevices(const char* devIds, int count);
    // 0 when started; 1 when running already or the thread cannot be made.
    int Start();
    // 0 after the thread ended; 1 when none was started.
    int Stop();
    // The caller runs on this connection's own thread (inside one of its callbacks).
    bool IsOwnThread() const { return m_thread.IsCurrent(); }

    static const uint32_t kCheckMs = 2000;
    static const uint32_t kPeriodMs = 300000;

private:
    void Process();
    bool Poll();

    CLock m_lock;
    std::vector<char> m_devices;  // 32 bytes each
    LINKDESK_StatusCB m_pfnStatus;
    void* m_pUser;
    CConnSocket m_socket;
    CConnThread m_thread;  // after m_socket, which it closes
};
