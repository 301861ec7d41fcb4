/*
 * Builds menu entries for devices, views, recordings and the top bar, and fills the map's menu for
 * one vehicle. The CMenu methods share a pattern: test what the entry depends on, insert it at
 * nPos and advance nPos, so a caller chains them over one menu with one counter. Labels are looked
 * up by text id during the call, and start or stop entries are picked by asking the callbacks in
 * g_sessions, the only state kept here. The map methods differ: they address menus and items by
 * fixed index, with no running position.
 */
#include "shell/popupmenubuilder.h"
#include "alarms/alarmcommands.h"
#include "core/clientconfig.h"
#include "cmenu.h"
#include "devices/devbase.h"
#include "geoboard.h"
#include "core/langtext.h"
#include "map/mapcommands.h"
#include "shell/shellcommands.h"
#include "core/useroptions.h"

namespace {
// Stays null until SetPopupMenuSessionQueries replaces all three pointers together. The helpers
// test each pointer before calling it, so menus can be built before anything is registered.
PopupMenuSessionQueries g_sessions = {nullptr, nullptr, nullptr};

// Bits of the device's capability mask.
const int kCapFuel = 1;
// These are bit positions for Capability, not masks: kCapSms = 3 tests the bit worth 8.
const int kCapPower = 2;
const int kCapSms = 3;

bool Right(int id) { return CRightList::GetInstance().HasRight(id); }
bool Feature(int bit) { return CFeatureBits::GetInstance().HasFeature(bit); }
bool Switch(int bit) { return CServerSwitches::GetInstance().HasSwitch(bit); }
bool DisplayFlag(int index) { return CClientOptions::GetInstance().GetFlag(index); }

// This is where a null device is caught. Online, Capability and KindSub dereference the pointer
// without a test, so callers put Usable first in the condition and rely on short-circuit
// evaluation.
bool Usable(const CDevBase* pDevice) { return pDevice && !pDevice->IsServiceExpired(); }
bool Online(const CDevBase* pDevice) { return pDevice->GetOnline() != 0; }
// Shifts the wanted bit down to position 0. An ability of 6 (binary 110) has bits 1 and 2, so fuel
// and power answer true and SMS false.
bool Capability(const CDevBase* pDevice, int bit) { return ((pDevice->GetAbility() >> bit) & 1) != 0; }
bool KindSub(const CDevBase* pDevice, int kind, int sub)
{
    return pDevice->GetProtocolKind() == kind && pDevice->GetSubType() == sub;
}

bool IsTalkingTo(const CDevBase* pDevice)
{
    // Talk sessions are looked up by the device's GetIdno value, while the listen and recording
    // queries below use GetId.
    return g_sessions.isTalkingTo && g_sessions.isTalkingTo(pDevice->GetIdno());
}

bool IsListeningTo(const CDevBase* pDevice, int channel)
{
    return g_sessions.isListeningTo && g_sessions.isListeningTo(pDevice->GetId(), channel);
}

bool IsRecording(const CDevBase* pDevice, int channel, int streamKind)
{
    return g_sessions.isRecording && g_sessions.isRecording(pDevice->GetId(), channel, streamKind);
}

// Leaves the counter alone, so callers that use it directly must advance nPos themselves.
void InsertAt(CMenu* pMenu, int position, const CString& text, UINT command, bool checked)
{
    pMenu->InsertMenu(position, MF_BYPOSITION | (checked ? MF_CHECKED : 0), command, text);
}

// One entry at the running position.
void Add(CMenu* pMenu, int& nPos, const CString& text, UINT command, bool checked = false)
{
    InsertAt(pMenu, nPos, text, command, checked);
    ++nPos;
}

void Add(CMenu* pMenu, int& nPos, int textId, UINT command, bool checked = false)
{
    Add(pMenu, nPos, LangText(textId), command, checked);
}

// A separator without the position-0 test.
void AddSeparatorAlways(CMenu* pMenu, int& nPos)
{
    pMenu->InsertMenu(nPos, MF_SEPARATOR | MF_BYPOSITION);
    ++nPos;
}

// The last argument tells the map whether the menu has items under it; the items themselves are
// set one by one through SetMapItem.
void SetMapMenu(void* hMap, void* hVehicle, int menu, int textId, bool hasItems)
{
    MAP_SetVehiMenu(hMap, hVehicle, menu, LangText(textId), hasItems ? 1 : 0);
}

void SetMapItem(void* hMap, void* hVehicle, int menu, int item, const CString& text)
{
    MAP_SetVehiPopMenuName(hMap, hVehicle, menu, item, text);
}

// Items first..first+n-1 of a map menu: the device's channel names.
void SetMapChannelItems(void* hMap, void* hVehicle, int menu, int first, CDevBase* pDevice)
{
    // With first = 1 and three channels, the names land on items 1, 2 and 3, leaving item 0 to the
    // caller.
    int count = pDevice->GetChannelCount();
    for (int i = 0; i < count; ++i)
        SetMapItem(hMap, hVehicle, menu, first + i, pDevice->GetChannelName(i));
}
}

