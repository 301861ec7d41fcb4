/*
 * Sends commands to the directory server as UDP datagrams and matches the answers to them by
 * sequence number. Submit files a command in the pending map and sends it once; the worker thread
 * then receives answers, resends what stays unanswered, reports time-outs, and passes each result
 * to the command's own callback or the default one. The centre's lock guards the map and the
 * bookkeeping, while packets are sent outside it. Host threads only lower reference counts; a
 * filed command is deleted by the worker, or by StopWork once the worker has ended.
 */
#include "imsgcenter.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "callbackslot.h"
#include "idirlogin.h"
#include "ldsocket.h"
#include "livehandles.h"
#include "netrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "timeutil.h"

namespace {
const uint32_t kSliceMs = 20;
const uint32_t kSendWaitMs = 200;
}

CIMsgCenter& CIMsgCenter::GetInstance()
{
    // Never destroyed: its destructor would run inside DllMain at process exit.
    static CIMsgCenter* instance = new CIMsgCenter();
    return *instance;
}

CIMsgCenter::CIMsgCenter()
    : m_pDefaultUser(nullptr), m_pfnDefault(nullptr), m_wSequence(0), m_socket(INVALID_SOCKET), m_recv()
{
}

int CIMsgCenter::StartWork()
{
    CAutoLock guard(&m_lock);
    if (m_thread.IsRunning())
        return 1;
    // The socket comes first because the thread reads from it as soon as it runs. Result 1 covers
    // a failure as well as a centre already at work.
    if (OpenSessionSocket(m_socket) != 0) {
        m_socket = INVALID_SOCKET;
        return 1;
    }
    if (!m_thread.Start(&CIMsgCenter::ThreadRoutine, this)) {
        CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
        return 1;
    }
    return 0;
}

