/*
 * Keeps the row of picture buttons along the top of a video pane: it ties them to the dialog's
 * controls, works out where each one goes and builds the menus that drop down from some of them. A
 * button's row in kBar is also its index in m_buttons, and the lookups by id rest on that match.
 * SetUp has to come first, because a button without a window is looked up as null and left out of
 * the layout. Layouts and menus are worked out afresh from the grid, the window set and the video
 * services; positions go back to the caller and menu choices to the owner window.
 */
#include "video/live/panebuttonbar.h"
#include <algorithm>
#include <utility>
#include "core/langtext.h"
#include "cwinapp.h"
#include "uitheme.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"
#include "video/live/livecell.h"
#include "video/live/panegrid.h"
#include "video/live/panewindows.h"
#include "video/live/videopanelsres.h"
#include "video/live/videownd.h"

namespace {
const int kRightStartStop = 621;
const int kRightSound = 622;
const int kRightDeviceSnapshot = 625;

// The bar in its order: control id, tooltip text, the three pictures given to SetImages.
struct BarButton {
    int id;
    int tipTextId;
    // In the order normal, pressed, hot. A null first picture makes SetUp leave the button without
    // pictures, as for the talk button.
    LPCWSTR images[3];
};
// The row order sets the index in m_buttons, not the place on screen: Layout places by id, so a
// row may move here without moving its button. The size is fixed by kButtons, so adding a row
// means raising that constant too.
const BarButton kBar[CPaneButtonBar::kButtons] = {
    {IDC_PANE_SPLIT1, 16024, {L"dlg_pane_view_1.jpg", L"dlg_pane_view_light_1.jpg", L"dlg_pane_view_over_1.jpg"}},
    {IDC_PANE_SPLIT2, 16025, {L"dlg_pane_view_4.jpg", L"dlg_pane_view_light_4.jpg", L"dlg_pane_view_over_4.jpg"}},
    {IDC_PANE_SPLIT10, 16082, {L"dlg_pane_view_6.jpg", L"dlg_pane_view_light_6.jpg", L"dlg_pane_view_over_6.jpg"}},
    {IDC_PANE_SPLIT11, 16083, {L"dlg_pane_view_8.jpg", L"dlg_pane_view_light_8.jpg", L"dlg_pane_view_over_8.jpg"}},
    {IDC_PANE_SPLIT3, 16026, {L"dlg_pane_view_9.jpg", L"dlg_pane_view_light_9.jpg", L"dlg_pane_view_over_9.jpg"}},
    {IDC_PANE_SPLIT4, 16027, {L"dlg_pane_view_16.jpg", L"dlg_pane_view_light_16.jpg", L"dlg_pane_view_over_16.jpg"}},
    {IDC_PANE_SPLIT6, 16122, {L"dlg_pane_view_36.jpg", L"dlg_pane_view_light_36.jpg", L"dlg_pane_view_over_36.jpg"}},
    {IDC_PANE_SPLIT8, 16123, {L"dlg_pane_view_64.jpg", L"dlg_pane_view_light_64.jpg", L"dlg_pane_view_over_64.jpg"}},
    {IDC_PANE_PAGE_BACK,
     16059,
     {L"dlg_pane_view_page_up.jpg", L"dlg_pane_view_page_up_light.jpg", L"dlg_pane_view_page_up_over.jpg"}},
    {IDC_PANE_PAGE_FORWARD,
     16060,
     {L"dlg_pane_view_page_down.jpg", L"dlg_pane_view_page_down_light.jpg", L"dlg_pane_view_page_down_over.jpg"}},
    {IDC_PANE_RATIO,
     39005,
     {L"dlg_pane_view_size.jpg", L"dlg_pane_view_size_light.jpg", L"dlg_pane_view_size_over.jpg"}},
    {IDC_PANE_MODE,
     39006,
     {L"dlg_pane_view_mode.jpg", L"dlg_pane_view_mode_light.jpg", L"dlg_pane_view_mode_over.jpg"}},
    {IDC_PANE_CAPTURE,
     10016,
     {L"dlg_pane_capture.jpg", L"dlg_pane_capture_light.jpg", L"dlg_pane_view_capture_over.jpg"}},
    {IDC_PANE_CAPTURE_DROP,
     10016,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_SOUND,
     26016,
     {L"dlg_pane_view_sound_close.jpg", L"dlg_pane_view_sound_close_light.jpg", L"dlg_pane_view_sound_close_over.jpg"}},
    {IDC_PANE_START,
     33104,
     {L"dlg_pane_view_start.jpg", L"dlg_pane_view_start_light.jpg", L"dlg_pane_view_start_over.jpg"}},
    {IDC_PANE_START_DROP,
     33104,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_STOP,
     33105,
     {L"dlg_pane_view_stop.jpg", L"dlg_pane_view_stop_light.jpg", L"dlg_pane_view_stop_over.jpg"}},
    {IDC_PANE_STOP_DROP,
     33105,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_TALK, 25023, {nullptr, nullptr, nullptr}},
    {IDC_PANE_FULL_SCREEN,
     69302,
     {L"dlg_pane_full_screen.jpg", L"dlg_pane_full_screen_light.jpg", L"dlg_pane_full_screen_over.jpg"}},
};

// The names are bare file names; the current skin's path is put in front at each call.
void SetSkinImages(CImageButton& button, LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot)
{
    const CString skin = GetSkinPath();
    button.SetImages(skin + normal, skin + pressed, skin + hot);
}

void AppendItem(HMENU menu, UINT id, int textId, bool greyed = false)
{
    AppendMenuW(menu, MF_STRING | (greyed ? MF_GRAYED : 0), id, LangText(textId));
}
}