void SetPopupMenuSessionQueries(const PopupMenuSessionQueries& queries) { g_sessions = queries; }

CPopupMenuBuilder& CPopupMenuBuilder::GetInstance()
{
    static CPopupMenuBuilder builder;
    return builder;
}

void CPopupMenuBuilder::PopupMenuAddSeparator(CMenu* pMenu, int& nPos)
{
    if (nPos != 0)
        AddSeparatorAlways(pMenu, nPos);
}

// Inserts at the top whatever nPos is, pushing existing entries down. If nPos was 2, the old
// entries move to 3 and 4 and nPos becomes 5, still the end of the menu. The third entry is
// checked for every value other than 0 and 1, so exactly one of the three carries the mark.
void CPopupMenuBuilder::PopupMenuAddViewSizeChoice(CMenu* pMenu, int& nPos, int viewSize)
{
    InsertAt(pMenu, 0, LangText(39503), ID_VIEW_SIZE_FILL, viewSize == 0);
    InsertAt(pMenu, 1, LangText(39504), ID_VIEW_SIZE_4_3, viewSize == 1);
    InsertAt(pMenu, 2, LangText(39505), ID_VIEW_SIZE_16_9, viewSize != 0 && viewSize != 1);
    nPos += 3;
}

// Works like the size choice with two entries at the top; every non-zero mode checks the second
// one.
void CPopupMenuBuilder::PopupMenuAddViewModeChoice(CMenu* pMenu, int& nPos, int viewMode)
{
    InsertAt(pMenu, 0, LangText(39501), ID_VIEW_MODE_REALTIME, viewMode == 0);
    InsertAt(pMenu, 1, LangText(39502), ID_VIEW_MODE_SMOOTH, viewMode != 0);
    nPos += 2;
}

// The online state is not tested, so the entry also appears for an offline device.
void CPopupMenuBuilder::PopupMenuAddPreview(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (Usable(pDevice))
        Add(pMenu, nPos, 16007, ID_DEV_PREVIEW);
}

void CPopupMenuBuilder::PopupMenuAddPreviewAll(CMenu* pMenu, int& nPos)
{
    Add(pMenu, nPos, 16008, ID_DEV_PREVIEW_STOP);
}

void CPopupMenuBuilder::PopupMenuAddTalk(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (!Usable(pDevice))
        return;
    // With this feature the entry depends on the right alone: an offline device gets it too, and
    // the session is not asked, so no stop entry appears. The return keeps the normal rules below
    // from adding a second talk entry.
    if (Feature(FeatureBit::kPttIntercom)) {
        if (Right(623))
            Add(pMenu, nPos, 16015, ID_DEV_TALK);
        return;
    }
    if (!Online(pDevice) || !Right(623) || !CClientOptions::GetInstance().IsFlagGWithRight626())
        return;
    // With the device call feature the start entry is offered even while a talk is running,
    // because the feature test comes first and the session query is skipped.
    if (!Feature(FeatureBit::kDeviceCallEdition) && IsTalkingTo(pDevice))
        Add(pMenu, nPos, 16016, ID_DEV_TALK_STOP);
    else
        Add(pMenu, nPos, 16015, ID_DEV_TALK);
}

// Start or stop is decided for this one channel; listening on another channel of the same device
// still leaves the start entry here.
void CPopupMenuBuilder::PopupMenuAddListen(CMenu* pMenu, int& nPos, int channel, CDevBase* pDevice)
{
    if (!Usable(pDevice) || !Online(pDevice) || !Right(624) || !CClientOptions::GetInstance().IsFlagHWithRight624())
        return;
    if (IsListeningTo(pDevice, channel))
        Add(pMenu, nPos, 16067, ID_DEV_LISTEN_STOP);
    else
        Add(pMenu, nPos, 16066, ID_DEV_LISTEN);
}

