#include "devices/devtreectrl.h"
#include <commctrl.h>

namespace {
int StateImageIndex(UINT state) { return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12); }

// The box an item's description sets, or -1 when it sets none. TVITEMA and TVITEMW keep these
// members at the same places.
int BoxOf(const TVITEMW& item)
{
    if (!(item.mask & TVIF_STATE) || (item.stateMask & TVIS_STATEIMAGEMASK) != TVIS_STATEIMAGEMASK)
        return -1;
    return StateImageIndex(item.state);
}
}

bool CDevTreeCtrl::Keeps()
{
    if (!(GetStyle() & TVS_CHECKBOXES))
        return true;
    m_checks.clear();
    return false;
}

void CDevTreeCtrl::ReleaseItemLooks()
{
    if (m_nHold > 0 && --m_nHold == 0)
        SetWaitingLooks();
}

int CDevTreeCtrl::GetItemBox(HTREEITEM item)
{
    if (item && (GetStyle() & TVS_CHECKBOXES) == 0) {
        auto known = m_checks.find(item);
        if (known != m_checks.end())
            return known->second;
    }
    return item ? StateImageIndex(GetItemState(item, TVIS_STATEIMAGEMASK)) : 0;
}

void CDevTreeCtrl::SetItemBox(HTREEITEM handle, int index)
{
    TVITEMW item = {};
    item.mask = TVIF_STATE;
    item.hItem = handle;
    item.state = INDEXTOSTATEIMAGEMASK(index);
    item.stateMask = TVIS_STATEIMAGEMASK;
    SetLooks(item);
}

void CDevTreeCtrl::SetItemIcon(HTREEITEM handle, int icon)
{
    TVITEMW item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = handle;
    item.iImage = icon;
    item.iSelectedImage = icon;
    SetLooks(item);
}

void CDevTreeCtrl::SetLooks(TVITEMW& item)
{
    if (!Wait(item))
        SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

bool CDevTreeCtrl::Wait(const TVITEMW& item)
{
    const UINT looks = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    if (m_nHold == 0 || !item.hItem || (item.mask & ~(looks | TVIF_HANDLE)) != 0 || !(item.mask & looks))
        return false;
    const int box = BoxOf(item);
    if ((item.mask & TVIF_STATE) && (box < 0 || item.stateMask != TVIS_STATEIMAGEMASK))
        return false;
    if (!Keeps())
        return false;
    auto found = m_waiting.find(item.hItem);
    if ((item.mask & looks) == TVIF_STATE && found == m_waiting.end()) {
        auto known = m_checks.find(item.hItem);
        if (known != m_checks.end() && known->second == box)
            return true;
    }
    if (found == m_waiting.end()) {
        found = m_waiting.emplace(item.hItem, Looks{0, 0, 0, 0}).first;
        m_waitingOrder.push_back(item.hItem);
    }
    Looks& waiting = found->second;
    waiting.mask |= item.mask & looks;
    if (item.mask & TVIF_IMAGE)
        waiting.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        waiting.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_STATE) {
        waiting.box = box;
        m_checks[item.hItem] = box;
    }
    return true;
}

void CDevTreeCtrl::SetWaitingLooks()
{
    if (m_waitingOrder.empty())
        return;
    // Taken first: the control's notices may bring other messages here meanwhile.
    std::vector<HTREEITEM> order;
    std::unordered_map<HTREEITEM, Looks> waiting;
    order.swap(m_waitingOrder);
    waiting.swap(m_waiting);
    for (HTREEITEM handle : order) {
        const Looks& looks = waiting[handle];
        TVITEMW item = {};
        item.mask = looks.mask;
        item.hItem = handle;
        item.iImage = looks.image;
        item.iSelectedImage = looks.selectedImage;
        item.state = INDEXTOSTATEIMAGEMASK(looks.box);
        item.stateMask = TVIS_STATEIMAGEMASK;
        // Straight to the control: the layer's own procedure would answer the message it is dispatching.
        if (!DefWindowProc(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && (looks.mask & TVIF_STATE))
            m_checks.erase(handle);
    }
}

LRESULT CDevTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TVM_SETITEMW && lParam && Wait(*reinterpret_cast<const TVITEMW*>(lParam)))
        return TRUE;
    // A read of a box already kept and the questions no item's icon or box answers (the items'
    // order, their count, the image lists) need nothing of the waiting sets; anything else sees them.
    const bool keptBox = message == TVM_GETITEMSTATE && (lParam & ~static_cast<LPARAM>(TVIS_STATEIMAGEMASK)) == 0 &&
                         m_checks.count(reinterpret_cast<HTREEITEM>(wParam)) != 0;
    if (!keptBox && message != TVM_GETNEXTITEM && message != TVM_GETCOUNT && message != TVM_GETIMAGELIST)
        SetWaitingLooks();
    switch (message) {
    case TVM_GETITEMSTATE: {
        // A read of the box alone.
        if ((lParam & ~static_cast<LPARAM>(TVIS_STATEIMAGEMASK)) != 0 || !Keeps())
            break;
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        auto known = m_checks.find(item);
        if (known != m_checks.end())
            return INDEXTOSTATEIMAGEMASK(known->second) & static_cast<UINT>(lParam);
        LRESULT state = CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
        // A handle the control does not hold answers 0 as an item without a box does: not kept.
        if (state != 0)
            m_checks[item] = StateImageIndex(static_cast<UINT>(state));
        return state;
    }
    case TVM_SETITEMW:
    case TVM_SETITEMA: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        int box = item ? BoxOf(*item) : -1;
        if (box < 0 || !Keeps())
            break;
        auto known = m_checks.find(item->hItem);
        const UINT onlyBox = TVIF_STATE | TVIF_HANDLE;
        if (known != m_checks.end() && known->second == box && (item->mask & ~onlyBox) == 0)
            return TRUE;
        LRESULT done = CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
        if (done)
            m_checks[item->hItem] = box;
        else
            m_checks.erase(item->hItem);
        return done;
    }
    case TVM_INSERTITEMW:
    case TVM_INSERTITEMA: {
        LRESULT made = CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
        const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (made && insert && Keeps()) {
            // A handle may be one a deleted item had: what was kept for it goes.
            int box = BoxOf(insert->item);
            m_checks[reinterpret_cast<HTREEITEM>(made)] = box < 0 ? 0 : box;
        }
        return made;
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!item || item == TVI_ROOT)
            m_checks.clear();
        else
            m_checks.erase(item);
        // The items below a deleted one keep their entries until their handles are made again (an
        // insert sets them) or the tree is emptied: no call names a deleted item.
        break;
    }
    case WM_DESTROY:
        m_checks.clear();
        m_nHold = 0;
        break;
    default:
        break;
    }
    return CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
}
