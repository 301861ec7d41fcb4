// The motion detection dialog under Xvfb against the real linkdesk and streamhub and the fake
// platform's motion blocks and snapshots: the picture under the grid, a drag sent, failures shown.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "adminplatform.h"
#include "bars.h"
#include "devices/devstore.h"
#include "admin/dlgmotiondetect.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "langfile.h"
#include "linkdesk.h"
#include "memorydc.h"
#include "ownerwindow.h"
#include "pump.h"
#include "video/pictures/remotesnapshot.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "testpictures.h"
#include "windowtext.h"

namespace {
// Records the dialog's snapshot failures instead of showing them. Open() also watches the list,
// because a failure box ends its wait just as a picture does.
class ProbeMotion : public CDlgMotionDetect {
public:
    std::vector<std::wstring> boxes;

protected:
    // A failure comes either as ready text or as a text id; the id is kept as "#40006", so the two
    // cannot be mixed up in the checks.
    void ShowSnapshotFailure(LPCWSTR text, int textId) override
    {
        boxes.push_back(text ? std::wstring(text) : L"#" + std::to_wstring(textId));
    }
};

std::wstring Item(HWND dlg, int id)
{
    return ::ItemText(dlg, id);
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// Copied with memcpy because the block arrives as plain bytes with no promise of alignment. The
// caller must see to it that at + 4 lies within the block.
uint32_t Word(const std::string& block, size_t at)
{
    uint32_t v = 0;
    memcpy(&v, block.data() + at, 4);
    return v;
}

// One platform and one login serve the whole suite, while each test has its own temporary folder
// and texts. Whatever a test changes on the platform is therefore seen by the next one, unless
// TearDown() puts it back.
class MotionDialog : public testing::Test {
protected:
    // The platform has to be started first, as its port is known only then; the login and the
    // stream library's directory server both need it.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(STREAMHUB_Initialize(nullptr), 0);
        platform = new CFakePlatform;
        CFakePlatform::Options o;
        o.port = 0;
        o.tickMs = 0;
        // The clip behind the snapshots shows the colour bars whose known points are later looked
        // for in the grid.
        o.clips = {VX_BARS_CLIP};
        ASSERT_TRUE(platform->Start(o)) << platform->Error();
        ASSERT_TRUE(FakeSession::LogIn(*platform));
        STREAMHUB_SetDirSvr("127.0.0.1", platform->Port());
        STREAMHUB_SetSession("MOTION");
        MergeFleet(platform->Fleet());
        EnsureGdiPlus();
    }
    // The client logs out while the platform still runs; only then is the platform stopped and
    // deleted.
    static void TearDownTestSuite()
    {
        CDevStore::GetInstance().DeleteAll();
        FakeSession::LogOut();
        platform->Stop();
        delete platform;
    }
    // Restores the normal answers to command 19, the read of the motion block, and 21, the set. It
    // also runs when an assertion ended the test early, so a refusal cannot leak into the next
    // test.
    void TearDown() override
    {
        for (uint16_t command : {uint16_t(19), uint16_t(21)})
            platform->SetMcAnswer(2, command, CFakeSessionServer::kMcNormal);
    }
    // The first vehicle of the wanted state (online ones: a recorder with two channels or more).
    static size_t Vehicle(bool online, size_t after = 0)
    {
        // The fleet is held in a local copy, which keeps the reference to the vehicle valid
        // throughout the loop.
        const CFakeFleet fleet = platform->Fleet();
        for (size_t i = after; i < fleet.Vehicles().size(); ++i) {
            const CFakeFleet::Vehicle& v = fleet.Vehicles()[i];
            if (v.bOnline == online && (!online || (v.nType == 1 && v.nChannels >= 2)))
                return i;
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is only
        // recorded and index 0 is returned to let the caller go on.
        ADD_FAILURE() << "no such vehicle";
        return 0;
    }
    // Vehicle `index`'s channel opened with a snapshot of its own; waits for the picture (or the box).
    bool Open(ProbeMotion& dlg, size_t index, int channel, HWND owner = nullptr)
    {
        const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
        // The counter gives each opening its own file, so a dialog opened twice in one test never
        // finds the picture of the first time.
        m_raw = m_temp.File(L"motion" + std::to_wstring(++m_opened) + L".jpg");
        dlg.SetChannel(v.nId, channel);
        // Handed over for good: the test keeps no pointer to the snapshot and does not delete it.
        // Channel and snapshot are both set before the window is created.
        dlg.SetSnapshot(new CRemoteSnapshot(m_raw.c_str(), v.nId, channel));
        if (!dlg.Create(CDlgMotionDetect::IDD, owner ? CWnd::FromHandle(owner) : nullptr))
            return false;
        dlg.ShowWindow(SW_SHOW);
        // Not being busy is not enough, as it says nothing about how the snapshot ended; a picture
        // or a box must be there too. A timeout returns false.
        return PumpUntil([&] { return !dlg.IsBusy() && (dlg.IsPictureShown() || !dlg.boxes.empty()); }, 30000);
    }
    // A drag over the grid from cell (column, row) to cell (column, row), with real messages.
    static void Drag(ProbeMotion& dlg, int c1, int r1, int c2, int r2)
    {
        // The device's areas are read after the picture shows; a drag before they came would be drawn
        // over by them.
        ASSERT_TRUE(PumpUntil([&] { return dlg.IsParamRead() && !dlg.IsBusy(); }, 30000));
        CMotionGridStatic& grid = dlg.GetGrid();
        RECT rc;
        grid.GetClientRect(&rc);
        // The grid is 11 by 9 cells: 9 columns and 7 rows that can be marked, with a ring one cell
        // wide around them. Marked cells therefore count from 1.
        const int cw = rc.right / 11, ch = rc.bottom / 9;
        // Aims at the middle of a cell, so the rounding of the division cannot hit a neighbour. In
        // a grid 366 wide a cell is 33 wide, and column 3 gives x = 3 * 33 + 16 = 115.
        auto at = [&](int c, int r) { return MAKELPARAM(c * cw + cw / 2, r * ch + ch / 2); };
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(c1, r1));
        grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(c2, r2));
        grid.SendMessage(WM_LBUTTONUP, 0, at(c2, r2));
        grid.UpdateWindow();
        Pump();
    }
    static CFakePlatform* platform;
    TestLanguage language{10001, 10002, 10003, 67000, 67001, 67002, 67003, 67004, 67005, 67006, 67007, 67008,
                          67010, 67011, 67014, 67015, 67016, 67017, 60007, 60012, 10525, 10530, 63012, 40006};
    TempFolder m_temp;
    std::wstring m_raw;
    int m_opened = 0;
};
CFakePlatform* MotionDialog::platform = nullptr;
}  // namespace

