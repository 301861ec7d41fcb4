// The live-view pane's button bar under Xvfb: the buttons in their order and places with their
// pictures and tooltips, the drop-down menus, the start, stop and talk commands on live windows fed by
// the RTSP fake, and the boxes that refuse: no permission and the 65th local recording.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "celltesthelpers.h"
#include "video/control/controlpanel.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "langtable.h"
#include "video/live/liveviewpane.h"
#include "messageboxdlg.h"
#include "video/live/realtimesessionregistry.h"
#include "tempfolder.h"
#include "uiimage.h"
#include "video/core/videocommands.h"
#include "video/live/videopanelsres.h"
#include "video/live/videownd.h"
#include "windowtext.h"

using namespace VideoTest;

namespace {
// The talk and listen requests and the PTZ lights the video layer hands the control panel.
class RecordingPanel : public CControlPanel {
public:
    void OpenVoiceTab(int deviceId, int mode, int channel) override
    {
        calls.push_back(L"open " + Triple(deviceId, mode, channel));
    }
    void StopVoice(int deviceId) override { calls.push_back(L"stop " + std::to_wstring(deviceId)); }
    void SetPtzSwitchState(int light, int wiper, int extra) override
    {
        calls.push_back(L"ptz " + Triple(light, wiper, extra));
    }
    static std::wstring Triple(int a, int b, int c)
    {
        return std::to_wstring(a) + L"," + std::to_wstring(b) + L"," + std::to_wstring(c);
    }
    std::vector<std::wstring> calls;
};

class BarServices : public Services {
public:
    CControlPanel* GetControlPanel() const override { return panel; }
    void CaptureAndSaveSnapshot(int deviceId, int channel) const override
    {
        snapshots.push_back(RecordingPanel::Triple(deviceId, channel, 0));
    }
    bool IsFullScreen() const override { return fullScreen; }
    void ToggleFullScreen() const override { fullScreen = !fullScreen; }
    bool IsLiveSoundOn() const override { return soundOn; }
    void SetLiveSoundOn(bool on) const override { soundOn = on; }
    void AddRatioChoice(HMENU menu, int& position, int) const override
    {
        for (UINT id : {32910u, 32912u, 32911u})
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, id, L"r");
    }
    CControlPanel* panel = nullptr;
    mutable std::vector<std::wstring> snapshots;
    mutable bool soundOn = false;
    mutable bool fullScreen = false;
};

// The bar in its order: id, tooltip text, x from the bar's start and width (split 3, all rights, 16
// windows; -1 for the buttons not shown).
struct BarSlot {
    int id;
    const wchar_t* tip;
    int x, width;
};
const BarSlot kSlots[21] = {
    {1004, L"One", 0, 20},        {1005, L"Four", 22, 20},      {1008, L"Six", 44, 20},
    {1009, L"Eight", 66, 20},     {1006, L"Nine", 88, 20},      {1007, L"Sixteen", 110, 20},
    {1403, L"Thirty-six", -1, 0}, {1402, L"Sixty-four", -1, 0}, {1010, L"Back", 132, 20},
    {1011, L"Forward", 154, 20},  {1012, L"Ratio", 176, 40},    {1013, L"Mode", 218, 40},
    {1014, L"Capture", 260, 23},  {1091, L"Capture", 283, 17},  {1015, L"Sound", 302, 20},
    {1017, L"Start", 324, 23},    {1089, L"Start", 347, 17},    {1018, L"Stop", 366, 23},
    {1090, L"Stop", 389, 17},     {1016, L"Talk", -1, 0},       {1412, L"Full screen", 408, 20},
};

const char kLanguage[] =
    "[STRING]\r\n16024=One\r\n16025=Four\r\n16082=Six\r\n16083=Eight\r\n16026=Nine\r\n16027=Sixteen\r\n"
    "16122=Thirty-six\r\n16123=Sixty-four\r\n16059=Back\r\n16060=Forward\r\n39005=Ratio\r\n39006=Mode\r\n"
    "10016=Capture\r\n26016=Sound\r\n33104=Start\r\n33105=Stop\r\n25023=Talk\r\n69302=Full screen\r\n"
    "33031=Device snapshot\r\n33106=Start all\r\n33107=Stop all\r\n33108=Stop and forget\r\n"
    "33109=Stop all and forget\r\n35104=No permission for this\r\n39704=At most %d recordings\r\n"
    "10001=OK\r\n16004=lost\r\n16033=failed\r\n31066=Video\r\n";

