// Snapshots: where a picture is filed and under which name, the remote snapshot's pieces and
// notices, and remote snapshots of the fake platform's vehicles filed and shown by the dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "bars.h"
#include "clip.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "fakeplatform.h"
#include "fleetstore.h"
#include "memorydc.h"
#include "video/pictures/remotesnapshot.h"
#include "video/pictures/snapshotfiling.h"
#include "video/pictures/snapshotpanelsres.h"
#include "video/pictures/snapshotsavedlg.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "uiimage.h"
#include "videotesthelpers.h"
#include "windowtext.h"

using VideoTest::PumpUntil;

namespace {
// The message the tests hand to SetNotify; Notices picks it out of all that the sink received.
const UINT kNotice = WM_USER + 1024;

// The weekday and the milliseconds stay 0; no folder or file name expected below contains them.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// Device 9012 "Bus 12" (number 0101) with channels named as the platform might name them.
const int kBus = 9012;
// Apart from "CH1" these cannot serve as file names: ".." is the parent folder, CON is a reserved
// device name, and the colon and the backslash have a meaning in paths.
const char* const kChannelNames[] = {"CH1", "..", "CON", "a:b", "x\\y"};

void AddBus()
{
    DevInfoRecord bus = DevTest::MakeRecord(kBus, "0101", "Bus 12", 1, 5);
    // Names of 16 bytes each from offset 236 on: channel 0 at 236, channel 4 at 300.
    for (int i = 0; i < 5; ++i)
        DevTest::PutText(&bus, 236 + 16 * i, kChannelNames[i], 16);
    // A device whose number and name both contain characters that a folder name cannot have.
    DevInfoRecord odd = DevTest::MakeRecord(9013, "x\\y", "a:b", 1, 1);
    DevTest::MergeRecords(CDevStore::GetInstance(), {bus, odd});
}

std::string Bytes(const std::wstring& path) { return TempFolder::ReadFile(path); }

// Draws the picture at the clip's own size, so the sample points apply as they are, and fails at
// the first one that is off. The tolerance is 10 wider than kColourTolerance, as JPEG coding is
// lossy.
bool ShowsBarsIn(CUiImage& picture)
{
    MemoryDC m(kBarsWidth, kBarsHeight, RGB(1, 2, 3));
    picture.Draw(m.dc(), 0, 0, kBarsWidth, kBarsHeight);
    for (const BarSample& s : kBarSamples) {
        const COLORREF c = m.Pixel(s.x, s.y);
        const int seen[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        if (!ColourNear(seen, s.rgb, kColourTolerance + 10))
            return false;
    }
    return true;
}

// A remote snapshot whose file the test opens itself, to play streamhub's part.
class CPieceSnapshot : public CRemoteSnapshot {
public:
    using CRemoteSnapshot::CRemoteSnapshot;
    // Opens the very file that OnData writes to, under the path given to the constructor, and
    // empties one left by an earlier run.
    void Open() { m_pFile = _wfopen(GetPicturePath(), L"wb+"); }
    // Does nothing when the file is no longer open, and clears the pointer so the same file cannot
    // be closed twice. Tests call it before they read the file, which flushes what is still
    // buffered.
    void Close()
    {
        if (m_pFile)
            fclose(m_pFile);
        m_pFile = nullptr;
    }
};

// The notices as pairs in the order received. In the tests below {1, 0} is a failed snapshot and
// {3, 0} one whose picture is ready.
std::vector<std::pair<WPARAM, LPARAM>> Notices(VideoTest::MessageSink& sink)
{
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const MSG& m : sink.Messages(kNotice))
        out.push_back({m.wParam, m.lParam});
    return out;
}

class SnapshotFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AddBus(); }
    TempFolder m_temp;
};

TEST_F(SnapshotFiles, DayFoldersByDeviceNameNumberAndDate)
{
    const SYSTEMTIME t = Time(2024, 3, 3, 9, 5, 7);
    const CString capture(m_temp.Path().c_str());
    // The folder is the device's name, its number in brackets, then the date with zeros filled in:
    // March 3rd becomes 2024-03-03. A device without a record is filed under its plain id.
    EXPECT_EQ(capture + L"Bus 12(0101)\\2024-03-03", SnapshotFiling::DayFolder(capture, kBus, t));
    EXPECT_EQ(capture + L"4711\\2024-03-03", SnapshotFiling::DayFolder(capture, 4711, t)) << "not in the store";
    EXPECT_EQ(capture + L"a_b(x_y)\\2024-03-03", SnapshotFiling::DayFolder(capture, 9013, t))
        << "a device's name and number stay one folder";
}

