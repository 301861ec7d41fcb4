/*
 * Drives the plug-in on H.264 clips, mostly through framecodec's entries and in places through its
 * own integer handles, and checks callbacks, captured files, counters and return codes. The
 * PlayHandle fixture opens a handle in file mode with a recorder as display callback; a test feeds
 * frames by index, waits for the recorder's count, then reads the other values. Callbacks come on
 * play threads, so a count that should stay put is checked again after a short sleep. Pacing tests
 * freeze TestClock and advance it by hand. Callbacks reach their state through raw user pointers,
 * so that state has to outlive the last callback.
 */
#include <gtest/gtest.h>
#include "exportnames.h"
#include <windows.h>
#include <tlhelp32.h>
#include <mmsystem.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "bars.h"
#include "clip.h"
#include "player.h"
#include "paths.h"
#include "tempfolder.h"
#include "testclock.h"

namespace {
// Turns a number into a recognisable handle value. A test puts 0x77 in its output variable to see
// that a failed open leaves it untouched.
DecoderHandle* P(uintptr_t value) { return reinterpret_cast<DecoderHandle*>(value); }

// Compares sample points within a tolerance, because video coding and colour conversion shift
// values a little. A failed size check leaves this helper but not the calling test, since ASSERT
// returns from the function it stands in.
void ExpectBars(const BmpImage& bmp)
{
    ASSERT_EQ(kBarsWidth, bmp.width);
    ASSERT_EQ(kBarsHeight, bmp.height);
    for (const BarSample& s : kBarSamples) {
        int rgb[3];
        bmp.Pixel(s.x, s.y, rgb);
        EXPECT_TRUE(ColourNear(rgb, s.rgb, kColourTolerance)) << "at " << s.x << "," << s.y;
    }
}

// Index 49 gives 1960000. The product fits 32 bits up to index 107374, far beyond the clips used
// here.
uint32_t StampOf(size_t index) { return static_cast<uint32_t>(index * 40000); }  // 25 fps in microseconds

// Asks framecodec for the frame type that the input call takes, instead of fixing the number here.
// The result starts at 0, so a call that writes nothing gives 0 and not a leftover stack value.
int MappedType(const ClipFrame& f)
{
    int mapped = 0;
    FRAMECODEC_GetFrmType(nullptr, f.key ? FRAMECODEC_STREAM_KEY : FRAMECODEC_STREAM_PICTURE, &mapped);
    return mapped;
}

// A play handle in playback mode with the recorder as display callback.
class PlayHandle : public testing::Test {
protected:
    // The first failed ASSERT ends the setup. Google Test then skips the test body but still runs
    // TearDown, which is why the handle is tested for null there.
    void SetUp() override
    {
        ASSERT_NE(nullptr, SharedDecoder());
        clip = LoadClip(L"bars-cif.h264");
        // The tests count on this shape: 50 frames with key frames at 0 and 25, so decoding can
        // resume at 25 after a break.
        ASSERT_EQ(50u, clip.size());
        ASSERT_TRUE(clip[0].key);
        ASSERT_TRUE(clip[25].key);
        ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &handle));
        // The queue may hold 2 * 1024 * 1024 = 2097152 bytes, enough for what the tests leave
        // waiting. The overflow test opens a small handle of its own.
        ASSERT_EQ(0, FRAMECODEC_OpenStream(handle, nullptr, 0, 2097152));
        // Tests of pacing switch to fluent or real-time mode themselves.
        ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FILE));
        ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &recorder, &DisplayRecorder::OnDisplay));
    }
    void TearDown() override
    {
        // A test whose handle is closed elsewhere, by itself or by a callback, sets it to null so
        // that it is not closed twice. The close has to come before the members go, because the
        // display callback writes into the recorder.
        if (handle) {
            EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
        }
    }
    // Hands back the plug-in's answer, so a caller can demand 0 or expect the restart code. The
    // stamp follows from the index, which lets a test tell by StampOf which picture was shown
    // last.
    int Feed(size_t index)
    {
        return FRAMECODEC_InputFrameData(handle, clip[index].Data(), clip[index].Length(), MappedType(clip[index]),
                                         StampOf(index), 0);
    }

    std::vector<ClipFrame> clip;
    DecoderHandle* handle = nullptr;
    DisplayRecorder recorder;
    TempFolder temp;
};
}

TEST(IFrameToBMP, FirstKeyFrameGivesTheBars)
{
    ASSERT_NE(nullptr, SharedDecoder());
    std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_FALSE(clip.empty());
    DecoderHandle* handle = nullptr;
    // No stream is opened on this handle: a single key frame is turned into a file without one.
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &handle));
    TempFolder temp;
    const std::string path = temp.PathA() + "key.bmp";
    ASSERT_EQ(0, FRAMECODEC_IFrameToBMP(handle, clip[0].Data(), clip[0].Length(), path.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"key.bmp")));
    ExpectBars(bmp);

    // Not a picture: refused, and no file is left.
    const std::string junk(4000, '\x55');
    // The name must be a fresh one. Since key.bmp exists by now, it could not show whether the
    // refused call left a file.
    const std::string bad = temp.PathA() + "bad.bmp";
    EXPECT_NE(0, FRAMECODEC_IFrameToBMP(handle, reinterpret_cast<const uint8_t*>(junk.data()),
                                        static_cast<int>(junk.size()), bad.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(bad.c_str()));
    // Frame and path are the ones that worked above, so the null handle alone causes the refusal.
    EXPECT_EQ(1, FRAMECODEC_IFrameToBMP(nullptr, clip[0].Data(), clip[0].Length(), path.c_str()));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
}

TEST_F(PlayHandle, DecodesEveryFrameDrawsItAndCaptures)
{
    for (size_t i = 0; i < clip.size(); ++i)
        ASSERT_EQ(0, Feed(i)) << i;
    // Pictures are shown on another thread, so the count is awaited. On a timeout the message
    // tells how many came.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 50; })) << recorder.calls.load();
    EXPECT_EQ(kBarsWidth, recorder.width.load());
    EXPECT_EQ(kBarsHeight, recorder.height.load());
    // The last of 50 pictures reports 50, not 49, while its stamp is that of index 49: 49 * 40000
    // = 1960000.
    EXPECT_EQ(50, recorder.frameNumber.load());
    EXPECT_EQ(StampOf(49), recorder.stampLow.load());
    // The callback's device context holds the picture in picture coordinates.
    const COLORREF seen = recorder.firstBarPixel.load();
    // GDI keeps a colour as one value, so it is split into red, green and blue to be compared with
    // the sample table.
    const int rgb[3] = {GetRValue(seen), GetGValue(seen), GetBValue(seen)};
    EXPECT_TRUE(ColourNear(rgb, kBarSamples[0].rgb, kColourTolerance));

    // Starts at -1, so that an output left unwritten does not pass for an empty queue.
    int waiting = -1;
    EXPECT_EQ(0, FRAMECODEC_GetVideoFrameNum(handle, &waiting));
    EXPECT_EQ(0, waiting);
    // Both halves start at 1. The high half is expected to be 0, and this shows that the call
    // really writes it.
    uint32_t stamp[2] = {1, 1};
    EXPECT_EQ(0, FRAMECODEC_GetPlayStamp(handle, stamp));
    EXPECT_EQ(StampOf(49), stamp[0]);
    EXPECT_EQ(0u, stamp[1]);

    const std::string bmpPath = temp.PathA() + "shot.bmp";
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, bmpPath.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"shot.bmp")));
    ExpectBars(bmp);
    const std::string jpgPath = temp.PathA() + "shot.jpg";
    ASSERT_EQ(0, FRAMECODEC_CaptureJPEG(handle, jpgPath.c_str()));
    const std::string jpg = TempFolder::ReadFile(temp.File(L"shot.jpg"));
    ASSERT_GT(jpg.size(), 100u);
    // The two bytes are the marker that starts a JPEG. The literals are char like the string's
    // elements; the plain number 0xFF would not compare equal where char is signed.
    EXPECT_EQ('\xFF', jpg[0]);
    EXPECT_EQ('\xD8', jpg[1]);
}

