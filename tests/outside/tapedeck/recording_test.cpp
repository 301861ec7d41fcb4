#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "recmessages.h"
#include "tapelogin.h"
#include "tapedeck.h"
#include "tapefile.h"
#include "tempfolder.h"
#include "waitfor.h"

using namespace TapedeckTest;

namespace {
class TapedeckRecording : public LoginFolder {
protected:
    // A recording of the device whose writer is held inside its "open" message until the gate is set.
    static void* OpenHeld(const wchar_t* idno, Messages& m)
    {
        void* handle = nullptr;
        EXPECT_EQ(0, TAPEDECK_OpenRecHandle(idno, 1, 0, 0, &handle));
        m.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(0, TAPEDECK_SetRecMsgCB(handle, &m, OnRecMsg));
        EXPECT_TRUE(WaitFor([&] { return m.calls.load() == 1; }));
        return handle;
    }
    static std::wstring FileName(void* handle)
    {
        wchar_t name[MAX_PATH] = L"x";
        EXPECT_EQ(0, TAPEDECK_GetFileName(handle, name));
        return name;
    }
};
}

// The header and every frame come back from the file as they went in: bytes, types and stamps, in
// order, in the device's folder; the callback said 0 once.
TEST_F(TapedeckRecording, AFileReadBackHoldsTheHeaderAndEveryFrame)
{
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"1001", 7, 2, 1, &handle));
    ASSERT_NE(nullptr, handle);
    Messages m;
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(handle, &m, OnRecMsg));
    std::vector<TapeFrame> sent = {{1, 0, 0, std::string("HEAD\0er", 7)}};
    for (int i = 0; i < 40; ++i)
        sent.push_back({i % 10 == 0 ? kKey : kPicture, 1000u + i * 40000u, static_cast<uint32_t>(i),
                        std::string(100 + i * 37, static_cast<char>('a' + i % 26))});
    sent.push_back({kPicture, 5, 6, std::string()});
    for (const auto& f : sent)
        EXPECT_EQ(0, TAPEDECK_InputRecData(handle, f.data.data(), static_cast<int>(f.data.size()), f.nFrameType,
                                           f.dwStampLow, f.dwStampHigh));
    // The name is known once the file is open; the callback follows.
    ASSERT_TRUE(WaitFor([&] { return !FileName(handle).empty() && m.calls.load() == 1; }));
    std::wstring path = FileName(handle);
    EXPECT_EQ(0u, path.find(m_folder + L"1001\\" + Today() + L"\\")) << path.c_str();
    EXPECT_EQ(L".tdrec", path.substr(path.size() - 6));
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    EXPECT_EQ(std::vector<int>{0}, m.Codes());

    TapeFileHead head;
    std::vector<TapeFrame> back;
    ASSERT_TRUE(ReadTapeFile(path, head, back));
    EXPECT_EQ(7, head.nDevId);
    EXPECT_EQ(2, head.nChannel);
    EXPECT_EQ(1, head.nRecordKind);
    EXPECT_STREQ(L"1001", head.szDevIdno);
    ASSERT_EQ(sent.size(), back.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].nFrameType, back[i].nFrameType) << i;
        EXPECT_EQ(sent[i].dwStampLow, back[i].dwStampLow) << i;
        EXPECT_EQ(sent[i].dwStampHigh, back[i].dwStampHigh) << i;
        EXPECT_EQ(sent[i].data, back[i].data) << i;
    }
    // The handle is gone.
    EXPECT_NE(0, TAPEDECK_InputRecData(handle, "x", 1, kKey, 0, 0));
    EXPECT_NE(0, TAPEDECK_CloseRecHandle(handle));
}

// A device number from the server names a folder inside the login's folder, whatever it holds; two
// recordings of one channel in the same second get two files.
TEST_F(TapedeckRecording, DeviceNumbersStayInsideTheFolderAndNamesDoNotCollide)
{
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"..\\..\\evil:x", 1, 0, 0, &a));
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"..\\..\\evil:x", 1, 0, 0, &b));
    EXPECT_NE(a, b);
    TAPEDECK_InputRecData(a, "k", 1, kKey, 0, 0);
    TAPEDECK_InputRecData(b, "k", 1, kKey, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !FileName(a).empty() && !FileName(b).empty(); }));
    std::wstring pa = FileName(a), pb = FileName(b);
    EXPECT_NE(pa, pb);
    for (const std::wstring& p : {pa, pb}) {
        // The device's folder below the login's folder, a name and not a step up, then the day's folder.
        ASSERT_EQ(0u, p.find(m_folder)) << p.c_str();
        std::wstring rest = p.substr(m_folder.size());
        size_t slash = rest.find(L'\\');
        ASSERT_NE(std::wstring::npos, slash) << p.c_str();
        EXPECT_EQ(Today() + L"\\", rest.substr(slash + 1, Today().size() + 1)) << p.c_str();
        EXPECT_EQ(std::wstring::npos, rest.find(L'\\', slash + Today().size() + 2)) << p.c_str();
        EXPECT_NE(L"..", rest.substr(0, slash));
        EXPECT_EQ(std::wstring::npos, rest.find(L':')) << p.c_str();
    }
    EXPECT_EQ(0, TAPEDECK_CloseRecHandle(a));
    EXPECT_EQ(0, TAPEDECK_CloseRecHandle(b));
    // Refused outright: no device number, a negative channel, no place for the handle.
    void* h = reinterpret_cast<void*>(5);
    EXPECT_EQ(1, TAPEDECK_OpenRecHandle(L"", 1, 0, 0, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(1, TAPEDECK_OpenRecHandle(L"1001", 1, -1, 0, &h));
    EXPECT_EQ(1, TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, nullptr));
}

