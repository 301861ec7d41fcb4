#include "devtreeimages.h"
#include "cbitmap.h"
#include "devres.h"

namespace {
bool AddStrip(CImageList& list, UINT bitmapId, int cx, int cy, COLORREF mask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return false;
    list.DeleteImageList();
    if (!list.Create(cx, cy, ILC_COLOR24 | ILC_MASK, 32, 32))
        return false;
    return list.Add(&bitmap, mask) >= 0;
}
}

bool LoadDeviceIcons(CImageList& icons) { return AddStrip(icons, IDB_DEVICE_ICONS, 18, 16, RGB(255, 255, 255)); }

bool LoadCheckStates(CImageList& states, COLORREF mask) { return AddStrip(states, IDB_CHECK_STATES, 13, 13, mask); }

void SetTreeCheckBoxes(CTreeCtrl& tree, CImageList* states)
{
    if (tree.GetStyle() & TVS_CHECKBOXES)
        tree.ModifyStyle(TVS_CHECKBOXES, 0);
    tree.SetImageList(states ? states->GetSafeHandle() : static_cast<HIMAGELIST>(nullptr), TVSIL_STATE);
}
