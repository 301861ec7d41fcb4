/*
 * Holds one map's view, toolbar flags, host callbacks and address answers, and owns the window
 * that shows them. Create sets up the view and then the window; Destroy ends the window from
 * whichever thread calls it. Callbacks are stored and read under their own lock but called outside
 * it. Address answers may come from another thread: they are queued, and a posted message asks the
 * window to have them delivered.
 */
#include "geomap.h"
#include "mapwindow.h"

CGeoMap::CGeoMap(uintptr_t id, int mapType, bool blueSkin)
    : m_nId(id), m_nMapType(mapType), m_bBlueSkin(blueSkin), m_pClickMenuUser(nullptr), m_pClickMenuCB(nullptr),
      m_pParseAddressUser(nullptr), m_pParseAddressCB(nullptr), m_pMapMarkerUser(nullptr), m_pMapMarkerCB(nullptr),
      m_bAnswersPosted(false), m_hWnd(nullptr), m_dwThreadId(0), m_bInvalid(false)
{
    // Toolbars are numbered from 1, so the arrays have one extra slot and index 0 stays unused.
    for (int i = 0; i <= kToolbarCount; ++i) {
        m_bToolbarShown[i] = false;
        m_nToolbarState[i] = 0;
    }
}

CGeoMap::~CGeoMap() { Destroy(); }

bool CGeoMap::Create(HWND parent, int zoom, bool hasCentre, double longitude, double latitude)
{
    if (!parent || !IsWindow(parent))
        return false;
    {
        CAutoLock lock(&m_lock);
        // The view is complete before the window is created, because Windows sends messages to a
        // new window during its creation and they may already need zoom, centre and size.
        m_viewport.SetZoom(zoom);
        if (hasCentre)
            m_viewport.SetCentre(longitude, latitude);
        else
            m_viewport.SetCentre(0, 0);
        RECT rc = {};
        GetClientRect(parent, &rc);
        m_viewport.SetSize(rc.right - rc.left, rc.bottom - rc.top);
    }
    std::unique_ptr<CMapWindow> window(new CMapWindow(this));
    HWND hWnd = window->Create(parent);
    if (!hWnd)
        return false;
    // The members are set only after success. On failure the local pointer deletes the window
    // object and the map remains without a window.
    m_pWindow = std::move(window);
    m_hWnd = hWnd;
    m_dwThreadId = GetCurrentThreadId();
    return true;
}

void CGeoMap::Destroy()
{
    // The exchange lets exactly one caller take the handle, so a second Destroy, or the one in the
    // destructor, returns at once. From a foreign thread the request is sent, not posted, so this
    // call returns only after the window's thread has handled it.
    HWND hWnd = m_hWnd.exchange(nullptr);
    if (!hWnd)
        return;
    // A window can only be destroyed by its own thread.
    if (GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId())
        DestroyWindow(hWnd);
    else
        SendMessageW(hWnd, CMapWindow::WM_GB_DESTROY, 0, 0);
    // The window object stays until the map goes: a callback that freed the map may still be
    // returning through it.
}

bool CGeoMap::IsToolbarShown(int toolbar) const
{
    return toolbar >= 1 && toolbar <= kToolbarCount && m_bToolbarShown[toolbar];
}

int CGeoMap::GetToolbarState(int toolbar) const
{
    return toolbar >= 1 && toolbar <= kToolbarCount ? m_nToolbarState[toolbar] : 0;
}

void CGeoMap::SetToolbarShown(int toolbar, bool shown)
{
    if (toolbar >= 1 && toolbar <= kToolbarCount)
        m_bToolbarShown[toolbar] = shown;
}

void CGeoMap::SetToolbarState(int toolbar, int state)
{
    if (toolbar >= 1 && toolbar <= kToolbarCount)
        m_nToolbarState[toolbar] = state;
}

void CGeoMap::Invalidate()
{
    HWND hWnd = m_hWnd;
    // Requests are merged: the first one sets the flag and invalidates the window, and further
    // ones do nothing until the flag is cleared.
    if (hWnd && !m_bInvalid.exchange(true))
        InvalidateRect(hWnd, nullptr, FALSE);
}