// Only references are kept, so the grid and the window set must outlive the bar. CLiveViewPane
// ensures this by declaring both before it.
CPaneButtonBar::CPaneButtonBar(const CPaneGrid& grid, const CPaneWindows& windows)
    : m_grid(grid), m_windows(windows), m_splitButtons{}
{
}

// Folds a split's button id and its menu command id into one split code; codes 6 and 8 are reached
// by button id only. 0 means the command is no split, which works because no split has that code.
int CPaneButtonBar::SplitOfCommand(UINT command)
{
    switch (command) {
    case IDC_PANE_SPLIT1:
    case ID_PANE_SPLIT1:
        return 1;
    case IDC_PANE_SPLIT2:
    case ID_PANE_SPLIT2:
        return 2;
    case IDC_PANE_SPLIT3:
    case ID_PANE_SPLIT3:
        return 3;
    case IDC_PANE_SPLIT4:
    case ID_PANE_SPLIT4:
        return 4;
    case IDC_PANE_SPLIT6:
        return 6;
    case IDC_PANE_SPLIT8:
        return 8;
    case IDC_PANE_SPLIT10:
    case ID_PANE_SPLIT10:
        return 10;
    case IDC_PANE_SPLIT11:
    case ID_PANE_SPLIT11:
        return 11;
    default:
        return 0;
    }
}

void CPaneButtonBar::SetUp(CWnd* pane, int split)
{
    for (int i = 0; i < kButtons; ++i) {
        CImageButton& button = m_buttons[i];
        // A control missing from the dialog is skipped: its entry keeps a null window handle, and
        // GetButton then answers null for it.
        if (!button.SubclassDlgItem(kBar[i].id, pane))
            continue;
        if (kBar[i].images[0])
            SetSkinImages(button, kBar[i].images[0], kBar[i].images[1], kBar[i].images[2]);
        button.SetWindowText(LangText(kBar[i].tipTextId));
    }
    m_tips.Attach(pane);
    // The split codes have gaps, so m_splitButtons is indexed by the code itself and the slots
    // between, such as 5 or 7, stay null.
    const int codes[] = {1, 2, 3, 4, 6, 8, 10, 11};
    const int flags = CVideoServices::Get().GetPaneViewFlags();
    for (int code : codes) {
        // Splits 6 and 8 depend on bits 1 and 2 of the view flags. Without its bit the slot stays
        // null and CheckSplitButton passes over that code; Layout tests the same bits before
        // giving the button a place.
        if ((code == 6 && !(flags & 1)) || (code == 8 && !(flags & 2)))
            continue;
        for (int i = 0; i < kButtons; ++i)
            if (SplitOfCommand(kBar[i].id) == code)
                m_splitButtons[code] = &m_buttons[i];
    }
    CheckSplitButton(split, true);
    EnableTalk(false);
}

// Forgets the split buttons without touching their windows. The pointers lead into m_buttons, so
// there is nothing to free, and CheckSplitButton does nothing until SetUp fills them again.
void CPaneButtonBar::Clear()
{
    for (CImageButton*& button : m_splitButtons)
        button = nullptr;
}

// Null for an index out of range and also for a button whose window was never attached, so callers
// need a single test.
CImageButton* CPaneButtonBar::GetButton(int order)
{
    return order >= 0 && order < kButtons && m_buttons[order].m_hWnd ? &m_buttons[order] : nullptr;
}

CImageButton* CPaneButtonBar::GetButtonById(int id)
{
    for (int i = 0; i < kButtons; ++i)
        if (kBar[i].id == id)
            return GetButton(i);
    return nullptr;
}

