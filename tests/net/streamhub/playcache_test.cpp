#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "playcache.h"
#include "tempfolder.h"

namespace {
constexpr uint32_t kKey = 0x63643000;
constexpr uint32_t kOther = 0x63643100;

// Frame i's bytes: its length and contents follow from i, so a reader can tell a torn or misplaced frame.
std::vector<uint8_t> FrameBytes(size_t i)
{
    std::vector<uint8_t> bytes(1 + (i * 37) % 700);
    for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = static_cast<uint8_t>(i * 7 + j);
    return bytes;
}

bool AppendFrame(CPlayCache& cache, size_t i, uint32_t keyEvery = 25)
{
    const std::vector<uint8_t> bytes = FrameBytes(i);
    return cache.Append(i % keyEvery == 0 ? kKey : kOther, 1000000 + i * 40000ull, bytes.data(),
                        static_cast<uint32_t>(bytes.size()));
}

// The index a frame's stamp stands for, and whether its bytes are exactly that frame's.
size_t IndexOf(uint64_t stamp) { return static_cast<size_t>((stamp - 1000000) / 40000); }
bool IsWhole(const uint8_t* data, uint32_t length, uint64_t stamp)
{
    const std::vector<uint8_t> expected = FrameBytes(IndexOf(stamp));
    return length == expected.size() && memcmp(data, expected.data(), length) == 0;
}
}

// The writer and the reader run at once, as the connection's and the pool's threads do: every frame
// comes out once, in order and whole, across many index chunks.
TEST(PlayCacheTest, AReaderBesideTheWriterGetsEveryFrameWholeAndInOrder)
{
    CPlayCache cache;
    ASSERT_TRUE(cache.Open());
    const size_t total = 3 * CPlayCache::kChunkEntries + 123;
    std::thread writer([&] {
        for (size_t i = 0; i < total; ++i)
            AppendFrame(cache, i);
    });
    size_t next = 0;
    size_t torn = 0;
    while (next < total) {
        const uint8_t* data = nullptr;
        int kind = 0;
        uint32_t length = 0;
        uint64_t stamp = 0;
        if (!cache.Next(data, kind, length, stamp)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(next, IndexOf(stamp));
        if (!IsWhole(data, length, stamp))
            ++torn;
        ++next;
    }
    writer.join();
    EXPECT_EQ(0u, torn);
    EXPECT_EQ(total, cache.GetCount());
    EXPECT_EQ(total, cache.GetReadPos());
}

// Clears from the reader's side while frames stream in (a seek's restart): nothing read after a clear is
// older than it, no frame is torn, and a frame written after the clears still arrives.
TEST(PlayCacheTest, ClearsDuringTheStreamNeverHandOutAStaleOrTornFrame)
{
    CPlayCache cache;
    ASSERT_TRUE(cache.Open());
    const size_t total = 20000;
    std::atomic<bool> clearsDone{false};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (size_t i = 0; i < total; ++i)
            AppendFrame(cache, i);
        written = true;
        while (!clearsDone)
            std::this_thread::yield();
        AppendFrame(cache, total);
    });
    size_t last = 0;
    bool any = false;
    size_t torn = 0;
    size_t backwards = 0;
    size_t clears = 0;
    size_t reads = 0;
    while (!any || last != total) {
        const uint8_t* data = nullptr;
        int kind = 0;
        uint32_t length = 0;
        uint64_t stamp = 0;
        if (!cache.Next(data, kind, length, stamp)) {
            if (written)
                clearsDone = true;  // nothing more comes before the last frame
            std::this_thread::yield();
            continue;
        }
        const size_t index = IndexOf(stamp);
        if (!IsWhole(data, length, stamp))
            ++torn;
        if (any && index <= last)
            ++backwards;
        last = index;
        any = true;
        if (!clearsDone && ++reads % 700 == 0) {
            cache.Clear();
            if (++clears == 8)
                clearsDone = true;
        }
    }
    writer.join();
    EXPECT_GT(clears, 0u);
    EXPECT_EQ(0u, torn);
    EXPECT_EQ(0u, backwards);
}

