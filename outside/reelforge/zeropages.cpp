#include "zeropages.h"
#include <windows.h>
#include <cstdint>
#include <cstring>

namespace {
bool IsZeroPage(const uint8_t* page, size_t size)
{
    // A zero first word decides most pages of data at once; memcmp against the page itself shifted by
    // one word then checks the rest without a second buffer.
    uint64_t first;
    memcpy(&first, page, sizeof first);
    return first == 0 && memcmp(page, page + sizeof first, size - sizeof first) == 0;
}
}  // namespace

size_t ReleaseZeroPages(void* begin, size_t length)
{
    if (!begin || length == 0)
        return 0;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t pageSize = info.dwPageSize;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + length) & ~(pageSize - 1);
    size_t released = 0;
    uintptr_t runStart = 0;
    auto release = [&](uintptr_t runEnd) {
        // Reset, not decommitted: the pages stay committed, so nothing can fail when they are written
        // again. A reset page keeps its old contents or comes back zeroed; both are zeros here.
        if (runStart && VirtualAlloc(reinterpret_cast<void*>(runStart), runEnd - runStart, MEM_RESET,
                                     PAGE_READWRITE))
            released += runEnd - runStart;
        runStart = 0;
    };
    for (uintptr_t page = start; page < end;) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<void*>(page), &region, sizeof region) == 0)
            break;
        const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        const uintptr_t stop = regionEnd < end ? regionEnd : end;
        // Only private read-write memory: a page of an image or a mapped file is not ours to reset, and
        // reading a guard page would spend its guard.
        const bool eligible =
            region.State == MEM_COMMIT && region.Type == MEM_PRIVATE && region.Protect == PAGE_READWRITE;
        for (; page < stop; page += pageSize) {
            if (eligible && IsZeroPage(reinterpret_cast<const uint8_t*>(page), pageSize)) {
                if (!runStart)
                    runStart = page;
            } else {
                release(page);
            }
        }
        release(page);
    }
    return released;
}