TEST_F(SnapshotFiles, FileNamesByChannelAndTime)
{
    const SYSTEMTIME t = Time(2024, 3, 3, 9, 5, 7);
    // A name is the channel's, then date and time, with BMP for a local picture and JPG for a
    // remote one. An unknown device, channel -1 and channel 9 of a device with 5 have no channel
    // name, so the file name begins with the dash. Names that Windows would not take are changed,
    // not left out: ".." becomes "_" and CON becomes "_CON".
    const struct {
        int device, channel;
        bool remote;
        const wchar_t* name;
    } kCases[] = {
        {kBus, 0, false, L"CH1-20240303-090507.BMP"},  {kBus, 0, true, L"CH1-20240303-090507.JPG"},
        {4711, 0, false, L"-20240303-090507.BMP"},     {kBus, -1, true, L"-20240303-090507.JPG"},
        {kBus, 9, false, L"-20240303-090507.BMP"},     {kBus, 1, false, L"_-20240303-090507.BMP"},
        {kBus, 2, false, L"_CON-20240303-090507.BMP"}, {kBus, 3, false, L"a_b-20240303-090507.BMP"},
        {kBus, 4, false, L"x_y-20240303-090507.BMP"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CString(c.name), SnapshotFiling::FileName(c.device, c.channel, t, c.remote))
            << c.device << "/" << c.channel;
}

TEST_F(SnapshotFiles, ASecondPictureInTheSameSecondGetsAFreeName)
{
    const SYSTEMTIME t = Time(2024, 3, 3, 9, 5, 7);
    const CString capture(m_temp.Path().c_str());
    const std::wstring first = m_temp.File(L"one.bmp"), second = m_temp.File(L"two.bmp");
    TempFolder::WriteFile(first, "first");
    TempFolder::WriteFile(second, "second");
    const CString a = SnapshotFiling::File(capture, first.c_str(), kBus, 0, t, false);
    // The same device, channel and second as before, so the plain name is taken and " (2)" is put
    // before the extension.
    const CString b = SnapshotFiling::File(capture, second.c_str(), kBus, 0, t, false);
    EXPECT_EQ(capture + L"Bus 12(0101)\\2024-03-03\\CH1-20240303-090507.BMP", a);
    EXPECT_EQ(capture + L"Bus 12(0101)\\2024-03-03\\CH1-20240303-090507 (2).BMP", b);
    EXPECT_EQ("first", Bytes(a.GetString())) << "the first is never replaced";
    EXPECT_EQ("second", Bytes(b.GetString()));
    // The source is gone afterwards: filing moves the picture.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first.c_str()));
    // A source that does not exist gives an empty path, which is how a caller learns that nothing
    // was filed.
    EXPECT_TRUE(SnapshotFiling::File(capture, m_temp.File(L"missing.bmp").c_str(), kBus, 0, t, false).IsEmpty());
}

TEST_F(SnapshotFiles, PicturesFitTheAreaAtTheirRatioWithEvenSides)
{
    // The tighter side decides and the other is rounded down to an even number. For 352 x 288 in
    // 320 x 200 the height does: 200 * 352 / 288 = 244.4, so 244 x 200. For 1920 x 1080 the width
    // does: 320 x 180. In 321 x 201 a square gets 200 x 200, as 201 is odd. A picture of 0 x 0
    // gets the whole area.
    const struct {
        SIZE area, picture, fit;
    } kCases[] = {
        {{320, 200}, {352, 288}, {244, 200}}, {{320, 200}, {1920, 1080}, {320, 180}},
        {{321, 201}, {100, 100}, {200, 200}}, {{320, 200}, {0, 0}, {320, 200}},
        {{640, 480}, {704, 576}, {586, 480}},
    };
    for (const auto& c : kCases) {
        const SIZE fit = CSnapshotSaveDlg::FitPicture(c.area, c.picture);
        EXPECT_EQ(c.fit.cx, fit.cx) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(c.fit.cy, fit.cy) << c.picture.cx << "x" << c.picture.cy;
    }
}

class RemoteSnapshotPieces : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(VideoTest::StartStreamhub()); }
    void SetUp() override
    {
        std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
        ASSERT_FALSE(clip.empty());
        // The first frame of the clip, which a later test decodes alone, so it has to be a key
        // frame.
        m_frame = clip[0].bytes;
        // Long enough that 100-byte pieces number more than ten, and that a test may hand over its
        // first 100 bytes.
        ASSERT_GT(m_frame.size(), 1000u);
    }
    // The frame in pieces of `size`, handed over in the given order of piece indexes.
    void Feed(CPieceSnapshot& snapshot, size_t size, bool reversed)
    {
        std::vector<size_t> offsets;
        // The last piece is whatever remains: 1100 bytes in pieces of 512 start at 0, 512 and
        // 1024, and the last has 76.
        for (size_t at = 0; at < m_frame.size(); at += size)
            offsets.push_back(at);
        if (reversed)
            offsets = std::vector<size_t>(offsets.rbegin(), offsets.rend());
        for (size_t at : offsets) {
            const std::string piece = m_frame.substr(at, size);
            // Called as streamhub would, with the piece's place in the file and the snapshot as
            // the user pointer.
            CRemoteSnapshot::OnData(piece.data(), static_cast<int>(piece.size()), static_cast<int>(at), &snapshot);
        }
    }
    TempFolder m_temp;
    std::string m_frame;
    VideoTest::MessageSink m_sink;
};

