#include "devices/devtreectrl.h"
#include <commctrl.h>
#include <vector>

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

const UINT kLooks = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;

// Messages that neither place nor draw an item, nor read its looks: what waits need not reach the
// control before them.
bool LeavesLooksAlone(UINT message)
{
    switch (message) {
    case TVM_GETNEXTITEM:
    case TVM_GETCOUNT:
    case TVM_GETIMAGELIST:
    case TVM_GETITEMSTATE:
    case TVM_GETITEMW:
    case TVM_GETITEMA:
    case TVM_SETITEMW:
    case TVM_SETITEMA:
    case TVM_SORTCHILDRENCB:
    case TVM_INSERTITEMW:
    case TVM_INSERTITEMA:
    case TVM_DELETEITEM:
    case WM_DESTROY:
        return true;
    default:
        return false;
    }
}
}

bool CDevTreeCtrl::Keeps()
{
    if (!(GetStyle() & TVS_CHECKBOXES))
        return true;
    m_checks.clear();
    SetWaitingLooksWhere(false);
    return false;
}

bool CDevTreeCtrl::MovesLayout(const Looks& looks)
{
    return (looks.mask & TVIF_STATE) && (looks.shownBox < 0 || (looks.shownBox == 0) != (looks.box == 0));
}

void CDevTreeCtrl::ReleaseItemLooks()
{
    if (m_nHold > 0 && --m_nHold == 0) {
        SetLayoutLooks();
        SetShownLooks();
    }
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
    if (m_nHold == 0 || !item.hItem || (item.mask & ~(kLooks | TVIF_HANDLE)) != 0 || !(item.mask & kLooks))
        return false;
    const int box = BoxOf(item);
    if ((item.mask & TVIF_STATE) && (box < 0 || item.stateMask != TVIS_STATEIMAGEMASK))
        return false;
    if (!Keeps())
        return false;
    auto found = m_waiting.find(item.hItem);
    auto known = m_checks.find(item.hItem);
    if ((item.mask & kLooks) == TVIF_STATE && found == m_waiting.end()) {
        if (known != m_checks.end() && known->second == box)
            return true;
    }
    if (found == m_waiting.end()) {
        // Nothing waits for the item: the control holds the box kept for it.
        const int shown = known == m_checks.end() ? -1 : known->second;
        found = m_waiting.emplace(item.hItem, Looks{0, 0, 0, 0, shown}).first;
    } else if (MovesLayout(found->second)) {
        --m_nLayoutWaiting;
    }
    Looks& waiting = found->second;
    waiting.mask |= item.mask & kLooks;
    if (item.mask & TVIF_IMAGE)
        waiting.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        waiting.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_STATE) {
        waiting.box = box;
        m_checks[item.hItem] = box;
    }
    if (MovesLayout(waiting))
        ++m_nLayoutWaiting;
    return true;
}

void CDevTreeCtrl::Forget(HTREEITEM handle)
{
    auto found = m_waiting.find(handle);
    if (found == m_waiting.end())
        return;
    if (MovesLayout(found->second))
        --m_nLayoutWaiting;
    m_waiting.erase(found);
}