bool Near(COLORREF c, int r, int g, int b)
{
    return std::abs(GetRValue(c) - r) < 16 && std::abs(GetGValue(c) - g) < 16 && std::abs(GetBValue(c) - b) < 16;
}

// The texts of a plain system box's static controls.
std::vector<std::wstring> StaticTexts(HWND box)
{
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        const std::wstring text = ::WindowText(child);
        if (_wcsicmp(cls, L"Static") == 0 && text[0])
            texts.push_back(text);
    }
    return texts;
}

// Whether a skinned message box shows exactly this message: its drawing compared with the drawing
// of the same box given the message.
bool SkinnedBoxShows(HWND box, const wchar_t* message)
{
    auto* dlg = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box));
    if (!dlg)
        return false;
    RECT rc;
    GetClientRect(box, &rc);
    auto draw = [&](MemoryPicture& picture) { dlg->DrawExtra(picture.Dc()); };
    MemoryPicture shown(rc.right, rc.bottom, RGB(255, 255, 255));
    draw(shown);
    dlg->SetMessage(message);
    MemoryPicture expected(rc.right, rc.bottom, RGB(255, 255, 255));
    draw(expected);
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x)
            if (shown.Pixel(x, y) != expected.Pixel(x, y))
                return false;
    return true;
}

// Item ids of a menu (a separator as 0) and the ids greyed.
std::vector<int> Items(HMENU menu, std::vector<int>* greyed = nullptr)
{
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        int id = static_cast<int>(GetMenuItemID(menu, i));
        ids.push_back(id == -1 ? -1 : id);
        if (greyed && id != 0 && (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED))
            greyed->push_back(id);
    }
    return ids;
}

class PaneBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartGdiPlus());
        GetServices().Reset();
        m_services.userFolder = m_user.Path();
        m_services.panel = &m_panel;
        CVideoServices::Install(&m_services);
        AddTestDevices();
        TempFolder::WriteFile(m_lang.File(L"lang.ini"), kLanguage);
        CLangTable::GetInstance()->SetLanguageFile(m_lang.File(L"lang.ini").c_str());
        m_host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 820, 660, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        m_hostWnd.Attach(m_host);
        m_pane.reset(new CLiveViewPane(0, 1));
        ASSERT_TRUE(m_pane->Create(&m_hostWnd));
        m_pane->MoveWindow(0, 0, 802, 642, TRUE);
        m_pane->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        m_pane.reset();
        m_hostWnd.Detach();
        DestroyWindow(m_host);
        CRealtimeSessionRegistry::GetInstance().RemoveAll();
        CVideoServices::Install(&GetServices());
        Pump();
    }
    HWND Button(int id) const { return GetDlgItem(m_pane->m_hWnd, id); }
    void Click(int id) { SendMessageW(Button(id), BM_CLICK, 0, 0); }
    // A button's rectangle in the pane's client coordinates.
    RECT Place(int id) const
    {
        RECT r;
        GetWindowRect(Button(id), &r);
        MapWindowPoints(nullptr, m_pane->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // A button drawn into a memory picture as the pane's owner-draw asks it to: the pixel at (x, y).
    static COLORREF FaceOf(CImageButton* button, int* darkPixels = nullptr, int x = 2, int y = 2)
    {
        RECT rc;
        button->GetClientRect(&rc);
        MemoryPicture picture(rc.right, rc.bottom, RGB(0, 255, 0));
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(button->GetDlgCtrlID());
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = button->m_hWnd;
        item.hDC = picture.Dc();
        item.rcItem = rc;
        button->DrawItem(&item);
        if (darkPixels) {
            *darkPixels = 0;
            for (int y = 0; y < rc.bottom; ++y)
                for (int x = 0; x < rc.right; ++x)
                    *darkPixels += GetRValue(picture.Pixel(x, y)) < 120;
        }
        return picture.Pixel(x, y);
    }
    std::vector<int> DropDown(int id, std::vector<int>* greyed = nullptr)
    {
        HMENU menu = m_pane->GetBar().BuildDropDown(id);
        std::vector<int> ids = menu ? Items(GetSubMenu(menu, 0), greyed) : std::vector<int>{};
        if (menu)
            DestroyMenu(menu);
        return ids;
    }
    static FakeRtspScript Endless()
    {
        FakeRtspScript script;
        script.loops = 1000;
        script.frameIntervalMs = 40;
        return script;
    }

    BarServices m_services;
    RecordingPanel m_panel;
    TempFolder m_lang, m_user;
    HWND m_host = nullptr;
    CWnd m_hostWnd;
    std::unique_ptr<CLiveViewPane> m_pane;
};

// The 21 buttons in the template's order, each with its language text as tooltip; the shown ones in
// one row above the windows at their places, with their skin pictures; the current split's button
// drawn checked, and a click on another split button moves the check and the layout.
TEST_F(PaneBar, ButtonsInOrderWithPicturesAndTips)
{
    std::vector<int> order;
    for (HWND child = GetWindow(m_pane->m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        if (_wcsicmp(cls, L"Button") == 0)
            order.push_back(GetDlgCtrlID(child));
    }
    std::vector<int> expected;
    for (const BarSlot& slot : kSlots)
        expected.push_back(slot.id);
    EXPECT_EQ(expected, order);

    CRichTipWnd& tip = m_pane->GetBar().GetTipHost().GetTipWnd();
    EXPECT_EQ(21, tip.GetToolCount());
    for (int i = 0; i < 21; ++i) {
        const BarSlot& slot = kSlots[i];
        ASSERT_EQ(m_pane->GetBar().GetButton(i), m_pane->GetBar().GetButtonById(slot.id));
        CString text;
        EXPECT_TRUE(tip.GetToolText(Button(slot.id), nullptr, text)) << slot.id;
        EXPECT_EQ(std::wstring(slot.tip), text.GetString()) << slot.id;
        EXPECT_EQ(slot.x >= 0, IsWindowVisible(Button(slot.id)) != FALSE) << slot.id;
        if (slot.x < 0)
            continue;
        RECT r = Place(slot.id);
        EXPECT_EQ(10 + slot.x, r.left) << slot.id;
        EXPECT_EQ(slot.width, r.right - r.left) << slot.id;
        EXPECT_EQ(2, r.top) << slot.id;
        EXPECT_EQ(22, r.bottom - r.top) << slot.id << ": the pictures' height";
        EXPECT_TRUE(m_pane->GetBar().GetButtonById(slot.id)->GetImage(CImageButton::kNormal)->IsValid()) << slot.id;
    }
    EXPECT_FALSE(IsWindowEnabled(Button(IDC_PANE_TALK))) << "no live video in the active window";
    RECT first;
    GetWindowRect(m_pane->GetWindow(0)->m_hWnd, &first);
    MapWindowPoints(nullptr, m_pane->m_hWnd, reinterpret_cast<POINT*>(&first), 2);
    EXPECT_EQ(1 + 25 + 8, first.top) << "the windows start below the bar's row";

    // Split 3 is checked: the light face; the others the normal one with a dark glyph.
    int dark = 0;
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SPLIT3)), 0xa7, 0x6f, 0x16));
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SPLIT2), &dark), 0xdc, 0xdc, 0xdc));
    EXPECT_GT(dark, 20) << "the 2 x 2 glyph";
    Click(IDC_PANE_SPLIT2);
    EXPECT_EQ(2, m_pane->GetSplit());
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SPLIT2)), 0xa7, 0x6f, 0x16));
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SPLIT3)), 0xdc, 0xdc, 0xdc));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i < 4, m_pane->GetWindow(i)->IsWindowVisible() != FALSE) << i;
    Click(IDC_PANE_SPLIT1);
    EXPECT_EQ(1, m_pane->GetSplit());
    m_pane->SendMessage(WM_COMMAND, ID_PANE_SPLIT10, 0);
    EXPECT_EQ(10, m_pane->GetSplit()) << "the grid menu's split 10";

    // The sound button shows the open pictures once sound is on.
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SOUND)), 0xdc, 0xdc, 0xdc));
    Click(IDC_PANE_SOUND);
    EXPECT_TRUE(m_services.soundOn);
    EXPECT_TRUE(Near(FaceOf(m_pane->GetBar().GetButtonById(IDC_PANE_SOUND)), 0xf4, 0xe2, 0xc4));

    // Full screen: the bar goes; the button's pictures turn to the exit ones (corners pointing in).
    CImageButton* full = m_pane->GetBar().GetButtonById(IDC_PANE_FULL_SCREEN);
    EXPECT_LT(GetRValue(FaceOf(full, nullptr, 4, 5)), 140) << "an outward corner";
    Click(IDC_PANE_FULL_SCREEN);
    ASSERT_TRUE(m_services.fullScreen);
    m_pane->UpdateFullScreenButton();
    EXPECT_GT(GetRValue(FaceOf(full, nullptr, 4, 5)), 190) << "no outward corner";
    EXPECT_LT(GetRValue(FaceOf(full, nullptr, 8, 6)), 140) << "an inward corner";
    for (const BarSlot& slot : kSlots)
        EXPECT_FALSE(IsWindowVisible(Button(slot.id))) << slot.id;
    m_services.fullScreen = false;
    m_pane->UpdateFullScreenButton();
    EXPECT_TRUE(IsWindowVisible(Button(IDC_PANE_FULL_SCREEN)));

    // Column mode: no split buttons, the row starts one pixel in, no full-screen button.
    m_pane->SetColumnMode(true);
    EXPECT_FALSE(IsWindowVisible(Button(IDC_PANE_SPLIT1)));
    EXPECT_FALSE(IsWindowVisible(Button(IDC_PANE_FULL_SCREEN)));
    EXPECT_EQ(2, Place(IDC_PANE_PAGE_BACK).left);
    EXPECT_EQ(22, Place(IDC_PANE_SOUND).right - Place(IDC_PANE_SOUND).left);
    EXPECT_EQ(2 + 192, Place(IDC_PANE_START).left);
    EXPECT_EQ(25, Place(IDC_PANE_START).right - Place(IDC_PANE_START).left);

    // The single-view host's pane has no bar; its windows take the row.
    CLiveViewPane single(1, 0);
    ASSERT_TRUE(single.Create(&m_hostWnd));
    single.MoveWindow(0, 0, 400, 300, TRUE);
    single.ShowWindow(SW_SHOW);
    ASSERT_TRUE(single.IsWindowVisible());
    for (const BarSlot& slot : kSlots)
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(single.m_hWnd, slot.id))) << slot.id;
    single.SelectWindow(0);
    RECT top;
    GetWindowRect(single.GetWindow(0)->m_hWnd, &top);
    MapWindowPoints(nullptr, single.m_hWnd, reinterpret_cast<POINT*>(&top), 2);
    EXPECT_EQ(1 + 8, top.top);
}