// Without a decoded picture the capture is refused, but asking for the stamp succeeds and replaces
// the 5 with 0.
TEST_F(PlayHandle, NothingToCaptureBeforeThePicture)
{
    const std::string path = temp.PathA() + "none.bmp";
    EXPECT_NE(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    uint32_t stamp[2] = {5, 5};
    EXPECT_EQ(0, FRAMECODEC_GetPlayStamp(handle, stamp));
    EXPECT_EQ(0u, stamp[0]);
}

TEST_F(PlayHandle, BrokenFrameAsksForARestartAndDecodingResumesAtTheNextKeyFrame)
{
    for (size_t i = 0; i < 10; ++i)
        ASSERT_EQ(0, Feed(i));
    // Lets the ten good pictures through before the damage, because a reset drops what still waits
    // and the later count would come out too low.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 10; }));

    const struct {
        const char* what;
        std::string bytes;
    } kBroken[] =
        {
            {"forbidden bit set",
             [&] {
        std::string b = clip[10].bytes;
        // The first four bytes are the start code, so byte 4 is the NAL unit header. H.264
        // requires its top bit to be 0.
        b[4] = static_cast<char>(b[4] | 0x80);
        return b;
             }()},
            {"no start code", clip[10].bytes.substr(4)},
            {"junk", std::string(300, '\x33')},
    };
    for (const auto& broken : kBroken) {
        // The input call itself returns the restart code, so the caller learns of the damage at
        // once and need not wait for the play thread.
        EXPECT_EQ(REELFORGE_ERR_RESTART,
                  FRAMECODEC_InputFrameData(handle, reinterpret_cast<const uint8_t*>(broken.bytes.data()),
                                            static_cast<int>(broken.bytes.size()), MappedType(clip[10]), 0, 0))
            << broken.what;
        // Until the caller resets, every frame is refused.
        EXPECT_EQ(REELFORGE_ERR_RESTART, Feed(11)) << broken.what;
        // Lifts the refusal, so the next variant meets a handle that accepts frames again. Without
        // it the second and third variants would be refused whatever their bytes were.
        EXPECT_EQ(0, FRAMECODEC_ResetStream(handle));
    }
    // Pictures before the next key frame are taken but not shown.
    for (size_t i = 11; i < 25; ++i)
        ASSERT_EQ(0, Feed(i));
    // Frame 25 is a key frame and needs no earlier picture, so these five can be shown again.
    for (size_t i = 25; i < 30; ++i)
        ASSERT_EQ(0, Feed(i));
    // Ten pictures from before the damage and frames 25 to 29 make 15; frames 11 to 24 add none.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 15; })) << recorder.calls.load();
    // The count may pass through 15 on its way up. A surplus picture would arrive during this
    // pause and fail the next check.
    Sleep(100);
    EXPECT_EQ(15, recorder.calls.load());
    EXPECT_EQ(StampOf(29), recorder.stampLow.load());
    const std::string path = temp.PathA() + "after.bmp";
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"after.bmp")));
    ExpectBars(bmp);
}

// Full-range pictures (YUVJ420P) reach the decode callback, take the colour settings and show the
// bars in their colours, as limited-range ones do.
TEST_F(PlayHandle, FullRangePicturesAreHandledLikeLimitedOnes)
{
    const std::vector<ClipFrame> full = LoadClip(L"bars-cif-full.h264");
    ASSERT_EQ(10u, full.size());
    // Filled by the decode callback on its own thread, hence the atomics.
    struct YuvSeen {
        std::atomic<int> calls{0};
        std::atomic<int> length{0};
        std::atomic<int> whiteLuma{0};
    } seen;
    auto onDecode = [](const uint8_t* yuv, int length, int width, int, uint32_t, uint32_t, void* user) {
        auto* s = static_cast<YuvSeen*>(user);
        s->length = length;
        // The luma plane comes first, one byte per pixel and one picture width per row. Row 260,
        // column 75 is byte 260 * 352 + 75 = 91595.
        s->whiteLuma = yuv[260 * width + 75];
        ++s->calls;
    };
    // A lambda that captures nothing converts to the plain function pointer the entry takes; its
    // state comes in through the user pointer.
    REELFORGE_DECODECB decodeCallback = onDecode;
    ASSERT_EQ(0, FRAMECODEC_SetDecCallBack(handle, &seen, decodeCallback));
    auto feed = [&](size_t i) {
        return FRAMECODEC_InputFrameData(handle, full[i].Data(), full[i].Length(), MappedType(full[i]), StampOf(i), 0);
    };
    ASSERT_EQ(0, feed(0));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 1; }));
    // There is no wait for this count: the test relies on the decode callback coming before the
    // display callback of the same picture.
    EXPECT_EQ(1, seen.calls.load()) << "the decode callback gets full-range pictures too";
    // In 4:2:0 the two chroma planes hold a quarter of the luma size each: 352 * 288 * 3 / 2 =
    // 152064 bytes.
    EXPECT_EQ(kBarsWidth * kBarsHeight * 3 / 2, seen.length.load());
    EXPECT_GT(seen.whiteLuma.load(), 245) << "full range: white is near 255, not 235";
    const std::string path = temp.PathA() + "full.bmp";
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"full.bmp")));
    ExpectBars(bmp);

    ASSERT_EQ(0, FRAMECODEC_SetColorParams(handle, 128, 128, 128, 180, 0));
    // A further frame is shown after the change and before the capture, so the file holds a
    // picture made under the new settings.
    ASSERT_EQ(0, feed(1));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 2; }));
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    ASSERT_TRUE(bmp.Load(temp.File(L"full.bmp")));
    int rgb[3];
    // The point lies in the red bar. Only the order of the channels is compared afterwards,
    // because exact values depend on the colour conversion.
    bmp.Pixel(275, 40, rgb);
    EXPECT_LT(rgb[0], rgb[1]) << "the hue turns the red bar blue-green";
    EXPECT_LT(rgb[0], rgb[2]);
}

