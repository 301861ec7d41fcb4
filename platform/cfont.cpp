/*
 * Creates a font from a size in tenths of a point.
 */
#include "cfont.h"

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCWSTR face, HDC hdc)
{
    HDC screen = hdc ? hdc : ::GetDC(nullptr);
    LOGFONTW lf = {};
    // Negative asks for character height: 120 tenths at 96 dpi give -16.
    lf.lfHeight = -MulDiv(pointSizeTenths, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    lf.lfCharSet = DEFAULT_CHARSET;
    if (face)
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    if (!hdc)
        ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&lf);
}