void CPopupMenuBuilder::PopupMenuAddDeviceUpgrade(CMenu* pMenu, int& nPos)
{
    // The right is tested before the separator goes in, so a user without it gets no stray line.
    // The other groups with a separator keep the same order.
    if (!Right(653))
        return;
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 16079, ID_DEV_UPGRADE);
}

void CPopupMenuBuilder::PopupMenuAddPicturePreview(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (Usable(pDevice) && Right(621))
        Add(pMenu, nPos, 16098, ID_DEV_PICTURES);
}

// The query includes the stream kind, so a recording of the same channel with another kind does
// not turn this into the stop entry.
void CPopupMenuBuilder::PopupMenuAddRecord(CMenu* pMenu, int& nPos, int channel, int streamKind, CDevBase* pDevice)
{
    if (!Usable(pDevice) || !Online(pDevice) || !Right(627))
        return;
    if (IsRecording(pDevice, channel, streamKind))
        Add(pMenu, nPos, 16069, ID_DEV_RECORD_STOP);
    else
        Add(pMenu, nPos, 16068, ID_DEV_RECORD);
}

// Offers both entries when the channels are mixed. With four channels and one recording, start and
// stop both appear; with all four recording, only stop; with no channels, neither.
void CPopupMenuBuilder::PopupMenuAddRecordOnChannels(CMenu* pMenu, int& nPos, int streamKind, CDevBase* pDevice)
{
    if (!Usable(pDevice) || !Online(pDevice) || !Right(627))
        return;
    int count = pDevice->GetChannelCount();
    bool anyIdle = false;
    bool anyRecording = false;
    for (int channel = 0; channel < count; ++channel) {
        if (IsRecording(pDevice, channel, streamKind))
            anyRecording = true;
        else
            anyIdle = true;
    }
    if (anyIdle)
        Add(pMenu, nPos, 16096, ID_DEV_RECORD_ALL);
    if (anyRecording)
        Add(pMenu, nPos, 16097, ID_DEV_RECORD_ALL_STOP);
}

void CPopupMenuBuilder::PopupMenuAddParamConfig(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (!Usable(pDevice) || !Online(pDevice) || !Right(651))
        return;
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 16080, ID_DEV_PARAM);
    // The extra entry joins the same group and needs protocol kind 1 together with sub-type 6; one
    // of the two is not enough.
    if (KindSub(pDevice, 1, 6))
        Add(pMenu, nPos, 16100, ID_DEV_PARAM_EXT);
}

void CPopupMenuBuilder::PopupMenuAddVehicleInfo(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (!Feature(FeatureBit::kStandardEdition) && Usable(pDevice) && Right(652) && pDevice->GetType() != 2)
        Add(pMenu, nPos, 16078, ID_DEV_VEHICLE_INFO);
}

// Takes no device, so only the right and the server switch decide. A zero flag leaves the
// statistics entry and drops the configuration entry.
void CPopupMenuBuilder::PopupMenuAddNetflow(CMenu* pMenu, int& nPos, int flag)
{
    if (!Right(654) || !Switch(3))
        return;
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 68000, ID_DEV_TRAFFIC_STATS);
    if (flag != 0)
        Add(pMenu, nPos, 68001, ID_DEV_TRAFFIC_CONFIG);
}

void CPopupMenuBuilder::PopupMenuAddGpsInterval(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (Usable(pDevice) && Online(pDevice) && Right(656) && pDevice->GetType() != 3)
        Add(pMenu, nPos, 64007, ID_DEV_GPS_INTERVAL);
}

void CPopupMenuBuilder::PopupMenuAddSms(CMenu* pMenu, int& nPos)
{
    // Tested here as well as in PopupMenuAddVehicleCommands, because this method can be called on
    // its own.
    if (Right(656))
        Add(pMenu, nPos, 16076, ID_DEV_SMS);
}