// The plug-in logs under its own module name, into the Log folder beside the program.
TEST_F(PlayHandle, BrokenStreamIsLoggedUnderThePluginsName)
{
    // Logs of earlier runs can match the name pattern too. The time taken before the broken frame
    // tells this run's writing from theirs.
    FILETIME start;
    GetSystemTimeAsFileTime(&start);
    ULARGE_INTEGER since{{start.dwLowDateTime, start.dwHighDateTime}};
    // File times count steps of 100 ns, so 10000000 of them are one second and the margin is two.
    since.QuadPart -= 2 * 10000000ull;  // file times are coarse on some file systems
    const std::string junk(300, '\x33');
    ASSERT_EQ(REELFORGE_ERR_RESTART,
              FRAMECODEC_InputFrameData(handle, reinterpret_cast<const uint8_t*>(junk.data()),
                                        static_cast<int>(junk.size()), MappedType(clip[0]), 0, 0));
    const std::wstring folder = std::wstring(GetProgramFolder()) + L"Log\\";
    bool found = false;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"test_reelforge----reelforge----*.log").c_str(), &fd);
    // When nothing matches, the body is skipped and fd is not read. Otherwise the search stops at
    // the first file that is both recent enough and holds the line.
    for (BOOL more = h != INVALID_HANDLE_VALUE; more && !found; more = FindNextFileW(h, &fd)) {
        ULARGE_INTEGER written{{fd.ftLastWriteTime.dwLowDateTime, fd.ftLastWriteTime.dwHighDateTime}};
        if (written.QuadPart >= since.QuadPart &&
            TempFolder::ReadFile(folder + fd.cFileName).find("stream broken") != std::string::npos)
            found = true;
    }
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    EXPECT_TRUE(found) << "no reelforge log file with the line";
}

TEST_F(PlayHandle, QueueOverflowAsksForARestart)
{
    DecoderHandle* small = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &small));
    // Room for the first key frame and 100 bytes more, so the queue runs over while the clip is
    // being fed.
    ASSERT_EQ(0, FRAMECODEC_OpenStream(small, nullptr, 0, clip[0].Length() + 100));
    // Paused before the first frame, so nothing leaves the queue and the number waiting at the
    // overflow is exact.
    ASSERT_EQ(0, FRAMECODEC_Pause(small, 1));
    ASSERT_EQ(0, FRAMECODEC_InputFrameData(small, clip[0].Data(), clip[0].Length(), MappedType(clip[0]), 0, 0));
    int rc = 0;
    size_t i = 1;
    // Stops at the first refusal. The increment still runs before rc is tested, so i ends one past
    // the refused frame.
    for (; i < clip.size() && rc == 0; ++i)
        rc = FRAMECODEC_InputFrameData(small, clip[i].Data(), clip[i].Length(), MappedType(clip[i]), 0, 0);
    EXPECT_EQ(REELFORGE_ERR_RESTART, rc);
    int waiting = 0;
    EXPECT_EQ(0, FRAMECODEC_GetVideoFrameNum(small, &waiting));
    // If frame 3 is refused, i ends at 4 and frames 0, 1 and 2 wait, which is i - 1 = 3. The
    // refused frame is not queued, and those before it are kept.
    EXPECT_EQ(static_cast<int>(i - 1), waiting);
    // The reset empties the queue as well as lifting the refusal, so the key frame fits again
    // below.
    EXPECT_EQ(0, FRAMECODEC_ResetStream(small));
    EXPECT_EQ(0, FRAMECODEC_GetVideoFrameNum(small, &waiting));
    EXPECT_EQ(0, waiting);
    EXPECT_EQ(0, FRAMECODEC_InputFrameData(small, clip[0].Data(), clip[0].Length(), MappedType(clip[0]), 0, 0));
    // TearDown closes the fixture's own handle, not this one.
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(small));
}

TEST_F(PlayHandle, PauseHoldsFramesAndKeyFrameModeShowsOnlyKeyFrames)
{
    ASSERT_EQ(0, FRAMECODEC_Pause(handle, 1));
    for (size_t i = 0; i < 10; ++i)
        ASSERT_EQ(0, Feed(i));
    int waiting = 0;
    EXPECT_EQ(0, FRAMECODEC_GetVideoFrameNum(handle, &waiting));
    EXPECT_EQ(10, waiting);
    // Gives the play thread time to show a picture in spite of the pause; checking the count at
    // once would prove little.
    Sleep(100);
    EXPECT_EQ(0, recorder.calls.load());
    ASSERT_EQ(0, FRAMECODEC_Pause(handle, 0));
    // The held frames are shown after the pause and not dropped. The wait also keeps these ten out
    // of the key-frame mode set next.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 10; }));

    ASSERT_EQ(0, FRAMECODEC_SetPlayIFrame(handle, 1));
    for (size_t i = 10; i < clip.size(); ++i)
        ASSERT_EQ(0, Feed(i));
    // Skipped frames bring no display callback, so the wait is for an empty queue and not for a
    // count. Starting at -1 keeps a failed query from looking like an empty queue.
    ASSERT_TRUE(WaitFor([&] {
        int n = -1;
        FRAMECODEC_GetVideoFrameNum(handle, &n);
        return n == 0;
    }));
    // An empty queue does not yet mean that the last frame taken from it has been dealt with.
    Sleep(50);
    // Ten pictures from before the switch and frame 25 make 11.
    EXPECT_EQ(11, recorder.calls.load()) << "only frame 25 of 10..49 is a key frame";
    EXPECT_EQ(StampOf(25), recorder.stampLow.load());
}

TEST_F(PlayHandle, ColourParametersChangeThePicture)
{
    // The last value starts at 99 because its expected default is 0, which an output left
    // unwritten would otherwise match.
    int b = 0, c = 0, s = 0, h = 99;
    EXPECT_EQ(0, FRAMECODEC_GetColorParams(handle, &b, &c, &s, &h));
    EXPECT_EQ(128, b);
    EXPECT_EQ(128, c);
    EXPECT_EQ(128, s);
    EXPECT_EQ(0, h);
    EXPECT_NE(0, FRAMECODEC_SetColorParams(handle, 300, 128, 128, 0, 0));
    // The settings are in place before the first frame is fed, so the first picture already shows
    // them.
    ASSERT_EQ(0, FRAMECODEC_SetColorParams(handle, 128, 128, 0, 0, 0));
    ASSERT_EQ(0, Feed(0));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 1; }));
    const std::string path = temp.PathA() + "grey.bmp";
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"grey.bmp")));
    // Saturation 0: the red bar turns grey.
    int rgb[3];
    bmp.Pixel(275, 40, rgb);
    // Grey means equal channels. A spread below 12 leaves room for rounding and coding loss.
    EXPECT_LT(std::abs(rgb[0] - rgb[1]), 12);
    EXPECT_LT(std::abs(rgb[1] - rgb[2]), 12);

    // Hue turned half way round: the red bar turns blue-green.
    ASSERT_EQ(0, FRAMECODEC_SetColorParams(handle, 128, 128, 128, 180, 0));
    // A second picture is needed to see the new hue. The capture then overwrites the grey file,
    // and Load reads it anew.
    ASSERT_EQ(0, Feed(1));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 2; }));
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    ASSERT_TRUE(bmp.Load(temp.File(L"grey.bmp")));
    bmp.Pixel(275, 40, rgb);
    EXPECT_LT(rgb[0], rgb[1]);
    EXPECT_LT(rgb[0], rgb[2]);
    EXPECT_EQ(0, FRAMECODEC_GetColorParams(handle, &b, &c, &s, &h));
    EXPECT_EQ(180, h);
}

