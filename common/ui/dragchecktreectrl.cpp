/*
 * Toggles check boxes by mouse or space bar and reports clicks, check changes and drags to the
 * parent window. A mouse press is hit tested first, and the stored m_uHitFlags then steer the
 * answers in OnChildNotify. Check changes made here run through SetItemCheckState, which passes
 * them to the tree helpers before it tells the parent. A drag notice leads to BeginDrag, where the
 * parent supplies the bytes and may refuse.
 */
#include "dragchecktreectrl.h"
#include <cstring>
#include "coledatasource.h"

CDragCheckTreeCtrl::CDragCheckTreeCtrl()
    : m_uHitFlags(0), m_uBeginDragMessage(0), m_uRightClickMessage(0), m_bDragging(0), m_uCheckMessage(0),
      m_uClickMessage(0), m_pDropSource(nullptr)
{
}

void CDragCheckTreeCtrl::ToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    if (message && parent)
        ::SendMessageW(parent, message, wParam, lParam);
}

void CDragCheckTreeCtrl::SetItemCheckState(HTREEITEM item, UINT state, UINT mask, BOOL push)
{
    SetItemState(item, state, mask);
    // Bits 12 to 15 hold the state image index, so 0x2000 gives 2. Index 0 is no check state, and
    // then neither the helpers nor the parent are called.
    int index = static_cast<int>((state & 0xF000) >> 12);
    if (index == 0)
        return;
    if (push)
        PushTreeCheckIndex(*this, item, index);
    UpdateTreeCheckParents(*this, item, index);
    ToParent(m_uCheckMessage, reinterpret_cast<WPARAM>(item), index);
}

void CDragCheckTreeCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // Must come before the base call: the tree sends NM_CLICK while it handles the press, and
    // OnChildNotify reads these flags.
    HTREEITEM item = HitTest(point, &m_uHitFlags);
    if (item && (m_uHitFlags & TVHT_ONITEMSTATEICON)) {
        SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(ToggledTreeCheckIndex(GetTreeCheckIndex(*this, item))),
                          TVIS_STATEIMAGEMASK, TRUE);
        ToParent(m_uClickMessage, reinterpret_cast<WPARAM>(item), 1);
    } else if (m_uHitFlags == TVHT_ONITEMLABEL) {
        ToParent(m_uClickMessage, reinterpret_cast<WPARAM>(item), 0);
    }
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CDragCheckTreeCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    m_bDragging = 0;
    CTreeCtrl::OnLButtonUp(flags, point);
}

void CDragCheckTreeCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    if (ch != VK_SPACE) {
        CTreeCtrl::OnKeyDown(ch, repeat, flags);
        return;
    }
    // The space bar does not reach the base class, so the control cannot toggle the item a second
    // time.
    HTREEITEM item = GetSelectedItem();
    int index = GetTreeCheckIndex(*this, item);
    if (index > 0)
        SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(ToggledTreeCheckIndex(index)), TVIS_STATEIMAGEMASK, TRUE);
}

void CDragCheckTreeCtrl::BeginDrag(HTREEITEM item)
{
    if (!m_uBeginDragMessage)
        return;
    TreeDragData data = {nullptr, 0, 0};
    HWND parent = ::GetParent(m_hWnd);
    // With no parent the answer counts as a refusal. A parent that does not handle the message
    // answers 0, which is consent.
    LRESULT refused = parent ? ::SendMessageW(parent, m_uBeginDragMessage, reinterpret_cast<WPARAM>(item),
                                              reinterpret_cast<LPARAM>(&data))
                             : 1;
    if (refused == 0) {
        m_bDragging = 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, data.nSize);
        if (block && data.nSize && data.pData) {
            memcpy(GlobalLock(block), data.pData, data.nSize);
            GlobalUnlock(block);
        }
        COleDataSource source;
        if (block)
            source.CacheGlobalData(static_cast<CLIPFORMAT>(data.nFormat), block);
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, m_pDropSource);
    }
    // Runs after a refusal too, as the parent may have allocated before refusing; a null pointer
    // is harmless here.
    delete[] data.pData;
}

BOOL CDragCheckTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY)
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    switch (hdr->code) {
    // A non-zero result stops the control's own click handling, which could toggle back the box
    // OnLButtonDown has just toggled.
    case NM_CLICK:
        *pResult = (m_uHitFlags & TVHT_ONITEMSTATEICON) ? 1 : 0;
        return TRUE;
    case NM_RCLICK: {
        POINT pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        HTREEITEM item = HitTest(pt);
        SelectItem(item);
        *pResult = 0;
        if (!(m_uHitFlags & TVHT_ONITEMSTATEICON))
            ToParent(m_uClickMessage, reinterpret_cast<WPARAM>(item), 0);
        ToParent(m_uRightClickMessage, 0, 0);
        return TRUE;
    }
    case TVN_BEGINDRAGW:
    case TVN_BEGINDRAGA:
        BeginDrag(reinterpret_cast<NMTREEVIEWW*>(lParam)->itemNew.hItem);
        *pResult = 0;
        return TRUE;
    default:
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
}