TEST_F(MotionDialog, TheSnapshotIsDrawnUnderTheGridWithTheAreaRead)
{
    const size_t index = Vehicle(true);
    const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
    // Rows 3 and 5 hold column 5 for an odd index and channel, rows 2 to 4 columns 3 to 5 otherwise.
    const int channel = index % 2 == 0 ? 1 : 0;
    COwnerWindow owner;
    ProbeMotion dlg;
    ASSERT_TRUE(Open(dlg, index, channel, owner.Handle()));
    owner.ExpectCentres(dlg.m_hWnd);
    EXPECT_TRUE(dlg.boxes.empty());
    EXPECT_TRUE(dlg.IsParamRead());
    EXPECT_TRUE(Enabled(dlg.m_hWnd, IDOK));
    EXPECT_TRUE(Enabled(dlg.m_hWnd, 3));
    EXPECT_TRUE(Enabled(dlg.m_hWnd, 1276));
    EXPECT_EQ(1, SendDlgItemMessageW(dlg.m_hWnd, 1276, CB_GETCURSEL, 0, 0));
    // The seeded sensitivity is (index + channel) % 3, so vehicle 1 with channel 0 shows entry 1.
    EXPECT_EQ(static_cast<LRESULT>((index + channel) % 3), SendDlgItemMessageW(dlg.m_hWnd, 1053, CB_GETCURSEL, 0, 0));
    // Compares all 44 bytes, including the words that no control shows.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dlg.GetBlock()), 44),
              CFakePlatform::SeedMotionBlock(index, static_cast<uint32_t>(channel)));
    EXPECT_EQ(kBarsWidth, dlg.GetGrid().GetImageWidth());
    const std::wstring title = ::WindowText(dlg.m_hWnd);
    EXPECT_EQ(std::wstring(L"t67000 - ") + CString(v.name.c_str()).GetString() + L" - " +
                  CString(v.channelNames[static_cast<size_t>(channel)].c_str()).GetString(),
              std::wstring(title));

    // The grid keeps the picture's ratio and shows the bars in its ring, the area in green.
    RECT rc;
    dlg.GetGrid().GetClientRect(&rc);
    // The sides are whole pixels, so the ratio can only be met approximately.
    EXPECT_NEAR(static_cast<double>(kBarsWidth) / kBarsHeight, static_cast<double>(rc.right) / rc.bottom, 0.05);
    MemoryDC face(rc.right, rc.bottom, RGB(1, 2, 3));
    dlg.GetGrid().PaintTo(face.dc());
    // Each sample is given in picture coordinates and scaled to the grid's size. Scaling also
    // blends colours a little, hence the wider tolerance.
    for (const BarSample& s : {kBarSamples[0], kBarSamples[7], kBarSamples[8]}) {
        const COLORREF c = face.Pixel(s.x * rc.right / kBarsWidth, s.y * rc.bottom / kBarsHeight);
        EXPECT_TRUE(ColourNear(c, RGB(s.rgb[0], s.rgb[1], s.rgb[2]), kColourTolerance + 20)) << s.x << "," << s.y;
    }
    const int cw = rc.right / 11, ch = rc.bottom / 9;
    auto cell = [&](int c, int r) { return face.Pixel(c * cw + cw / 2, r * ch + ch / 2); };
    // The device holds only rows 3 and 5 of column 5, yet row 4 is painted too; the row and the
    // column just outside the rectangle must stay free.
    EXPECT_EQ(RGB(0, 255, 0), cell(5, 3));
    EXPECT_EQ(RGB(0, 255, 0), cell(5, 4)) << "one rectangle from the first to the last row";
    EXPECT_NE(RGB(0, 255, 0), cell(5, 6));
    EXPECT_NE(RGB(0, 255, 0), cell(6, 3));
    dlg.DestroyWindow();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_raw.c_str())) << "the snapshot's files go with it";
}

