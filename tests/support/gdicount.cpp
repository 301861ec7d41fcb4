/*
 * Asks the system for the number of GDI objects and, when the answer is 0, counts the entries of
 * the process's own GDI handle table. The table is reached from the thread block through the
 * process block at fixed 64-bit offsets. A missing or partly uncommitted table gives -1.
 */
#include "gdicount.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace {
// One entry of the GDI handle table that the process environment block points at.
struct GdiHandleEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24, "the 64-bit table entry");
const size_t kMaxHandles = 0x10000;
const size_t kPebGdiTable = 0xF8;  // GdiSharedHandleTable in the 64-bit PEB

const GdiHandleEntry* HandleTable()
{
    const auto* teb = reinterpret_cast<const uint8_t*>(NtCurrentTeb());
    const auto* peb = *reinterpret_cast<const uint8_t* const*>(teb + 0x60);
    return *reinterpret_cast<const GdiHandleEntry* const*>(peb + kPebGdiTable);
}
}  // namespace

int CountGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported)
        return static_cast<int>(reported);
    const GdiHandleEntry* table = HandleTable();
    if (!table)
        return -1;
    // The whole table must be readable.
    const auto* end = reinterpret_cast<const uint8_t*>(table + kMaxHandles);
    // Steps by whole memory regions, since VirtualQuery describes a run of pages at once.
    for (const auto* at = reinterpret_cast<const uint8_t*>(table); at < end;) {
        MEMORY_BASIC_INFORMATION info = {};
        if (!VirtualQuery(at, &info, sizeof info) || info.State != MEM_COMMIT)
            return -1;
        at = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
    }
    int count = 0;
    for (size_t i = 0; i < kMaxHandles; ++i) {
        const GdiHandleEntry& e = table[i];
        if (!e.type)
            continue;
        // A handle has the table index in its low 16 bits and the entry's unique value above:
        // index 0x12 with unique 0x0104 gives 0x01040012.
        const auto handle = reinterpret_cast<HGDIOBJ>(
            static_cast<uintptr_t>(i | (static_cast<uint32_t>(e.unique) << 16)));
        if (GetObjectType(handle))
            ++count;
    }
    return count;
}
