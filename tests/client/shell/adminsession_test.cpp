// The running main window against the fake platform, logged in through linkdesk: device settings made
// through the program's own menus are kept by the platform and read back when the dialog opens again;
// a device upgraded from the tree reports its new version.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "core/apppaths.h"
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "devices/devlistenerregistry.h"
#include "admin/dlgmotiondetect.h"
#include "admin/dlgdevinfo.h"
#include "devices/dlgdevtree.h"
#include "admin/dlgdevupgrade.h"
#include "langtable.h"
#include "mainprobe.h"
#include "mainscript.h"
#include "mainsession.h"
#include "messageboxdlg.h"
#include "platformsession.h"
#include "programresources.h"
#include "programsession.h"
#include "shell/shellcommands.h"
#include "tempfolder.h"
#include "shell/topbardlg.h"
#include "core/useroptions.h"
#include "usersetup.h"
#include "videotesthelpers.h"
#include "windowtext.h"
#include "userwindows.h"

using VideoTest::PumpUntil;

namespace {
// Travels as the LPARAM of the window enumerations: the caller fills in what to look for and
// MatchChild writes `found`. `found` must start null, because MatchTop and both Find functions
// take a non-null value as a match.
struct Search {
    int controlId;
    int sibling;  // 0: any parent
    HWND found;
};

// EnumChildWindows also visits nested children, so controls on panels inside a dialog are reached.
// FALSE stops the walk, which makes the first match the result. IsWindowVisible is true only if
// the parents are shown too, so a control of a hidden dialog doesn't match.
BOOL CALLBACK MatchChild(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<Search*>(param);
    // Control ids repeat between dialogs (IDOK is used in several here), so one id may not
    // identify a window. Asking for a second id under the same parent narrows it down: 1003 beside
    // 1276 finds the motion grid and not some other 1003.
    if (GetDlgCtrlID(hwnd) == s->controlId && IsWindowVisible(hwnd) &&
        (!s->sibling || GetDlgItem(GetParent(hwnd), s->sibling))) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Runs once for each top-level window of the thread and passes over those a user can't act on,
// such as a dialog disabled behind a modal one. The result of EnumChildWindows isn't used; `found`
// decides whether to go on to the next window.
BOOL CALLBACK MatchTop(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<Search*>(param);
    if (!UserCanActOn(hwnd))
        return TRUE;
    EnumChildWindows(hwnd, &MatchChild, param);
    return s->found ? FALSE : TRUE;
}

// A shown control with this id in a window of this thread a user could act on (shown and enabled)
// whose parent also holds `sibling`.
HWND FindControl(int controlId, int sibling)
{
    Search search = {controlId, sibling, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &MatchTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A shown control with this id below `root`.
HWND FindBelow(HWND root, int controlId)
{
    Search search = {controlId, 0, nullptr};
    EnumChildWindows(root, &MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring Text(HWND dialog, int id)
{
    return ::ItemText(dialog, id);
}

std::wstring LangText(int id) { return CLangTable::GetInstance()->GetString(id); }

// Text longer than 63 characters is cut by the buffer.
std::wstring ListText(HWND list, int row, int column)
{
    wchar_t text[64] = {};
    ListView_GetItemText(list, row, column, text, 64);
    return text;
}

// Copies the bytes instead of casting the pointer, as the offset need not be aligned for a float.
// A block too short for the value, or an empty one, gives 0 and is never read past its end.
float FloatAt(const std::string& bytes, size_t offset)
{
    float value = 0;
    if (bytes.size() >= offset + 4)
        memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A short block gives 0 here as well, which an expected 0 can't tell from real data, so check the
// size of the block first.
uint32_t WordAt(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    if (bytes.size() >= offset + 4)
        memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Reads a fixed-width text field up to its first NUL. A field filled to its full width has none:
// find then gives npos and the whole width is returned. A record that ends before the field does
// gives an empty string.
std::string FieldText(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

class AdminSession : public ProgramSession {
protected:
    void SetUp() override
    {
        CFakePlatform::Options options = PlatformOptions(12);
        options.clips = {VX_BARS_CLIP_PATH};
        StartSession(options);
        // A fatal failure in SetUp keeps the test body from running, so no test starts without the
        // stream hub.
        ASSERT_TRUE(VideoTest::StartStreamhub());
    }
};
}  // namespace

// Traffic limits and a motion area from the tree's menu, and a fuel table from the top bar: each set,
// then opened again and read back from the platform.
TEST_F(AdminSession, SettingsMadeInTheProgramAreReadBack)
{
    // Copied by value, so the lambda doesn't depend on the lifetime of the fleet's list.
    const CFakeFleet::Vehicle vehicle = m_platform.Fleet().Vehicles()[0];
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        // Needed again for the fuel page, whose tree items are found by this pointer as their item
        // data.
        CDevBase* device = CDevStore::GetInstance().FindById(vehicle.nId);
        ASSERT_NE(nullptr, device);
        // The menu commands sent below carry no device, so the tree's selection has to be in place
        // before them.
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), vehicle.nId);
        ASSERT_TRUE(item && tree->GetTree().SelectItem(item));

        // Traffic limits (237 from 32950): a daily limit of 250 set, then read again.
        auto trafficReady = [] {
            // The dialog is reached through its status text and counts as ready only while OK is
            // enabled. Null means not yet, and the step using it then returns false.
            HWND status = FindControl(1282, 1281);
            HWND dialog = status ? GetParent(status) : nullptr;
            return dialog && IsWindowEnabled(GetDlgItem(dialog, IDOK)) ? dialog : nullptr;
        };
        {
            // The script has to exist before the command is sent: Done is checked as soon as
            // SendMessage returns, with no pumping in between, so the steps must run while the
            // command is still being handled.
            Script script({[&] {
                HWND dialog = trafficReady();
                if (dialog) {
                    SetDlgItemTextW(dialog, 1006, L"250");
                    PostClick(dialog, IDOK);
                }
                return dialog != nullptr;
                           },
                           [&] {
                // The first step only posts OK, so the dialog may still look ready from before.
                // Waiting for the status text as well keeps this step from closing it before the
                // set has been reported.
                HWND dialog = trafficReady();
                if (!dialog || Text(dialog, 1282) != LangText(68025))
                    return false;
                PostClick(dialog, IDCANCEL);
                return true;
            }});
            tree->SendMessage(WM_COMMAND, ID_DEV_TRAFFIC_CONFIG, 0);
            EXPECT_TRUE(script.Done()) << "the traffic script stopped at step " << script.Next();
        }
        // Read from the platform's own block, where the daily limit is a float at bytes 12 to 15,
        // so the check doesn't rely on the dialog.
        EXPECT_FLOAT_EQ(FloatAt(m_platform.NetFlowBlock(vehicle.idno), 12), 250.0f);
        std::wstring dayLimit;
        {
            // A fresh dialog shows what was read back. It is left with Cancel, so this round sets
            // nothing.
            Script script({[&] {
                HWND dialog = trafficReady();
                if (dialog) {
                    dayLimit = Text(dialog, 1006);
                    PostClick(dialog, IDCANCEL);
                }
                return dialog != nullptr;
            }});
            tree->SendMessage(WM_COMMAND, ID_DEV_TRAFFIC_CONFIG, 0);
            EXPECT_TRUE(script.Done());
        }
        EXPECT_EQ(dayLimit, L"250");

        // The motion area (251 from 32935 on a channel of an online recorder): the dialog is ready once
        // the channel's snapshot and parameters have come; an area dragged over its grid is set, then the
        // dialog opened again reads it back.
        const CFakeFleet fleet = m_platform.Fleet();
        // Points into the local `fleet`, which must outlive it. The loop keeps the first online
        // vehicle of type 1.
        const CFakeFleet::Vehicle* recorder = nullptr;
        for (const CFakeFleet::Vehicle& v : fleet.Vehicles())
            if (!recorder && v.bOnline && v.nType == 1)
                recorder = &v;
        ASSERT_NE(nullptr, recorder);
        HTREEITEM recorderItem =
            CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), recorder->nId);
        ASSERT_NE(nullptr, recorderItem);
        // Walks the recorder's children to the one whose item data is 0, the same channel that
        // MotionBlock is asked for below. If there is none the walk ends at null and the assertion
        // stops the test.
        HTREEITEM channelItem = tree->GetTree().GetChildItem(recorderItem);
        while (channelItem && tree->GetTree().GetItemData(channelItem) != 0)
            channelItem = tree->GetTree().GetNextSiblingItem(channelItem);
        ASSERT_TRUE(channelItem && tree->GetTree().SelectItem(channelItem));
        auto motionReady = []() -> HWND {
            HWND grid = FindControl(1003, 1276);
            HWND dialog = grid ? GetParent(grid) : nullptr;
            return dialog && IsWindowEnabled(GetDlgItem(dialog, 1276)) && IsWindowEnabled(GetDlgItem(dialog, IDOK))
                       ? dialog
                       : nullptr;
        };
        {
            Script script({[&] {
                HWND dialog = motionReady();
                if (!dialog)
                    return false;
                // From cell (3, 2) to cell (5, 4) of the 11 x 9 grid, with the mouse's messages.
                HWND grid = GetDlgItem(dialog, 1003);
                RECT rc;
                GetClientRect(grid, &rc);
                // Whole-pixel cell sizes; adding half a cell aims at the middle, away from the
                // borders. On a 220 x 180 grid both are 20, so the drag runs from (70, 50) to
                // (110, 90).
                const int cw = rc.right / 11, ch = rc.bottom / 9;
                SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3 * cw + cw / 2, 2 * ch + ch / 2));
                SendMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5 * cw + cw / 2, 4 * ch + ch / 2));
                SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(5 * cw + cw / 2, 4 * ch + ch / 2));
                // The grid takes the dragged cells when it paints the selection.
                UpdateWindow(grid);
                PostClick(dialog, IDOK);
                return true;
                           },
                           [&] {
                HWND dialog = motionReady();
                // As with the traffic limits, the status text tells the finished set from the
                // dialog's earlier ready state.
                if (!dialog || Text(dialog, 1277) != LangText(67015))
                    return false;
                PostClick(dialog, IDCANCEL);
                return true;
            }});
            tree->SendMessage(WM_COMMAND, ID_DEV_MOTION_DETECT, 0);
            EXPECT_TRUE(script.Done()) << "the motion script stopped at step " << script.Next();
        }
        const std::string kept = m_platform.MotionBlock(recorder->idno, 0);
        // Checked before WordAt is used, since a short block would pass for rows of zeros.
        ASSERT_EQ(44u, kept.size());
        std::string readBack;
        {
            Script script({[&] {
                HWND dialog = motionReady();
                // FromHandlePermanent gives null for a window without a lasting MFC object, and
                // the cast rejects other classes; both count as not ready yet.
                auto* motion = dialog ? dynamic_cast<CDlgMotionDetect*>(CWnd::FromHandlePermanent(dialog)) : nullptr;
                if (!motion)
                    return false;
                // Taken as raw bytes so that it can be compared with the platform's block byte for
                // byte.
                readBack.assign(reinterpret_cast<const char*>(&motion->GetBlock()), sizeof(MotionParamBlock));
                PostClick(dialog, IDCANCEL);
                return true;
            }});
            tree->SendMessage(WM_COMMAND, ID_DEV_MOTION_DETECT, 0);
            EXPECT_TRUE(script.Done());
        }
        // One 32-bit word per row from byte 4, the seventh ending at byte 31. The drag covered
        // grid rows 2 to 4, counted from 0, and these are words 1 to 3, so word 0 belongs to grid
        // row 1. The three dragged columns are three set bits: 32 + 64 + 128 = 224.
        for (size_t row = 0; row < 7; ++row)
            EXPECT_EQ(row >= 1 && row <= 3 ? 224u : 0u, WordAt(kept, 4 + 4 * row)) << "row " << row + 1;
        EXPECT_EQ(kept, readBack);

        // Fuel calibration (359 from the top bar's 32998): a point added to the vehicle's downloaded
        // table and a statistics time of 75 sent, then the page opened again.
        CTopBarDlg* bar = main.GetTopBar();
        ASSERT_NE(nullptr, bar);
        // The page's table panel once its download has ended, with the vehicle chosen in its tree.
        auto fuelPanel = [&]() -> HWND {
            HWND list = FindControl(1257, 1451);
            HWND panel = list ? GetParent(list) : nullptr;
            if (!panel || Text(panel, 1252) != LangText(60003))
                return nullptr;
            // The tree is not on the table's panel but elsewhere on the page, so the search starts
            // from the panel's parent.
            HWND pageTree = FindBelow(GetParent(panel), 1025);
            HTREEITEM chosen = pageTree ? FindItemByData(pageTree, TreeView_GetRoot(pageTree),
                                                         reinterpret_cast<LPARAM>(device))
                                        : nullptr;
            if (!chosen)
                return nullptr;
            // Selected before OK is tested, so the answer is for the page with this vehicle
            // chosen.
            TreeView_SelectItem(pageTree, chosen);
            return IsWindowEnabled(GetDlgItem(panel, IDOK)) ? panel : nullptr;
        };
        {
            // Declared outside the script because the third step uses the panel that the first one
            // found.
            HWND panel = nullptr;
            Script script({[&] {
                panel = fuelPanel();
                if (panel)
                    PostClick(panel, 1451);
                return panel != nullptr;
                           },
                           [&] {
                HWND scale = FindControl(1470, 1001);
                HWND value = scale ? GetParent(scale) : nullptr;
                if (!value)
                    return false;
                SetDlgItemTextW(value, 1000, L"55");
                SetDlgItemTextW(value, 1001, L"70");
                PostClick(value, IDOK);
                return true;
            },
                          [&] {
                // The value dialog stays open after OK, and its emptied field shows that the point
                // was taken. While it still holds 55 the posted OK hasn't been handled, and
                // cancelling then could lose the point.
                HWND scale = FindControl(1470, 1001);
                HWND value = scale ? GetParent(scale) : nullptr;
                if (!value || !Text(value, 1000).empty())
                    return false;
                PostClick(value, IDCANCEL);
                SetDlgItemTextW(panel, 1196, L"75");
                PostClick(panel, IDOK);
                return true;
            }});
            bar->SendMessage(WM_COMMAND, ID_TOP_OIL_CALIBRATION, 0);
            EXPECT_TRUE(script.Done()) << "the fuel script stopped at step " << script.Next();
        }
        const std::string record = m_platform.FuelRecord(vehicle.idno);
        // Two 512-byte text fields lie back to back (40 + 512 = 552) and pair up by position: the
        // fifth entries, 55 and 70, are the added point after the four downloaded ones.
        EXPECT_EQ(FieldText(record, 40, 512), "10,20,30,40,55");
        EXPECT_EQ(FieldText(record, 552, 512), "12,24,36,48,70");
        std::vector<std::wstring> rows;
        std::wstring seconds;
        {
            Script script({[&] {
                HWND panel = fuelPanel();
                if (!panel)
                    return false;
                HWND list = GetDlgItem(panel, 1257);
                // Rows are collected once only: the step returns false before this loop or true
                // after it, so a retry can't add them twice.
                for (int row = 0; row < ListView_GetItemCount(list); ++row)
                    rows.push_back(ListText(list, row, 0) + L"/" + ListText(list, row, 1));
                seconds = Text(panel, 1196);
                PostClick(panel, IDCANCEL);
                return true;
            }});
            bar->SendMessage(WM_COMMAND, ID_TOP_OIL_CALIBRATION, 0);
            EXPECT_TRUE(script.Done());
        }
        EXPECT_EQ(rows, (std::vector<std::wstring>{L"10/12", L"20/24", L"30/36", L"40/48", L"55/70"}));
        EXPECT_EQ(seconds, L"75");
    });
}