// Without rights 621 and 622 the sound, start and stop buttons go; the start command still checks the
// right and shows the no-permission text, and so does an idle window's play button; the capture
// drop-down then offers no device snapshot.
TEST_F(PaneBar, MissingRightsHideButtonsAndRefuseWithTheirText)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    m_pane->SelectWindow(0);
    ASSERT_EQ(1, m_pane->OpenInActiveWindow(7, 1, 0));
    Click(IDC_PANE_STOP);
    CVideoWnd* wnd = m_pane->GetWindow(0);
    ASSERT_FALSE(wnd->HasVideo());
    EXPECT_EQ((std::vector<int>{32820, 32798}), DropDown(IDC_PANE_CAPTURE_DROP));

    m_services.rights = false;
    m_pane->ApplyRights();
    for (int id : {IDC_PANE_SOUND, IDC_PANE_START, IDC_PANE_START_DROP, IDC_PANE_STOP, IDC_PANE_STOP_DROP})
        EXPECT_FALSE(IsWindowVisible(Button(id))) << id;
    EXPECT_EQ(10 + 132 + 170, Place(IDC_PANE_FULL_SCREEN).left);
    EXPECT_EQ((std::vector<int>{32820}), DropDown(IDC_PANE_CAPTURE_DROP));

    int boxes = 0, matching = 0;
    {
        BoxWatcher watcher([&](HWND box) {
            ++boxes;
            matching += SkinnedBoxShows(box, L"No permission for this");
        });
        m_pane->SendMessage(WM_COMMAND, ID_PANE_START, 0);
        EXPECT_FALSE(wnd->HasVideo()) << "start refused";
        HWND play = wnd->GetFrame()->GetPicture().GetPlayButton().m_hWnd;
        SendMessageW(play, BM_CLICK, 0, 0);
        EXPECT_FALSE(wnd->HasVideo()) << "the play button refused";
    }
    EXPECT_EQ(2, boxes);
    EXPECT_EQ(2, matching) << "text 35104 both times";

    m_services.rights = true;
    m_pane->ApplyRights();
    SendMessageW(wnd->GetFrame()->GetPicture().GetPlayButton().m_hWnd, BM_CLICK, 0, 0);
    EXPECT_TRUE(wnd->IsShowing(7, 1, 0)) << "the play button reopens the last channel";
    m_pane->CloseAllVideo();
    servers.Stop();
}