// Changes this one button only. On a change of split the caller has to uncheck the old code as
// well as check the new one.
void CPaneButtonBar::CheckSplitButton(int split, bool checked)
{
    // The array is indexed by split code up to 11, hence the limit of 12. The null test covers the
    // gaps and the splits that are not offered.
    if (split < 0 || split >= 12 || !m_splitButtons[split] || !m_splitButtons[split]->IsWindow())
        return;
    m_splitButtons[split]->SetToggled(checked ? TRUE : FALSE);
    m_splitButtons[split]->Invalidate(TRUE);
}

void CPaneButtonBar::EnableTalk(bool on)
{
    if (CImageButton* talk = GetButtonById(IDC_PANE_TALK))
        talk->EnableWindow(on ? TRUE : FALSE);
}

// False when the button has no window, in which case no pictures were changed.
bool CPaneButtonBar::SetSoundPictures(bool on)
{
    CImageButton* sound = GetButtonById(IDC_PANE_SOUND);
    if (!sound || !sound->IsWindow())
        return false;
    if (on)
        SetSkinImages(*sound, L"dlg_pane_view_sound_open_over.jpg", L"dlg_pane_view_sound_open_over.jpg",
                      L"dlg_pane_view_sound_open_light.jpg");
    else
        SetSkinImages(*sound, L"dlg_pane_view_sound_close.jpg", L"dlg_pane_view_sound_close_over.jpg",
                      L"dlg_pane_view_sound_close_light.jpg");
    return true;
}

bool CPaneButtonBar::SetFullScreenPictures(bool fullScreen)
{
    CImageButton* button = GetButtonById(IDC_PANE_FULL_SCREEN);
    if (!button || !button->IsWindow())
        return false;
    if (fullScreen)
        SetSkinImages(*button, L"dlg_pane_exit_full_screen.jpg", L"dlg_pane_exit_full_screen.jpg",
                      L"dlg_pane_exit_full_screen_over.jpg");
    else
        SetSkinImages(*button, L"dlg_pane_full_screen.jpg", L"dlg_pane_full_screen_light.jpg",
                      L"dlg_pane_full_screen_over.jpg");
    return true;
}

// Works out places without moving anything: each button that has a window is returned with its
// rectangle, or marked hidden with an empty one. With shown false, or without the page-back
// button, nothing is placed and all come back hidden.
std::vector<CPaneButtonBar::Place> CPaneButtonBar::Layout(HWND pane, bool shown)
{
    const CVideoServices& services = CVideoServices::Get();
    const bool columnMode = m_grid.IsColumnMode();
    std::vector<std::pair<int, RECT>> placed;
    CImageButton* pageBack = GetButtonById(IDC_PANE_PAGE_BACK);
    if (shown && pageBack) {
        RECT area, button;
        ::GetClientRect(pane, &area);
        InflateRect(&area, -1, -1);
        pageBack->GetClientRect(&button);
        // The page-back button's height serves for the whole row, whatever the other buttons
        // measure.
        const int y = area.top + 1, height = button.bottom - button.top;
        const int x0 = area.left + (columnMode ? 1 : 9);
        // Here x is an offset from x0. In a client area starting at 0, x0 is 10, or 2 in column
        // mode.
        auto put = [&](int id, int x, int width) {
            placed.push_back({id, RECT{x0 + x, y, x0 + x + width, y + height}});
        };
        const bool sound = services.HasRight(kRightSound), startStop = services.HasRight(kRightStartStop);
        // Running offset of the next group, so a group left out closes the gap. Six splits at 22
        // each bring it to 132; with neither extra split, page back sits at 132, sound at 302 and
        // the start button at 324.
        int b = 0;
        if (!columnMode) {
            const int splits[] = {IDC_PANE_SPLIT1,  IDC_PANE_SPLIT2, IDC_PANE_SPLIT10,
                                  IDC_PANE_SPLIT11, IDC_PANE_SPLIT3, IDC_PANE_SPLIT4};
            for (int id : splits) {
                put(id, b, 20);
                b += 22;
            }
            const int flags = services.GetPaneViewFlags();
            if (flags & 1) {
                put(IDC_PANE_SPLIT6, b, 20);
                b += 22;
            }
            if (flags & 2) {
                put(IDC_PANE_SPLIT8, b, 20);
                b += 22;
            }
        }
        put(IDC_PANE_PAGE_BACK, b, 20);
        put(IDC_PANE_PAGE_FORWARD, b + 22, 20);
        put(IDC_PANE_RATIO, b + 44, 40);
        put(IDC_PANE_MODE, b + 86, 40);
        put(IDC_PANE_CAPTURE, b + 128, 23);
        put(IDC_PANE_CAPTURE_DROP, b + 151, 17);
        if (sound)
            put(IDC_PANE_SOUND, b + 170, columnMode ? 22 : 20);
        // Without the sound right the 22 units of its slot are dropped, and the start button moves
        // left into its place.
        b += sound ? 192 : 170;
        if (startStop) {
            put(IDC_PANE_START, b, columnMode ? 25 : 23);
            put(IDC_PANE_START_DROP, b + 23, 17);
            put(IDC_PANE_STOP, b + 42, 23);
            put(IDC_PANE_STOP_DROP, b + 65, 17);
            b += 84;
        }
        // Follows whichever groups were placed: offset 408 with six splits, sound and start/stop,
        // or 324 without start/stop.
        if (!columnMode)
            put(IDC_PANE_FULL_SCREEN, b, 20);
    }
    std::vector<Place> places;
    for (int i = 0; i < kButtons; ++i) {
        HWND button = m_buttons[i].m_hWnd;
        if (!button)
            continue;
        // Ids that were given no rectangle end up hidden. That covers the talk button in both
        // modes and the sound, start and stop groups when the right is missing.
        auto at = std::find_if(placed.begin(), placed.end(),
                               [&](const std::pair<int, RECT>& p) { return p.first == kBar[i].id; });
        // Column mode leaves the split buttons where they are, hidden.
        places.push_back(at == placed.end() ? Place{button, false, RECT{}} : Place{button, true, at->second});
    }
    return places;
}