namespace {
// By id, not by count: a thread of Wine's or of an earlier test that ends meanwhile must not pass
// for one of ours, nor hide one of ours that stays.
std::set<DWORD> ProcessThreadIds()
{
    std::set<DWORD> ids;
    // A thread snapshot covers the whole system whatever process id is passed, so the loop has to
    // pick out this process's threads by their owner.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    // Thread32First fails unless the structure's size is filled in first.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    }
    CloseHandle(snap);
    return ids;
}

// Counts threads that are here now and were not before; those that ended meanwhile do not lower
// the result. With 1 and 2 before and 2 and 5 now, it is 1.
int ThreadsStartedSince(const std::set<DWORD>& before)
{
    int count = 0;
    for (DWORD id : ProcessThreadIds())
        count += before.count(id) == 0 ? 1 : 0;
    return count;
}
}  // namespace

// One thread keeps feeding whichever handle is current while this one opens and closes 200 of
// them, so inputs run into closes. Expected are refusals for closed handles, no callback once a
// close has returned, and no play thread left at the end.
TEST(PlayHandleCycles, CloseWhileAnotherThreadFeedsLeavesNoCallbackAndNoHandle)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_EQ(50u, clip.size());
    // The feeder uses the plug-in's own integer handles: a closed one is refused, never a dangling pointer.
    HMODULE plugin = GetModuleHandleW(L"reelforge.dll");
    ASSERT_NE(nullptr, plugin);
    // The detour through void* avoids the compiler's warning about casting between unlike function
    // types.
    auto input = reinterpret_cast<PFN_REELFORGE_InputFrameData>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_InputFrameData")));
    auto reset = reinterpret_cast<PFN_REELFORGE_ResetStream>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_ResetStream")));
    auto open = reinterpret_cast<PFN_REELFORGE_OpenPlayHandle>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_OpenPlayHandle")));
    auto openStream = reinterpret_cast<PFN_REELFORGE_OpenStream>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_OpenStream")));
    auto setDisplay = reinterpret_cast<PFN_REELFORGE_SetDisplayCallBack>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_SetDisplayCallBack")));
    auto close = reinterpret_cast<PFN_REELFORGE_ClosePlayHandle>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "REELFORGE_ClosePlayHandle")));
    ASSERT_TRUE(input && reset && open && openStream && setDisplay && close);

    struct Cycle {
        std::atomic<bool> closed{false};
        std::atomic<int> shown{0};
        std::atomic<int> afterClose{0};
    };
    // Static, so the lambda below reaches it without a capture. A lambda with captures could not
    // become the callback's function pointer.
    static std::atomic<int> s_lateCalls{0};
    auto onDisplay = [](HDC, int, int, int, uint32_t, uint32_t, int, void* user) {
        auto* cycle = static_cast<Cycle*>(user);
        // The flag is set after the close has returned, so a callback that finds it set came too
        // late.
        if (cycle->closed.load())
            ++s_lateCalls;
        ++cycle->shown;
    };
    REELFORGE_DISPLAYCB callback = onDisplay;

    // The loop stores each new handle here without waiting for the feeder, which may go on using a
    // closed one for a while. Those meetings are what the test is after.
    std::atomic<int> current{0};
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    // Taken before the feeder starts. The feeder is joined before the final count, so it is not
    // mistaken for a play thread.
    const std::set<DWORD> threadsBefore = ProcessThreadIds();
    std::thread feeder([&] {
        size_t i = 0;
        // A new or reset stream has to begin with a key frame, so pictures are skipped until one
        // comes round.
        bool waitKey = true;
        while (!stop.load()) {
            const ClipFrame& f = clip[i];
            // Advanced before the test for a key frame, so that the continue below moves on as
            // well. After frame 49 it returns to 0.
            i = (i + 1) % clip.size();
            if (waitKey && !f.key)
                continue;
            waitKey = false;
            // Read once per frame, so a reset goes to the handle that asked for it even when the
            // other thread has put a new one in place.
            const int h = current.load();
            const int rc = input(h, f.Data(), f.Length(), f.key ? REELFORGE_FRAME_KEY : REELFORGE_FRAME_PICTURE, 0, 0);
            // This answer comes from a handle that is still open and needs a reset. Other failures
            // are counted as meetings with a closed handle; both send the feeder back to look for
            // a key frame.
            if (rc == REELFORGE_ERR_RESTART) {
                reset(h);
                waitKey = true;
            } else if (rc != 0) {
                ++refused;
                waitKey = true;
            }
            // Yields after frames 7, 15 and so on up to 47, and after 49, where i is 0 again.
            // Skipped frames do not get here.
            if (i % 8 == 0)
                Sleep(1);
        }
    });
    // Kept to the end of the test: a late callback would still write through its pointer, and here
    // it is counted instead of touching freed memory.
    std::vector<std::unique_ptr<Cycle>> cycles;
    int shownTotal = 0;
    for (int n = 0; n < 200; ++n) {
        cycles.push_back(std::make_unique<Cycle>());
        Cycle* cycle = cycles.back().get();
        int h = 0;
        ASSERT_EQ(0, open(&h));
        ASSERT_GT(h, 0);
        ASSERT_EQ(0, openStream(h, nullptr, 0, 1 << 20));
        ASSERT_EQ(0, setDisplay(h, cycle, callback));
        // Published once the stream and the callback are set, so the feeder does not reach a
        // handle that is half prepared.
        current = h;
        // A timeout is no failure here. The check after the loop asks for one picture over all 200
        // cycles.
        WaitFor([&] { return cycle->shown.load() > 0; }, 50);
        ASSERT_EQ(0, close(h));
        // Set after the close has returned and not before, because callbacks during the close are
        // allowed.
        cycle->closed = true;
        shownTotal += cycle->shown.load();
        EXPECT_NE(0, input(h, clip[0].Data(), clip[0].Length(), REELFORGE_FRAME_KEY, 0, 0)) << "closed handle";
    }
    stop = true;
    // The feeder uses this function's locals by reference, so it has to end before they are
    // checked and destroyed.
    feeder.join();
    Sleep(100);
    EXPECT_EQ(0, s_lateCalls.load()) << "display callbacks after their handle was closed";
    EXPECT_GT(shownTotal, 0);
    EXPECT_GT(refused.load(), 0) << "the feeder met closed handles";
    // Awaited and not checked at once, since a thread may take a moment to end after the last
    // close.
    EXPECT_TRUE(WaitFor([&] { return ThreadsStartedSince(threadsBefore) == 0; }, 5000))
        << "the play threads end with the last handle: " << ThreadsStartedSince(threadsBefore) << " left";
}

