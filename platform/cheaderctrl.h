/*
 * Reads and changes the columns of a header control through its HDM_ messages; the control itself
 * holds the items.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "cwnd.h"

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    /* The caller sets pItem->mask first: it tells the control which fields to fill. */
    BOOL GetItem(int index, HDITEMW* pItem) const
    {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItem(int index, HDITEMW* pItem)
    {
        return static_cast<BOOL>(
            SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(pItem)));
    }
};
