/*
 * Checks the clipboard formats used for dragging and the byte records that travel under them.
 * CDragFormats is given the function it registers with, so a test can count registrations or make
 * one fail. The encoders build records of fixed size, and the decoders take a pointer and a length
 * and return false for what they refuse. The last case joins these parts: a record is placed in a
 * global memory block, offered through an OLE data source, read back with ReadBlock and decoded.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include "coledataobject.h"
#include "coledatasource.h"
#include "core/dragdata.h"

namespace {
// Shared with CountingRegister, which has no context argument, so each test that counts clears it
// first.
std::map<std::wstring, int> g_registered;
UINT g_nFail = 0;  // registrations still to fail

UINT WINAPI CountingRegister(LPCWSTR name)
{
    // Counted before the failure is decided, so failed attempts are in the total.
    ++g_registered[name];
    if (g_nFail) {
        --g_nFail;
        // 0 is how RegisterClipboardFormat itself reports a failure.
        return 0;
    }
    return RegisterClipboardFormatW(name);
}
}

TEST(DragFormats, EachFormatIsRegisteredOnceUnderItsNameAndThenServedFromTheCache)
{
    g_registered.clear();
    CDragFormats formats(&CountingRegister);
    for (int round = 0; round < 3; ++round) {
        // The system gives the same number for the same name each time, so registering here again
        // yields the value to expect without adding to the count.
        EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"), formats.GetDevNodeDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_VIDEO_DRAG"), formats.GetVideoDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"), formats.GetChnGroupDragFormat());
    }
    std::map<std::wstring, int> once = {
        {L"V_DEV_NODE_DRAG", 1}, {L"V_DEV_CHN_DRAG", 1}, {L"V_VIDEO_DRAG", 1}, {L"V_CHN_GROUP_DRAG", 1}};
    // Three rounds over four formats and still one registration each: later calls come from the
    // cache.
    EXPECT_EQ(once, g_registered);
    // Registered formats have numbers from 0xC000 to 0xFFFF.
    EXPECT_GE(formats.GetVideoDragFormat(), 0xC000u) << "a registered format, not a standard one";
    // The process's instance registers through the system.
    EXPECT_EQ(RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"), CDragFormats::GetInstance().GetChnGroupDragFormat());
}

TEST(DragFormats, AFailedRegistrationIsTriedAgainNextTime)
{
    g_registered.clear();
    g_nFail = 1;
    CDragFormats formats(&CountingRegister);
    // The failure is passed on as 0 but not remembered, or the next call would give 0 as well.
    EXPECT_EQ(0u, formats.GetDevChnDragFormat());
    EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
    EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
    // One failed and one successful attempt; the third call was served from the cache.
    EXPECT_EQ(2, g_registered[L"V_DEV_CHN_DRAG"]);
}

// Every record the program offers comes back as it went, at the size and offsets other copies of the
// program read.
TEST(DragData, EachRecordDecodesToWhatWasEncoded)
{
    struct Case {
        const char* what;
        std::string record;
        size_t size;
        int32_t first, second;  // the 32-bit fields at the record's offsets
        size_t firstAt, secondAt;
    };
    // The -7 shows that the sign survives. A node or channel record is two 32-bit fields one after
    // the other; a video record has its fields at 8 and 16 of its 20 bytes.
    const Case cases[] = {
        {"root", DragData::EncodeDevNode(DragData::kNodeRoot, 0), 8, 1, 0, 0, 4},
        {"group", DragData::EncodeDevNode(DragData::kNodeGroup, 42), 8, 2, 42, 0, 4},
        {"device", DragData::EncodeDevNode(DragData::kNodeDevice, -7), 8, 3, -7, 0, 4},
        {"channel", DragData::EncodeDevChn(1234567, 15), 8, 1234567, 15, 0, 4},
        {"first window", DragData::EncodeVideo(0, 1), 20, 0, 1, 8, 16},
        {"last window", DragData::EncodeVideo(63, 2), 20, 63, 2, 8, 16},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.size, c.record.size()) << c.what;
        int32_t first = 0, second = 0;
        // Read straight from the bytes, so that an encoder and a decoder sharing the same wrong
        // offset could not pass together. memcpy needs no alignment.
        memcpy(&first, c.record.data() + c.firstAt, 4);
        memcpy(&second, c.record.data() + c.secondAt, 4);
        EXPECT_EQ(c.first, first) << c.what;
        EXPECT_EQ(c.second, second) << c.what;
        int a = -1, b = -1;
        if (c.size == 20) {
            EXPECT_TRUE(DragData::DecodeVideo(c.record.data(), c.record.size(), &a, &b)) << c.what;
            // With the fields at 8 to 11 and 16 to 19, these two ranges cover the rest of the
            // record: unused bytes are sent as zeros.
            EXPECT_EQ(std::string(8, '\0'), c.record.substr(0, 8)) << c.what;
            EXPECT_EQ(std::string(4, '\0'), c.record.substr(12, 4)) << c.what;
        } else if (std::string(c.what) == "channel") {
            // Channel and node records are both 8 bytes, so the size cannot tell them apart and
            // the case's name decides.
            EXPECT_TRUE(DragData::DecodeDevChn(c.record.data(), c.record.size(), &a, &b)) << c.what;
        } else {
            EXPECT_TRUE(DragData::DecodeDevNode(c.record.data(), c.record.size(), &a, &b)) << c.what;
        }
        EXPECT_EQ(c.first, a) << c.what;
        EXPECT_EQ(c.second, b) << c.what;
    }
}

TEST(DragData, AGroupNameTravelsNulEndedInItsThirtyTwoBytes)
{
    // 31 characters is the longest name that leaves room for its NUL. One of 40 is cut to 31, not
    // refused.
    struct Case {
        std::string name;
        std::string back;
    } const cases[] = {{"", ""},
                       {"Depot", "Depot"},
                       {std::string(31, 'x'), std::string(31, 'x')},
                       {std::string(40, 'y'), std::string(31, 'y')}};
    for (const Case& c : cases) {
        const std::string record = DragData::EncodeChnGroup(c.name);
        ASSERT_EQ(32u, record.size()) << c.name;
        // Everything after the name is zero: 27 bytes after "Depot", a single one after 31
        // characters.
        EXPECT_EQ(std::string(32 - c.back.size(), '\0'), record.substr(c.back.size())) << c.name;
        // Starts with a text so that the empty name has to be written, not just left alone.
        std::string name = "unchanged";
        EXPECT_TRUE(DragData::DecodeChnGroup(record.data(), record.size(), &name)) << c.name;
        EXPECT_EQ(c.back, name);
    }
}

// Bytes from another program are checked before use: a refused record leaves the outputs alone.
TEST(DragData, RecordsThatAreShortOrNameNothingKnownAreRefused)
{
    const std::string node = DragData::EncodeDevNode(2, 5);
    const std::string channel = DragData::EncodeDevChn(7, 2);
    const std::string video = DragData::EncodeVideo(3, 0);
    // As long as a group record but without a NUL anywhere, so the name has no end.
    const std::string unnamed(32, 'z');
    struct Case {
        const char* what;
        bool ok;
        // The lambdas hold the records above by reference and are called while those are still in
        // scope. A decoder with a single output leaves the second one alone.
        std::function<bool(int*, int*)> decode;
    } const cases[] =
        {
            {"node", true, [&](int* a, int* b) { return DragData::DecodeDevNode(node.data(), 8, a, b); }},
            {"short node", false, [&](int* a, int* b) { return DragData::DecodeDevNode(node.data(), 7, a, b); }},
            {"no node", false, [&](int* a, int* b) { return DragData::DecodeDevNode(nullptr, 8, a, b); }},
            {"kind 0", false,
             [&](int* a, int* b) { return DragData::DecodeDevNode(DragData::EncodeDevNode(0, 5).data(), 8, a, b); }},
            {"kind 4", false,
             [&](int* a, int* b) { return DragData::DecodeDevNode(DragData::EncodeDevNode(4, 5).data(), 8, a, b); }},
            {"channel", true, [&](int* a, int* b) { return DragData::DecodeDevChn(channel.data(), 8, a, b); }},
            {"short channel", false, [&](int* a, int* b) { return DragData::DecodeDevChn(channel.data(), 7, a, b); }},
            {"channel's device", true,
             [&](int* a, int*) { return DragData::DecodeDevChnDevice(channel.data(), 4, a); }},
            {"short channel's device", false,
             [&](int* a, int*) { return DragData::DecodeDevChnDevice(channel.data(), 3, a); }},
            {"video", true, [&](int* a, int* b) { return DragData::DecodeVideo(video.data(), 20, a, b); }},
            {"short video", false, [&](int* a, int* b) { return DragData::DecodeVideo(video.data(), 19, a, b); }},
            {"short group", false,
             [&](int*, int*) {
        std::string name;
        // One byte short of 32. The temporary record lives until the whole expression is done, so
        // its pointer is valid during the call.
        return DragData::DecodeChnGroup(DragData::EncodeChnGroup("A").data(), 31, &name);
             }},
            {"group name without its end", false,
             [&](int*, int*) {
        std::string name;
        return DragData::DecodeChnGroup(unnamed.data(), unnamed.size(), &name);
             }},
            };
    for (const Case& c : cases) {
        // -1 occurs in none of the records, so any write to an output by a refusing decoder would
        // show.
        int a = -1, b = -1;
        EXPECT_EQ(c.ok, c.decode(&a, &b)) << c.what;
        if (!c.ok) {
            EXPECT_EQ(-1, a) << c.what;
            EXPECT_EQ(-1, b) << c.what;
        }
    }
}

TEST(DragData, ADropsBlockIsReadOnlyUpToTheSizeAsked)
{
    const UINT format = CDragFormats::GetInstance().GetDevNodeDragFormat();
    // Far larger than the 8-byte record at its start, as a block from another program may be.
    std::string big(4096, 'q');
    const std::string record = DragData::EncodeDevNode(3, 11);
    big.replace(0, record.size(), record);
    // OLE data transfer asks for movable memory, which is why the block is locked for the copy and
    // unlocked before it is offered.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, big.size());
    ASSERT_NE(nullptr, block);
    memcpy(GlobalLock(block), big.data(), big.size());
    GlobalUnlock(block);
    COleDataSource source;
    // The data source takes over the block, so the test does not free it.
    source.CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
    COleDataObject data;
    // FALSE keeps the data object from releasing an interface that still belongs to the source.
    data.Attach(source.GetInterface(), FALSE);
    // Old content, to show that ReadBlock replaces it and does not append.
    std::string bytes = "old";
    ASSERT_TRUE(DragData::ReadBlock(&data, format, 64, &bytes));
    EXPECT_EQ(big.substr(0, 64), bytes);
    int kind = 0, value = 0;
    // The 64 bytes are more than the record needs. A decoder asks for a minimum length and ignores
    // what follows.
    EXPECT_TRUE(DragData::DecodeDevNode(bytes.data(), bytes.size(), &kind, &value));
    EXPECT_EQ(3, kind);
    EXPECT_EQ(11, value);
    EXPECT_FALSE(DragData::ReadBlock(&data, CDragFormats::GetInstance().GetVideoDragFormat(), 64, &bytes));
    EXPECT_TRUE(bytes.empty()) << "a format the drop does not offer gives nothing";
    // Format 0 is what a failed registration gives, and it is refused as well.
    EXPECT_FALSE(DragData::ReadBlock(&data, 0, 64, &bytes));
}
