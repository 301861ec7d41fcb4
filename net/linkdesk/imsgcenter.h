#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <map>
#include <vector>
#include "imccmd.h"
#include "linkdesk.h"
#include "lock.h"
#include "workerthread.h"

// The message centre: commands go out as single datagrams to the logged-in directory server, are
// sent again while unanswered and end with exactly one answer message to the command's own callback
// or the default one. One per process, made on first use, never deleted (it lives until the process
// ends; its thread runs between StartWork and StopWork).
// Submissions run on the host's threads; answers, resends, time-outs and callbacks on the centre's
// thread, which holds the centre's (re-entrant) lock while it calls back.
class CIMsgCenter {
public:
    static constexpr uint32_t kSweepMs = 2000;
    static constexpr uint32_t kResendMs = 5000;
    static constexpr uint32_t kTimeoutMs = 12000;
    static constexpr int kResultTimeout = 101;
    static constexpr int kResultNotLoggedIn = 101;
    static constexpr int kResultBadAnswer = 101;  // a success answer whose body does not fit

    static CIMsgCenter& GetInstance();

    int StartWork();
    int StopWork();
    bool IsRunning() const { return m_thread.IsRunning(); }
    int RegMsgCB(void* user, LINKDESK_MCAnswerCB callback);
    int ReleaseMsg(MCAnswer* answer);
    int ReleaseHandle(LINKDESK_HANDLE handle);
    // Takes ownership of `command` in every case. 0 sent, 101 not logged in, 1 centre not running.
    int Submit(CIMCCmd* command, LINKDESK_HANDLE* out);

    // Tests: the next sequence number will be `next` (the counter is incremented before use).
    void SetSequenceCounter(uint16_t counter);
    size_t PendingCount();

private:
    CIMsgCenter();
    ~CIMsgCenter() = delete;

    static uint32_t ThreadRoutine(void* self);
    void Run();
    void HandleDatagram(const uint8_t* data, int length, const sockaddr_in& from);
    void Sweep();
    void Deliver(CIMCCmd* command, int result);
    MCAnswer* MakeAnswer(CIMCCmd* command, int result);
    void MarkSent(CIMCCmd* command);
    void SendPacket(CIMCCmd* command);
    void CollectDue(std::vector<CIMCCmd*>& resend);
    bool IsLive(const CIMCCmd* command) const;
    static bool IsAnswerCommand(uint8_t type, uint16_t command);

    CWorkerThread m_thread;
    CLock m_lock;
    std::map<uint16_t, CIMCCmd*> m_pending;
    void* m_pDefaultUser;
    LINKDESK_MCAnswerCB m_pfnDefault;
    uint16_t m_wSequence;
    SOCKET m_socket;
    uint8_t m_recv[CIMCCmd::kPacketBytes];
};
