#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"

class CMenu;
class CDevBase;

// The running talk, listen and local recording sessions, as the live video code reports them. A
// query that is not set answers "not running", so the menus offer the start entries.
typedef bool (*TalkTargetQueryFn)(LPCWSTR deviceNumber);
typedef bool (*ListenTargetQueryFn)(int deviceId, int channel);
typedef bool (*RecordingQueryFn)(int deviceId, int channel, int streamKind);
struct PopupMenuSessionQueries {
    TalkTargetQueryFn isTalkingTo;
    ListenTargetQueryFn isListeningTo;
    RecordingQueryFn isRecording;
};
void SetPopupMenuSessionQueries(const PopupMenuSessionQueries& queries);

// Fills the context menus of the device tree, the video windows, the panes, the map and the top bar.
// Every operation takes the menu being filled and the running insert position: an entry goes in by
// position at nPos and nPos moves on by one. Whether an entry appears, its text and its check mark
// follow the rights, feature bits, display flags, server switches, settings and the device's state
// of this moment, so callers build their menus anew each time they show them. A null device adds
// nothing. Main thread only; the object has no state.
class CPopupMenuBuilder {
public:
    static CPopupMenuBuilder& GetInstance();

    // Nothing at position 0, so no menu starts with a separator.
    void PopupMenuAddSeparator(CMenu* pMenu, int& nPos);
    // At positions 0 to 2 (0 to 1 for the mode), the running position moves past them.
    void PopupMenuAddViewSizeChoice(CMenu* pMenu, int& nPos, int viewSize);
    void PopupMenuAddViewModeChoice(CMenu* pMenu, int& nPos, int viewMode);
    void PopupMenuAddPreview(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddPreviewAll(CMenu* pMenu, int& nPos);
    void PopupMenuAddTalk(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddListen(CMenu* pMenu, int& nPos, int channel, CDevBase* pDevice);
    void PopupMenuAddDeviceUpgrade(CMenu* pMenu, int& nPos);
    void PopupMenuAddPicturePreview(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddRecord(CMenu* pMenu, int& nPos, int channel, int streamKind, CDevBase* pDevice);
    void PopupMenuAddRecordOnChannels(CMenu* pMenu, int& nPos, int streamKind, CDevBase* pDevice);
    void PopupMenuAddParamConfig(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddVehicleInfo(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddNetflow(CMenu* pMenu, int& nPos, int flag);
    void PopupMenuAddGpsInterval(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddSms(CMenu* pMenu, int& nPos);
    void PopupMenuAddVehicleCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddTextCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddMotionDetect(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddDeviceCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice);
    void PopupMenuAddViewTitle(CMenu* pMenu, int& nPos);
    void PopupMenuAddMapTypes(CMenu* pMenu, int& nPos);
    // Two or more names: a sub-menu with one entry per name (commands from ID_RECORD_PLAY_CHANNEL_FIRST up).
    void PopupMenuAddNameList(CMenu* pMenu, int& nPos, const std::vector<CString>& names);
    void PopupMenuAddTtsTexts(CMenu* pMenu, int& nPos);
    void PopupMenuAddFeeStats(CMenu* pMenu, int& nPos);
    // The top bar's System, Settings and View menus.
    void PopupMenuAddUserMenu(CMenu* pMenu, int& nPos);
    void PopupMenuAddSettingsMenu(CMenu* pMenu, int& nPos);
    void PopupMenuAddViewMenu(CMenu* pMenu, int& nPos, int currentPage);

    // The map component's menu of one vehicle, through MAP_SetVehiMenu and MAP_SetVehiPopMenuName.
    void SetMapVehicleMenu(void* hMap, void* hVehicle, CDevBase* pDevice);
    // The captions of that menu's group 4 in index order, by the user's rights and the device's
    // ability bits: a click there is told apart by the caption at its index.
    void GetMapVehicleAdminTextIds(CDevBase* pDevice, std::vector<int>& adminTextIds);

private:
    CPopupMenuBuilder() = default;
};