// The caller owns the returned menu and must destroy it. It is the outer menu; the items are in
// its first submenu. Null for a button without a menu or when the resource gives no submenu.
HMENU CPaneButtonBar::BuildDropDown(int buttonId) const
{
    int resource = 0;
    switch (buttonId) {
    case IDC_PANE_MODE:
        resource = IDR_PANE_MODE_MENU;
        break;
    case IDC_PANE_RATIO:
        resource = IDR_PANE_RATIO_MENU;
        break;
    case IDC_PANE_CAPTURE_DROP:
        resource = IDR_PANE_CAPTURE_MENU;
        break;
    case IDC_PANE_START_DROP:
        resource = IDR_PANE_START_MENU;
        break;
    case IDC_PANE_STOP_DROP:
        resource = IDR_PANE_STOP_MENU;
        break;
    default:
        return nullptr;
    }
    HMENU menu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resource));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    // The resource supplies only the popup frame; its items are cleared and rebuilt to match the
    // present rights and state. Position 0 is removed each time because the rest move up.
    while (GetMenuItemCount(popup) > 0)
        RemoveMenu(popup, 0, MF_BYPOSITION);
    const CVideoServices& services = CVideoServices::Get();
    // May be null, so the start and stop entries below test it first and are greyed when there is
    // no active window.
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    int position = 0;
    switch (buttonId) {
    case IDC_PANE_MODE:
        services.AddModeChoice(popup, position, services.GetViewMode());
        break;
    case IDC_PANE_RATIO:
        services.AddRatioChoice(popup, position, services.GetViewSize());
        break;
    case IDC_PANE_CAPTURE_DROP:
        AppendItem(popup, ID_DEV_CAPTURE, 10016);
        if (services.HasRight(kRightDeviceSnapshot))
            AppendItem(popup, ID_DEV_SNAPSHOT, 33031);
        break;
    case IDC_PANE_START_DROP: {
        const bool someIdle = m_windows.AnyIdleWithDevice();
        // Greyed unless the active window is idle and its live cell has a device to start.
        AppendItem(popup, ID_PANE_START_ACTIVE, 33104,
                   !active || active->HasVideo() || !active->GetLiveCell()->HasDevice());
        AppendItem(popup, ID_PANE_START_ALL, 33106, !someIdle);
        break;
    }
    case IDC_PANE_STOP_DROP: {
        const bool someVideo = m_windows.AnyVideo();
        AppendItem(popup, ID_PANE_STOP_ACTIVE, 33105, !active || !active->HasVideo());
        AppendItem(popup, ID_PANE_STOP_ALL, 33107, !someVideo);
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        // Unlike the two stop entries above, the clear entries are offered whether or not video is
        // running.
        AppendItem(popup, ID_PANE_STOP_CLEAR, 33108);
        AppendItem(popup, ID_PANE_STOP_CLEAR_ALL, 33109);
        break;
    }
    }
    return menu;
}

void CPaneButtonBar::ShowDropDown(int buttonId, HWND owner)
{
    CImageButton* button = GetButtonById(buttonId);
    HMENU menu = BuildDropDown(buttonId);
    // Either one can be missing without the other, so a menu already built is still destroyed
    // here.
    if (!button || !menu) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    RECT r;
    button->GetWindowRect(&r);
    // Opens centred under the button: for one from 100 to 140 the middle is 120. The call returns
    // once the menu has closed, and the choice reaches the owner as WM_COMMAND, so the menu can be
    // destroyed straight after.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_CENTERALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, (r.left + r.right) / 2,
                   r.bottom, 0, owner, nullptr);
    DestroyMenu(menu);
}

