#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "feedwatch.h"
#include "ipackparser.h"
#include "lock.h"
#include "workerthread.h"

// One subscription: its server, device list and callback, and while started a thread that keeps a
// TCP connection to the server, subscribes, delivers pushed records, keeps the line alive and
// reconnects. Setters may be called from any thread; Start/Stop from the owner's thread.
class CFeedSubscription {
public:
    static constexpr uint8_t kType = 7;
    static constexpr uint16_t kCmdSubscribe = 1;
    static constexpr uint16_t kCmdSubscribeAnswer = 2;
    static constexpr uint16_t kCmdDevices = 3;
    static constexpr uint32_t kKeepaliveMs = 10000;
    static constexpr uint32_t kSilenceMs = 30000;
    static constexpr uint32_t kRetryMs = 3000;
    static constexpr uint32_t kAnswerWaitMs = 10000;
    static constexpr uint32_t kStatusBytes = 104;
    static constexpr uint32_t kAlarmBytes = 748;
    static constexpr uint32_t kDevChangeAlarmBytes = 1420;
    // As many devices as one request can carry: its total length (header, kind, count and the
    // entries) fits the header's length field and one send.
    static constexpr int kMaxDevices = static_cast<int>((0x7FFFFFFFu - 56u) / sizeof(FeedDevEntry));

    explicit CFeedSubscription(int kind);
    // Stops the thread first.
    ~CFeedSubscription();
    CFeedSubscription(const CFeedSubscription&) = delete;
    CFeedSubscription& operator=(const CFeedSubscription&) = delete;

    int GetKind() const { return m_nKind; }
    void SetServer(const char* host, uint16_t port);
    void SetCallback(void* user, FEEDWATCH_DataCB callback);
    int SetDevices(const FeedDevEntry* entries, int count);
    int Start();
    int Stop();

    // The process-wide session text (set after every login).
    static void SetSession(const char* session);

private:
    static uint32_t ThreadRoutine(void* self);
    void Run();
    bool Connect();
    void Disconnect();
    bool SendRequest(uint16_t command);
    bool ReceiveAnswer();
    bool ReceiveStream();
    void HandleSubPack(const uint8_t* data, uint32_t length, int kind);
    bool SendKeepalive();
    bool WaitReadable(uint32_t realMs);

    int m_nKind;
    CWorkerThread m_thread;
    CLock m_lock;  // server, devices, callback pair
    std::string m_strHost;
    uint16_t m_wPort;
    std::vector<FeedDevEntry> m_devices;
    bool m_bDevicesChanged;
    void* m_pUser;
    FEEDWATCH_DataCB m_pfnData;
    CLock m_cbLock;  // held while the callback runs, so a new pair never races a call

    // Thread-owned connection state.
    SOCKET m_socket;
    CIPackParser m_parser;
    uint32_t m_dwLastReceive;
    uint32_t m_dwLastKeepalive;
    uint8_t m_recv[4096];
};
