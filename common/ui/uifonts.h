#pragma once
#include <windows.h>

// The three fonts every skinned window writes in, made once per process from the system's
// icon-title font description (ANSI character set, face "Tahoma") and freed at exit.
// Thread-safe; the handles stay valid until DestroySharedFonts.
class CUiFonts {
public:
    static HFONT GetNormalFont();
    static HFONT GetBoldFont();
    static HFONT GetLargeBoldFont();

    virtual ~CUiFonts();

private:
    CUiFonts();
    static CUiFonts& Instance();
    friend void DestroySharedFonts();

    HFONT m_hNormal;
    HFONT m_hBold;
    HFONT m_hLargeBold;
};

// Deletes the shared fonts; runs once (registered for process exit on first use).
void DestroySharedFonts();