// Start and stop on the active window and on all; the drop-downs grey what cannot be done; stop and
// forget; talk, listen and the device snapshot reach the control panel and the main window.
TEST_F(PaneBar, StartStopAndTalkCommands)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    m_pane->SetSplit(2);
    m_pane->SelectWindow(0);
    ASSERT_EQ(1, m_pane->OpenInActiveWindow(7, 1, 0));
    CVideoWnd* wnd = m_pane->GetWindow(0);
    ASSERT_TRUE(wnd->IsLive());
    EXPECT_TRUE(IsWindowEnabled(Button(IDC_PANE_TALK))) << "live video in the active window";

    std::vector<int> greyed;
    EXPECT_EQ((std::vector<int>{32936, 32933}), DropDown(IDC_PANE_START_DROP, &greyed));
    EXPECT_EQ((std::vector<int>{32936, 32933}), greyed) << "active shows video; no idle window remembers one";
    greyed.clear();
    EXPECT_EQ((std::vector<int>{32935, 32934, 0, 32842, 32843}), DropDown(IDC_PANE_STOP_DROP, &greyed));
    EXPECT_TRUE(greyed.empty());

    // Talk by the button and the window menu's talk, listen and stop; the device snapshot.
    m_pane->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PANE_TALK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(Button(IDC_PANE_TALK)));
    EXPECT_TRUE(wnd->RunCommand(ID_DEV_LISTEN));
    EXPECT_TRUE(wnd->RunCommand(ID_DEV_TALK_STOP));
    m_pane->SendMessage(WM_COMMAND, ID_DEV_SNAPSHOT, 0);
    EXPECT_EQ((std::vector<std::wstring>{L"open 7,2,98", L"open 7,3,1", L"stop 7"}), m_panel.calls);
    EXPECT_EQ((std::vector<std::wstring>{L"7,1,0"}), m_services.snapshots);

    // Selecting a window hands the panel the channel's light and wiper bits.
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        store.FindById(7)->UpdatePtzSwitchBits(14, 1);
    }
    m_panel.calls.clear();
    SendMessageW(wnd->GetFrame()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ((std::vector<std::wstring>{L"ptz 1,0,0"}), m_panel.calls);

    Click(IDC_PANE_STOP);
    EXPECT_FALSE(wnd->HasVideo());
    EXPECT_FALSE(IsWindowEnabled(Button(IDC_PANE_TALK)));
    greyed.clear();
    DropDown(IDC_PANE_START_DROP, &greyed);
    EXPECT_TRUE(greyed.empty()) << "the idle active window remembers a known device";
    greyed.clear();
    DropDown(IDC_PANE_STOP_DROP, &greyed);
    EXPECT_EQ((std::vector<int>{32935, 32934}), greyed);
    Click(IDC_PANE_START);
    EXPECT_TRUE(wnd->IsShowing(7, 1, 0)) << "start reopens the last channel";

    // All windows: start all reopens every idle window with a remembered channel.
    ASSERT_EQ(1, m_pane->OpenInFreeWindow(7, 2, 0));
    m_pane->SendMessage(WM_COMMAND, ID_PANE_STOP_ALL, 0);
    EXPECT_FALSE(wnd->HasVideo());
    EXPECT_FALSE(m_pane->GetWindow(2)->HasVideo());
    m_pane->SendMessage(WM_COMMAND, ID_PANE_START_ALL, 0);
    EXPECT_TRUE(wnd->IsShowing(7, 1, 0));
    EXPECT_TRUE(m_pane->GetWindow(2)->IsShowing(7, 2, 0));

    // Stop and forget: the active window has nothing to start again.
    m_pane->SendMessage(WM_COMMAND, ID_PANE_STOP_CLEAR, 0);
    EXPECT_FALSE(wnd->HasVideo());
    greyed.clear();
    DropDown(IDC_PANE_START_DROP, &greyed);
    EXPECT_EQ((std::vector<int>{32936, 32933}), greyed) << "window 2 still plays";
    m_pane->SendMessage(WM_COMMAND, ID_PANE_START, 0);
    EXPECT_FALSE(wnd->HasVideo());
    m_pane->SendMessage(WM_COMMAND, ID_PANE_STOP_ALL, 0);
    greyed.clear();
    DropDown(IDC_PANE_START_DROP, &greyed);
    EXPECT_EQ((std::vector<int>{32936}), greyed) << "idle window 2 can start again";
    m_pane->SendMessage(WM_COMMAND, ID_PANE_STOP_CLEAR_ALL, 0);
    greyed.clear();
    DropDown(IDC_PANE_START_DROP, &greyed);
    EXPECT_EQ((std::vector<int>{32936, 32933}), greyed) << "every channel forgotten";
    m_pane->SendMessage(WM_COMMAND, ID_PANE_START_ALL, 0);
    EXPECT_FALSE(m_pane->GetWindow(2)->HasVideo());
    servers.Stop();
}