namespace {
// The plug-in's own entries, by its integer handles.
struct PlugIn {
    PFN_REELFORGE_OpenPlayHandle open = nullptr;
    PFN_REELFORGE_OpenStream openStream = nullptr;
    PFN_REELFORGE_SetDisplayCallBack setDisplay = nullptr;
    PFN_REELFORGE_InputFrameData input = nullptr;
    PFN_REELFORGE_ClosePlayHandle close = nullptr;
    // Looks the entries up in the module that is already loaded and does not load it itself, so
    // SharedDecoder has to run first. False when the module or one of the five entries is missing.
    bool Load()
    {
        HMODULE plugin = GetModuleHandleW(L"reelforge.dll");
        if (!plugin)
            return false;
        auto entry = [plugin](const char* name) { return reinterpret_cast<void*>(GetProcAddress(plugin, name)); };
        open = reinterpret_cast<PFN_REELFORGE_OpenPlayHandle>(entry("REELFORGE_OpenPlayHandle"));
        openStream = reinterpret_cast<PFN_REELFORGE_OpenStream>(entry("REELFORGE_OpenStream"));
        setDisplay = reinterpret_cast<PFN_REELFORGE_SetDisplayCallBack>(entry("REELFORGE_SetDisplayCallBack"));
        input = reinterpret_cast<PFN_REELFORGE_InputFrameData>(entry("REELFORGE_InputFrameData"));
        close = reinterpret_cast<PFN_REELFORGE_ClosePlayHandle>(entry("REELFORGE_ClosePlayHandle"));
        return open && openStream && setDisplay && input && close;
    }
};
}

// A thread costs about a megabyte under Wine: many handles play on a few threads, every one of them
// still shows its pictures, and a callback may close handles that share its thread.
TEST(PlayHandleCycles, ManyHandlesShareAFewThreadsAndACallbackClosesItsNeighbours)
{
    ASSERT_NE(nullptr, SharedDecoder());
    const std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_FALSE(clip.empty());
    PlugIn plugin;
    ASSERT_TRUE(plugin.Load());
    const std::set<DWORD> threadsBefore = ProcessThreadIds();

    // More handles than twice the most workers: every worker holds at least two.
    constexpr int kHandles = 17;
    // One per handle, passed as the display callback's user pointer.
    struct Cell {
        const PlugIn* plugin = nullptr;
        std::vector<int>* handles = nullptr;
        std::atomic<int> shown{0};
        std::atomic<bool> closer{false};
        // Stays at -1 until the closing callback has run, so 0 means that each close succeeded and
        // not that none was tried.
        std::atomic<int> closeFailures{-1};
        // A manual-reset event stays signalled, so the result is not lost when the callback
        // finishes before the wait begins.
        HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Cell() { CloseHandle(closed); }
    };
    // Filled completely before the closing callback can run and not changed afterwards, so the
    // play thread reads it without a lock.
    std::vector<int> handles(kHandles, 0);
    std::vector<std::unique_ptr<Cell>> cells;
    auto onDisplay = [](HDC, int, int, int, uint32_t, uint32_t, int, void* user) {
        auto* cell = static_cast<Cell*>(user);
        // Acts on the first picture alone; a second pass would try to close handles that are
        // already closed.
        if (++cell->shown == 1 && cell->closer.load()) {
            // Every other handle, then its own.
            int failures = 0;
            for (size_t i = 1; i < cell->handles->size(); ++i)
                failures += cell->plugin->close((*cell->handles)[i]) != 0 ? 1 : 0;
            // The callback's own handle goes last, so its neighbours are closed while it is still
            // open and busy in this callback.
            failures += cell->plugin->close((*cell->handles)[0]) != 0 ? 1 : 0;
            // Stored before the event is set, so the waiting thread reads the final number.
            cell->closeFailures = failures;
            SetEvent(cell->closed);
        }
    };
    REELFORGE_DISPLAYCB callback = onDisplay;
    for (int i = 0; i < kHandles; ++i) {
        cells.push_back(std::make_unique<Cell>());
        cells[i]->plugin = &plugin;
        cells[i]->handles = &handles;
        ASSERT_EQ(0, plugin.open(&handles[i]));
        ASSERT_EQ(0, plugin.openStream(handles[i], nullptr, 0, 1 << 20));
        ASSERT_EQ(0, plugin.setDisplay(handles[i], cells[i].get(), callback));
    }
    // No frame has been fed yet, so this counts the threads that the open handles themselves
    // brought.
    const int playThreads = ThreadsStartedSince(threadsBefore);
    EXPECT_GE(playThreads, 1);
    EXPECT_LE(playThreads, 8) << "a thread for each of " << kHandles << " handles";

    // Handle 0 is left out because its first picture starts the closing, and the others have to
    // show theirs before that.
    for (int i = 1; i < kHandles; ++i)
        ASSERT_EQ(0, plugin.input(handles[i], clip[0].Data(), clip[0].Length(), REELFORGE_FRAME_KEY, 0, 0));
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 1; i < kHandles; ++i)
            if (cells[i]->shown.load() == 0)
                return false;
        return true;
    })) << "a handle that shares its thread showed nothing";

    // Set before the frame goes in, since the callback can come on another thread before the input
    // call returns.
    cells[0]->closer = true;
    ASSERT_EQ(0, plugin.input(handles[0], clip[0].Data(), clip[0].Length(), REELFORGE_FRAME_KEY, 0, 0));
    // Bounded, so that closes which wait for each other fail the test and do not hang it.
    if (WaitForSingleObject(cells[0]->closed, 8000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "closing the other handles from a display callback did not return";
        return;
    }
    EXPECT_EQ(0, cells[0]->closeFailures.load());
    EXPECT_TRUE(WaitFor([&] { return ThreadsStartedSince(threadsBefore) == 0; }, 5000))
        << "the play threads end with the last handle";
}

TEST_F(PlayHandle, FluentModePacesByTheStamps)
{
    // The clock moves only by the Advance calls below, so which picture is due follows from the
    // stamps and not from the speed of the machine.
    TestClock::Freeze(100000);
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_FLUENT));
    ASSERT_EQ(0, FRAMECODEC_SetDelayTime(handle, 0, 5000));
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(0, Feed(i));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 1; }));
    // Real time passes while the stream's clock stands still. A picture that comes now did not
    // wait for its stamp.
    Sleep(150);
    EXPECT_EQ(1, recorder.calls.load()) << "the next picture is due 40 ms later on the stream's clock";
    TestClock::Advance(40);
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 2; }));
    EXPECT_EQ(StampOf(1), recorder.stampLow.load());
    // Frames 2, 3 and 4 are due 80, 120 and 160 ms after the first. With the 40 ms from before,
    // the clock has then moved 160 ms, so all three come.
    TestClock::Advance(120);
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 5; }));
    // A jump beyond the most delay starts the pacing again instead of waiting 100 s.
    ASSERT_EQ(0, FRAMECODEC_InputFrameData(handle, clip[5].Data(), clip[5].Length(), MappedType(clip[5]),
                                           StampOf(5) + 100000000u, 0));
    // The added 100000000 microseconds are 100 s, against a most delay of 5000 ms. The clock is
    // not advanced here, so the picture comes without waiting for its stamp.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 6; }));
    // Hands the clock back, so that later tests in the same process do not run on a frozen one.
    TestClock::Release();
}

