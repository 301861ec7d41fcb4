#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <set>
#include "shell/appinfo.h"
#include "linkdesk.h"
#include "lock.h"

class CDevBase;
class CDevGroup;

// Steps the loader posts to its window (wParam; lParam the value).
enum : int {
    LOADER_STEP_DONE = 0,
    LOADER_STEP_STARTED = 1,
    LOADER_STEP_FAILED = 2,
    LOADER_STEP_APPINFO = 3,  // lParam: the server's client version
    LOADER_STEP_DEVICES = 4,
    LOADER_STEP_SHIELD = 5,
    LOADER_STEP_MARKERS = 7,
    LOADER_STEP_USERINFO = 12,
};

// The downloads that follow a login, one at a time, each started by the login dialog when the one
// before reported. The callbacks run on linkdesk's download threads: they store what arrives in the
// process-wide objects (application, user rights and options, device store, alarm shield, map
// markers) and only post the step message; nothing is ever sent to a window from them.
class CPostLoginLoader {
public:
    CPostLoginLoader();
    ~CPostLoginLoader();
    CPostLoginLoader(const CPostLoginLoader&) = delete;
    CPostLoginLoader& operator=(const CPostLoginLoader&) = delete;

    // Before the first start; the window and message stay until changed.
    void SetWindow(HWND hWnd, UINT message);

    void StartAppInfo();
    void StartUserInfo();
    void StartDeviceList();
    void StartAlarmShield();
    void StartMapMarkers();
    // Each stops and closes its download (no end notice follows) and forgets the handle.
    void StopAppInfo();
    void StopUserInfo();
    // Also destroys the devices and groups collected so far: the device store stays as it was.
    void StopDeviceList();
    void StopAlarmShield();
    void StopMapMarkers();
    void StopAll();

    void Notify(int step, LPARAM value);

    // The record of the last application-information download (zeros before one).
    AppInfoRecord GetAppInfo() const;
    size_t GetCollectedDeviceCount() const { return m_devices.size(); }

private:
    static void CALLBACK OnAppInfo(int kind, intptr_t value, void* user);
    static void CALLBACK OnUserInfo(int kind, int part, intptr_t value, void* user);
    static void CALLBACK OnDeviceList(int kind, intptr_t value, void* user);
    static void CALLBACK OnAlarmShield(int kind, intptr_t value, void* user);
    static void CALLBACK OnMapMarkers(int kind, intptr_t value, void* user);
    void FreeCollected();

    HWND m_hWnd;
    UINT m_nMessage;
    std::map<uint32_t, CDevBase*> m_devices;
    std::map<uint32_t, CDevGroup*> m_groups;
    LINKDESK_HANDLE m_hDevices;
    LINKDESK_HANDLE m_hShield;
    LINKDESK_HANDLE m_hMarkers;
    LINKDESK_HANDLE m_hAppInfo;
    uint32_t m_dwUserInfoParts;
    LINKDESK_HANDLE m_hUserInfo;
    bool m_bUserExtraReceived;
    std::set<int32_t> m_shieldTypes;
    mutable CLock m_lock;  // the alarm types and the application record
    uint8_t m_appInfo[sizeof(AppInfoRecord)];
};
