#pragma once
#include <windows.h>

class CWnd;

// HWND -> CWnd* for every attached window of the process (permanent entries), plus per-thread
// temporary wrappers for foreign handles. Temporary wrappers live until the thread's message loop
// goes idle (DeleteTemporary); never keep their pointers across messages.
class CHandleMap {
public:
    static void Add(HWND hWnd, CWnd* pWnd);
    static void Remove(HWND hWnd);
    static CWnd* Lookup(HWND hWnd);
    static CWnd* LookupOrTemporary(HWND hWnd);
    static void DeleteTemporary();
};