TEST_F(PlayHandle, RealtimeModeShowsAtOnceAndDecodedPicturesReachTheDecodeCallback)
{
    struct DecodeSeen {
        std::atomic<int> calls{0};
        std::atomic<int> length{0};
        std::atomic<int> width{0};
        std::atomic<int> height{0};
    } seen;
    auto onDecode = [](const uint8_t*, int length, int width, int height, uint32_t, uint32_t, void* user) {
        auto* s = static_cast<DecodeSeen*>(user);
        s->length = length;
        s->width = width;
        s->height = height;
        ++s->calls;
    };
    REELFORGE_DECODECB decodeCallback = onDecode;
    ASSERT_EQ(0, FRAMECODEC_SetDecCallBack(handle, &seen, decodeCallback));
    TestClock::Freeze(5000);
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_REALTIME));
    // Stamps 0, 100000 and 200000 lie 100 ms apart. No delay time is set in this test, so they do
    // not hold the pictures back.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(0, FRAMECODEC_InputFrameData(handle, clip[i].Data(), clip[i].Length(), MappedType(clip[i]),
                                               static_cast<uint32_t>(i * 100000u), 0));
    }
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 3; })) << "no waiting on a frozen clock";
    TestClock::Release();
    EXPECT_EQ(3, seen.calls.load());
    EXPECT_EQ(kBarsWidth, seen.width.load());
    EXPECT_EQ(kBarsHeight, seen.height.load());
    EXPECT_EQ(kBarsWidth * kBarsHeight * 3 / 2, seen.length.load());
}

// Real time: frames are paced by their stamps while fewer than the least delay's worth wait behind
// them; a longer queue is shown at once down to the least delay, and pacing starts again there.
TEST_F(PlayHandle, RealtimeModePacesByTheStampsWithTheLeastDelayAsTarget)
{
    TestClock::Freeze(100000);
    ASSERT_EQ(0, FRAMECODEC_SetStreamMode(handle, REELFORGE_MODE_REALTIME));
    ASSERT_EQ(0, FRAMECODEC_SetDelayTime(handle, 200, 5000));
    // Stamps run from 0 to 160 ms. Behind the first picture lies less than the least delay of 200
    // ms, so the rest is paced.
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(0, Feed(i));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() >= 1; }));
    Sleep(150);
    EXPECT_EQ(1, recorder.calls.load()) << "160 ms queued, below the least delay: the next waits its 40 ms";
    TestClock::Advance(40);
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 2; }));
    EXPECT_EQ(StampOf(1), recorder.stampLow.load());
    // The newest stamp becomes 12 * 40 = 480 ms. Frame 7, at 280 ms, is exactly 200 ms behind it
    // and is still shown at once; frame 8, at 320 ms, is 160 ms behind and waits. That makes 8
    // pictures.
    for (size_t i = 5; i < 13; ++i)
        ASSERT_EQ(0, Feed(i));
    // 480 ms stamped: everything at least 200 ms behind the newest frame is shown at once.
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 8; }));
    Sleep(150);
    EXPECT_EQ(8, recorder.calls.load());
    EXPECT_EQ(StampOf(7), recorder.stampLow.load());
    // Pacing began again at frame 7, so frame 8 is due 40 ms later.
    TestClock::Advance(40);
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 9; }));
    // Frames 9 to 12 fall due 40 to 160 ms after frame 8, so 200 ms bring out all four.
    TestClock::Advance(200);
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 13; }));
    TestClock::Release();
}

// A display callback that closes its own play handle: the close returns at once, the thread ends
// after the callback, and no callback follows though frames still wait. The callback holds its close
// until every frame is fed: the host must not close a handle that another of its calls still uses.
TEST_F(PlayHandle, CloseFromTheDisplayCallbackReturns)
{
    // Carries the handshake between the test and the callback: fed lets the callback go on to its
    // close, and closed reports that the close returned.
    struct Closer {
        DecoderHandle* handle = nullptr;
        std::atomic<int> calls{0};
        std::atomic<int> result{-1};
        HANDLE fed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The thread the callbacks come on: the handle's play worker.
        HANDLE worker = nullptr;
        ~Closer()
        {
            CloseHandle(fed);
            CloseHandle(closed);
            if (worker)
                CloseHandle(worker);
        }
    };
    auto onDisplay = [](HDC, int, int, int, uint32_t, uint32_t, int, void* user) {
        auto* c = static_cast<Closer*>(user);
        if (++c->calls == 1) {
            c->worker = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            // With the worker held in the first callback, the other nine frames still wait when
            // the close comes. A callback that wrongly followed would have pictures to show.
            WaitForSingleObject(c->fed, 30000);
            c->result = FRAMECODEC_ClosePlayHandle(c->handle);
            SetEvent(c->closed);
        }
    };
    REELFORGE_DISPLAYCB callback = onDisplay;
    // Left to a callback that may still come when the close does not return.
    auto closer = std::make_unique<Closer>();
    // Set before the callback is registered, since the callback reads it on the play thread.
    closer->handle = handle;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, closer.get(), callback));
    // Refusals are counted and checked after the loop. An ASSERT inside it could return early and
    // destroy the closer while the callback still waits on its event.
    int refused = 0;
    for (size_t i = 0; i < 10; ++i)
        refused += Feed(i) != 0 ? 1 : 0;
    EXPECT_EQ(0, refused);
    // Cleared before the event is set, so TearDown leaves the handle alone even when the wait
    // below times out.
    handle = nullptr;  // the callback closes it
    SetEvent(closer->fed);
    if (WaitForSingleObject(closer->closed, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the close from the display callback did not return";
        closer.release();
        return;
    }
    EXPECT_EQ(0, closer->result.load());
    // The handle was the only one playing, so its worker ends once the handle's last turn is over:
    // then no callback of it can come any more.
    ASSERT_NE(nullptr, closer->worker);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closer->worker, 30000)) << "the handle's worker did not end";
    EXPECT_EQ(1, closer->calls.load()) << "no callback after the close";
}

// The thread that closes a play handle owns the window the display callback sends to: the close
// serves that message instead of waiting for a thread that waits for it.
TEST_F(PlayHandle, CloseFromTheThreadTheCallbackSendsToReturns)
{
    // The window procedure is a plain function without captures, so its counter has to be static.
    static std::atomic<int> s_served{0};
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP + 1) {
            ++s_served;
            return 1;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxPlayCloseTarget";
    RegisterClassW(&wc);
    // A message-only window belongs to the thread that creates it. What the play thread sends to
    // it is handled when this thread serves sent messages, which here has to happen inside the
    // close.
    HWND target = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, target);
    struct Sender {
        HWND target = nullptr;
        HANDLE sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> answered{0};
        ~Sender() { CloseHandle(sending); }
    } sender;
    sender.target = target;
    auto onDisplay = [](HDC, int, int, int, uint32_t, uint32_t, int, void* user) {
        auto* s = static_cast<Sender*>(user);
        // Signalled just before the send, so the test's thread begins its close while the message
        // is on its way.
        SetEvent(s->sending);
        DWORD_PTR answer = 0;
        // Bounded, so a close that does not serve it fails the test instead of hanging it.
        if (SendMessageTimeoutW(s->target, WM_APP + 1, 0, 0, SMTO_NORMAL, 3000, &answer))
            ++s->answered;
    };
    REELFORGE_DISPLAYCB callback = onDisplay;
    // A static keeps its value when the test is repeated in the same process.
    s_served = 0;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &sender, callback));
    ASSERT_EQ(0, Feed(0));
    // WaitForSingleObject does not serve sent messages, so the callback's message stays pending
    // until the close.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sender.sending, 8000));
    const DWORD before = GetTickCount();
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(handle));
    handle = nullptr;
    // The limit lies below the 3000 ms of the send, so a close that just sat out the send's
    // timeout fails. The unsigned difference stays right when the tick count wraps.
    EXPECT_LT(GetTickCount() - before, 2500u);
    EXPECT_EQ(1, s_served.load());
    EXPECT_EQ(1, sender.answered.load());
    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(target);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

