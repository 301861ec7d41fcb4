// What the tests of the running main window drive it with: steps run from a timer inside the modal
// loops the program opens, clicks posted to its dialogs, and tree items found by their data.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <utility>
#include <vector>

// Steps run from a timer of the main thread, so they also run inside the modal loops the steps open.
// Each step is tried at every tick until it reports done; then the next one. A step that blocks (a
// click that opens a modal dialog) is posted, never sent.
class Script {
public:
    using Step = std::function<bool()>;
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 30, &Script::OnTick);
    }
    ~Script()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    size_t Next() const { return m_next; }

private:
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* self = s_current;
        if (!self || self->m_busy || self->Done())
            return;
        self->m_busy = true;
        if (self->m_steps[self->m_next]())
            ++self->m_next;
        self->m_busy = false;
    }
    static inline Script* s_current = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    UINT_PTR m_timer = 0;
};

inline void PostClick(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The item of a tree control whose data is `data`, at any depth.
inline HTREEITEM FindItemByData(HWND tree, HTREEITEM from, LPARAM data)
{
    for (HTREEITEM item = from; item; item = TreeView_GetNextSibling(tree, item)) {
        TVITEMW tv = {};
        tv.mask = TVIF_PARAM | TVIF_HANDLE;
        tv.hItem = item;
        if (TreeView_GetItem(tree, &tv) && tv.lParam == data)
            return item;
        if (HTREEITEM below = FindItemByData(tree, TreeView_GetChild(tree, item), data))
            return below;
    }
    return nullptr;
}
