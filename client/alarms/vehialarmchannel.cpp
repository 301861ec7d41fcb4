/*
 * Takes alarm pushes from linkdesk's callback and passes them to a window as posted messages, each
 * carrying a heap copy. Open registers OnAlarm with this object as the user pointer; OnAlarm drops
 * empty pushes and calls Receive, which picks the block layout by alarm type, copies and posts.
 * The window and message number set by Attach are atomic because the callback's thread reads them.
 */
#include "alarms/vehialarmchannel.h"
#include <cstring>
#include <new>
#include "linkdeskrecords.h"

void CWndNotifyChannel::Attach(HWND window, UINT message)
{
    // The message number goes in before the window: a Post on another thread that sees the first
    // window also sees its message, not the initial 0.
    m_nMessage = message;
    m_hWnd = window;
}

BOOL CWndNotifyChannel::Post(WPARAM code, LPARAM data)
{
    // One read serves both the null test and the call, so both use the same window.
    HWND window = m_hWnd;
    return window ? PostMessageW(window, m_nMessage, code, data) : FALSE;
}

CVehiAlarmChannel::CVehiAlarmChannel() : m_hAlarm(nullptr) {}

CVehiAlarmChannel::~CVehiAlarmChannel() {}

CVehiAlarmChannel& CVehiAlarmChannel::GetInstance()
{
    static CVehiAlarmChannel channel;
    return channel;
}

int CVehiAlarmChannel::Open()
{
    LINKDESK_VAOpenVehiAlarm(&m_hAlarm);
    LINKDESK_VASetAlarmInfoCB(m_hAlarm, this, &CVehiAlarmChannel::OnAlarm);
    return LINKDESK_VAStartVAChan(m_hAlarm);
}

int CVehiAlarmChannel::Close()
{
    LINKDESK_VAStopVAChan(m_hAlarm);
    int result = LINKDESK_VACloseVehiAlarm(m_hAlarm);
    m_hAlarm = nullptr;
    return result;
}

int CVehiAlarmChannel::SetDevices(const char* deviceNumbers, int count)
{
    return LINKDESK_VASetAlarmDevice(m_hAlarm, deviceNumbers, count);
}

void CVehiAlarmChannel::Receive(const uint8_t* data, size_t length)
{
    if (!data || length < kAlarmBlockBytes)
        return;
    int16_t type = 0;
    memcpy(&type, data + offsetof(GPSAlarmInfo, wAlarmType), sizeof type);
    uint8_t* block;
    WPARAM code;
    if (type == GPS_ALARM_TYPE_DEV_CHANGE) {
        // Only what arrived is copied; a short notice reads as zeros, never past the data.
        block = new (std::nothrow) uint8_t[kDeviceChangeBlockBytes]();
        if (!block)
            return;
        // The length test at the top keeps this from wrapping: 748 bytes leave 0, 1000 leave 252.
        const size_t available = length - kAlarmBlockBytes;
        memcpy(block, data + kAlarmBlockBytes,
               available < GPS_DEV_CHANGE_NOTICE_BYTES ? available : GPS_DEV_CHANGE_NOTICE_BYTES);
        code = kAlarmCodeDeviceChange;
    } else {
        block = new (std::nothrow) uint8_t[kAlarmBlockBytes];
        if (!block)
            return;
        memcpy(block, data, kAlarmBlockBytes);
        code = kAlarmCodeAlarm;
    }
    // A successful post gives the block to the receiver. With no window attached, or a failed
    // post, it is freed here.
    if (!Post(code, reinterpret_cast<LPARAM>(block)))
        delete[] block;
}

void CALLBACK CVehiAlarmChannel::OnAlarm(const void* data, int length, void* user)
{
    // A negative length cast to size_t would become huge and pass Receive's minimum.
    if (user && length > 0)
        static_cast<CVehiAlarmChannel*>(user)->Receive(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
}