TEST_F(RemoteSnapshotPieces, PiecesInAnyOrderMakeTheSameFile)
{
    for (size_t size : {size_t(100), size_t(512), size_t(4096)}) {
        for (bool reversed : {false, true}) {
            const std::wstring path = m_temp.File(L"piece.264");
            CPieceSnapshot snapshot(path.c_str(), kBus, 0);
            // Each round empties the file again, so all six can share one path without seeing the
            // bytes of the round before.
            snapshot.Open();
            // Last first means that the earliest write lands at the end of the file and the later
            // ones fill the gap before it; the offset alone decides where a piece goes.
            Feed(snapshot, size, reversed);
            snapshot.Close();
            EXPECT_EQ(m_frame, Bytes(path)) << size << (reversed ? " last first" : " in order");
        }
    }
}

TEST_F(RemoteSnapshotPieces, AnOffsetPastAKeyFrameFailsTheSnapshot)
{
    const std::wstring path = m_temp.File(L"bound.264");
    // The first piece ends 50 bytes past the limit, and the second starts before the file. The
    // third ends at 0x7FFFFF00 + 0x100 = 0x80000000, one more than a 32-bit int holds, so a sum
    // made in int would not show that it is too large.
    const struct {
        long long offset;
        int length;
    } kCases[] = {{CRemoteSnapshot::kMaxPictureBytes - 50, 100}, {-1, 10}, {0x7FFFFF00LL, 0x100}};
    for (const auto& c : kCases) {
        VideoTest::MessageSink sink;
        CPieceSnapshot snapshot(path.c_str(), kBus, 0);
        snapshot.SetNotify(sink.Wnd(), kNotice);
        snapshot.Open();
        const std::string piece(static_cast<size_t>(c.length), 'x');
        CRemoteSnapshot::OnData(piece.data(), c.length, static_cast<int>(c.offset), &snapshot);
        // A later good piece and the end change nothing: the run has failed.
        CRemoteSnapshot::OnData(m_frame.data(), 100, 0, &snapshot);
        // After the failure even a completed status must not post a second notice.
        CRemoteSnapshot::OnStatus(STREAMHUB_STATUS_COMPLETE, &snapshot);
        snapshot.Close();
        // Lets the sink's window receive what was posted before the notices are counted.
        VideoTest::Pump();
        EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}), Notices(sink)) << c.offset;
        EXPECT_EQ("", Bytes(path)) << "nothing was written for offset " << c.offset;
        DeleteFileW(path.c_str());
    }
}

