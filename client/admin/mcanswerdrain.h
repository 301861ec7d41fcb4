#pragma once
#include <windows.h>
#include <cstring>
#include "devstore.h"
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