// A drop-down button shows its menu below itself; the tracked menu holds the ratio choices and a
// command picked from it reaches the pane.
TEST_F(PaneBar, ADropDownShowsItsMenuBelowTheButton)
{
    static std::vector<int> seen;
    static RECT where;
    seen.clear();
    where = RECT{};
    UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (!popup || !IsWindowVisible(popup) || !seen.empty())
            return;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        seen = menu ? Items(menu) : std::vector<int>{-2};
        GetWindowRect(popup, &where);
        EndMenu();
    });
    Click(IDC_PANE_RATIO);
    KillTimer(nullptr, timer);
    EXPECT_EQ((std::vector<int>{32910, 32912, 32911}), seen);
    RECT button;
    GetWindowRect(Button(IDC_PANE_RATIO), &button);
    EXPECT_EQ(button.bottom, where.top);
    EXPECT_LE(std::abs((where.left + where.right) / 2 - (button.left + button.right) / 2), 1) << "centred";
}

// The 65th local recording is refused with text 39704 in the plain message box; nothing starts.
TEST_F(PaneBar, The65thRecordingIsRefused)
{
    LiveServers servers;
    ASSERT_TRUE(servers.Start(Endless()));
    m_pane->SelectWindow(0);
    ASSERT_EQ(1, m_pane->OpenInActiveWindow(7, 1, 0));
    CRealtimeSessionRegistry& registry = CRealtimeSessionRegistry::GetInstance();
    for (int channel = 0; channel < 32; ++channel)
        for (int stream = 0; stream < 2; ++stream)
            if (!(channel == 1 && stream == 0))
                registry.Add(7, channel, stream, 0);
    registry.Add(8, 0, 0, 0);
    ASSERT_EQ(64, registry.GetCount());
    std::vector<std::vector<std::wstring>> texts;
    {
        BoxWatcher watcher([&](HWND box) { texts.push_back(StaticTexts(box)); });
        EXPECT_TRUE(m_pane->GetWindow(0)->RunCommand(ID_DEV_RECORD));
    }
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ((std::vector<std::wstring>{L"At most 64 recordings"}), texts[0]);
    EXPECT_EQ(64, registry.GetCount());
    EXPECT_FALSE(registry.Contains(7, 1, 0));
    registry.Remove(8, 0, 0);
    EXPECT_TRUE(m_pane->GetWindow(0)->RunCommand(ID_DEV_RECORD));
    EXPECT_TRUE(registry.Contains(7, 1, 0)) << "below the limit it starts";
    registry.RemoveAll();
    m_pane->CloseAllVideo();
    servers.Stop();
}
}  // namespace
