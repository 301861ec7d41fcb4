#pragma once
#include <windows.h>
#include <cstdint>

// The messages the main window takes from its helpers and from the threads that report to it.
struct CMainMessages {
    // Posted to the main window to open talk; wParam the target.
    static constexpr UINT kOpenTalkMessage = WM_USER + 4102;
    // Connection state (wParam the login state code).
    static constexpr UINT kLoginStateMessage = WM_USER + 4096;
    // A message-centre answer (wParam), released by the handler.
    static constexpr UINT kServerMessage = WM_USER + 262;
    // A timed alarm recording ended: wParam a RecordingFinishedNotice the handler deletes.
    static constexpr UINT kRecordingFinishedMessage = WM_USER + 4105;
    // The alarm channel's message: wParam 5122 or 5127, lParam a heap block the handler deletes.
    static constexpr UINT kAlarmMessage = WM_USER + 4112;
    // To the event panel: wParam a pooled EventRecord it takes over.
    static constexpr UINT kEventRecordMessage = WM_USER + 256;
    // From the watcher: the operator has been idle; one at a time is queued.
    static constexpr UINT kIdleMessage = WM_APP + 0x126;

    struct RecordingFinishedNotice {
        int32_t nDeviceId;
        int32_t nChannel;
        int32_t nStreamKind;
        uint32_t nMilliseconds;
    };
};