int CIMsgCenter::StopWork()
{
    // Not under the lock: the thread takes it while it works.
    m_thread.Stop(INFINITE);
    CAutoLock guard(&m_lock);
    if (m_socket != INVALID_SOCKET) {
        CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    for (auto& entry : m_pending)
        delete entry.second;
    m_pending.clear();
    return 0;
}

int CIMsgCenter::RegMsgCB(void* user, LINKDESK_MCAnswerCB callback)
{
    SetCallbackSlot(&m_lock, m_pDefaultUser, m_pfnDefault, user, callback);
    return 0;
}

bool CIMsgCenter::IsLive(const CIMCCmd* command) const
{
    // Only addresses are compared, so a stale pointer is never followed. The caller must hold the
    // lock, as the map may change otherwise.
    for (const auto& entry : m_pending)
        if (entry.second == command)
            return true;
    return false;
}

// An answer or handle whose command was already deleted (the centre was stopped) touches nothing.
int CIMsgCenter::ReleaseMsg(MCAnswer* answer)
{
    if (!LiveHandlesOf<MCAnswer>().Take(answer))
        return 1;
    {
        CAutoLock guard(&m_lock);
        CIMCCmd* command = static_cast<CIMCCmd*>(answer->hCommand);
        // This lowers the count and no more; a command left with none stays in the map until the
        // worker's next sweep removes it.
        if (IsLive(command))
            command->Release();
    }
    delete answer;
    return 0;
}

int CIMsgCenter::ReleaseHandle(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 0;
    CAutoLock guard(&m_lock);
    CIMCCmd* command = static_cast<CIMCCmd*>(handle);
    if (!IsLive(command))
        return 0;
    // The command may still be unanswered. With its callback gone, a later result goes to the
    // default callback if one is set.
    command->SetCallback(nullptr, nullptr);
    command->Release();
    return 0;
}

void CIMsgCenter::SetSequenceCounter(uint16_t counter)
{
    CAutoLock guard(&m_lock);
    m_wSequence = counter;
}

size_t CIMsgCenter::PendingCount()
{
    CAutoLock guard(&m_lock);
    return m_pending.size();
}

int CIMsgCenter::Submit(CIMCCmd* command, LINKDESK_HANDLE* out)
{
    if (!command)
        return 1;
    // The login is read before the centre's lock is taken, here and in HandleDatagram, so the
    // login's lock is never requested while this one is held. From here on the command belongs to
    // Submit, which deletes it on failure.
    sockaddr_in server{};
    char session[40] = {};
    if (!CIDirLogin::SnapshotLoggedIn(server, session, sizeof session)) {
        delete command;
        return kResultNotLoggedIn;
    }
    {
        CAutoLock guard(&m_lock);
        // Sequence numbers have 16 bits, so 65536 values. With at most 65534 of them pending, the
        // search below finds a free one and ends.
        if (!m_thread.IsRunning() || m_socket == INVALID_SOCKET || m_pending.size() >= 65535) {
            SecureZeroMemory(session, sizeof session);
            delete command;
            return 1;
        }
        // The count is 1 for the map, 2 with a handle for the host, and one higher while the first
        // send is in progress.
        command->AddRef();
        // The counter wraps; a number still pending is skipped so no command is overwritten.
        do {
            ++m_wSequence;
        } while (m_pending.count(m_wSequence));
        m_pending[m_wSequence] = command;
        if (out) {
            *out = command;
            command->AddRef();
        }
        // The packet is built once, after its number is known; resends repeat the same bytes, so
        // an answer to any of them finds the same entry.
        command->BuildPacket(session, m_wSequence);
        SecureZeroMemory(session, sizeof session);
        // Counted before the packet leaves, so a sweep that runs during the send doesn't take the
        // command for one that is due.
        MarkSent(command);
        // Sent after the lock is left (a send may wait for room): this reference keeps the command.
        command->AddRef();
    }
    SendPacket(command);
    command->Release();
    return 0;
}

void CIMsgCenter::MarkSent(CIMCCmd* command)
{
    ++command->m_nSends;
    command->m_dwLastSend = GetTickNow();
}

void CIMsgCenter::SendPacket(CIMCCmd* command)
{
    sockaddr_in server{};
    char session[40];
    // The address is looked up at each send. While logged out nothing goes out, yet the attempt
    // has been counted by MarkSent, so the command still reaches its time-out.
    if (CIDirLogin::SnapshotLoggedIn(server, session, sizeof session))
        SendDatagram(m_socket, command->Packet(), static_cast<int>(command->m_nPacketLength), server, kSendWaitMs);
    SecureZeroMemory(session, sizeof session);
}

uint32_t CIMsgCenter::ThreadRoutine(void* self)
{
    static_cast<CIMsgCenter*>(self)->Run();
    return 0;
}

void CIMsgCenter::Run()
{
    uint32_t lastSweep = GetTickNow();
    while (!m_thread.IsStopping()) {
        sockaddr_in from{};
        // The short wait lets the loop return to the stop check and the sweep even when no
        // datagram comes.
        int n = ReceiveDatagram(m_socket, m_recv, sizeof m_recv, from, kSliceMs);
        if (n > 0)
            HandleDatagram(m_recv, n, from);
        if (HasTickElapsed(lastSweep, kSweepMs)) {
            lastSweep = GetTickNow();
            Sweep();
        }
    }
}

bool CIMsgCenter::IsAnswerCommand(uint8_t type, uint16_t command)
{
    static const uint16_t type2[] = {4,  6,  8,  10, 12, 16, 18, 20, 22, 24, 26, 28, 30,
                                     35, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 63, 65};
    static const uint16_t type6[] = {2, 8, 20, 24, 28, 30, 35, 37, 39, 41, 43, 55};
    switch (type) {
    case 1:
        return command == 10;
    case 2:
        for (uint16_t c : type2)
            if (c == command)
                return true;
        return false;
    case 6:
        for (uint16_t c : type6)
            if (c == command)
                return true;
        return false;
    default:
        return false;
    }
}

void CIMsgCenter::HandleDatagram(const uint8_t* data, int length, const sockaddr_in& from)
{
    if (length < 48 || !CheckDatagramHead(data, static_cast<size_t>(length)))
        return;
    // Only the logged-in directory server may answer.
    sockaddr_in server{};
    char session[40];
    bool known = CIDirLogin::SnapshotLoggedIn(server, session, sizeof session);
    SecureZeroMemory(session, sizeof session);
    if (!known || !SameEndpoint(from, server))
        return;
    if (!IsAnswerCommand(data[offsetof(NetPackHead, cType)], GetPackCommand(data)))
        return;
    CAutoLock guard(&m_lock);
    auto it = m_pending.find(GetPackSequence(data));
    if (it == m_pending.end())
        return;
    CIMCCmd* command = it->second;
    // A command stays in the map until its references are gone, so a second answer, caused by a
    // resend, or one that arrives after the time-out ends here and the host gets one result.
    if (command->m_bAnswered || command->m_bDelivered)
        return;
    command->m_nSends = 0;
    command->m_bAnswered = true;
    int result = GetPackResult(data);
    // A success whose body does not fit its command is no success.
    if (!command->OnAnswer(data + 48, static_cast<uint32_t>(length - 48)) && result == 0)
        result = kResultBadAnswer;
    Deliver(command, result);
    // This holds when no callback took the answer and the host has no handle, or when both were
    // already released.
    if (command->Refs() <= 0) {
        m_pending.erase(command->m_wSequence);
        delete command;
    }
}

void CIMsgCenter::Sweep()
{
    // Resends go out after the lock is left: with many commands pending, each send's wait for room
    // would otherwise hold up every caller submitting or releasing meanwhile.
    std::vector<CIMCCmd*> resend;
    {
        CAutoLock guard(&m_lock);
        CollectDue(resend);
    }
    // Only this thread deletes commands, and the references taken keep them meanwhile.
    for (CIMCCmd* command : resend) {
        SendPacket(command);
        command->Release();
    }
}

void CIMsgCenter::CollectDue(std::vector<CIMCCmd*>& resend)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        CIMCCmd* command = it->second;
        if (command->Refs() <= 0) {
            // The iterator returned by erase is already the next entry, so the loop must skip the
            // increment below.
            it = m_pending.erase(it);
            delete command;
            continue;
        }
        if (!command->m_bDelivered && !command->m_bAnswered) {
            // The send in Submit counts as the first. With a maximum of 3 there are two resends,
            // each at least kResendMs after the send before it, and the time-out comes kTimeoutMs
            // after the third.
            if (command->m_nSends < command->m_nMaxSends) {
                if (HasTickElapsed(command->m_dwLastSend, kResendMs)) {
                    MarkSent(command);
                    command->AddRef();
                    resend.push_back(command);
                }
            } else if (HasTickElapsed(command->m_dwLastSend, kTimeoutMs)) {
                // The entry is not removed here even if no reference is left; the next sweep does
                // that.
                Deliver(command, kResultTimeout);
            }
        }
        ++it;
    }
}

