/*
 * Adds entries to a popup menu given as a raw handle, by wrapping the handle and passing it to the
 * shared menu builder. The position goes through by reference, so the caller can chain several of
 * these calls on one menu.
 */
#include "shell/shellvideomenus.h"
#include "cmenu.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "shell/popupmenubuilder.h"

void CShellVideoMenus::AddModeChoice(HMENU menu, int& position, int viewMode) const
{
    // Looked up from the handle on each call and not stored here.
    CMenu* wrapper = CMenu::FromHandle(menu);
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewModeChoice(wrapper, position, viewMode);
}

void CShellVideoMenus::AddRatioChoice(HMENU menu, int& position, int ratio) const
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewSizeChoice(wrapper, position, ratio);
}

void CShellVideoMenus::AddMenuSeparator(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddSeparator(CMenu::FromHandle(menu), position);
}

void CShellVideoMenus::AddViewTitleItem(HMENU menu, int& position) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddViewTitle(CMenu::FromHandle(menu), position);
}

void CShellVideoMenus::AddFileActions(HMENU menu, int& position, const std::vector<CString>& names) const
{
    CPopupMenuBuilder::GetInstance().PopupMenuAddNameList(CMenu::FromHandle(menu), position, names);
}

void CShellVideoMenus::AddChannelMenuItems(HMENU menu, int& position, int deviceId, int channel, int mainStream) const
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // An unknown device adds nothing and leaves the position unchanged.
    if (!device)
        return;
    CPopupMenuBuilder& builder = CPopupMenuBuilder::GetInstance();
    CMenu* popup = CMenu::FromHandle(menu);
    // The three calls share one position, so their order matters to the layout. Talk is given the
    // device alone, while listen and record also need the channel.
    builder.PopupMenuAddTalk(popup, position, device);
    builder.PopupMenuAddListen(popup, position, channel, device);
    builder.PopupMenuAddRecord(popup, position, channel, mainStream, device);
}