TEST_F(MotionDialog, ADragIsSentAndReadBackOnReopening)
{
    const size_t index = Vehicle(true);
    const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
    const std::string seeded = CFakePlatform::SeedMotionBlock(index, 1);
    {
        ProbeMotion dlg;
        ASSERT_TRUE(Open(dlg, index, 1));
        // Columns 3 to 5 and rows 2 to 4, with the column given first.
        Drag(dlg, 3, 2, 5, 4);
        EXPECT_EQ(2, dlg.GetGrid().m_nFirstRow);
        // CB_SETCURSEL sends no change notification, so these choices reach the platform only
        // because the dialog reads both boxes when OK is pressed.
        SendDlgItemMessageW(dlg.m_hWnd, 1053, CB_SETCURSEL, 2, 0);
        SendDlgItemMessageW(dlg.m_hWnd, 1276, CB_SETCURSEL, 0, 0);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        // While the set is under way OK carries another text and Clear, control 3, is shut; both
        // return with the answer.
        EXPECT_EQ(Item(dlg.m_hWnd, IDOK), L"t60012");
        EXPECT_FALSE(Enabled(dlg.m_hWnd, 3));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
        EXPECT_EQ(Item(dlg.m_hWnd, 1277), L"t67015");
        EXPECT_EQ(Item(dlg.m_hWnd, IDOK), L"t60007");
        EXPECT_TRUE(Enabled(dlg.m_hWnd, 3));
        dlg.DestroyWindow();
    }
    const std::string kept = platform->MotionBlock(v.idno, 1);
    ASSERT_EQ(kept.size(), 44u);
    // Column c is bit 10 - c, so columns 3 to 5 give 128 + 64 + 32 = 224.
    const uint32_t rows[7] = {0, 224, 224, 224, 0, 0, 0};
    // The masks start at byte 4 with four bytes each: row 1 at 4, row 7 at 28. The enabled word
    // follows at 36 and the sensitivity at 40.
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(rows[r], Word(kept, 4 + 4 * static_cast<size_t>(r))) << "row " << r + 1;
    EXPECT_EQ(0u, Word(kept, 36));
    EXPECT_EQ(2u, Word(kept, 40));
    EXPECT_EQ(seeded.substr(0, 4), kept.substr(0, 4)) << "the words the client does not read go back";
    EXPECT_EQ(seeded.substr(32, 4), kept.substr(32, 4));
    bool logged = false;
    for (const std::string& line : platform->Log())
        logged = logged || line == "motion set " + v.idno +
                                       " channel 1 rows 0 224 224 224 0 0 0 enabled 0 "
                                       "sensitivity 2: kept";
    EXPECT_TRUE(logged);

    ProbeMotion again;
    // A second dialog starts without any state of the first, so what it shows must have come back
    // from the platform.
    ASSERT_TRUE(Open(again, index, 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&again.GetBlock()), 44), kept);
    EXPECT_EQ(0, SendDlgItemMessageW(again.m_hWnd, 1276, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(2, SendDlgItemMessageW(again.m_hWnd, 1053, CB_GETCURSEL, 0, 0));
    // Saved without a drag: the masks go back as read.
    again.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !again.IsBusy(); }));
    EXPECT_EQ(platform->MotionBlock(v.idno, 1), kept);
    again.DestroyWindow();
}