// Adds up to three groups, each led by a separator and tied to one ability bit. With ability 6 and
// nPos 4, the fuel group takes positions 4 to 6 and the power group 7 to 9, and nPos ends at 10.
void CPopupMenuBuilder::PopupMenuAddVehicleCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (!Usable(pDevice) || !Online(pDevice) || !Right(656))
        return;
    if (Capability(pDevice, kCapSms)) {
        // Goes in even at position 0, unlike the separators of the two groups below.
        AddSeparatorAlways(pMenu, nPos);
        PopupMenuAddSms(pMenu, nPos);
    }
    if (Capability(pDevice, kCapFuel)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 16070, ID_DEV_CUT_OIL);
        Add(pMenu, nPos, 16071, ID_DEV_RESTORE_OIL);
    }
    if (Capability(pDevice, kCapPower)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 16072, ID_DEV_POWER_OFF);
        Add(pMenu, nPos, 16073, ID_DEV_POWER_ON);
    }
}

void CPopupMenuBuilder::PopupMenuAddTextCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    // Needs server switch 1 in addition to the right, the online state and an edition other than
    // the standard one.
    if (Feature(FeatureBit::kStandardEdition) || !Usable(pDevice) || !Online(pDevice) || !Right(656) || !Switch(1))
        return;
    AddSeparatorAlways(pMenu, nPos);
    Add(pMenu, nPos, 16074, ID_DEV_RESTART);
    Add(pMenu, nPos, 16075, ID_DEV_FACTORY_RESET);
}

void CPopupMenuBuilder::PopupMenuAddMotionDetect(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (Usable(pDevice) && Online(pDevice) && Right(655))
        Add(pMenu, nPos, 67000, ID_DEV_MOTION_DETECT);
}

// The first group depends on the device model and the next two on settings; the mileage entry
// comes last for every device that passes the first test. Each group brings its own separator, so
// leaving one out does not put two lines together.
void CPopupMenuBuilder::PopupMenuAddDeviceCommands(CMenu* pMenu, int& nPos, CDevBase* pDevice)
{
    if (Feature(FeatureBit::kStandardEdition) || !Usable(pDevice) || !Online(pDevice) || !Right(656))
        return;
    if (KindSub(pDevice, 1, 4)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 64100, ID_DEV_SLEEP);
        Add(pMenu, nPos, 64101, ID_DEV_WAKE_UP);
        Add(pMenu, nPos, 64102, ID_DEV_DEVICE_RECORD);
        Add(pMenu, nPos, 64103, ID_DEV_DEVICE_RECORD_STOP);
    }
    CClientConfig& config = GetAppSettings();
    if (config.Switches().GetDevLogOpen() != 0) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 64104, ID_DEV_LOG_ON);
        Add(pMenu, nPos, 64105, ID_DEV_LOG_OFF);
    }
    if (config.Switches().GetFormatHdd() != 0) {
        PopupMenuAddSeparator(pMenu, nPos);
        CString format = LangText(64108);
        // Disks are numbered from 1 in the caption, giving the translated text followed by 1 or 2,
        // and each number has its own command. GetString is needed because Format takes variable
        // arguments and expects a plain character pointer for %s.
        for (int disk = 1; disk <= 2; ++disk) {
            CString text;
            text.Format(L"%s %d", format.GetString(), disk);
            Add(pMenu, nPos, text, disk == 1 ? ID_DEV_FORMAT_DISK1 : ID_DEV_FORMAT_DISK2);
        }
    }
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 64109, ID_DEV_CLEAR_MILEAGE);
}

// The state shows in the caption instead of a check mark; both captions send the same command.
void CPopupMenuBuilder::PopupMenuAddViewTitle(CMenu* pMenu, int& nPos)
{
    Add(pMenu, nPos, GetAppSettings().GetShowViewTitle() ? 16121 : 16120, ID_VIEW_TITLES);
}

void CPopupMenuBuilder::PopupMenuAddMapTypes(CMenu* pMenu, int& nPos)
{
    // The offline entry sits at position 2 but stands for type 3. For a type other than 0, 1 or 3,
    // no entry is checked.
    int type = GetAppSettings().Map().GetMapType();
    InsertAt(pMenu, 0, LangText(39506), ID_MAP_TYPE_STANDARD, type == 0);
    InsertAt(pMenu, 1, LangText(39507), ID_MAP_TYPE_SATELLITE, type == 1);
    InsertAt(pMenu, 2, LangText(39521), ID_MAP_TYPE_OFFLINE, type == 3);
    nPos += 3;
}

