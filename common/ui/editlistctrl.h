#pragma once
#include <windows.h>
#include "clistctrl.h"

class CSkinEdit;

// A report list with check boxes whose cells are edited in place: a click asks the parent
// (click message, wParam item, lParam sub-item) whether the cell may be edited, and an edited
// text is offered to it (end-edit message, wParam the LVITEMW of the edit, lParam a CString* to
// fill) before it goes into the cell. Both are sent; a non-zero answer agrees.
class CEditListCtrl : public CListCtrl {
public:
    CEditListCtrl() : m_uClickMessage(0), m_uEndEditMessage(0) {}

    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // Null when the item cannot be made visible. The editor deletes itself.
    CSkinEdit* EditCell(int item, int subItem);

    UINT m_uClickMessage;
    UINT m_uEndEditMessage;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    using CListCtrl::Create;
};
