#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>
#include "lock.h"

// Called with (found flag, address text, second user value, first user value) on the thread the map
// component answers on; it must only copy or post.
typedef void (*AddressCallback)(int found, const wchar_t* address, void* second, void* first);

// One pending lookup; owned by the resolver's pool.
struct AddressRequest {
    virtual ~AddressRequest() = default;
    AddressCallback pfnCallback = nullptr;
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    int32_t nLongitude = 0;  // degrees times 1,000,000
    int32_t nLatitude = 0;
};

// Turns positions into address texts through the main map's lookup. Requests come from the main
// thread; answers on the map component's thread. The pool's lists are guarded by the pool's lock;
// registering, looking up, calling back and releasing a request happen under the resolver's lock.
class CAddressResolver {
public:
    static constexpr size_t kGrowth = 10;
    static constexpr size_t kKeepFree = 1024;
    static constexpr uint32_t kTrimMs = 300000;

    CAddressResolver();
    virtual ~CAddressResolver();
    CAddressResolver(const CAddressResolver&) = delete;
    CAddressResolver& operator=(const CAddressResolver&) = delete;

    static CAddressResolver& GetInstance();

    // Registers the answer callback on the map; 1 when the map took it, else 0 (a null map too). The
    // lookups asked while no map was attached are sent to it then.
    int Attach(void* map);
    // The map is going: no more requests are sent to it and the pending ones (whose callers go with the
    // map's window) return to the pool unanswered.
    void Detach(void* map);
    // The requests of a caller that goes away (by its first user value) return to the pool unanswered.
    void CancelFor(void* first);
    // 1 when the component accepted the lookup, or when no map is attached yet and the lookup waits for
    // the next Attach (at most kMaxWaiting of them); 0 when the component refused it (the request then
    // goes back to the pool at once and its callback never runs).
    int Request(AddressCallback callback, void* first, void* second, int32_t longitude, int32_t latitude);
    static constexpr size_t kMaxWaiting = 100000;

    size_t GetPendingCount();
    size_t GetWaitingCount();
    size_t GetFreeCount();
    size_t GetMadeCount();
    // The component's answer; unknown or already answered keys are ignored.
    void OnAnswer(int found, const wchar_t* address, void* key);

private:
    AddressRequest* TakeFromPool();
    void GiveBack(AddressRequest* request);
    void TrimPool();
    // Under m_lock, with a map attached; false (the request back in the pool) when the map refused it.
    bool Send(AddressRequest* request);

    CLock m_lock;
    void* m_hMap;
    std::set<AddressRequest*> m_pending;
    // Asked before a map was attached, in the order asked.
    std::vector<AddressRequest*> m_waiting;

    CLock m_poolLock;
    std::vector<AddressRequest*> m_all;
    std::vector<AddressRequest*> m_free;
    uint32_t m_nLastTrim;
};
