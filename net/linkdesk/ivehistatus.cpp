/*
 * Polls the directory server for the status of a device list on a thread of its own. Process
 * decides when a poll is due, and Poll does one complete exchange over a fresh connection: it
 * copies the list under the lock, takes the login's address and session, sends the request and
 * calls the host back with the answer. The lock is not held during network traffic or the
 * callback, so SetDevices never waits for either.
 */
#include "ivehistatus.h"
#include <cstring>
#include "idirlogin.h"
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"
#include "tcphelpers.h"
#include "tcptransact.h"
#include "timeutil.h"
#include "udptransact.h"

namespace {
const uint32_t kDevIdBytes = 32;
const uint32_t kSliceMs = 50;
}

CIVehiStatus::CIVehiStatus() : m_pfnStatus(nullptr), m_pUser(nullptr), m_thread(m_socket, true) {}

CIVehiStatus::~CIVehiStatus() { Stop(); }

void CIVehiStatus::SetDevices(const char* devIds, int count)
{
    // The new list is built before the lock is taken; just the swap happens under it.
    std::vector<char> list;
    if (devIds && count > 0) {
        list.assign(static_cast<size_t>(count) * kDevIdBytes, 0);
        for (int i = 0; i < count; ++i)
            CopyDevIdField(&list[static_cast<size_t>(i) * kDevIdBytes], devIds + static_cast<size_t>(i) * kDevIdBytes);
    }
    CAutoLock guard(&m_lock);
    m_devices.swap(list);
}

int CIVehiStatus::Start()
{
    return m_thread.Start([this] { Process(); }) ? 0 : 1;
}

int CIVehiStatus::Stop() { return m_thread.Stop() ? 0 : 1; }

void CIVehiStatus::Process()
{
    bool polled = false;
    uint32_t lastSuccess = 0;
    while (!m_thread.IsStopping()) {
        // A failed poll leaves lastSuccess alone, so the next round tries again after kCheckMs. A
        // list set after a success waits until kPeriodMs is over.
        if (!polled || HasTickElapsed(lastSuccess, kPeriodMs)) {
            if (Poll()) {
                polled = true;
                lastSuccess = GetTickNow();
            }
        }
        const uint32_t check = GetTickNow();
        // The stop event ends this wait at once; the slice limits how far the wait can run past
        // kCheckMs.
        while (!HasTickElapsed(check, kCheckMs))
            if (WaitForSingleObject(m_thread.GetStopEvent(), kSliceMs) == WAIT_OBJECT_0)
                return;
    }
}

bool CIVehiStatus::Poll()
{
    std::vector<uint8_t> body;
    {
        CAutoLock guard(&m_lock);
        // An empty list counts as a failed poll, so a list set later is noticed at the next check.
        if (m_devices.empty())
            return false;
        // The count goes at byte 0, bytes 4 to 7 stay zero and the texts start at byte 8: two
        // devices make 8 + 64 = 72 bytes.
        body.assign(8 + m_devices.size(), 0);
        WriteU32(body.data(), static_cast<uint32_t>(m_devices.size() / kDevIdBytes));
        memcpy(body.data() + 8, m_devices.data(), m_devices.size());
    }
    // Taken from the request, not from m_devices, which another thread may swap during the
    // exchange; the answer is measured against what was asked.
    const uint32_t count = ReadU32(body.data());
    sockaddr_in address{};
    char session[64] = {0};
    if (!CIDirLogin::SnapshotLoggedIn(address, session, sizeof session))
        return false;
    SOCKET sock = INVALID_SOCKET;
    if (TcpConnect(sock, address, 10000) != 0 || !m_socket.Attach(sock, m_thread.GetStopEvent()))
        return false;
    uint8_t result = 0;
    uint8_t* answer = nullptr;
    uint32_t length = 0;
    const bool exchanged = TcpTransact(sock, session, 2, 13, body.data(), static_cast<uint32_t>(body.size()), 14,
                                       result, answer, length, 30000, 30000) == 0;
    SecureZeroMemory(session, sizeof session);
    m_socket.Close();
    if (!exchanged)
        return false;
    // The host reads count records and count online bytes: a shorter answer is dropped (and polled
    // again soon) rather than read beyond its end.
    const uint64_t need = static_cast<uint64_t>(count) * (sizeof(GPSVehiStatus) + 1);
    const bool whole = length >= need;
    if (whole && m_pfnStatus && !m_thread.IsStopping())
        m_pfnStatus(reinterpret_cast<const GPSVehiStatus*>(answer),
                    answer + static_cast<size_t>(count) * sizeof(GPSVehiStatus), static_cast<int>(count), m_pUser);
    // The callback's pointers lead into this buffer, so the host has to copy whatever it keeps
    // before it returns.
    ReleaseNetAnswer(answer);
    return whole;
}