// 32908 on an online vehicle, the MDVR sample and Upgrade; then 32903 on it: its version is the file's name.
TEST_F(AdminSession, AVehicleUpgradedFromTheTreeReportsTheFilesNameInItsInformation)
{
    // Kept outside the lambda because `vehicle` points into it for the whole session.
    const CFakeFleet fleet = m_platform.Fleet();
    const CFakeFleet::Vehicle* vehicle = nullptr;
    for (const auto& v : fleet.Vehicles())
        if (!vehicle && v.bOnline && v.nType == 1)
            vehicle = &v;
    ASSERT_NE(nullptr, vehicle);
    RunLoggedInMainWindow(m_platform, [&](MainProbe& main) {
        CDlgDevTree* tree = main.GetDeviceTreePanel();
        ASSERT_NE(nullptr, tree);
        HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&tree->GetTree(), vehicle->nId);
        ASSERT_TRUE(item && tree->GetTree().SelectItem(item));

        // 32908 on the vehicle: the dialog made, shown and reset, with the vehicle's row.
        tree->SendMessage(WM_COMMAND, ID_DEV_UPGRADE, 0);
        // This dialog stays open after its command returns, so the test drives it directly and
        // needs no script.
        CDlgDevUpgrade* upgrade = main.GetDialogs().GetUpgradeDlg();
        ASSERT_NE(nullptr, upgrade);
        EXPECT_TRUE(upgrade->IsWindowVisible());
        ASSERT_EQ(upgrade->GetList().GetItemCount(), 1);
        EXPECT_EQ(static_cast<int>(upgrade->GetList().GetItemData(0)), vehicle->nId);
        ASSERT_TRUE(upgrade->ChooseFile(VX_UPGRADE_SAMPLES L"/MDVR_V3.9.1.crc"));

        // The run ends with its message box, answered here.
        std::vector<std::wstring> boxes;
        {
            // Set up before the upgrade starts so that the closing box can't be missed. A box of
            // another class is recorded as "?", which fails the comparison of the texts below.
            VideoTest::BoxWatcher watcher([&](HWND box) {
                auto* dlg = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box));
                boxes.push_back(dlg ? dlg->GetMessageText().GetString() : L"?");
            });
            upgrade->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgDevUpgrade::kUpgrade, BN_CLICKED), 0);
            EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 60000));
        }
        EXPECT_EQ(upgrade->GetList().GetItemText(0, 4), CString(L"SUCCESS"));
        EXPECT_EQ(boxes, (std::vector<std::wstring>{CLangTable::GetInstance()->GetString(39901)}));

        // 32903 on the vehicle once it is back from its reboot: its version is the file's name.
        const std::string upgraded = "software version of " + vehicle->idno + ": MDVR_V3.9.1_4096";
        const std::string back = "online " + vehicle->idno;
        EXPECT_TRUE(PumpUntil(
            [&] {
                const std::vector<std::string> log = m_platform.Log();
                // The search for the online line starts at the upgrade's line, so an entry from
                // the vehicle's earlier connection doesn't count as its return.
                auto at = std::find(log.begin(), log.end(), upgraded);
                return at != log.end() && std::find(at, log.end(), back) != log.end();
            },
            30000));
        tree->SendMessage(WM_COMMAND, ID_DEV_VEHICLE_INFO, 0);
        CDlgDevInfo* info = main.GetDialogs().GetDevInfoDlg();
        ASSERT_NE(nullptr, info);
        EXPECT_TRUE(info->IsWindowVisible());
        CString version;
        // The dialog is visible before the version is there, so the field is polled. `version`
        // keeps the last text read, which the failure message prints.
        EXPECT_TRUE(PumpUntil(
            [&] {
                info->GetDlgItemText(1169, version);
                return version == L"MDVR_V3.9.1_4096";
            },
            30000))
            << "version " << static_cast<LPCWSTR>(version);
        CString idno;
        info->GetDlgItemText(1134, idno);
        // Widened character by character, which is right for plain ASCII ids only.
        EXPECT_EQ(idno, CString(std::wstring(vehicle->idno.begin(), vehicle->idno.end()).c_str()));
    });
}