TEST_F(MotionDialog, ClearSendsNoAreaEvenAfterADrag)
{
    const size_t index = Vehicle(true);
    const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
    ProbeMotion dlg;
    ASSERT_TRUE(Open(dlg, index, 0));
    Drag(dlg, 1, 1, 9, 7);
    // Clear has to drop the drag as well as the masks, or OK would write the dragged area back
    // into the block.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), 0);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
    const std::string kept = platform->MotionBlock(v.idno, 0);
    // The first 36 bytes are the word at 0, the seven masks and the word at 32. The enabled word
    // and the sensitivity after them are not part of the clearing.
    EXPECT_EQ(std::string(36, '\0'), kept.substr(0, 36));
    dlg.DestroyWindow();

    // The counterpart: the same drag without Clear marks everything, and columns 1 to 9 are bits 9
    // to 1, together 1022.
    ProbeMotion whole;
    ASSERT_TRUE(Open(whole, index, 0));
    Drag(whole, 1, 1, 9, 7);
    whole.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !whole.IsBusy(); }));
    const std::string all = platform->MotionBlock(v.idno, 0);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(1022u, Word(all, 4 + 4 * static_cast<size_t>(r))) << "row " << r + 1;
    whole.DestroyWindow();
}

TEST_F(MotionDialog, FailuresAreShown)
{
    const size_t index = Vehicle(true);
    {
        // A refused read keeps the dialog shut once the picture is there.
        platform->SetMcAnswer(2, 19, 5);
        ProbeMotion dlg;
        // Opening still succeeds, because the picture arrives regardless of the refused read.
        ASSERT_TRUE(Open(dlg, index, 0));
        EXPECT_FALSE(dlg.IsParamRead());
        EXPECT_EQ(Item(dlg.m_hWnd, 1277), L"t67017");
        EXPECT_FALSE(Enabled(dlg.m_hWnd, IDOK));
        EXPECT_FALSE(Enabled(dlg.m_hWnd, 1276));
        // Put back here because the next blocks belong to the same test and need a normal read;
        // TearDown() runs only after all of them.
        platform->SetMcAnswer(2, 19, CFakeSessionServer::kMcNormal);
        dlg.DestroyWindow();
    }
    {
        // A refused set: its code in the status line, the controls shut, OK still there to try again.
        platform->SetMcAnswer(2, 21, 7);
        ProbeMotion dlg;
        ASSERT_TRUE(Open(dlg, index, 0));
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.IsBusy(); }));
        EXPECT_EQ(Item(dlg.m_hWnd, 1277), L"t10525t10530") << "the code's text follows";
        EXPECT_EQ(Item(dlg.m_hWnd, IDOK), L"t60007");
        EXPECT_TRUE(Enabled(dlg.m_hWnd, IDOK));
        // After a refusal Clear stays shut, unlike after the cancelled set in the next block,
        // where it is open again.
        EXPECT_FALSE(Enabled(dlg.m_hWnd, 3));
        dlg.DestroyWindow();
    }
    {
        // A set that is never answered: OK again cancels it.
        platform->SetMcAnswer(2, 21, CFakeSessionServer::kMcSilent);
        ProbeMotion dlg;
        ASSERT_TRUE(Open(dlg, index, 0));
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(dlg.IsBusy());
        // No messages are pumped between the two clicks or before the check, so the cancel has to
        // take effect within the click itself.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(dlg.IsBusy());
        EXPECT_EQ(Item(dlg.m_hWnd, 1277), L"t67011");
        EXPECT_EQ(Item(dlg.m_hWnd, IDOK), L"t60007");
        EXPECT_TRUE(Enabled(dlg.m_hWnd, 3));
        dlg.DestroyWindow();
    }
    {
        // A snapshot that cannot even start (its file cannot be made) fails at once, not never.
        ProbeMotion dlg;
        // Set up by hand because Open() always uses a file that can be made.
        const CFakeFleet::Vehicle v = platform->Fleet().Vehicles()[index];
        dlg.SetChannel(v.nId, 0);
        dlg.SetSnapshot(new CRemoteSnapshot(m_temp.File(L"no-such-folder\\motion.jpg").c_str(), v.nId, 0));
        ASSERT_TRUE(dlg.Create(CDlgMotionDetect::IDD, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.boxes.empty() && !dlg.IsBusy(); }, 10000));
        EXPECT_EQ(dlg.boxes, std::vector<std::wstring>{L"#40006"});
        EXPECT_FALSE(Enabled(dlg.m_hWnd, IDOK));
        dlg.DestroyWindow();
    }
    {
        // An offline vehicle has no snapshot: the box, and the dialog stays shut.
        ProbeMotion dlg;
        // Open() returns true here through the failure box, not through a picture.
        ASSERT_TRUE(Open(dlg, Vehicle(false), 0));
        EXPECT_EQ(dlg.boxes, std::vector<std::wstring>{L"#40006"});
        EXPECT_FALSE(dlg.IsPictureShown());
        EXPECT_FALSE(Enabled(dlg.m_hWnd, IDOK));
        EXPECT_FALSE(Enabled(dlg.m_hWnd, 3));
        dlg.DestroyWindow();
    }
}
