#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>
#include "lock.h"

// The handles a library has handed to its host and not yet taken back. A value coming back from
// the host is looked up here before it is used: a closed (stale), foreign or null value is not
// found and the export refuses it with its documented code instead of casting it.
// A handle's value is the address of the object as its family (the class the exports work on); a
// family has one table per library (LiveHandlesOf), so a handle of another family is foreign too.
// Finding a handle does not keep its object alive: the host must not close a handle while another
// of its calls still uses it.
class CHandleSet {
public:
    CHandleSet() = default;
    CHandleSet(const CHandleSet&) = delete;
    CHandleSet& operator=(const CHandleSet&) = delete;

    // False when the set cannot grow: the Open must then fail rather than hand out a handle that
    // would never be found.
    bool Add(const void* value);
    bool Contains(const void* value) const;
    // True for exactly one caller per added value, so only one Close goes on to free the object.
    bool Remove(const void* value);
    // Empties the set; the values that were in it.
    std::vector<const void*> TakeAll();

private:
    mutable CLock m_lock;
    std::unordered_set<const void*> m_values;
};

template <class T>
class CLiveHandles {
public:
    bool Add(T* object) { return object && m_set.Add(object); }
    T* Find(const void* value) const { return value && m_set.Contains(value) ? Cast(value) : nullptr; }
    // Takes the handle out of the table: the object is the caller's to free.
    T* Take(const void* value) { return value && m_set.Remove(value) ? Cast(value) : nullptr; }
    // Handles passed as integers.
    T* Find(uintptr_t value) const { return Find(reinterpret_cast<const void*>(value)); }
    T* Take(uintptr_t value) { return Take(reinterpret_cast<const void*>(value)); }
    // Every live object, the table left empty (a library's UnInitialize frees them).
    std::vector<T*> TakeAll()
    {
        std::vector<T*> all;
        for (const void* value : m_set.TakeAll())
            all.push_back(Cast(value));
        return all;
    }
    // An object freed by the library itself leaves the table first.
    void Forget(T* object)
    {
        if (object)
            m_set.Remove(object);
    }

private:
    static T* Cast(const void* value) { return static_cast<T*>(const_cast<void*>(value)); }

    CHandleSet m_set;
};

// The table of a family in this module (each DLL has its own).
template <class T>
CLiveHandles<T>& LiveHandlesOf()
{
    static CLiveHandles<T> table;
    return table;
}

// Registers a freshly made object and hands it out. A null object (no memory) or one the table
// cannot take is a failure: *handle becomes null, the object is freed, and `failure` is returned.
template <class T, class H>
int OpenHandle(H* handle, T* object, int failure)
{
    if (!handle) {
        delete object;
        return failure;
    }
    if (!LiveHandlesOf<T>().Add(object)) {
        delete object;
        *handle = H();
        return failure;
    }
    *handle = (H)(object);
    return 0;
}
