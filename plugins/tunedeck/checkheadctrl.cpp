/*
 * Keeps a check box picture on the first header item and uses the picture's index as the state,
 * with no copy in a member. A click reads the index back from the header, works out the next and
 * writes it. CreateCheckImages supplies the pictures and hands them to the header if its window
 * exists by then.
 */
#include "checkheadctrl.h"

namespace {

const int kBox = 13;

}  // namespace

CCheckHeadCtrl::CCheckHeadCtrl() {}

BOOL CCheckHeadCtrl::CreateCheckImages()
{
    if (!m_images.m_hImageList && !m_images.Create(kBox, kBox, ILC_COLOR24 | ILC_MASK, 4, 0))
        return FALSE;
    // Emptied first, so that a repeated call again puts the four pictures at indexes 0 to 3, which
    // the enum relies on.
    m_images.SetImageCount(0);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Blank, then the plain, the ticked and the greyed box, drawn by the system's own button look.
    const UINT looks[4] = {0, DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_INACTIVE};
    for (UINT look : looks) {
        HBITMAP picture = ::CreateCompatibleBitmap(screen, kBox, kBox);
        HGDIOBJ old = ::SelectObject(dc, picture);
        RECT rc = {0, 0, kBox, kBox};
        ::FillRect(dc, &rc, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        if (look)
            ::DrawFrameControl(dc, &rc, DFC_BUTTON, look);
        ::SelectObject(dc, old);
        ::ImageList_AddMasked(m_images.m_hImageList, picture, look ? CLR_NONE : RGB(255, 255, 255));
        ::DeleteObject(picture);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    if (m_hWnd)
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images.m_hImageList));
    return TRUE;
}

void CCheckHeadCtrl::SetCheckImage(int image)
{
    if (!m_hWnd || GetItemCount() == 0)
        return;
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    // The present format is read first so that the text alignment and other flags survive the
    // write.
    GetItem(0, &item);
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt |= HDF_IMAGE;
    item.iImage = image;
    SetItem(0, &item);
}

int CCheckHeadCtrl::GetCheckImage() const
{
    if (!m_hWnd || GetItemCount() == 0)
        return 0;
    HDITEMW item = {};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    GetItem(0, &item);
    return (item.fmt & HDF_IMAGE) ? item.iImage : 0;
}

int CCheckHeadCtrl::OnItemClick(int item, int rows)
{
    if (item != 0)
        return 0;
    // Image 1 turns to 2 and anything else to 1, so a header still showing 3 goes to 1 once there
    // are rows.
    int image = GetCheckImage() == kImageSome ? kImageAll : kImageSome;
    if (rows == 0)
        image = kImageEmpty;
    SetCheckImage(image);
    return image;
}
