/*
 * Creates the fonts on the first GetInstance call and shares them from then on.
 */
#include "globalfont.h"
#include <wchar.h>

CGlobalFont& CGlobalFont::GetInstance()
{
    static CGlobalFont fonts;
    return fonts;
}

CGlobalFont::CGlobalFont()
{
    LOGFONTW base = {};
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(base), &base, 0))
        base.lfWeight = FW_NORMAL;
    wcsncpy(base.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    base.lfCharSet = ANSI_CHARSET;
    LOGFONTW font = base;
    // A negative height asks for the character height without internal leading, where a positive
    // one means the cell height.
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    m_normal.CreateFontIndirect(&font);
    font.lfWeight = 700;
    m_bold.CreateFontIndirect(&font);
    font.lfHeight = -18;
    m_largeBold.CreateFontIndirect(&font);
}
