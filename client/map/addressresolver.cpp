/*
 * Sends positions to the map component for address lookup and passes the answers to the callers'
 * callbacks. A request is taken from the pool, waits in order while no map is attached, and is
 * pending from Send until it is answered, refused or cancelled, after which it returns to the
 * pool. The request's own pointer is the key that the component hands back with the answer. Where
 * both locks are held, the resolver's is taken before the pool's; new code must keep that order.
 */
#include "map/addressresolver.h"
#include <algorithm>
#include <cwchar>
#include "map/geoboardcalls.h"
#include "timeutil.h"

namespace {
void GEOBOARD_API AnswerThunk(void* user, int found, const wchar_t* address, void* key)
{
    static_cast<CAddressResolver*>(user)->OnAnswer(found, address, key);
}

// Gives six decimals, so 12345678 becomes "12.345678".
void DegreesText(int32_t millionths, wchar_t (&text)[64])
{
    _snwprintf(text, 64, L"%f", millionths * 0.000001);
    // _snwprintf writes no terminator when the text fills the buffer.
    text[63] = 0;
}
}

CAddressResolver& CAddressResolver::GetInstance()
{
    static CAddressResolver resolver;
    return resolver;
}

CAddressResolver::CAddressResolver() : m_hMap(nullptr), m_nLastTrim(GetTickNow()) {}

CAddressResolver::~CAddressResolver()
{
    {
        CAutoLock guard(&m_lock);
        // Pending and waiting requests rejoin the free list first, but the deletion below goes by
        // m_all, which lists every pooled request once.
        for (AddressRequest* request : m_pending)
            GiveBack(request);
        m_pending.clear();
        for (AddressRequest* request : m_waiting)
            GiveBack(request);
        m_waiting.clear();
    }
    CAutoLock guard(&m_poolLock);
    for (AddressRequest* request : m_all)
        delete request;
    m_all.clear();
    m_free.clear();
}

int CAddressResolver::Attach(void* map)
{
    if (!map)
        return 0;
    // The callback is registered before any waiting lookup is sent, so no answer can come without
    // a receiver.
    if (Geoboard().MAP_SetParseAddressCB(map, this, &AnswerThunk) != 0)
        return 0;
    CAutoLock guard(&m_lock);
    m_hMap = map;
    std::vector<AddressRequest*> waiting;
    // Swapped out so that the waiting list is empty before sending. Requests the map refuses go
    // back to the pool and are not queued again.
    waiting.swap(m_waiting);
    for (AddressRequest* request : waiting)
        Send(request);
    return 1;
}

void CAddressResolver::Detach(void* map)
{
    CAutoLock guard(&m_lock);
    // Detaching a map that is not the current one changes nothing. Waiting requests are kept for
    // the next Attach.
    if (!map || map != m_hMap)
        return;
    m_hMap = nullptr;
    for (AddressRequest* request : m_pending)
        GiveBack(request);
    m_pending.clear();
}

void CAddressResolver::CancelFor(void* first)
{
    // OnAnswer runs callbacks under this lock, so a cancel from another thread waits for a running
    // callback, and none for this caller's existing requests starts afterwards.
    CAutoLock guard(&m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if ((*it)->pFirst == first) {
            GiveBack(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if ((*it)->pFirst == first) {
            GiveBack(*it);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
}

int CAddressResolver::Request(AddressCallback callback, void* first, void* second, int32_t longitude, int32_t latitude)
{
    // Filled in before the resolver's lock is taken, as no other thread can reach the request yet.
    AddressRequest* request = TakeFromPool();
    if (!request)
        return 0;
    request->pfnCallback = callback;
    request->pFirst = first;
    request->pSecond = second;
    request->nLongitude = longitude;
    request->nLatitude = latitude;
    CAutoLock guard(&m_lock);
    if (!m_hMap) {
        if (m_waiting.size() >= kMaxWaiting) {
            GiveBack(request);
            return 0;
        }
        m_waiting.push_back(request);
        return 1;
    }
    return Send(request) ? 1 : 0;
}

bool CAddressResolver::Send(AddressRequest* request)
{
    wchar_t lon[64], lat[64];
    DegreesText(request->nLongitude, lon);
    DegreesText(request->nLatitude, lat);
    // From here an answer can find the request, so its fields must be complete.
    m_pending.insert(request);
    // Under the lock: an answer that comes at once finds the request registered. A refused request
    // would never be answered, so it goes back at once instead of staying pending.
    if (Geoboard().MAP_ParseAddress(m_hMap, lon, lat, request) != 0) {
        m_pending.erase(request);
        GiveBack(request);
        return false;
    }
    return true;
}

void CAddressResolver::OnAnswer(int found, const wchar_t* address, void* key)
{
    {
        CAutoLock guard(&m_lock);
        // The key is only compared as a pointer and not followed until it is found among the
        // pending requests.
        auto it = m_pending.find(static_cast<AddressRequest*>(key));
        if (it == m_pending.end())
            return;
        AddressRequest* request = *it;
        // The iterator is used again after the callback, so the callback must not cancel or
        // detach.
        if (request->pfnCallback)
            request->pfnCallback(found, address ? address : L"", request->pSecond, request->pFirst);
        m_pending.erase(it);
        GiveBack(request);
    }
    // Trimming needs only the pool's lock, so it runs after the resolver's is released.
    TrimPool();
}

AddressRequest* CAddressResolver::TakeFromPool()
{
    CAutoLock guard(&m_poolLock);
    if (m_free.empty()) {
        for (size_t i = 0; i < kGrowth; ++i) {
            auto* request = new AddressRequest();
            m_all.push_back(request);
            m_free.push_back(request);
        }
    }
    AddressRequest* request = m_free.back();
    m_free.pop_back();
    return request;
}

void CAddressResolver::GiveBack(AddressRequest* request)
{
    // Resetting the fields drops the old caller's callback and pointers before reuse.
    CAutoLock guard(&m_poolLock);
    *request = AddressRequest();
    m_free.push_back(request);
}

void CAddressResolver::TrimPool()
{
    CAutoLock guard(&m_poolLock);
    if (!HasTickElapsed(m_nLastTrim, kTrimMs))
        return;
    if (m_free.size() > kKeepFree) {
        // Requests are reused from the back, and the surplus is cut there too: with 1030 free, the
        // last 6 go. The set lets one pass over m_all drop them before they are deleted.
        std::set<AddressRequest*> surplus(m_free.begin() + kKeepFree, m_free.end());
        m_free.resize(kKeepFree);
        m_all.erase(std::remove_if(m_all.begin(), m_all.end(),
                                   [&](AddressRequest* request) { return surplus.count(request) != 0; }),
                    m_all.end());
        for (AddressRequest* request : surplus)
            delete request;
    }
    m_nLastTrim = GetTickNow();
}

size_t CAddressResolver::GetPendingCount()
{
    CAutoLock guard(&m_lock);
    return m_pending.size();
}

size_t CAddressResolver::GetWaitingCount()
{
    CAutoLock guard(&m_lock);
    return m_waiting.size();
}

size_t CAddressResolver::GetFreeCount()
{
    CAutoLock guard(&m_poolLock);
    return m_free.size();
}

size_t CAddressResolver::GetMadeCount()
{
    CAutoLock guard(&m_poolLock);
    return m_all.size();
}
