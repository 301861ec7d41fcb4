// Giving back the pages that hold only zeros: only whole pages inside the range and of private
// read-write memory go, what was there still reads back, and the decoder's zeroed context does not
// stay resident.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <memory>
#include <string>
#include <vector>
#include "h264decoder.h"
#include "zeropages.h"

namespace {
constexpr size_t kPage = 4096;

// Which of the pages are in the process's working set.
std::string Resident(const uint8_t* base, size_t pages)
{
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> info(pages);
    for (size_t i = 0; i < pages; ++i)
        info[i].VirtualAddress = const_cast<uint8_t*>(base + i * kPage);
    if (!QueryWorkingSetEx(GetCurrentProcess(), info.data(), static_cast<DWORD>(info.size() * sizeof(info[0]))))
        return "query failed";
    std::string out;
    for (const auto& page : info)
        out += page.VirtualAttributes.Valid ? 'r' : '-';
    return out;
}

struct Buffer {
    explicit Buffer(size_t pages) : size(pages * kPage)
    {
        bytes = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~Buffer() { VirtualFree(bytes, 0, MEM_RELEASE); }
    uint8_t* bytes;
    size_t size;
};

size_t WorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}
}  // namespace

TEST(ZeroPages, OnlyWholeZeroPagesInsideTheRangeGoAndWhatWasThereStays)
{
    struct Case {
        const char* name;
        const char* pages;  // '0' a zero page, 'x' a page with one byte set (its last, or its first)
        size_t begin;       // of the range, in bytes
        size_t length;
        const char* after;  // the pages resident afterwards
    };
    const Case cases[] = {
        {"whole pages", "00x000x0", 0, 8 * kPage, "--r---r-"},
        {"begins and ends inside zero pages", "00x000x0", 100, 8 * kPage - 200, "r-r---rr"},
        {"a byte set at a page's first or last place", "0x00x0", 0, 6 * kPage, "-r--r-"},
        {"inside one page", "000", kPage + 1, kPage - 2, "rrr"},
        {"nothing but data", "xxxx", 0, 4 * kPage, "rrrr"},
        {"an empty range", "00", kPage, 0, "rr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t pages = strlen(c.pages);
        Buffer buffer(pages);
        ASSERT_NE(nullptr, buffer.bytes);
        memset(buffer.bytes, 0, buffer.size);
        for (size_t i = 0; i < pages; ++i) {
            if (c.pages[i] == 'x')
                buffer.bytes[i * kPage + (i % 2 ? 0 : kPage - 1)] = static_cast<uint8_t>(0x40 + i);
        }
        const std::vector<uint8_t> before(buffer.bytes, buffer.bytes + buffer.size);
        size_t expected = 0;
        for (size_t i = 0; i < pages; ++i)
            expected += c.after[i] == '-' ? kPage : 0;

        EXPECT_EQ(expected, ReleaseZeroPages(buffer.bytes + c.begin, c.length));
        EXPECT_EQ(c.after, Resident(buffer.bytes, pages));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.bytes)) << "the contents changed";
        // A page given back takes writes again.
        buffer.bytes[kPage + 7] = 0x5A;
        EXPECT_EQ(0x5A, buffer.bytes[kPage + 7]);
    }
    EXPECT_EQ(0u, ReleaseZeroPages(nullptr, 4 * kPage));
}

TEST(ZeroPages, PagesThatAreReadOnlyOrGuardedAreLeft)
{
    Buffer buffer(3);
    ASSERT_NE(nullptr, buffer.bytes);
    memset(buffer.bytes, 0, buffer.size);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(buffer.bytes, kPage, PAGE_READONLY, &old));
    ASSERT_TRUE(VirtualProtect(buffer.bytes + kPage, kPage, PAGE_READWRITE | PAGE_GUARD, &old));

    EXPECT_EQ(kPage, ReleaseZeroPages(buffer.bytes, buffer.size)) << "only the last, plain page";
    MEMORY_BASIC_INFORMATION region = {};
    ASSERT_NE(0u, VirtualQuery(buffer.bytes + kPage, &region, sizeof(region)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE | PAGE_GUARD), region.Protect) << "the guard page was read";
    EXPECT_EQ("r", Resident(buffer.bytes, 1));
}

// Each H.264 context is zeroed whole when made, a film-grain table of about 700 KB of it; opened
// decoders keep that table's pages out of the working set until a stream with film grain writes them.
TEST(ZeroPages, OpenDecodersDoNotKeepTheirZeroedContextsResident)
{
    constexpr int kDecoders = 24;
    std::vector<std::unique_ptr<CH264Decoder>> decoders;
    const size_t before = WorkingSetBytes();
    for (int i = 0; i < kDecoders; ++i) {
        decoders.push_back(std::make_unique<CH264Decoder>());
        ASSERT_TRUE(decoders.back()->Open());
    }
    const size_t grown = WorkingSetBytes() - before;
    EXPECT_LT(grown, kDecoders * 400u * 1024) << grown / kDecoders / 1024 << " KB a decoder";
}
