#pragma once
#include <windows.h>
#include <atomic>
#include <map>
#include <string>
#include "devices/devstore.h"
#include "linkdesk.h"
#include "lock.h"
#include "devices/statusrecordpool.h"

// The message that carries a pooled running-state record to the attached window (wParam the record,
// which the window gives back to the pool).
#define WM_VEHICLE_RUNNING_STATUS (WM_USER + 12289)

// linkdesk's vehicle-running subscription for the watched vehicles: every record is applied to its
// device (only when newer) and a pooled copy is posted to the one attached window (the event panel).
// Everything but the callback runs on the main thread.
class CVehiRunChannel {
public:
    // Null store and pool: the process-wide ones.
    explicit CVehiRunChannel(CDevStore* store = nullptr, CStatusRecordPool* pool = nullptr);
    virtual ~CVehiRunChannel();
    CVehiRunChannel(const CVehiRunChannel&) = delete;
    CVehiRunChannel& operator=(const CVehiRunChannel&) = delete;

    void Attach(HWND window, UINT message);
    // 1 when open already; else the start's result (0 started).
    int Open();
    // 1 when not open; leaves the device set as it is.
    int Stop();
    // 0 subscribed; 1 when the id was subscribed already on an open channel; Open's failure otherwise.
    int AddDevice(int id, const DevInfoRecord& record);
    void AddDevices(DevRecordMap devices);
    // 1 when not open or not subscribed.
    int RemoveDevice(int id);
    void RemoveAll();
    bool IsEmpty();
    bool IsOpen() const { return m_hRun != nullptr; }

    // linkdesk's running callback (on its subscription thread); the user pointer is the channel.
    static void CALLBACK OnRunning(const GPSVehiStatus* record, void* user);

private:
    void Receive(const GPSVehiStatus& record);

    CDevStore* m_pStore;
    CStatusRecordPool* m_pPool;
    LINKDESK_HANDLE m_hRun;
    std::atomic<HWND> m_hWnd;
    std::atomic<UINT> m_nMessage;
    CLock m_lock;
    std::map<int, std::string> m_devices;  // id -> device number text
};

// The process-wide channel, made on first use with no window and an empty device set.
CVehiRunChannel& GetVehicleRunRegistry();
