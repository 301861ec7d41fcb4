/*
 * Binds the plug-in's entries by name and sets them to null, both expanded from the one list that
 * also declares the members.
 */
#include "reelforgelibrary.h"

CReelforgeLibrary::CReelforgeLibrary() { CReelforgeLibrary::ClearExports(); }

// Unloads here because in the base destructor virtual calls no longer reach this class's
// ClearExports.
CReelforgeLibrary::~CReelforgeLibrary() { Unload(); }

int CReelforgeLibrary::ResolveExports()
{
    int bound = 0;
#define VX_ENTRY_BIND(name, ...) bound += Bind(m_pfn##name, "REELFORGE_" #name) ? 1 : 0;
    REELFORGE_ENTRY_LIST(VX_ENTRY_BIND, VX_ENTRY_BIND, VX_ENTRY_BIND, VX_ENTRY_BIND, VX_ENTRY_BIND, VX_ENTRY_BIND,
                         VX_ENTRY_BIND)
#undef VX_ENTRY_BIND
    return bound;
}

int CReelforgeLibrary::ClearExports()
{
#define VX_ENTRY_CLEAR(name, ...) m_pfn##name = nullptr;
    REELFORGE_ENTRY_LIST(VX_ENTRY_CLEAR, VX_ENTRY_CLEAR, VX_ENTRY_CLEAR, VX_ENTRY_CLEAR, VX_ENTRY_CLEAR, VX_ENTRY_CLEAR,
                         VX_ENTRY_CLEAR)
#undef VX_ENTRY_CLEAR
    return 0;
}