TEST(AudioEntries, FailCleanlyWithoutASoundDevice)
{
    ASSERT_NE(nullptr, SharedDecoder());
    // With a device of either kind one of the opens below could succeed, so the test needs a
    // machine with neither.
    if (waveOutGetNumDevs() != 0 || waveInGetNumDevs() != 0)
        GTEST_SKIP() << "this machine has a sound device";
    auto onPcm = [](const uint8_t*, int, void*) {};
    DecoderHandle* h = P(0x77);
    EXPECT_EQ(1, FRAMECODEC_OpenAudioPlayer(nullptr, &h));
    EXPECT_EQ(1, FRAMECODEC_OpenAudioCapture(nullptr, &h, nullptr, onPcm));
    EXPECT_EQ(P(0x77), h);
    DecoderHandle* play = nullptr;
    ASSERT_EQ(0, FRAMECODEC_OpenPlayHandle(nullptr, &play));
    // Starting the sound fails without a device, yet setting the volume, feeding audio and
    // stopping succeed. A caller can treat the stream the same way with or without sound.
    EXPECT_NE(0, FRAMECODEC_PlaySound(play));
    EXPECT_EQ(0, FRAMECODEC_SetVolume(play, 100));
    // Audio frames and their head are taken and dropped while there is no sound.
    const uint8_t alaw[160] = {0xD5};
    EXPECT_EQ(0, FRAMECODEC_InputFrameData(play, alaw, sizeof(alaw), REELFORGE_FRAME_AUDIO_DATA, 0, 0));
    EXPECT_EQ(0, FRAMECODEC_StopSound(play));
    EXPECT_EQ(0, FRAMECODEC_ClosePlayHandle(play));

    // The plug-in's own answers: no device, and nothing left behind to close.
    auto openPlayer = VX_PLUGIN_ENTRY(OpenAudioPlayer);
    auto openCapture = VX_PLUGIN_ENTRY(OpenAudioCapture);
    auto closePlayer = VX_PLUGIN_ENTRY(CloseAudioPlayer);
    auto closeCapture = VX_PLUGIN_ENTRY(CloseAudioCapture);
    ASSERT_TRUE(openPlayer && openCapture && closePlayer && closeCapture);
    int id = 0;
    EXPECT_EQ(REELFORGE_ERR_DEVICE, openPlayer(&id));
    EXPECT_EQ(REELFORGE_ERR_DEVICE, openCapture(&id, nullptr, onPcm));
    // Both failed opens leave the number at 0, so a caller is not given a handle to close.
    EXPECT_EQ(0, id);
    EXPECT_EQ(REELFORGE_ERR_FAILED, closePlayer(1));
    EXPECT_EQ(REELFORGE_ERR_FAILED, closeCapture(1));
}

// Encoding is plain computation: it needs no sound device.
TEST(AudioEntries, EncoderWritesItsHeadAndEncodesWithoutADevice)
{
    ASSERT_NE(nullptr, SharedDecoder());
    DecoderHandle* encoder = nullptr;
    EXPECT_EQ(1, FRAMECODEC_OpenAudioEncoder(nullptr, &encoder, 0)) << "no codec 0";
    EXPECT_EQ(1, FRAMECODEC_OpenAudioEncoder(nullptr, &encoder, 4)) << "no codec 4";
    EXPECT_EQ(nullptr, encoder);
    ASSERT_EQ(0, FRAMECODEC_OpenAudioEncoder(nullptr, &encoder, REELFORGE_AUDIO_G711A));
    ASSERT_NE(nullptr, encoder);

    uint8_t head[2048];
    // The length goes both ways: room on the way in, bytes written on the way out. The head takes
    // 16, so 15 is one short.
    int length = 15;
    EXPECT_NE(0, FRAMECODEC_AudioEncoderHead(encoder, head, &length)) << "no room";
    // Set again because the refused call was given the same variable.
    length = sizeof(head);
    ASSERT_EQ(0, FRAMECODEC_AudioEncoderHead(encoder, head, &length));
    const uint8_t expected[16] = {'R', 'F', 'A', 'H', 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 16, 0, 160, 0};
    ASSERT_EQ(16, length);
    EXPECT_EQ(0, memcmp(expected, head, 16));

    const int16_t pcm[4] = {0, 1000, -1000, 32767};
    uint8_t out[2048];
    // A-law turns each 16-bit sample into one byte. Four samples need four bytes of room, so 3 is
    // one short.
    int outLength = 3;
    EXPECT_NE(0, FRAMECODEC_AudioEncoderFrame(encoder, reinterpret_cast<const uint8_t*>(pcm), 8, out, &outLength))
        << "no room";
    outLength = sizeof(out);
    EXPECT_NE(0, FRAMECODEC_AudioEncoderFrame(encoder, reinterpret_cast<const uint8_t*>(pcm), 7, out, &outLength))
        << "half a sample";
    // Eight bytes are four samples, which give the four bytes checked next.
    ASSERT_EQ(0, FRAMECODEC_AudioEncoderFrame(encoder, reinterpret_cast<const uint8_t*>(pcm), 8, out, &outLength));
    ASSERT_EQ(4, outLength);
    EXPECT_EQ((std::vector<uint8_t>{0xD5, 0xFA, 0x7A, 0xAA}), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(0, FRAMECODEC_CloseAudioEncoder(encoder));
}

TEST_F(PlayHandle, SourceBufferCallbackWhenTheQueueFallsBelowTheThreshold)
{
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<int> handle{0};
        std::atomic<int> remaining{-1};
    } seen;
    auto onLow = [](int h, int remaining, void* user, int) {
        auto* s = static_cast<Seen*>(user);
        s->handle = h;
        s->remaining = remaining;
        ++s->calls;
    };
    REELFORGE_SOURCEBUFCB callback = onLow;
    // Paused, so the bytes fed add up to exactly what the queue holds when the threshold is set.
    ASSERT_EQ(0, FRAMECODEC_Pause(handle, 1));
    int total = 0;
    for (size_t i = 0; i < 10; ++i) {
        ASSERT_EQ(0, Feed(i));
        total += clip[i].Length();
    }
    // The queue starts above half the total and crosses that mark once while it drains, since
    // nothing more is fed.
    ASSERT_EQ(0, FRAMECODEC_SetSourceBufCallBack(handle, total / 2, callback, &seen, 0));
    int queued = 0;
    EXPECT_EQ(0, FRAMECODEC_GetSourceBufferRemain(handle, &queued));
    EXPECT_EQ(total, queued);
    ASSERT_EQ(0, FRAMECODEC_Pause(handle, 0));
    ASSERT_TRUE(WaitFor([&] { return recorder.calls.load() == 10; }));
    EXPECT_EQ(1, seen.calls.load()) << "once, when the queue crossed the threshold";
    // The callback gets the plug-in's own integer handle, which cannot be compared with
    // framecodec's pointer. A value above 0 shows that one was passed.
    EXPECT_GT(seen.handle.load(), 0);
    EXPECT_LT(seen.remaining.load(), total / 2);
}