TEST_F(RemoteSnapshotPieces, StatusesEndTheSnapshotOnce)
{
    // Some statuses are only progress and post nothing, among them the -7. The others end the
    // snapshot with the failure notice.
    const struct {
        int code;
        std::vector<std::pair<WPARAM, LPARAM>> notices;
    } kCases[] = {
        {STREAMHUB_STATUS_STREAMING, {}},
        {STREAMHUB_STATUS_ACCEPTED, {}},
        {-7, {}},
        {-3, {{1, 0}}},
        {STREAMHUB_STATUS_SERVER_ERROR, {{1, 0}}},
        {STREAMHUB_STATUS_ADDRESS_REFUSED, {{1, 0}}},
    };
    for (const auto& c : kCases) {
        VideoTest::MessageSink sink;
        const std::wstring path = m_temp.File(L"status.264");
        CPieceSnapshot snapshot(path.c_str(), kBus, 0);
        snapshot.SetNotify(sink.Wnd(), kNotice);
        snapshot.Open();
        CRemoteSnapshot::OnStatus(c.code, &snapshot);
        // The same status a second time: an ending may be reported only once.
        CRemoteSnapshot::OnStatus(c.code, &snapshot);
        snapshot.Close();
        VideoTest::Pump();
        EXPECT_EQ(c.notices, Notices(sink)) << c.code;
        // No picture was made, so the path is still the one given to the constructor.
        EXPECT_EQ(path, std::wstring(snapshot.GetPicturePath())) << c.code;
    }
}

// A key frame that does not decode fails the snapshot; no picture is named.
TEST_F(RemoteSnapshotPieces, AKeyFrameThatMakesNoPictureFailsTheSnapshot)
{
    VideoTest::MessageSink sink;
    const std::wstring path = m_temp.File(L"junk.264");
    CPieceSnapshot snapshot(path.c_str(), kBus, 0);
    snapshot.SetNotify(sink.Wnd(), kNotice);
    snapshot.Open();
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end. These bytes are an H.264 start code and the header of a sequence parameter set, so the
    // data looks like a stream at its start.
    std::string junk("\x00\x00\x00\x01\x67", 5);
    // The filler follows a fixed rule (11, 48, 85 and so on), so every run gets the same
    // undecodable data.
    for (int i = 0; junk.size() < 3000; ++i)
        junk += static_cast<char>(i * 37 + 11);
    CRemoteSnapshot::OnData(junk.data(), static_cast<int>(junk.size()), 0, &snapshot);
    CRemoteSnapshot::OnStatus(STREAMHUB_STATUS_COMPLETE, &snapshot);
    snapshot.Close();
    VideoTest::Pump();
    EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}), Notices(sink));
    EXPECT_EQ(path, std::wstring(snapshot.GetPicturePath()));
}

TEST_F(RemoteSnapshotPieces, ACompletePictureBecomesAJpegOfTheFrame)
{
    VideoTest::MessageSink sink;
    const std::wstring path = m_temp.File(L"whole.264");
    CPieceSnapshot snapshot(path.c_str(), kBus, 0);
    snapshot.SetNotify(sink.Wnd(), kNotice);
    snapshot.Open();
    // Pieces of 256 bytes, last first, so putting the file together and decoding it are tested in
    // one go.
    Feed(snapshot, 256, true);
    CRemoteSnapshot::OnStatus(STREAMHUB_STATUS_COMPLETE, &snapshot);
    snapshot.Close();
    VideoTest::Pump();
    EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}}), Notices(sink));
    const std::wstring jpeg = snapshot.GetPicturePath();
    // Success changes the path: from now on it names the JPEG and no longer the raw frame.
    ASSERT_NE(path, jpeg);
    // The bytes with which a JPEG file begins.
    EXPECT_EQ("\xFF\xD8\xFF", Bytes(jpeg).substr(0, 3));
    {
        // The image lives only inside this block, so it is released before its file is deleted.
        std::unique_ptr<CUiImage> picture(CUiImage::Create(1));
        ASSERT_TRUE(picture->LoadFile(jpeg.c_str()));
        EXPECT_TRUE(ShowsBarsIn(*picture));
    }
    DeleteFileW(jpeg.c_str());
}
}

