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

    // Registers the answer callback on the map; 1 when the map took it, else 0 (a null map too).
    int Attach(void* map);
    // The map is going: no more requests are sent to it and the pending ones (whose callers go with the
    // map's window) return to the pool unanswered.
    void Detach(void* map);
    // The requests of a caller that goes away (by its first user value) return to the pool unanswered.
    void CancelFor(void* first);
    // 1 when the component accepted the lookup; 0 without an attached map or when it refused (the
    // request then goes back to the pool at once and its callback never runs).
    int Request(AddressCallback callback, void* first, void* second, int32_t longitude, int32_t latitude);

    size_t GetPendingCount();
    size_t GetFreeCount();
    size_t GetMadeCount();
    // The component's answer; unknown or already answered keys are ignored.
    void OnAnswer(int found, const wchar_t* address, void* key);

private:
    AddressRequest* TakeFromPool();
    void GiveBack(AddressRequest* request);
    void TrimPool();

    CLock m_lock;
    void* m_hMap;
    std::set<AddressRequest*> m_pending;

    CLock m_poolLock;
    std::vector<AddressRequest*> m_all;
    std::vector<AddressRequest*> m_free;
    uint32_t m_nLastTrim;
};
