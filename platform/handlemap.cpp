/*
 * Resolves window handles to CWnd objects from two tables: one for the whole process, guarded by a
 * critical section, and one per thread that needs no lock. LookupOrTemporary asks the shared table
 * first and makes a wrapper only for a handle that is not there, so an attached window yields its
 * real object.
 */
#include "handlemap.h"
#include <memory>
#include <unordered_map>
#include "cwnd.h"

namespace {

struct PermanentMap {
    CRITICAL_SECTION cs;
    std::unordered_map<HWND, CWnd*> map;
    PermanentMap() { InitializeCriticalSection(&cs); }
};

PermanentMap& Permanent()
{
    static PermanentMap* map = new PermanentMap;  // never freed: windows may outlive static destruction
    return *map;
}

thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>>* t_temporary = nullptr;

}  // namespace

void CHandleMap::Add(HWND hWnd, CWnd* pWnd)
{
    PermanentMap& p = Permanent();
    EnterCriticalSection(&p.cs);
    p.map[hWnd] = pWnd;
    LeaveCriticalSection(&p.cs);
}

void CHandleMap::Remove(HWND hWnd)
{
    PermanentMap& p = Permanent();
    EnterCriticalSection(&p.cs);
    p.map.erase(hWnd);
    LeaveCriticalSection(&p.cs);
}

// The lock covers the search only. It does not keep the returned object alive, so the caller
// relies on the window staying attached.
CWnd* CHandleMap::Lookup(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    PermanentMap& p = Permanent();
    EnterCriticalSection(&p.cs);
    auto it = p.map.find(hWnd);
    CWnd* result = it == p.map.end() ? nullptr : it->second;
    LeaveCriticalSection(&p.cs);
    return result;
}

CWnd* CHandleMap::LookupOrTemporary(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = Lookup(hWnd))
        return p;
    if (!t_temporary)
        t_temporary = new std::unordered_map<HWND, std::unique_ptr<CWnd>>;
    // Indexing inserts an empty slot for a new handle, so a repeated handle gets the same wrapper
    // until DeleteTemporary.
    auto& slot = (*t_temporary)[hWnd];
    if (!slot) {
        slot.reset(new CWnd);
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

void CHandleMap::DeleteTemporary()
{
    if (!t_temporary)
        return;
    for (auto& entry : *t_temporary)
        entry.second->m_hWnd = nullptr;  // a wrapper never owns its window
    t_temporary->clear();
}