MCAnswer* CIMsgCenter::MakeAnswer(CIMCCmd* command, int result)
{
    MCAnswer* answer = new (std::nothrow) MCAnswer();
    if (!answer)
        return nullptr;
    answer->nKind = command->GetKind();
    answer->nResult = result;
    // Read after OnAnswer has stored the body. Some values point into the command, which is why
    // the answer keeps a reference until the host releases it.
    answer->nValue1 = command->GetValue(0);
    answer->nValue2 = command->GetValue(1);
    answer->nValue3 = command->GetValue(2);
    answer->nValue4 = command->GetValue(3);
    answer->nValue5 = command->GetValue(4);
    answer->nValue6 = command->GetValue(5);
    answer->hCommand = command;
    // The host gives the answer back through LINKDESK_MCReleaseMsg, which frees only answers made here.
    if (!LiveHandlesOf<MCAnswer>().Add(answer)) {
        delete answer;
        return nullptr;
    }
    return answer;
}

// The pending map's reference goes with the answer; without a receiver it is dropped here.
void CIMsgCenter::Deliver(CIMCCmd* command, int result)
{
    // Both callers hold the centre's lock, so no other thread can release or submit a command
    // while the callback runs.
    command->m_bDelivered = true;
    {
        CAutoLock guard(&command->m_lock);
        if (command->m_pfnCallback) {
            if (MCAnswer* answer = MakeAnswer(command, result))
                command->m_pfnCallback(answer, command->m_pUser);
            else
                command->Release();
            // A command with its own callback never falls back to the default one, not even when
            // the answer could not be made.
            return;
        }
    }
    // The default callback is used only when its user pointer is set as well.
    if (m_pfnDefault && m_pDefaultUser) {
        if (MCAnswer* answer = MakeAnswer(command, result)) {
            m_pfnDefault(answer, m_pDefaultUser);
            return;
        }
    }
    command->Release();
}
