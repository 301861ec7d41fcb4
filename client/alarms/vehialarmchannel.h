#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "linkdesk.h"

// Sub-codes of the alarm message (wParam); lParam is a heap block (new uint8_t[]) the receiver frees.
enum : WPARAM {
    kAlarmCodeAlarm = 5122,         // 748 bytes: a copy of the alarm record
    kAlarmCodeDeviceChange = 5127,  // 724 bytes: the device-change notice, zero after byte 672
};
constexpr size_t kAlarmBlockBytes = 748;
constexpr size_t kDeviceChangeBlockBytes = 724;

// Remembers a window and a message number and posts to it.
class CWndNotifyChannel {
public:
    CWndNotifyChannel() : m_hWnd(nullptr), m_nMessage(0) {}
    virtual ~CWndNotifyChannel() {}
    virtual void Attach(HWND window, UINT message);
    virtual int Open() { return 0; }
    virtual int Close() { return 0; }
    virtual int SetDevices(const char* deviceNumbers, int count) { return 0; }
    // PostMessageW's result.
    virtual BOOL Post(WPARAM code, LPARAM data);

protected:
    std::atomic<HWND> m_hWnd;
    std::atomic<UINT> m_nMessage;
};

// The client's one intake of vehicle alarms: linkdesk's alarm subscription, whose records are copied
// on linkdesk's thread and posted to the attached window. Attach before Open; the rest on the main
// thread.
class CVehiAlarmChannel : public CWndNotifyChannel {
public:
    CVehiAlarmChannel();
    // Does not close an open subscription: the main window closes it first.
    ~CVehiAlarmChannel() override;

    static CVehiAlarmChannel& GetInstance();

    // The start's result (0 started).
    int Open() override;
    // The close's result.
    int Close() override;
    // `count` consecutive 32-byte device number fields.
    int SetDevices(const char* deviceNumbers, int count) override;
    bool IsOpen() const { return m_hAlarm != nullptr; }

    // What linkdesk's callback does with one push; public for tests.
    void Receive(const uint8_t* data, size_t length);
    static void CALLBACK OnAlarm(const void* data, int length, void* user);

private:
    LINKDESK_HANDLE m_hAlarm;
};
