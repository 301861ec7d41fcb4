#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "geoboard.h"
#include "lock.h"
#include "maplayers.h"
#include "mapviewport.h"

class CMapWindow;

struct CAddressAnswer {
    int found = 0;
    std::wstring text;
    void* key = nullptr;
};

// One map: its window, where it looks, what is on it and the caller's callbacks. The window lives
// on the thread that made the map; every other thread changes the state under the lock and asks
// for a repaint, which is coalesced so that a burst of calls costs one frame.
class CGeoMap {
public:
    static const int kToolbarCount = 8;

    CGeoMap(uintptr_t id, int mapType, bool blueSkin);
    ~CGeoMap();
    CGeoMap(const CGeoMap&) = delete;
    CGeoMap& operator=(const CGeoMap&) = delete;

    // Makes the window filling `parent`; false when it cannot be made.
    bool Create(HWND parent, int zoom, bool hasCentre, double longitude, double latitude);
    // Ends the window on its own thread; the map is then inert.
    void Destroy();

    uintptr_t GetId() const { return m_nId; }
    int GetMapType() const { return m_nMapType; }
    bool IsBlueSkin() const { return m_bBlueSkin; }
    HWND GetWindow() const { return m_hWnd.load(); }
    CMapWindow* GetWindowObject() const { return m_pWindow.get(); }

    // Guards the viewport, the layers and the toolbar states.
    CLock& GetLock() { return m_lock; }
    CMapViewport& Viewport() { return m_viewport; }
    CMapLayers& Layers() { return m_layers; }

    bool IsToolbarShown(int toolbar) const;
    int GetToolbarState(int toolbar) const;
    void SetToolbarShown(int toolbar, bool shown);
    void SetToolbarState(int toolbar, int state);

    // Any thread. The next paint shows the state as it is then.
    void Invalidate();
    // The window's thread, at the start of a paint.
    void ClearInvalid() { m_bInvalid.store(false); }
    bool MoveToParent();

    void SetClickMenuCB(void* user, GB_ClickMenuCB callback);
    void SetParseAddressCB(void* user, GB_ParseAddressCB callback);
    void SetMapMarkerCB(void* user, GB_MapMarkerCB callback);
    // The callbacks run without the lock held: the caller may call the map again from them.
    void FireClickMenu(void* vehicle, int group, int item);
    void FireParseAddress(int found, const wchar_t* address, void* key);
    void FireMapMarker(int kind, const wchar_t* text1, const wchar_t* text2, const wchar_t* text3);
    bool HasParseAddressCB();

    // Any thread: queues an answer for the window's thread and tells the window once per batch.
    void PushAddressAnswer(CAddressAnswer&& answer);
    // The window's thread: hands every queued answer to the parse-address callback.
    void DeliverAddressAnswers();

private:
    const uintptr_t m_nId;
    const int m_nMapType;
    const bool m_bBlueSkin;

    CLock m_lock;
    CMapViewport m_viewport;
    CMapLayers m_layers;
    bool m_bToolbarShown[kToolbarCount + 1];
    int m_nToolbarState[kToolbarCount + 1];

    CLock m_callbackLock;
    void* m_pClickMenuUser;
    GB_ClickMenuCB m_pClickMenuCB;
    void* m_pParseAddressUser;
    GB_ParseAddressCB m_pParseAddressCB;
    void* m_pMapMarkerUser;
    GB_MapMarkerCB m_pMapMarkerCB;

    CLock m_answerLock;
    std::vector<CAddressAnswer> m_answers;
    bool m_bAnswersPosted;

    std::unique_ptr<CMapWindow> m_pWindow;
    // Read by other threads (repaints, answers) while the window's thread may end the window.
    std::atomic<HWND> m_hWnd;
    DWORD m_dwThreadId;
    std::atomic<bool> m_bInvalid;
};