bool CGeoMap::MoveToParent()
{
    HWND hWnd = m_hWnd;
    HWND parent = hWnd ? GetParent(hWnd) : nullptr;
    if (!parent)
        return false;
    RECT rc = {};
    GetClientRect(parent, &rc);
    // The window is moved to the parent's origin and fills its client area, without changing its
    // place in the stacking order or activating it.
    return SetWindowPos(hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE) !=
           FALSE;
}

void CGeoMap::SetClickMenuCB(void* user, GB_ClickMenuCB callback)
{
    // Function and user pointer change under one lock, so a callback is never fired with the user
    // pointer of another registration.
    CAutoLock lock(&m_callbackLock);
    m_pClickMenuUser = user;
    m_pClickMenuCB = callback;
}

void CGeoMap::SetParseAddressCB(void* user, GB_ParseAddressCB callback)
{
    CAutoLock lock(&m_callbackLock);
    m_pParseAddressUser = user;
    m_pParseAddressCB = callback;
}

void CGeoMap::SetMapMarkerCB(void* user, GB_MapMarkerCB callback)
{
    CAutoLock lock(&m_callbackLock);
    m_pMapMarkerUser = user;
    m_pMapMarkerCB = callback;
}

void CGeoMap::FireClickMenu(void* vehicle, int group, int item)
{
    // Both values are copied under the lock and the call is made after it is released. The host
    // may then replace callbacks or free the map from inside its callback without this lock being
    // held.
    m_callbackLock.Lock();
    GB_ClickMenuCB callback = m_pClickMenuCB;
    void* user = m_pClickMenuUser;
    m_callbackLock.Unlock();
    if (callback)
        callback(user, vehicle, group, item);
}

void CGeoMap::FireParseAddress(int found, const wchar_t* address, void* key)
{
    m_callbackLock.Lock();
    GB_ParseAddressCB callback = m_pParseAddressCB;
    void* user = m_pParseAddressUser;
    m_callbackLock.Unlock();
    if (callback)
        callback(user, found, address ? address : L"", key);
}

void CGeoMap::FireMapMarker(int kind, const wchar_t* text1, const wchar_t* text2, const wchar_t* text3)
{
    m_callbackLock.Lock();
    GB_MapMarkerCB callback = m_pMapMarkerCB;
    void* user = m_pMapMarkerUser;
    m_callbackLock.Unlock();
    if (callback)
        callback(user, kind, text1 ? text1 : L"", text2 ? text2 : L"", text3 ? text3 : L"");
}

bool CGeoMap::HasParseAddressCB()
{
    CAutoLock lock(&m_callbackLock);
    return m_pParseAddressCB != nullptr;
}

void CGeoMap::PushAddressAnswer(CAddressAnswer&& answer)
{
    HWND hWnd = m_hWnd;
    CAutoLock lock(&m_answerLock);
    // An answer is queued even when there is no window or a message is already on its way. Three
    // answers in quick succession cause one message, which delivers all three.
    m_answers.push_back(std::move(answer));
    if (m_bAnswersPosted || !hWnd)
        return;
    // A failed post leaves the flag clear: the next answer tries again.
    m_bAnswersPosted = PostMessageW(hWnd, CMapWindow::WM_GB_ADDRESS, 0, 0) != FALSE;
}

void CGeoMap::DeliverAddressAnswers()
{
    std::vector<CAddressAnswer> answers;
    {
        CAutoLock lock(&m_answerLock);
        // The list is taken and the flag cleared under the same lock, so an answer arriving during
        // the callbacks below posts a new message instead of being left behind. The callbacks run
        // without the lock, so the thread that adds answers does not wait for the host.
        answers.swap(m_answers);
        m_bAnswersPosted = false;
    }
    for (const CAddressAnswer& answer : answers)
        FireParseAddress(answer.found, answer.text.c_str(), answer.key);
}
