#pragma once
#include <windows.h>
#include <commctrl.h>
#include "cpoint.h"

class CBitmap;
class CDC;

// An image list (comctl32) owned by the wrapper: destroyed with it unless detached. Bitmaps come
// from the layer's resource handle (AfxGetResourceHandle).
class CImageList {
public:
    CImageList() : m_hImageList(nullptr) {}
    virtual ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    // Temporary wrapper, freed with the thread's window wrappers (like CWnd::FromHandle).
    static CImageList* FromHandle(HIMAGELIST list);
    static void DeleteTempMap();
    BOOL Attach(HIMAGELIST list)
    {
        if (m_hImageList || !list)
            return FALSE;
        m_hImageList = list;
        return TRUE;
    }
    HIMAGELIST Detach()
    {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }

    // flags: ILC_COLOR* with ILC_MASK for lists that are drawn transparently.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cut from a bitmap resource into images cx wide; mask: the colour that becomes transparent
    // (CLR_NONE: none). The list is 24-bit colour with a mask.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Create(CImageList* pSource) { return pSource && Attach(::ImageList_Duplicate(pSource->m_hImageList)); }
    BOOL DeleteImageList();

    int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
    BOOL SetImageCount(UINT count) { return ::ImageList_SetImageCount(m_hImageList, count); }
    BOOL GetIconSize(int* cx, int* cy) const { return ::ImageList_GetIconSize(m_hImageList, cx, cy); }
    BOOL GetImageInfo(int index, IMAGEINFO* pInfo) const
    {
        return ::ImageList_GetImageInfo(m_hImageList, index, pInfo);
    }
    COLORREF SetBkColor(COLORREF color) { return ::ImageList_SetBkColor(m_hImageList, color); }
    COLORREF GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }

    // Each adds as many images as the bitmap is wide; the result is the first new index, -1 on failure.
    int Add(CBitmap* pImage, CBitmap* pMask);
    int Add(CBitmap* pImage, COLORREF mask);
    int Add(HICON icon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    // The images of a bitmap resource, with one colour made transparent.
    int AddMasked(UINT bitmapId, COLORREF mask);
    BOOL Replace(int index, CBitmap* pImage, CBitmap* pMask);
    int Replace(int index, HICON icon) { return ::ImageList_ReplaceIcon(m_hImageList, index, icon); }
    BOOL Remove(int index) { return ::ImageList_Remove(m_hImageList, index); }
    // A new icon the caller destroys.
    HICON ExtractIcon(int index) const { return ::ImageList_GetIcon(m_hImageList, index, ILD_TRANSPARENT); }

    // style: ILD_NORMAL, ILD_TRANSPARENT, ILD_BLEND50, ...
    BOOL Draw(CDC* pDC, int index, POINT point, UINT style);
    BOOL Draw(HDC hdc, int index, POINT point, UINT style)
    {
        return ::ImageList_Draw(m_hImageList, index, hdc, point.x, point.y, style);
    }
    BOOL DrawEx(CDC* pDC, int index, POINT point, SIZE size, COLORREF bk, COLORREF fg, UINT style);
    BOOL SetOverlayImage(int index, int overlay) { return ::ImageList_SetOverlayImage(m_hImageList, index, overlay); }

    // The drag image of a drag under way (one per thread, comctl32's).
    BOOL BeginDrag(int index, POINT hotSpot)
    {
        return ::ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y);
    }
    static BOOL DragEnter(HWND hLock, POINT point) { return ::ImageList_DragEnter(hLock, point.x, point.y); }
    static BOOL DragMove(POINT point) { return ::ImageList_DragMove(point.x, point.y); }
    static BOOL DragLeave(HWND hLock) { return ::ImageList_DragLeave(hLock); }
    static BOOL DragShowNolock(BOOL show) { return ::ImageList_DragShowNolock(show); }
    static void EndDrag() { ::ImageList_EndDrag(); }
};
