/*
 * Shares one streamhub connection among several observers and hands its status codes and frames on
 * to them. AddObserver opens the connection for the first one and RemoveObserver closes it after
 * the last; in between, the static callbacks turn the user pointer back into the session and call
 * HandleStatus or HandleFrame. A header frame is cached instead of passed on, to be read through
 * GetHeader. The observer list and the header buffer each have their own lock.
 */
#include "video/live/livesession.h"
#include <algorithm>
#include <cstring>
#include "devices/devstore.h"
#include "processrun.h"
#include "video/core/videoservices.h"

namespace {
constexpr int kHeaderFrame = 1;
constexpr int kInfoFrame = 0x63643939;
}

CLiveSession::CLiveSession()
    : m_hPlay(0), m_nLastStatus(kNoStatus), m_pHeader(nullptr), m_nHeaderCapacity(0), m_nHeaderLength(0)
{
}

CLiveSession::~CLiveSession()
{
    {
        // With the list emptied first, a callback still under way finds nobody to call. The header
        // buffer is freed only after Close, since HandleFrame writes into it.
        CAutoLock guard(&m_observerLock);
        m_observers.clear();
    }
    Close();
    free(m_pHeader);
}

void CLiveSession::AddObserver(CStreamObserver* observer, int deviceId, int channel, int stream)
{
    bool first;
    {
        CAutoLock guard(&m_observerLock);
        first = m_observers.empty();
    }
    if (first)
        Open(deviceId, channel, stream);
    {
        CAutoLock guard(&m_observerLock);
        m_observers.push_back(observer);
    }
    // Read after the observer has joined the list: a status broadcast before that is picked up
    // here, a later one arrives through HandleStatus. The observer may therefore get the same code
    // twice.
    int last = m_nLastStatus;
    if (last != kNoStatus)
        observer->OnStreamStatus(last);
}

void CLiveSession::RemoveObserver(CStreamObserver* observer)
{
    bool empty;
    {
        CAutoLock guard(&m_observerLock);
        auto it = std::find(m_observers.begin(), m_observers.end(), observer);
        if (it != m_observers.end())
            m_observers.erase(it);
        empty = m_observers.empty();
    }
    // Runs with the observer lock released: Close waits for a callback under way, and that
    // callback may itself be waiting for this lock.
    if (empty)
        Close();
}

bool CLiveSession::IsEmpty()
{
    CAutoLock guard(&m_observerLock);
    return m_observers.empty();
}

int CLiveSession::GetObserverCount()
{
    CAutoLock guard(&m_observerLock);
    return static_cast<int>(m_observers.size());
}

void CLiveSession::Open(int deviceId, int channel, int stream)
{
    if (m_hPlay)
        return;
    // One byte longer than the record's field, so the copy ends in a zero even when the field is
    // full.
    char idno[sizeof(DevInfoRecord::szIDNO) + 1] = {};
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        memcpy(idno, device->GetDeviceInfo()->szIDNO, sizeof(DevInfoRecord::szIDNO));
    }
    STREAMHUB_HANDLE handle = 0;
    STREAMHUB_OpenRealPlay(idno, channel, stream, CVideoServices::Get().GetCntMode(), 1, &handle);
    m_hPlay = handle;
    // Both callbacks are in place before the start, so the first status and the header frame are
    // not missed.
    STREAMHUB_SetRealMsgCallBack(handle, this, StatusCallback);
    STREAMHUB_SetRealDataCallBack(handle, this, DataCallback);
    STREAMHUB_StartRealPlay(handle, nullptr);
}

void CLiveSession::Close()
{
    // Reset so that an observer of a later connection is not handed the status of this one.
    m_nLastStatus = kNoStatus;
    if (!m_hPlay)
        return;
    // Clearing the callbacks waits for one under way; after the stop none runs.
    STREAMHUB_SetRealMsgCallBack(m_hPlay, nullptr, nullptr);
    STREAMHUB_SetRealDataCallBack(m_hPlay, nullptr, nullptr);
    STREAMHUB_StopRealPlay(m_hPlay);
    STREAMHUB_CloseRealPlay(m_hPlay);
    m_hPlay = 0;
}

int CLiveSession::PlaySound() { return m_hPlay ? STREAMHUB_PlaySound(m_hPlay, 1) : 0; }

int CLiveSession::GetFlowRate(int* rate) { return STREAMHUB_GetFlowRate(m_hPlay, rate); }

void CLiveSession::HandleStatus(int code)
{
    m_nLastStatus = code;
    CAutoLock guard(&m_observerLock);
    for (CStreamObserver* observer : m_observers)
        observer->OnStreamStatus(code);
}

void CLiveSession::HandleFrame(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB)
{
    if (frameType == kHeaderFrame) {
        if (length < 0 || (length > 0 && !data))
            return;
        CAutoLock guard(&m_headerLock);
        if (m_nHeaderCapacity < length) {
            // Comes to length + 32 bytes: a header of 40 needs (160 + 128) / 4 = 72. Later headers
            // of up to 72 bytes then reuse the buffer.
            int capacity = (length * 4 + 128) / 4;
            char* buffer = static_cast<char*>(malloc(capacity));
            // The old buffer is still whole here, so a failed allocation keeps the previous
            // header.
            if (!buffer)
                return;
            free(m_pHeader);
            m_pHeader = buffer;
            m_nHeaderCapacity = capacity;
        }
        m_nHeaderLength = length;
        if (length > 0)
            memcpy(m_pHeader, data, length);
        return;
    }
    if (frameType == kInfoFrame)
        DebugTrace(L"\x4FE1\x606F\x5E27");
    CAutoLock guard(&m_observerLock);
    for (CStreamObserver* observer : m_observers)
        observer->OnStreamData(data, length, frameType, stampA, stampB);
}

void CALLBACK CLiveSession::StatusCallback(int code, void* user)
{
    static_cast<CLiveSession*>(user)->HandleStatus(code);
}

void CALLBACK CLiveSession::DataCallback(const char* data, int length, int frameType, uint32_t timeLow,
                                         uint32_t timeHigh, void* user)
{
    static_cast<CLiveSession*>(user)->HandleFrame(data, length, frameType, timeLow, timeHigh);
}
