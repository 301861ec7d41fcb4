#pragma once
#include "video/core/videomenus.h"

// The program's entries of the video layer's popup menus, from the menu builder.
class CShellVideoMenus : public virtual CVideoMenus {
public:
    void AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel, int mainStream) const override;
    void AddModeChoice(HMENU menu, int& position, int viewMode) const override;
    void AddRatioChoice(HMENU menu, int& position, int ratio) const override;
    void AddMenuSeparator(HMENU menu, int& position) const override;
    void AddViewTitleItem(HMENU menu, int& position) const override;
    void AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const override;
};
