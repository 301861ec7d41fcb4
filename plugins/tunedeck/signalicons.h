#pragma once
#include <windows.h>

// The six signal icons of the pages that show a signal level: one to five bars, and the crossed bars
// of no level. Loaded once, destroyed with the holder.
class CSignalIcons {
public:
    CSignalIcons();
    ~CSignalIcons();
    CSignalIcons(const CSignalIcons&) = delete;
    CSignalIcons& operator=(const CSignalIcons&) = delete;

    void Load();
    // The icon of a level of 1 to 5, else the crossed one.
    HICON ForLevel(int level) const;
    // The resource of a level's icon.
    static int IconId(int level);

private:
    HICON m_icons[6];
};
