#pragma once
#include <windows.h>

// Icon loading from the layer's resource handle (AfxGetResourceHandle) and from files. Every icon
// returned here is a new one the caller destroys (DestroyIcon); null when it cannot be loaded.

// cx, cy 0: the size the resource holds (its first image), not the system's icon size.
HICON LoadIconResource(UINT id, int cx = 0, int cy = 0);
HICON LoadIconResource(LPCWSTR name, int cx = 0, int cy = 0);
// From an .ico file; cx, cy 0: the file's first image size.
HICON LoadIconFile(LPCWSTR path, int cx = 0, int cy = 0);
// The system's small (SM_CXSMICON) or large (SM_CXICON) size of the resource.
HICON LoadSmallIconResource(UINT id);
HICON LoadLargeIconResource(UINT id);
// An icon's size read as twice its hot spot (icons' hot spots sit in their centre); 0 x 0 when
// the icon's information cannot be read.
SIZE GetIconSizeFromHotSpot(HICON icon);
