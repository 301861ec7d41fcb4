/*
 * Keeps one lazily made set of GDI fonts behind a mutex: a getter calls Instance, which builds the
 * set on first use and registers DestroySharedFonts to free it at process exit.
 */
#include "uifonts.h"
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_fontsLock;
CUiFonts* g_pFonts = nullptr;
// Remembers a delete, so that building the set again does not register the exit handler a second
// time.
bool g_bDestroyed = false;
}  // namespace

CUiFonts::CUiFonts()
{
    LOGFONTW lf = {};
    ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
    lf.lfCharSet = ANSI_CHARSET;
    // A negative height asks for the character height itself, without the internal leading that a
    // positive cell height would include.
    lf.lfHeight = -11;
    lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
    m_hNormal = ::CreateFontIndirectW(&lf);
    LOGFONTW bold = lf;
    bold.lfWeight = FW_BOLD;
    m_hBold = ::CreateFontIndirectW(&bold);
    bold.lfHeight = -18;
    m_hLargeBold = ::CreateFontIndirectW(&bold);
}

CUiFonts::~CUiFonts()
{
    if (m_hNormal)
        ::DeleteObject(m_hNormal);
    if (m_hBold)
        ::DeleteObject(m_hBold);
    if (m_hLargeBold)
        ::DeleteObject(m_hLargeBold);
}

CUiFonts& CUiFonts::Instance()
{
    std::lock_guard<std::mutex> guard(g_fontsLock);
    if (!g_pFonts) {
        g_pFonts = new CUiFonts;
        if (!g_bDestroyed)
            atexit(DestroySharedFonts);
        g_bDestroyed = false;
    }
    return *g_pFonts;
}

HFONT CUiFonts::GetNormalFont() { return Instance().m_hNormal; }
HFONT CUiFonts::GetBoldFont() { return Instance().m_hBold; }
HFONT CUiFonts::GetLargeBoldFont() { return Instance().m_hLargeBold; }

void DestroySharedFonts()
{
    std::lock_guard<std::mutex> guard(g_fontsLock);
    delete g_pFonts;
    g_pFonts = nullptr;
    g_bDestroyed = true;
}
