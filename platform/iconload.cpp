/*
 * Loads icons through LoadImageW without LR_SHARED, which is why the caller owns each result. The
 * resource loaders all end in the overload that takes a name; the small and large variants only
 * supply system metrics as the size.
 */
#include "iconload.h"
#include "cwinapp.h"

HICON LoadIconResource(LPCWSTR name, int cx, int cy)
{
    return static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
}

HICON LoadIconResource(UINT id, int cx, int cy) { return LoadIconResource(MAKEINTRESOURCEW(id), cx, cy); }

HICON LoadIconFile(LPCWSTR path, int cx, int cy)
{
    if (!path || !*path)
        return nullptr;
    return static_cast<HICON>(::LoadImageW(nullptr, path, IMAGE_ICON, cx, cy, LR_LOADFROMFILE));
}

HICON LoadSmallIconResource(UINT id)
{
    return LoadIconResource(id, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
}

HICON LoadLargeIconResource(UINT id)
{
    return LoadIconResource(id, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
}

SIZE GetIconSizeFromHotSpot(HICON icon)
{
    SIZE size = {0, 0};
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info))
        return size;
    // A hot spot of 16, 16 gives 32 x 32.
    size.cx = static_cast<LONG>(info.xHotspot * 2);
    size.cy = static_cast<LONG>(info.yHotspot * 2);
    // GetIconInfo makes new bitmaps for the caller to delete; hbmColor is null for a monochrome
    // icon.
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    return size;
}
