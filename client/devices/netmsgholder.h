#pragma once
#include <windows.h>
#include "devices/devbase.h"
#include "linkdesk.h"

// The message that carries a traffic statistics answer to the window: wParam the answer (the window
// releases it with LINKDESK_MCReleaseMsg), lParam the holder.
#define WM_NETFLOW_ANSWER (WM_USER + 8449)

// One message-centre command of the traffic statistics window, with its device and window.
class CNetMsgHolder {
public:
    CNetMsgHolder();
    virtual ~CNetMsgHolder();
    CNetMsgHolder(const CNetMsgHolder&) = delete;
    CNetMsgHolder& operator=(const CNetMsgHolder&) = delete;

    // Nothing for no device. A command still held is released first. Returns linkdesk's result
    // (0 sent), 1 for no device.
    int ReadNetFlowStatistics(CDevBase* device, HWND window);
    void Release();
    CDevBase* GetDevice() const { return m_pDevice; }
    LINKDESK_HANDLE GetHandle() const { return m_hCommand; }

    // linkdesk's answer callback: only posts.
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user);

private:
    LINKDESK_HANDLE m_hCommand;
    CDevBase* m_pDevice;
    HWND m_hWnd;
};