// A device folder that cannot be made gives a non-zero callback, nothing is written, and frames handed in
// afterwards are refused with that code.
TEST_F(TapedeckRecording, AFileThatCannotBeOpenedIsReported)
{
    CreateDirectoryW(m_folder.c_str(), nullptr);
    TempFolder::WriteFile(m_folder + L"2002", "a file where the device folder belongs");
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"2002", 1, 0, 0, &handle));
    Messages m;
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(handle, &m, OnRecMsg));
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() > 0; }));
    EXPECT_EQ(std::vector<int>{1}, m.Codes());
    EXPECT_EQ(1, TAPEDECK_InputRecData(handle, "k", 1, kKey, 0, 0)) << "refused, not taken as recorded";
    EXPECT_EQ(L"", FileName(handle));
    EXPECT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    EXPECT_EQ(std::vector<int>{1}, m.Codes());
}

// A writer held up lets the queue fill: the frame that does not fit is refused at once (the caller
// never waits), the overflow is reported, frames are dropped up to the next key frame and the
// recording goes on from there. After the callback is cleared no call comes.
TEST_F(TapedeckRecording, AnOverflowDropsUpToTheNextKeyFrameAndIsReported)
{
    Messages m;
    void* handle = OpenHeld(L"3003", m);
    ASSERT_NE(nullptr, handle);
    std::string big(1 << 20, 'p');
    int refused = 0, accepted = 0;
    for (int i = 0; i < 12; ++i) {
        int r = TAPEDECK_InputRecData(handle, big.data(), static_cast<int>(big.size()), i == 0 ? kKey : kPicture, i, 0);
        (r == 0 ? accepted : refused) += 1;
        if (r != 0)
            EXPECT_EQ(3, r);
    }
    EXPECT_EQ(8, accepted);
    EXPECT_EQ(4, refused);
    SetEvent(m.gate);
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() >= 2; }));
    EXPECT_EQ(3, TAPEDECK_InputRecData(handle, "p", 1, kPicture, 20, 0)) << "still dropping";
    ASSERT_TRUE(WaitFor([&] { return TAPEDECK_InputRecData(handle, "K", 1, kKey, 21, 0) == 0; }));
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() >= 3; }));
    EXPECT_EQ((std::vector<int>{0, 3, 0}), m.Codes());
    ASSERT_EQ(0, TAPEDECK_SetRecMsgCB(handle, nullptr, nullptr));
    int calls = m.calls.load();
    TAPEDECK_InputRecData(handle, "p", 1, kPicture, 22, 0);
    std::wstring path = FileName(handle);
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    EXPECT_EQ(calls, m.calls.load());
    TapeFileHead head;
    std::vector<TapeFrame> back;
    ASSERT_TRUE(ReadTapeFile(path, head, back));
    ASSERT_EQ(10u, back.size());
    EXPECT_EQ(7u, back[7].dwStampLow);
    EXPECT_EQ(21u, back[8].dwStampLow);
    EXPECT_EQ(kKey, back[8].nFrameType);
    EXPECT_EQ(22u, back[9].dwStampLow);
    CloseHandle(m.gate);
}

namespace {
// Bytes of a file as the file system has them now, -1 when it is missing.
long long FileBytes(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
}

// A key frame queued before an overflow is not where the recording resumes: while it and the frames
// before it are written, frames are still being dropped, so no "recording" (0) follows the overflow
// (3) until the key frame handed in after the overflow is written.
TEST_F(TapedeckRecording, OnlyTheKeyFrameAfterAnOverflowReportsRecordingAgain)
{
    Messages m;
    void* handle = OpenHeld(L"3004", m);
    ASSERT_NE(nullptr, handle);
    const std::string big(1 << 20, 'p');
    // Queued: a picture, then a key frame, then six pictures: 8 MB; the ninth frame overflows.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(
            0, TAPEDECK_InputRecData(handle, big.data(), static_cast<int>(big.size()), i == 1 ? kKey : kPicture, i, 0));
    ASSERT_EQ(3, TAPEDECK_InputRecData(handle, big.data(), static_cast<int>(big.size()), kPicture, 8, 0));
    const std::wstring path = FileName(handle);
    SetEvent(m.gate);
    const long long eightFrames = sizeof(TapeFileHead) + 8 * (sizeof(TapeFrameHead) + big.size());
    ASSERT_TRUE(WaitFor([&] { return FileBytes(path) == eightFrames; })) << "the queue written out";
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() >= 2; }));
    EXPECT_EQ((std::vector<int>{0, 3}), m.Codes()) << "no recording while frames are dropped";
    EXPECT_EQ(3, TAPEDECK_InputRecData(handle, "p", 1, kPicture, 9, 0)) << "still dropping";
    ASSERT_EQ(0, TAPEDECK_InputRecData(handle, "K", 1, kKey, 10, 0));
    ASSERT_TRUE(WaitFor([&] { return m.calls.load() >= 3; }));
    EXPECT_EQ((std::vector<int>{0, 3, 0}), m.Codes());
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    CloseHandle(m.gate);
}
