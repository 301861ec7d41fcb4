#pragma once
#include <windows.h>
#include <cstring>
#include "devices/devstore.h"
#include "linkdesk.h"

// Message-centre answers already posted to a closing window (messages first to last) are released
// here, so none outlives it. `inWParam`: the answer travels in wParam rather than lParam.
inline void DrainPostedAnswers(HWND hWnd, UINT first, UINT last, bool inWParam = false)
{
    MSG msg;
    while (::PeekMessageW(&msg, hWnd, first, last, PM_REMOVE)) {
        const LPARAM answer = inWParam ? static_cast<LPARAM>(msg.wParam) : msg.lParam;
        if (answer)
            LINKDESK_MCReleaseMsg(reinterpret_cast<MCAnswer*>(answer));
    }
}

// The device number text of a device the store holds, as its record keeps it; false when it is gone.
inline bool StoredDeviceNumber(int deviceId, char (&number)[32])
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return false;
    memcpy(number, device->GetDeviceInfo()->szIDNO, sizeof(number));
    number[31] = 0;
    return true;
}

// A message-centre command handle let go (its answer then goes nowhere); the variable is emptied.
inline void ReleaseMcHandle(LINKDESK_HANDLE& handle)
{
    if (handle)
        LINKDESK_MCReleaseHandle(handle);
    handle = nullptr;
}

// From a linkdesk callback: the answer posted in lParam to the window that is the user value. The
// window, not the object: after the window closed the post fails and the answer is released here.
inline void PostMcAnswer(void* user, UINT message, MCAnswer* answer)
{
    HWND target = reinterpret_cast<HWND>(user);
    if (!target || !::PostMessageW(target, message, 0, reinterpret_cast<LPARAM>(answer)))
        LINKDESK_MCReleaseMsg(answer);
}

// True when a posted answer belongs to the pending command `handle`; an answer of no pending
// command (a late one, or a stray) is released here.
inline bool IsPendingAnswer(MCAnswer* answer, LINKDESK_HANDLE handle)
{
    if (answer && handle && answer->hCommand == handle)
        return true;
    if (answer)
        LINKDESK_MCReleaseMsg(answer);
    return false;
}

// The answer of the pending command `handle` taken: the handle let go, the record a success carries
// (the pointer in `recordValue`, one of the answer's values) copied into `block`, the answer released.
// False for an answer of no pending command. `result` is the answer's, or 1 when a success that
// should carry a record carried none.
inline bool TakePendingAnswer(MCAnswer* answer, LINKDESK_HANDLE& handle, int& result, void* block = nullptr,
                              size_t size = 0, uintptr_t MCAnswer::*recordValue = nullptr)
{
    if (!IsPendingAnswer(answer, handle))
        return false;
    ReleaseMcHandle(handle);
    result = answer->nResult;
    if (block && recordValue) {
        const void* data = reinterpret_cast<const void*>(answer->*recordValue);
        if (result == 0 && data)
            memcpy(block, data, size);
        else if (result == 0)
            result = 1;
    }
    LINKDESK_MCReleaseMsg(answer);
    return true;
}
