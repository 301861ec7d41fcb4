#pragma once
// How often each image list is destroyed while windows close. A list view without
// LVS_SHAREIMAGELISTS destroys the image lists it still holds when it goes: WatchListViews notes them
// then, as destroyed once. The code of one module destroys lists through its import of
// ImageList_Destroy, counted here. A list counted twice is destroyed twice, on Windows a use after
// free; a destroy by the code of a list a list view destroyed already is counted and not made, so the
// check itself frees nothing twice. One at a time, on the thread of the watched windows.
#include <windows.h>
#include <commctrl.h>
#include <map>
#include <mutex>
#include <set>
#include <vector>
#include "importpatch.h"

class ImageListDestroys {
public:
    explicit ImageListDestroys(HMODULE module = nullptr)
        : m_patch(L"comctl32.dll", "ImageList_Destroy", reinterpret_cast<void*>(&Destroy), module)
    {
        s_original = reinterpret_cast<BOOL(WINAPI*)(HIMAGELIST)>(m_patch.Original());
        s_active = this;
    }
    ~ImageListDestroys()
    {
        for (HWND view : m_watched)
            RemoveWindowSubclass(view, &WatchProc, kWatchId);
        s_active = nullptr;
    }
    ImageListDestroys(const ImageListDestroys&) = delete;
    ImageListDestroys& operator=(const ImageListDestroys&) = delete;

    bool Active() const { return m_patch.Active(); }

    // Watches the list views in and under `window` until they go; how many hold an image list now.
    int WatchListViews(HWND window)
    {
        std::vector<HWND> views;
        if (IsListView(window))
            views.push_back(window);
        EnumChildWindows(window, &AddListView, reinterpret_cast<LPARAM>(&views));
        int holding = 0;
        for (HWND view : views) {
            if (!Held(view).empty())
                ++holding;
            if (SetWindowSubclass(view, &WatchProc, kWatchId, reinterpret_cast<DWORD_PTR>(this)))
                m_watched.insert(view);
        }
        return holding;
    }
    // The lists destroyed more than once.
    std::vector<HIMAGELIST> DestroyedTwice()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<HIMAGELIST> twice;
        for (const auto& entry : m_destroys) {
            if (entry.second > 1)
                twice.push_back(entry.first);
        }
        return twice;
    }

private:
    static constexpr UINT_PTR kWatchId = 0x1A6E;

    static bool IsListView(HWND window)
    {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 63);
        return lstrcmpiW(name, WC_LISTVIEWW) == 0;
    }
    static BOOL CALLBACK AddListView(HWND window, LPARAM views)
    {
        if (IsListView(window))
            reinterpret_cast<std::vector<HWND>*>(views)->push_back(window);
        return TRUE;
    }
    // The image lists a list view destroys when it goes.
    static std::vector<HIMAGELIST> Held(HWND view)
    {
        std::vector<HIMAGELIST> lists;
        if (GetWindowLongW(view, GWL_STYLE) & LVS_SHAREIMAGELISTS)
            return lists;
        for (int kind : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE}) {
            if (auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(view, LVM_GETIMAGELIST, kind, 0)))
                lists.push_back(list);
        }
        return lists;
    }
    static LRESULT CALLBACK WatchProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        if (message == WM_NCDESTROY) {
            auto* self = reinterpret_cast<ImageListDestroys*>(data);
            const std::vector<HIMAGELIST> lists = Held(view);
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                for (HIMAGELIST list : lists) {
                    ++self->m_destroys[list];
                    self->m_byListView.insert(list);
                }
            }
            self->m_watched.erase(view);
            RemoveWindowSubclass(view, &WatchProc, kWatchId);
        }
        return DefSubclassProc(view, message, wParam, lParam);
    }
    static BOOL WINAPI Destroy(HIMAGELIST list)
    {
        ImageListDestroys* self = s_active;
        if (!self)
            return s_original(list);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            ++self->m_destroys[list];
            if (self->m_byListView.count(list))
                return TRUE;
        }
        return s_original(list);
    }

    static inline ImageListDestroys* s_active = nullptr;
    static inline BOOL(WINAPI* s_original)(HIMAGELIST) = nullptr;
    ImportPatch m_patch;
    std::mutex m_mutex;
    std::map<HIMAGELIST, int> m_destroys;
    std::set<HIMAGELIST> m_byListView;
    std::set<HWND> m_watched;
};
