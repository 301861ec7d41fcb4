/*
 * Holds the menu wrapper's longer calls and a per-thread map from menu handles to temporary
 * wrappers. FromHandle fills the map, giving the same wrapper for a handle until DeleteTempMap
 * empties it; pointers obtained before that are then dangling.
 */
#include "cmenu.h"
#include <memory>
#include <unordered_map>
#include "cwinapp.h"
#include "cwnd.h"

namespace {
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>>* t_temporary = nullptr;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    if (!t_temporary)
        t_temporary = new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
    auto& slot = (*t_temporary)[menu];
    if (!slot) {
        slot.reset(new CMenu);
        slot->m_hMenu = menu;
    }
    return slot.get();
}

void CMenu::DeleteTempMap()
{
    if (!t_temporary)
        return;
    // A wrapper's destructor destroys the menu it holds, so each one must let go of its handle
    // before clear() deletes it.
    for (auto& entry : *t_temporary)
        entry.second->Detach();
    t_temporary->clear();
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEW(id)); }

BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenuW(AfxGetResourceHandle(), name)); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    if (n <= 0) {
        text.Empty();
        return 0;
    }
    LPWSTR p = text.GetBufferSetLength(n);
    // The size passed counts the terminating null, hence n + 1.
    n = ::GetMenuStringW(m_hMenu, item, p, n + 1, flags);
    text.ReleaseBuffer(n);
    return n;
}

void CMenu::DeleteAllItems()
{
    // Position 0 is deleted each time because the remaining items move down.
    for (int n = GetMenuItemCount(); n > 0; --n)
        ::DeleteMenu(m_hMenu, 0, MF_BYPOSITION);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* pWnd, LPCRECT pExclude)
{
    TPMPARAMS params = {};
    params.cbSize = sizeof(params);
    if (pExclude)
        params.rcExclude = *pExclude;
    return ::TrackPopupMenuEx(m_hMenu, flags, x, y, pWnd ? pWnd->m_hWnd : nullptr, pExclude ? &params : nullptr);
}