void CPopupMenuBuilder::PopupMenuAddNameList(CMenu* pMenu, int& nPos, const std::vector<CString>& names)
{
    // An empty list and a single name both give one plain play entry, with its own command instead
    // of one from the channel range.
    if (names.size() < 2) {
        Add(pMenu, nPos, 27056, ID_RECORD_PLAY);
        return;
    }
    HMENU hList = ::CreatePopupMenu();
    if (!hList)
        return;
    // The id carries the index: for three names the commands are the first id, plus 1 and plus 2,
    // so a handler finds the name by subtracting the first id. Reordering the names changes what
    // each command means.
    UINT command = ID_RECORD_PLAY_CHANNEL_FIRST;
    for (const CString& name : names)
        ::AppendMenuW(hList, MF_STRING, command++, name);
    // The menu owns the sub-menu from here on and destroys it with itself.
    if (!pMenu->InsertMenu(nPos, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(hList), LangText(27051))) {
        ::DestroyMenu(hList);
        // Nothing was inserted, so nPos stays and the next entry takes this position.
        return;
    }
    ++nPos;
}

void CPopupMenuBuilder::PopupMenuAddTtsTexts(CMenu* pMenu, int& nPos)
{
    bool any = false;
    // Empty texts are skipped but keep their number. If only texts 0 and 3 are filled, their
    // commands are the first id and the first id plus 3, so the command still gives the settings
    // index.
    for (int i = 0; i < 5; ++i) {
        CString text = GetAppSettings().GetTtsText(i);
        if (text.IsEmpty())
            continue;
        Add(pMenu, nPos, text, ID_CHAT_PRESET_FIRST + i);
        any = true;
    }
    // The line divides the texts from the settings entry, so it is left out when all five are
    // empty.
    if (any)
        PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 37023, ID_CHAT_PRESET_SETTINGS);
}

void CPopupMenuBuilder::PopupMenuAddFeeStats(CMenu* pMenu, int& nPos)
{
    if (!Feature(FeatureBit::kStandardEdition))
        Add(pMenu, nPos, LangText(20013) + LangText(10026), ID_DEV_FEE_STATS);
}

// Needs no rights. Starting from nPos 0, the entries stand at 0, 2 and 4 with separators between
// them, and nPos ends at 5.
void CPopupMenuBuilder::PopupMenuAddUserMenu(CMenu* pMenu, int& nPos)
{
    Add(pMenu, nPos, 33042, ID_TOP_CHANGE_PASSWORD);
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 33020, ID_APP_ABOUT);
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 33002, ID_TOP_EXIT);
}

void CPopupMenuBuilder::PopupMenuAddSettingsMenu(CMenu* pMenu, int& nPos)
{
    if (Right(663))
        Add(pMenu, nPos, 33032, ID_TOP_SYSTEM_SETTINGS);
    if (Right(664)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 33035, ID_TOP_LOCAL_RECORDINGS);
    }
    if (Right(661)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 33018, ID_TOP_ALARM_LINKAGE);
    }
    if (Right(662)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 69000, ID_TOP_ALARM_SHIELD);
    }
    if (!Feature(FeatureBit::kStandardEdition)) {
        PopupMenuAddSeparator(pMenu, nPos);
        Add(pMenu, nPos, 27086, ID_TOP_OIL_CALIBRATION);
    }
}

void CPopupMenuBuilder::PopupMenuAddViewMenu(CMenu* pMenu, int& nPos, int currentPage)
{
    const CClientOptions& options = CClientOptions::GetInstance();
    // The entries are not in page-number order, so each compares currentPage with its own number.
    // Without this flag only the video page is offered, and no entry of this block is checked
    // unless currentPage is 0.
    if (options.GetFlagD()) {
        Add(pMenu, nPos, 10006, ID_TOP_PAGE_MAP, currentPage == 1);
        Add(pMenu, nPos, 10007, ID_TOP_PAGE_VIDEO, currentPage == 0);
        Add(pMenu, nPos, 10023, ID_TOP_PAGE_MAP_VIDEO, currentPage == 3);
        Add(pMenu, nPos, 10008, ID_TOP_PAGE_VIDEO_MAP, currentPage == 2);
    } else {
        Add(pMenu, nPos, 10007, ID_TOP_PAGE_VIDEO, currentPage == 0);
    }

    // One separator before the first of the page entries that appears.
    bool separated = false;
    // Captures by reference, so the first page that passes its test adds the line and the later
    // ones see separated already set. If none passes, no line is added.
    auto addPage = [&](int textId, UINT command, int page) {
        if (!separated) {
            PopupMenuAddSeparator(pMenu, nPos);
            separated = true;
        }
        Add(pMenu, nPos, textId, command, currentPage == page);
    };
    if (Right(631) && options.GetFlag4())
        addPage(10024, ID_TOP_PAGE_TRACK, 4);
    if (Right(641))
        addPage(69311, ID_TOP_PAGE_RECORDS, 5);
    if (options.GetFlag11())
        addPage(69312, ID_TOP_PAGE_REPORTS, 6);

    PopupMenuAddSeparator(pMenu, nPos);
    // This check mark shows whether the list is switched on and does not depend on currentPage.
    Add(pMenu, nPos, 10011, ID_TOP_EVENT_LIST, options.GetEventListFlag() != 0);
    PopupMenuAddSeparator(pMenu, nPos);
    Add(pMenu, nPos, 33027, ID_VIEW_FULL_SCREEN);
}

