/*
 * Supplies menu builders that add nothing, and swaps in the program's builders through one atomic
 * pointer. A caller can build its popup the same way in both cases.
 */
#include "video/core/videomenus.h"
#include <atomic>

namespace {
const CVideoMenus g_defaults;
std::atomic<const CVideoMenus*> g_installed{nullptr};
}

CVideoMenus::~CVideoMenus() {}

// position stays as it came, so the caller's next own entry takes that same place without a gap.
void CVideoMenus::AddChannelMenuItems(HMENU, int&, int, int, int) const {}
void CVideoMenus::AddModeChoice(HMENU, int&, int) const {}
void CVideoMenus::AddRatioChoice(HMENU, int&, int) const {}
void CVideoMenus::AddMenuSeparator(HMENU, int&) const {}
void CVideoMenus::AddViewTitleItem(HMENU, int&) const {}
void CVideoMenus::AddFileActions(HMENU, int&, const std::vector<CString>&) const {}

const CVideoMenus& CVideoMenus::Get()
{
    const CVideoMenus* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoMenus::Install(const CVideoMenus* menus) { g_installed = menus; }
