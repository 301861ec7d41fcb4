#pragma once
#include "lock.h"

// Sets a host's (user, callback) pair under the lock that its callers hold while calling it, so a
// callback is never swapped half-way or while it runs. A null lock guards nothing (pairs set before
// their object starts).
template <class F>
void SetCallbackSlot(CLock* lock, void*& userSlot, F& callbackSlot, void* user, F callback)
{
    CAutoLock guard(lock);
    userSlot = user;
    callbackSlot = callback;
}