namespace {
// One platform serves the whole suite: SetUpTestSuite creates it and TearDownTestSuite deletes it.
// A setting changed by a command, and its log, therefore carry over from one test to the next.
CFakePlatform* g_platform = nullptr;

// Remote snapshots of the fake platform's vehicles, through the real streamhub.
class PlatformSnapshot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(VideoTest::StartStreamhub());
        g_platform = new CFakePlatform;
        CFakePlatform::Options o;
        // Port 0 lets the system choose a free one. The real number is known only once Start has
        // succeeded, so streamhub is pointed at the platform after that.
        o.port = 0;
        o.tickMs = 0;
        // The clip whose bars the sample points describe, so a snapshot can be checked by its
        // colours.
        o.clips = {VX_BARS_CLIP};
        o.records.year = 2026;
        o.records.month = 12;
        o.records.day = 14;
        ASSERT_TRUE(g_platform->Start(o)) << g_platform->Error();
        STREAMHUB_SetDirSvr("127.0.0.1", g_platform->Port());
        STREAMHUB_SetSession("SNAPSHOT");
        // Puts the vehicles into the device store; a snapshot of a device that is not there does
        // not start.
        MergeFleet(g_platform->Fleet());
    }
    static void TearDownTestSuite()
    {
        g_platform->Stop();
        delete g_platform;
        g_platform = nullptr;
    }
    void SetUp() override { VideoTest::GetServices().capturePath = m_capture.Path(); }
    void TearDown() override { VideoTest::GetServices().capturePath.clear(); }
    // Any vehicle will do for offline. An online one must be of type 1 and have at least two
    // channels, because tests take snapshots of channel 1. When none fits, the test is marked as
    // failed and an empty vehicle comes back.
    static CFakeFleet::Vehicle Vehicle(bool online)
    {
        const CFakeFleet fleet = g_platform->Fleet();
        for (const auto& v : fleet.Vehicles())
            if (v.bOnline == online && (!online || (v.nType == 1 && v.nChannels >= 2)))
                return v;
        ADD_FAILURE() << "no such vehicle";
        return {};
    }
    // Runs one snapshot to its notice; the notices it posted.
    std::vector<std::pair<WPARAM, LPARAM>> Run(CRemoteSnapshot& snapshot)
    {
        // Set before Start, so even a notice that comes at once finds its window.
        snapshot.SetNotify(m_sink.Wnd(), kNotice);
        EXPECT_EQ(1, snapshot.Start());
        EXPECT_EQ(0, snapshot.Start()) << "one at a time";
        // Waits up to 30 s for the first notice, whether it tells of success or failure.
        EXPECT_TRUE(PumpUntil([&] { return !m_sink.Messages(kNotice).empty(); }, 30000));
        // Stop still returns 1 after the notice: a snapshot counts as started until it is stopped,
        // and only the second call finds nothing to do.
        EXPECT_EQ(1, snapshot.Stop());
        EXPECT_EQ(0, snapshot.Stop());
        return Notices(m_sink);
    }
    TempFolder m_temp, m_capture;
    VideoTest::MessageSink m_sink;
};