TEST(PlayCacheTest, SeekHoldsAndCountsStayWithinWhatFollowsTheLastClear)
{
    CPlayCache cache;
    const uint8_t byte = 1;
    EXPECT_FALSE(cache.Append(kKey, 1, &byte, 1));  // no file yet
    ASSERT_TRUE(cache.Open());
    EXPECT_FALSE(cache.Open());
    for (size_t i = 0; i < 100; ++i)
        ASSERT_TRUE(AppendFrame(cache, i, 10));
    const uint64_t at = 1000000;
    struct Case {
        uint64_t target;
        size_t pos;
    } cases[] = {
        {at, 0}, {at + 55 * 40000ull, 50}, {at + 60 * 40000ull, 60}, {at + 99 * 40000ull, 90}, {at + 5 * 40000ull + 1, 0},
    };
    for (const Case& c : cases) {
        cache.Seek(c.target);
        EXPECT_EQ(c.pos, cache.GetReadPos()) << c.target;
    }
    EXPECT_TRUE(cache.Holds(at + 99 * 40000ull));
    EXPECT_FALSE(cache.Holds(at + 100 * 40000ull));

    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_FALSE(cache.Holds(at));
    const uint8_t* data = nullptr;
    int kind = 0;
    uint32_t length = 0;
    uint64_t stamp = 0;
    EXPECT_FALSE(cache.Next(data, kind, length, stamp));
    // After the clear frames 103.. arrive; a seek before 110's key frame finds none behind the clear
    // and takes the nearest after it.
    for (size_t i = 103; i < 130; ++i)
        ASSERT_TRUE(AppendFrame(cache, i, 10));
    EXPECT_EQ(27u, cache.GetCount());
    EXPECT_FALSE(cache.Holds(at + 102 * 40000ull));
    cache.Seek(at + 105 * 40000ull);
    EXPECT_EQ(7u, cache.GetReadPos());
    ASSERT_TRUE(cache.Next(data, kind, length, stamp));
    EXPECT_EQ(110u, IndexOf(stamp));
    EXPECT_TRUE(IsWhole(data, length, stamp));
    EXPECT_TRUE(cache.Ahead(18 * 40));  // 111 to 129
    EXPECT_FALSE(cache.Ahead(18 * 40 + 1));

    const std::wstring path = cache.GetPath();
    cache.Delete();
    EXPECT_FALSE(cache.IsOpen());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_FALSE(cache.Next(data, kind, length, stamp));
}

// An operator whose user name the ANSI code page cannot hold has such a temporary folder: the cache
// file is made, used and removed there all the same.
TEST(PlayCacheTest, OpensInATemporaryFolderWhoseNameTheAnsiCodePageLacks)
{
    TempFolder parent;
    const std::wstring folder = parent.Path() + L"t\u0151\u4e2d\u0436\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t kept[2][MAX_PATH] = {};
    const wchar_t* const names[2] = {L"TEMP", L"TMP"};
    for (int i = 0; i < 2; ++i) {
        GetEnvironmentVariableW(names[i], kept[i], MAX_PATH);
        SetEnvironmentVariableW(names[i], folder.c_str());
    }
    {
        CPlayCache cache;
        EXPECT_TRUE(cache.Open());
        const std::wstring path = cache.GetPath();
        EXPECT_EQ(folder, path.substr(0, folder.size()));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
        EXPECT_TRUE(AppendFrame(cache, 0));
        const uint8_t* data = nullptr;
        int kind = 0;
        uint32_t length = 0;
        uint64_t stamp = 0;
        ASSERT_TRUE(cache.Next(data, kind, length, stamp));
        EXPECT_TRUE(IsWhole(data, length, stamp));
        cache.Delete();
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    }
    for (int i = 0; i < 2; ++i)
        SetEnvironmentVariableW(names[i], kept[i][0] ? kept[i] : nullptr);
}