TEST(ReelforgeExports, EveryEntryFramecodecBindsAndNothingElse)
{
    ASSERT_NE(nullptr, SharedDecoder());
    HMODULE module = GetModuleHandleW(L"reelforge.dll");
    ASSERT_NE(nullptr, module);
    // Names are read from the loaded module itself, so comparing the two sets finds a surplus
    // export as well as a missing one.
    const std::set<std::string> exported = ReadExportNames(module);
    std::set<std::string> expected;
// Makes an export name from each list entry and ignores its other arguments. The list takes seven
// macros, and the same one serves for all of them.
#define VX_NAME(name, ...) expected.insert("REELFORGE_" #name);
    REELFORGE_ENTRY_LIST(VX_NAME, VX_NAME, VX_NAME, VX_NAME, VX_NAME, VX_NAME, VX_NAME)
#undef VX_NAME
    EXPECT_EQ(70u, expected.size());
    EXPECT_EQ(expected, exported);
}

namespace {
// What the display callback's device context holds: the bitmap and its size, per call.
struct SurfaceRecorder {
    std::atomic<int> calls{0};
    std::atomic<HGDIOBJ> bitmap{nullptr};
    std::atomic<int> bitmapWidth{0};
    std::atomic<int> bitmapHeight{0};
    std::atomic<int> bitmapsSeen{0};  // how often the bitmap differed from the call before
    static void __stdcall OnDisplay(HDC dc, int, int, int, uint32_t, uint32_t, int, void* user)
    {
        auto* self = static_cast<SurfaceRecorder*>(user);
        // The bitmap selected into the device context is the drawing surface, so a changed handle
        // means another surface.
        HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
        BITMAP info = {};
        GetObjectW(current, sizeof(info), &info);
        // Compared before the stored handle is replaced. The first call differs from null and
        // counts as 1.
        if (current != self->bitmap.load())
            ++self->bitmapsSeen;
        self->bitmap = current;
        self->bitmapWidth = info.bmWidth;
        self->bitmapHeight = info.bmHeight;
        ++self->calls;
    }
};
}

TEST_F(PlayHandle, APictureSizeChangeMidStreamGetsASurfaceOfTheNewSize)
{
    const std::vector<ClipFrame> d1 = LoadClip(L"pattern-d1.h264");
    ASSERT_GE(d1.size(), 3u);
    ASSERT_TRUE(d1[0].key);
    SurfaceRecorder surfaces;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &surfaces, &SurfaceRecorder::OnDisplay));
    auto feed = [&](const ClipFrame& f, size_t index) {
        return FRAMECODEC_InputFrameData(handle, f.Data(), f.Length(), MappedType(f), StampOf(index), 0);
    };
    // The size goes up and then back down, so a surface that merely grows when needed would fail
    // the third step.
    struct Step {
        const std::vector<ClipFrame>* clip;
        int width, height;
    } steps[] = {{&clip, 352, 288}, {&d1, 720, 576}, {&clip, 352, 288}};
    int expected = 0;
    for (const Step& step : steps) {
        // Three pictures of one size: one surface made for the first, kept for the others.
        const int seenBefore = surfaces.bitmapsSeen.load();
        // Each step begins with frame 0 of its clip, a key frame, so decoding can start at the new
        // size without earlier pictures.
        for (size_t i = 0; i < 3; ++i)
            ASSERT_EQ(0, feed((*step.clip)[i], i));
        expected += 3;
        ASSERT_TRUE(WaitFor([&] { return surfaces.calls.load() == expected; })) << surfaces.calls.load();
        EXPECT_EQ(step.width, surfaces.bitmapWidth.load());
        EXPECT_EQ(step.height, surfaces.bitmapHeight.load());
        // One new surface per step: a fresh one for every picture would add 3, and keeping the old
        // one would add 0.
        EXPECT_EQ(seenBefore + 1, surfaces.bitmapsSeen.load()) << step.width << "x" << step.height;
        const std::string path = temp.PathA() + "size.bmp";
        ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
        BmpImage bmp;
        ASSERT_TRUE(bmp.Load(temp.File(L"size.bmp")));
        EXPECT_EQ(step.width, bmp.width);
        EXPECT_EQ(step.height, bmp.height);
        // The other clip does not show the bars, so its capture is checked by size alone.
        if (step.clip == &clip)
            ExpectBars(bmp);
    }
}

TEST_F(PlayHandle, CaptureIsThePictureWithoutWhatTheDisplayCallbackDrew)
{
    // The callback paints over the picture it is given; captures and repaints start from the
    // decoded picture again.
    struct Painter {
        std::atomic<int> calls{0};
        std::atomic<COLORREF> before{0};
        static void __stdcall OnDisplay(HDC dc, int width, int height, int, uint32_t, uint32_t, int, void* user)
        {
            auto* self = static_cast<Painter*>(user);
            // Read before the painting, so on the second call it tells whether the black of the
            // first one stayed in the picture.
            self->before = GetPixel(dc, kBarSamples[0].x, kBarSamples[0].y);
            RECT all = {0, 0, width, height};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ++self->calls;
        }
    } painter;
    ASSERT_EQ(0, FRAMECODEC_SetDisplayCallBack(handle, &painter, &Painter::OnDisplay));
    ASSERT_EQ(0, Feed(0));
    ASSERT_TRUE(WaitFor([&] { return painter.calls.load() == 1; }));
    const std::string path = temp.PathA() + "clean.bmp";
    ASSERT_EQ(0, FRAMECODEC_CaptureBMP(handle, path.c_str()));
    BmpImage bmp;
    ASSERT_TRUE(bmp.Load(temp.File(L"clean.bmp")));
    ExpectBars(bmp);
    // Asks for a repaint without a new frame, which brings the second callback with the same
    // decoded picture.
    ASSERT_EQ(0, FRAMECODEC_FlashWnd(handle));
    ASSERT_TRUE(WaitFor([&] { return painter.calls.load() == 2; }));
    const COLORREF seen = painter.before.load();
    const int rgb[3] = {GetRValue(seen), GetGValue(seen), GetBValue(seen)};
    EXPECT_TRUE(ColourNear(rgb, kBarSamples[0].rgb, kColourTolerance)) << "the repaint showed the callback's black";
}
