/*
 * Gives tests a real window to put maps in and keeps its messages moving. The constructor
 * initialises the component and opens the window, MakeMap creates a map in it and waits until its
 * data is read, and the destructor undoes both. The component's calls report success as 0.
 * Whatever waits for the map goes through PumpUntil, since window messages are handled only while
 * this thread dispatches them.
 */
#include "maptesthost.h"

namespace {
const wchar_t kHostClass[] = L"VxGeoboardTestHost";

void RegisterHostClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // A class can be registered once per process, so a second host finds it here and leaves.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kHostClass, &wc))
        return;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassExW(&wc);
}
}  // namespace

CMapTestHost::CMapTestHost(int width, int height)
{
    MAP_Initialize();
    RegisterHostClass();
    RECT rc = {0, 0, width, height};
    // Makes the client area, not the outer window, the requested size.
    AdjustWindowRect(&rc, WS_POPUP, FALSE);
    m_hWnd = CreateWindowExW(0, kHostClass, L"map host", WS_POPUP | WS_VISIBLE, 0, 0, rc.right - rc.left,
                             rc.bottom - rc.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

CMapTestHost::~CMapTestHost()
{
    // Comes before DestroyWindow so that the component shuts down while the parent window still
    // exists.
    MAP_UnInitialize();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    PumpMessages();
}

GB_HMAP CMapTestHost::MakeMap(const wchar_t* longitude, const wchar_t* latitude, int zoom, int mapType)
{
    GB_HMAP map = nullptr;
    if (MAP_InitMap(mapType, m_hWnd, zoom, longitude, latitude, 0, L"default", &map) != 0)
        return nullptr;
    if (!PumpUntil([&] { return MAP_IsLoadComplete(map) == 0; }))
        return nullptr;
    return map;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps round to
    // zero.
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        // Sleeps until a message comes or 5 ms pass, so that a condition set without any message
        // is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
