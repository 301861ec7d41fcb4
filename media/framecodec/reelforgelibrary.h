#pragma once
#include "pluginlibrary.h"
#include "reelforge.h"

// The player plug-in's module and its 70 entries, bound by name; an entry the file lacks stays null,
// and every entry is null again after unloading.
class CReelforgeLibrary : public CPluginLibrary {
public:
    CReelforgeLibrary();
    ~CReelforgeLibrary() override;

    // Number of entries bound.
    int ResolveExports() override;
    int ClearExports() override;

#define VX_ENTRY_MEMBER(name, ...) PFN_REELFORGE_##name m_pfn##name;
    REELFORGE_ENTRY_LIST(VX_ENTRY_MEMBER, VX_ENTRY_MEMBER, VX_ENTRY_MEMBER, VX_ENTRY_MEMBER, VX_ENTRY_MEMBER,
                         VX_ENTRY_MEMBER, VX_ENTRY_MEMBER)
#undef VX_ENTRY_MEMBER
};
