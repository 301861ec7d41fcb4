/*
 * Maps a signal level to one of six slots, which index both the resource ids and the loaded icons.
 */
#include "signalicons.h"
#include "cwinapp.h"
#include "tunedeckres.h"

namespace {
// Levels 1 to 5, then no level.
const int kIconIds[6] = {IDI_SIGNAL_1, IDI_SIGNAL_2, IDI_SIGNAL_3, IDI_SIGNAL_4, IDI_SIGNAL_5, IDI_SIGNAL_NONE};
// Level 3 gives 2; 0, 6 and negative levels give 5, so no level indexes outside the arrays.
int Slot(int level) { return level >= 1 && level <= 5 ? level - 1 : 5; }
}  // namespace

CSignalIcons::CSignalIcons()
{
    for (HICON& icon : m_icons)
        icon = nullptr;
}

CSignalIcons::~CSignalIcons()
{
    for (HICON icon : m_icons) {
        if (icon)
            ::DestroyIcon(icon);
    }
}

void CSignalIcons::Load()
{
    // Filled slots are skipped, so a repeated call leaks nothing and retries icons that failed.
    for (int i = 0; i < 6; ++i) {
        if (!m_icons[i])
            m_icons[i] = static_cast<HICON>(
                ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kIconIds[i]), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    }
}

HICON CSignalIcons::ForLevel(int level) const { return m_icons[Slot(level)]; }

int CSignalIcons::IconId(int level) { return kIconIds[Slot(level)]; }