TEST_F(PlatformSnapshot, AnOnlineVehicleFilesAJpegOfTheClipAndTheDialogShowsIt)
{
    const CFakeFleet::Vehicle v = Vehicle(true);
    const std::wstring raw = m_temp.File(L"qevclientbmp.tmp");
    CRemoteSnapshot snapshot(raw.c_str(), v.nId, 1);
    ASSERT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}}), Run(snapshot));
    // The raw file outlives the conversion, so it can be compared with the key frame that the
    // platform sent for this channel.
    EXPECT_EQ(g_platform->Snapshots().KeyFrame(1), Bytes(raw)) << "the pieces put together";
    ASSERT_NE(raw, std::wstring(snapshot.GetPicturePath()));

    HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_TRUE(host);
    // A fixed time, so the folder and the file name can be worked out beforehand.
    const SYSTEMTIME t = Time(2026, 12, 15, 7, 30, 1);
    {
        CSnapshotSaveDlg dialog(CWnd::FromHandle(host));
        // Device, snapshot and time are set before Create: once that returns, the picture is
        // already filed under them.
        dialog.SetDeviceChannel(v.nId, 1);
        dialog.SetRemoteSnapshot(&snapshot);
        dialog.SetTime(t);
        ASSERT_TRUE(dialog.Create(IDD_SNAPSHOT_SAVE, CWnd::FromHandle(host)));
        const CString expected = SnapshotFiling::DayFolder(m_capture.Path().c_str(), v.nId, t) + L"\\" +
                                 SnapshotFiling::FileName(v.nId, 1, t, true);
        EXPECT_EQ(expected, dialog.GetPictureFile());
        EXPECT_NE(L'-', SnapshotFiling::FileName(v.nId, 1, t, true)[0]) << "the channel has its name";
        EXPECT_EQ("\xFF\xD8\xFF", Bytes(dialog.GetPictureFile().GetString()).substr(0, 3));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(snapshot.GetPicturePath())) << "moved, not copied";
        EXPECT_EQ(kBarsWidth, dialog.GetPictureArea().GetImageWidth());
        // The area keeps the picture's ratio, and shows the bars.
        RECT area;
        dialog.GetPictureArea().GetClientRect(&area);
        // The sides are whole even numbers, so the ratio is met only within 0.02. The max keeps an
        // area without height from dividing by zero.
        EXPECT_NEAR(static_cast<double>(kBarsWidth) / kBarsHeight,
                    static_cast<double>(area.right) / std::max<LONG>(1, area.bottom), 0.02);
        MemoryDC m(area.right, area.bottom, RGB(1, 2, 3));
        dialog.GetPictureArea().PaintTo(m.dc());
        for (const BarSample& s : kBarSamples) {
            // The sample points belong to the clip's full size and are scaled to the area: in an
            // area half as wide, x = 100 is looked up at 50.
            const COLORREF c = m.Pixel(s.x * area.right / kBarsWidth, s.y * area.bottom / kBarsHeight);
            const int seen[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            EXPECT_TRUE(ColourNear(seen, s.rgb, kColourTolerance + 20)) << s.x << "," << s.y;
        }
        const std::wstring title = ::WindowText(dialog.GetSafeHwnd());
        // The title is the device's name and the channel's, joined by a dash.
        EXPECT_EQ(std::wstring(CString(v.name.c_str()) + L"-" + CString(v.channelNames[1].c_str())),
                  std::wstring(title));
        dialog.DestroyWindow();
    }
    DestroyWindow(host);
}

TEST_F(PlatformSnapshot, PiecesLastFirstMakeTheSameFrame)
{
    const CFakeFleet::Vehicle v = Vehicle(true);
    std::string answer;
    // An empty answer goes with a command that was carried out and has nothing to report.
    ASSERT_TRUE(g_platform->Command("snapshots last-first", answer));
    EXPECT_EQ("", answer);
    const std::wstring raw = m_temp.File(L"reversed.tmp");
    CRemoteSnapshot snapshot(raw.c_str(), v.nId, 0);
    const auto notices = Run(snapshot);
    // The platform is shared, so the usual order is restored at once, before any check on the
    // result.
    g_platform->Command("snapshots in-order", answer);
    bool reversed = false;
    // The log has to confirm that there were several pieces and that they went out last first;
    // otherwise a matching file would prove nothing about the order.
    for (const std::string& line : g_platform->Log())
        reversed = reversed || (line.find("snapshot of " + v.idno + " channel 0") == 0 &&
                                line.find(" 3 pieces, last first") != std::string::npos);
    EXPECT_TRUE(reversed);
    EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}}), notices);
    EXPECT_EQ(g_platform->Snapshots().KeyFrame(0), Bytes(raw));
    DeleteFileW(snapshot.GetPicturePath());
}