// Menus 0 to 4 have fixed meanings, so a missing right skips the calls for its menu without moving
// the later ones to other numbers. For an unusable device or a type outside 1 to 3, the map is not
// called at all.
void CPopupMenuBuilder::SetMapVehicleMenu(void* hMap, void* hVehicle, CDevBase* pDevice)
{
    if (!Usable(pDevice))
        return;
    int type = pDevice->GetType();
    if (type != 1 && type != 2 && type != 3)
        return;
    // Type 2 gets menus 0 and 3 as single entries without channel items; the listen menu lists
    // channels for all three types.
    bool mobile = type == 2;

    if (Right(621)) {
        SetMapMenu(hMap, hVehicle, 0, 16081, !mobile);
        if (!mobile)
            SetMapChannelItems(hMap, hVehicle, 0, 0, pDevice);
    }
    if (Right(623))
        SetMapMenu(hMap, hVehicle, 1, 25023, false);
    if (Right(624)) {
        SetMapMenu(hMap, hVehicle, 2, 25024, true);
        // Item 0 is a fixed caption, so channel i sits at item i + 1, unlike menus 0 and 3 where
        // item and channel number agree.
        SetMapItem(hMap, hVehicle, 2, 0, LangText(25051));
        SetMapChannelItems(hMap, hVehicle, 2, 1, pDevice);
    }
    SetMapMenu(hMap, hVehicle, 3, 10033, !mobile);
    if (!mobile)
        SetMapChannelItems(hMap, hVehicle, 3, 0, pDevice);

    // Menu 4: the device's administration entries, by the rights held, at consecutive indices.
    bool commands = Right(656);
    bool fuel = commands && Capability(pDevice, kCapFuel);
    bool power = commands && Capability(pDevice, kCapPower);
    bool shown;
    if (type == 1)
        shown = Right(652) || Right(651) || Right(653) || fuel || power;
    else
        shown = type == 3 ? (Right(651) || Right(653) || commands) : (Right(651) || Right(653) || fuel || power);
    if (!shown)
        return;
    std::vector<int> textIds;
    // Taking the list from the same method that resolves a click keeps index and caption in step.
    // A caption added only here would shift the meaning of the items after it.
    GetMapVehicleAdminTextIds(pDevice, textIds);
    SetMapMenu(hMap, hVehicle, 4, 34006, true);
    for (size_t i = 0; i < textIds.size(); ++i)
        SetMapItem(hMap, hVehicle, 4, static_cast<int>(i), LangText(textIds[i]));
}

// Indices depend on the rights held. For type 1 with rights 651 and 656 and the fuel bit, the list
// is 60014, 16070, 16071; adding right 653 puts 16079 at index 1 and moves 16070 to index 2. The
// list is cleared first, so an unusable device gives an empty one.
void CPopupMenuBuilder::GetMapVehicleAdminTextIds(CDevBase* pDevice, std::vector<int>& adminTextIds)
{
    adminTextIds.clear();
    if (!Usable(pDevice))
        return;
    const bool commands = Right(656);
    if (Right(652) && pDevice->GetType() == 1)
        adminTextIds.push_back(39781);
    if (Right(651))
        adminTextIds.push_back(60014);
    if (Right(653))
        adminTextIds.push_back(16079);
    // The fuel and power captions are for type 1 only; for other types the list ends here.
    if (pDevice->GetType() != 1)
        return;
    if (commands && Capability(pDevice, kCapFuel)) {
        adminTextIds.push_back(16070);
        adminTextIds.push_back(16071);
    }
    if (commands && Capability(pDevice, kCapPower)) {
        adminTextIds.push_back(16072);
        adminTextIds.push_back(16073);
    }
}
