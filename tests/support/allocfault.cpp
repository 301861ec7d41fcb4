/*
 * Replaces the global operator new and delete with malloc and free, with a switch that makes
 * allocations fail on one thread. A CAllocationFault sets the thread's switch and its destructor
 * puts the previous value back, so faults nest if they end in reverse order.
 */
#include "allocfault.h"
#include <cstdlib>
#include <new>

namespace {
// -1: no fault; else a CAllocationFault::Forms value.
thread_local int t_forms = -1;
// Only ever grows; each fault subtracts the count at its start, so an outer one includes the
// failures of an inner one.
thread_local int t_failed = 0;

bool Fails(bool nothrowForm)
{
    if (t_forms < 0 || (!nothrowForm && t_forms == CAllocationFault::kNothrowOnly))
        return false;
    ++t_failed;
    return true;
}

// malloc(0) may give null, which would look like a failure, so one byte is asked for.
void* Allocate(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
}

CAllocationFault::CAllocationFault(Forms forms) : m_nPreviousForms(t_forms), m_nFailedAtStart(t_failed)
{
    t_forms = forms;
}

CAllocationFault::~CAllocationFault() { t_forms = m_nPreviousForms; }

int CAllocationFault::Failed() const { return t_failed - m_nFailedAtStart; }

void* operator new(std::size_t size)
{
    void* p = Fails(false) ? nullptr : Allocate(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Fails(true) ? nullptr : Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
