#include "annexb.h"

namespace {
// Offset of the first byte after the next start code at or after `from`, or -1.
int NextNalStart(const uint8_t* data, int length, int from)
{
    for (int i = from; i + 2 < length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i + 3;
    }
    return -1;
}

template <typename Visit>
bool ForEachNal(const uint8_t* data, int length, Visit visit)
{
    if (!data || length < 4)
        return false;
    // The unit itself must begin with a start code (three or four bytes).
    const int first = NextNalStart(data, length, 0);
    if (first != 3 && !(first == 4 && data[0] == 0))
        return false;
    int start = first;
    while (start >= 0) {
        int next = NextNalStart(data, length, start);
        int end = next < 0 ? length : next - 3;
        // Trailing zero bytes belong to the next start code.
        while (next >= 0 && end > start && data[end - 1] == 0)
            --end;
        if (!visit(data + start, end - start))
            return false;
        start = next;
    }
    return true;
}
}

bool IsWellFormedAccessUnit(const uint8_t* data, int length)
{
    return ForEachNal(data, length, [](const uint8_t* nal, int size) {
        if (size < 2)
            return false;
        if (nal[0] & 0x80)
            return false;
        const int type = nal[0] & 0x1F;
        return type >= 1 && type <= 23;
    });
}

bool HasKeySlice(const uint8_t* data, int length)
{
    // The first slice decides: every slice of one picture is an IDR slice or none is. Only the units
    // before it (parameter sets, SEI: short) are stepped over, not the slice's own bytes.
    if (!data)
        return false;
    for (int start = NextNalStart(data, length, 0); start >= 0 && start < length;
         start = NextNalStart(data, length, start)) {
        const int type = data[start] & 0x1F;
        if (type == 5)
            return true;
        if (type == 1)
            return false;
    }
    return false;
}