void CDevTreeCtrl::SetWaitingLooks(HTREEITEM handle)
{
    auto found = handle ? m_waiting.find(handle) : m_waiting.end();
    if (found == m_waiting.end())
        return;
    // Taken first: the control's notices may bring other messages here meanwhile.
    const Looks looks = found->second;
    Forget(handle);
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

void CDevTreeCtrl::SetShownLooks()
{
    if (m_waiting.empty() || !GetSafeHwnd())
        return;
    // The rows in the client area, and one partly shown below them.
    const LRESULT rows = DefWindowProc(TVM_GETVISIBLECOUNT, 0, 0) + 1;
    auto item = reinterpret_cast<HTREEITEM>(DefWindowProc(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    for (LRESULT row = 0; item && row < rows && !m_waiting.empty(); ++row) {
        SetWaitingLooks(item);
        item = reinterpret_cast<HTREEITEM>(
            DefWindowProc(TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
    }
}

void CDevTreeCtrl::SetLayoutLooks()
{
    // Counted as they wait: most messages find none, without a walk of what waits.
    if (m_nLayoutWaiting > 0)
        SetWaitingLooksWhere(true);
}

void CDevTreeCtrl::SetWaitingLooksWhere(bool layoutOnly)
{
    // Taken first: each set ends the item's wait.
    std::vector<HTREEITEM> handles;
    for (const auto& entry : m_waiting)
        if (!layoutOnly || MovesLayout(entry.second))
            handles.push_back(entry.first);
    for (HTREEITEM handle : handles)
        SetWaitingLooks(handle);
}

BOOL CDevTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // An item deleted with its parent (or with the whole tree): nothing it waited for may reach a
    // handle the control gives a new item later.
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == TVN_DELETEITEMW || hdr->code == TVN_DELETEITEMA) {
            HTREEITEM gone = reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemOld.hItem;
            Forget(gone);
            m_checks.erase(gone);
        }
    }
    return CDragCheckTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CDevTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TVM_SETITEMW && lParam && Wait(*reinterpret_cast<const TVITEMW*>(lParam)))
        return TRUE;
    // A box that comes or goes changes where the item's icon and text lie: anything that may place,
    // hit or draw an item sees it first.
    if (!LeavesLooksAlone(message))
        SetLayoutLooks();
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_PRINT:
        SetShownLooks();
        break;
    case TVM_SETIMAGELIST:
    case WM_STYLECHANGED:
    case WM_SETFONT:
        SetWaitingLooksWhere(false);
        break;
    case TVM_CREATEDRAGIMAGE:
        SetWaitingLooks(reinterpret_cast<HTREEITEM>(lParam));
        break;
    case TVM_GETITEMW:
    case TVM_GETITEMA: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        if (item && (item->mask & kLooks))
            SetWaitingLooks(item->hItem);
        break;
    }
    case TVM_GETITEMSTATE: {
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        // A read of the box alone.
        if ((lParam & ~static_cast<LPARAM>(TVIS_STATEIMAGEMASK)) != 0 || !Keeps()) {
            SetWaitingLooks(item);
            break;
        }
        auto known = m_checks.find(item);
        if (known != m_checks.end())
            return INDEXTOSTATEIMAGEMASK(known->second) & static_cast<UINT>(lParam);
        SetWaitingLooks(item);
        LRESULT state = CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
        // A handle the control does not hold answers 0 as an item without a box does: not kept.
        if (state != 0)
            m_checks[item] = StateImageIndex(static_cast<UINT>(state));
        return state;
    }
    case TVM_SETITEMW:
    case TVM_SETITEMA: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        if (item)
            SetWaitingLooks(item->hItem);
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
        // A handle may be one a deleted item had: what was kept for it goes.
        Forget(reinterpret_cast<HTREEITEM>(made));
        if (made && insert && Keeps()) {
            int box = BoxOf(insert->item);
            m_checks[reinterpret_cast<HTREEITEM>(made)] = box < 0 ? 0 : box;
        }
        return made;
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!item || item == TVI_ROOT) {
            m_checks.clear();
            m_waiting.clear();
            m_nLayoutWaiting = 0;
        } else {
            m_checks.erase(item);
            Forget(item);
        }
        // The items below a deleted one are forgotten as the control tells its parent of each; a
        // parent that does not pass the notice on leaves their entries until their handles are made
        // again (an insert sets them) or the tree is emptied.
        break;
    }
    case WM_DESTROY:
        m_checks.clear();
        m_waiting.clear();
        m_nLayoutWaiting = 0;
        m_nHold = 0;
        break;
    default:
        break;
    }
    return CDragCheckTreeCtrl::WindowProc(message, wParam, lParam);
}