TEST_F(PlatformSnapshot, AnOfflineVehicleFailsAndAnUnknownDeviceDoesNotStart)
{
    const CFakeFleet::Vehicle v = Vehicle(false);
    const std::wstring raw = m_temp.File(L"offline.tmp");
    CRemoteSnapshot snapshot(raw.c_str(), v.nId, 0);
    // Being offline does not keep the snapshot from starting: Run expects Start to return 1, and
    // the refusal comes as the failure notice.
    EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}), Run(snapshot));
    EXPECT_EQ(raw, std::wstring(snapshot.GetPicturePath()));
    bool refused = false;
    for (const std::string& line : g_platform->Log())
        refused = refused || line == "snapshot of " + v.idno + ": refused, the vehicle is offline (2)";
    EXPECT_TRUE(refused);

    // No record has this id, so Start itself returns 0, and Stop finds nothing running.
    CRemoteSnapshot unknown(m_temp.File(L"unknown.tmp").c_str(), 987654, 0);
    EXPECT_EQ(0, unknown.Start());
    EXPECT_EQ(0, unknown.Stop());
}
}

namespace {
// Reads four bytes, lowest first; at + 3 must lie within the text. D2 04 00 00 gives 0x04D2 =
// 1234. Each byte is made unsigned first, as a negative char would spread its sign over the higher
// bits, and the top one is widened before the shift so it cannot overflow an int.
uint32_t U32(const std::string& s, size_t at)
{
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The fake platform's picture notices: where their fields sit, and the key frames alarm 130 names.
TEST_F(PlatformSnapshot, PictureNoticesOfTheFakePlatform)
{
    // Filled with one letter, so it shows which bytes the notice replaces and which it keeps.
    std::string base(748, 'b');
    const std::string notice = CFakeSnapshotServer::PictureNotice(base, 3, 1234, 1, 2, "/x/y.jpg");
    ASSERT_EQ(748u, notice.size());
    // Channel, size and the next two values lie side by side, four bytes each, from offset 148 on.
    EXPECT_EQ(3u, U32(notice, 148));
    EXPECT_EQ(1234u, U32(notice, 152));
    EXPECT_EQ(1u, U32(notice, 156));
    EXPECT_EQ(2u, U32(notice, 160));
    // This field is only 16 bits wide, so the upper half read along with it is masked off.
    EXPECT_EQ(0u, U32(notice, 420) & 0xFFFF) << "a picture to fetch";
    EXPECT_EQ("/x/y.jpg", std::string(notice.c_str() + 428));
    EXPECT_EQ(std::string(146, 'b'), notice.substr(0, 146));

    // The time is in seconds of the day: 9 * 3600 + 5 * 60 + 7 = 32707, written as 090507 after
    // the channel.
    const std::string name = CFakeSnapshotServer::AlarmFileName("0101", 1, 9 * 3600 + 5 * 60 + 7);
    EXPECT_EQ("/snapshots/0101/1-090507.264", name);
    std::string bytes;
    ASSERT_TRUE(g_platform->Snapshots().AlarmFile(name, bytes));
    EXPECT_EQ(g_platform->Snapshots().KeyFrame(1), bytes);
    // A name without channel and time, or from another folder, is not served.
    EXPECT_FALSE(g_platform->Snapshots().AlarmFile("/snapshots/0101/x.264", bytes));
    EXPECT_FALSE(g_platform->Snapshots().AlarmFile("/pictures/0101/1-090507.jpg", bytes));

    const CFakeFleet::Vehicle v = Vehicle(true);
    std::string answer;
    ASSERT_TRUE(g_platform->Command("picture-ready " + v.idno + " 1", answer));
    EXPECT_EQ("", answer);
    ASSERT_TRUE(g_platform->Command("picture " + v.idno + " 1", answer));
    EXPECT_EQ("", answer);
    bool ready = false, picture = false;
    for (const std::string& line : g_platform->Log()) {
        // Both alarms are looked for at the start of a log line: "picture-ready" raises type 130,
        // which names a key frame under /snapshots/, and "picture" raises type 129.
        ready = ready || line.find("alarm " + v.idno + " type 130 channel 1 /snapshots/" + v.idno + "/1-") == 0;
        picture = picture || line.find("alarm " + v.idno + " type 129 channel 1 ") == 0;
    }
    EXPECT_TRUE(ready);
    EXPECT_TRUE(picture);
}
}

namespace {
// The dialog with Explorer kept from starting: its arguments are kept instead.
class CExplorerProbeDlg : public CSnapshotSaveDlg {
public:
    using CSnapshotSaveDlg::CSnapshotSaveDlg;
    // One entry for each time the dialog would have started Explorer, holding its arguments.
    std::vector<std::wstring> calls;

protected:
    void RunExplorer(const CString& arguments) override { calls.push_back(arguments.GetString()); }
};

// A local capture: the temporary BMP is filed by device and day, shown, and Explorer selects it; a
// capture that cannot be filed leaves the folder button to open the capture folder.
TEST_F(SnapshotFiles, ALocalCaptureIsFiledShownAndSelectedInExplorer)
{
    // This fixture sets no capture path, so the test does it here and clears it again at its end.
    VideoTest::GetServices().capturePath = m_temp.Path();
    HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_TRUE(host);
    const SYSTEMTIME t = Time(2024, 3, 3, 9, 5, 7);
    const std::wstring bmp = m_temp.File(L"Ost1.tmp");
    // A 24-bit BMP of 64 x 48 in one colour.
    std::string b = "BM";
    auto u16 = [&](uint32_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // A row of 64 * 3 = 192 bytes is a multiple of 4 and needs no padding. The pixels take 9216
    // bytes and the file 9270.
    u32(54 + 64 * 48 * 3), u32(0), u32(54), u32(40), u32(64), u32(48), u16(1), u16(24);
    u32(0), u32(64 * 48 * 3), u32(2835), u32(2835), u32(0), u32(0);
    b += std::string(64 * 48 * 3, '\0');
    // Every third byte from the first pixel on is a blue one, so the picture becomes blue of
    // strength 200.
    for (size_t i = 54; i < b.size(); i += 3)
        b[i] = static_cast<char>(200);
    TempFolder::WriteFile(bmp, b);
    {
        CExplorerProbeDlg dialog(CWnd::FromHandle(host));
        dialog.SetDeviceChannel(kBus, 0);
        dialog.SetTemporaryBmp(bmp.c_str());
        // Like the device and the time, this must be set before Create, which files the picture.
        dialog.SetTime(t);
        ASSERT_TRUE(dialog.Create(IDD_SNAPSHOT_SAVE, CWnd::FromHandle(host)));
        const CString filed = CString(m_temp.Path().c_str()) + L"Bus 12(0101)\\2024-03-03\\CH1-20240303-090507.BMP";
        EXPECT_EQ(filed, dialog.GetPictureFile());
        // The filed picture is the temporary one byte for byte, not a newly encoded copy.
        EXPECT_EQ(b, Bytes(filed.GetString()));
        EXPECT_EQ(64, dialog.GetPictureArea().GetImageWidth());
        RECT area;
        dialog.GetPictureArea().GetClientRect(&area);
        EXPECT_EQ(0, area.right % 2);
        EXPECT_EQ(0, area.bottom % 2);
        EXPECT_NEAR(64.0 / 48, static_cast<double>(area.right) / std::max<LONG>(1, area.bottom), 0.02);
        ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SNAPSHOT_FOLDER, BN_CLICKED), 0);
        // With a filed picture the folder button asks Explorer to select that file. The path is
        // quoted because it contains spaces, as in "Bus 12(0101)".
        EXPECT_EQ((std::vector<std::wstring>{L" /select,\"" + std::wstring(filed.GetString()) + L"\""}), dialog.calls);
        const std::wstring title = ::WindowText(dialog.GetSafeHwnd());
        EXPECT_EQ(std::wstring(L"Bus 12-CH1"), title);
        dialog.DestroyWindow();
    }
    {
        CExplorerProbeDlg dialog(CWnd::FromHandle(host));
        dialog.SetDeviceChannel(kBus, 0);
        // This file does not exist. The dialog still opens, but it has no picture file, so the
        // folder button falls back to the capture folder itself.
        dialog.SetTemporaryBmp(m_temp.File(L"gone.tmp").c_str());
        ASSERT_TRUE(dialog.Create(IDD_SNAPSHOT_SAVE, CWnd::FromHandle(host)));
        EXPECT_TRUE(dialog.GetPictureFile().IsEmpty());
        ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_SNAPSHOT_FOLDER, BN_CLICKED), 0);
        EXPECT_EQ((std::vector<std::wstring>{L"\"" + m_temp.Path() + L"\""}), dialog.calls);
        dialog.DestroyWindow();
    }
    DestroyWindow(host);
    VideoTest::GetServices().capturePath.clear();
}
}
