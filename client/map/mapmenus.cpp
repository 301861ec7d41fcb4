/*
 * Prepares a popup menu and tracks it. The returned handle is part of the container's menu, so the
 * container must keep that menu until tracking ends.
 */
#include "map/mapmenus.h"
#include "map/mappanelsres.h"

HMENU LoadEmptiedMapMenu(CMenu& container, int index)
{
    if (!container.LoadMenu(IDR_MAP_MENUS))
        return nullptr;
    HMENU menu = ::GetSubMenu(container.GetSafeHmenu(), index);
    if (!menu)
        return nullptr;
    // Each deletion moves the next item to position 0.
    while (::GetMenuItemCount(menu) > 0)
        ::DeleteMenu(menu, 0, MF_BYPOSITION);
    return menu;
}

UINT TrackMenuAtCursor(HWND owner, HMENU menu)
{
    POINT cursor;
    GetCursorPos(&cursor);
    return static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, owner, nullptr));
}
