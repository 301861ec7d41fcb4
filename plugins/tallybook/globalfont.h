#pragma once
#include <windows.h>
#include "cfont.h"

// The plug-in's three fonts, made once from the icon-title font with the face "Tahoma" and the ANSI
// character set: normal (-11), bold (-11, 700) and large bold (-18, 700).
class CGlobalFont {
public:
    static CGlobalFont& GetInstance();

    HFONT GetNormal() const { return m_normal; }
    HFONT GetBold() const { return m_bold; }
    HFONT GetLargeBold() const { return m_largeBold; }

private:
    CGlobalFont();
    CFont m_normal;
    CFont m_bold;
    CFont m_largeBold;
};
