#include "devtreectrl.h"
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

LRESULT CDevTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TVM_GETITEMSTATE: {
        // A read of the box alone.
        if ((lParam & ~static_cast<LPARAM>(TVIS_STATEIMAGEMASK)) != 0 || !Keeps())
            break;
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        auto known = m_checks.find(item);
        if (known != m_checks.end())
            return INDEXTOSTATEIMAGEMASK(known->second);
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
        break;
    default:
        break;
    }
    return CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
}
