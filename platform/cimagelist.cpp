/*
 * Builds comctl32 image lists, fills them from bitmaps and draws them. A list made by Create
 * belongs to its wrapper, while FromHandle lends a wrapper for a list owned elsewhere, kept in a
 * map of the calling thread until DeleteTempMap runs there. A pointer from FromHandle must
 * therefore not be kept beyond that call.
 */
#include "cimagelist.h"
#include <memory>
#include <unordered_map>
#include "cbitmap.h"
#include "cdc.h"
#include "vxcommctrl.h"
#include "cwinapp.h"

namespace {
// A plain pointer has no destructor to run at the thread's end. The map is made on first use, then
// emptied and reused.
thread_local std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>>* t_temporary = nullptr;
}

CImageList* CImageList::FromHandle(HIMAGELIST list)
{
    if (!list)
        return nullptr;
    if (!t_temporary)
        t_temporary = new std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>>;
    // The lookup adds an empty slot for a new handle; a known handle gets the same wrapper again.
    auto& slot = (*t_temporary)[list];
    if (!slot) {
        slot.reset(new CImageList);
        slot->m_hImageList = list;
    }
    return slot.get();
}

void CImageList::DeleteTempMap()
{
    if (!t_temporary)
        return;
    // Wrappers of foreign lists never destroy them.
    for (auto& entry : *t_temporary)
        entry.second->Detach();
    t_temporary->clear();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    EnsureCommonControls();
    return Attach(::ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return FALSE;
    BITMAP info = {};
    bitmap.GetBitmap(&info);
    // This also guards the division below: cx must be positive and at least one image must fit.
    if (cx <= 0 || info.bmWidth < cx)
        return FALSE;
    // The bitmap's height becomes the image height; a bitmap 64 wide with cx 16 starts with room
    // for 4 images.
    if (!Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / cx, grow))
        return FALSE;
    // A list without its images is destroyed, leaving the wrapper empty for another Create.
    if (Add(&bitmap, mask) < 0) {
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ::ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}

int CImageList::Add(CBitmap* pImage, CBitmap* pMask)
{
    if (!pImage)
        return -1;
    return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(pImage->m_hObject),
                           pMask ? static_cast<HBITMAP>(pMask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* pImage, COLORREF mask)
{
    if (!pImage)
        return -1;
    // CLR_NONE names no colour to match, so the bitmap is added without a mask.
    if (mask == CLR_NONE)
        return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(pImage->m_hObject), nullptr);
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(pImage->m_hObject), mask);
}

int CImageList::AddMasked(UINT bitmapId, COLORREF mask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(bitmapId))
        return -1;
    // The list copies the pixels, so the local bitmap may go when this returns.
    return Add(&bitmap, mask);
}

BOOL CImageList::Replace(int index, CBitmap* pImage, CBitmap* pMask)
{
    if (!pImage)
        return FALSE;
    return ::ImageList_Replace(m_hImageList, index, static_cast<HBITMAP>(pImage->m_hObject),
                               pMask ? static_cast<HBITMAP>(pMask->m_hObject) : nullptr);
}

BOOL CImageList::Draw(CDC* pDC, int index, POINT point, UINT style)
{
    return pDC && Draw(pDC->m_hDC, index, point, style);
}

BOOL CImageList::DrawEx(CDC* pDC, int index, POINT point, SIZE size, COLORREF bk, COLORREF fg, UINT style)
{
    if (!pDC)
        return FALSE;
    return ::ImageList_DrawEx(m_hImageList, index, pDC->m_hDC, point.x, point.y, size.cx, size.cy, bk, fg, style);
}
