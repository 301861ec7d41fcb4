#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"

// The entries the program adds to the video layer's popup menus, each advancing position. Until the
// program installs its answers none are added.
class CVideoMenus {
public:
    virtual ~CVideoMenus();

    // The talk, listen and local-record entries of a channel's popup menu.
    virtual void AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel, int mainStream) const;
    // The video window's menu: the display-mode and ratio choices into their popups, the separator
    // (none at position 0) and the window-title entry.
    virtual void AddModeChoice(HMENU menu, int& position, int viewMode) const;
    virtual void AddRatioChoice(HMENU menu, int& position, int ratio) const;
    virtual void AddMenuSeparator(HMENU menu, int& position) const;
    virtual void AddViewTitleItem(HMENU menu, int& position) const;
    // The playback entries of a found file's menu for its channel names: one "play" entry, or a
    // sub-menu of the names whose k-th entry is ID_RECORD_PLAY_CHANNEL_FIRST + k.
    virtual void AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const;

    // The installed menu entries, or the defaults. The caller keeps the object alive while installed.
    static const CVideoMenus& Get();
    static void Install(const CVideoMenus* menus);
};
