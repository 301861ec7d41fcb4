#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

class COleDataObject;

// Drag and drop between the device trees, the channel groups, the video windows and the windows that
// take vehicles: the clipboard formats and the records offered under them. Every drag source and drop
// target goes through here, so the records keep one layout: little-endian 32-bit fields, ANSI names.

// The clipboard formats. Each is registered with the system the first time it is asked for and served
// from the cache afterwards. Main thread.
class CDragFormats {
public:
    typedef UINT(WINAPI* RegisterFn)(LPCWSTR name);

    // The registration call is RegisterClipboardFormatW unless a test gives another.
    explicit CDragFormats(RegisterFn registerFormat = nullptr);
    static CDragFormats& GetInstance();

    // "V_DEV_NODE_DRAG": a device node of a tree ({kind, value}, 8 bytes).
    UINT GetDevNodeDragFormat() { return Get(kDevNode); }
    // "V_DEV_CHN_DRAG": a device channel ({device id, channel}, 8 bytes).
    UINT GetDevChnDragFormat() { return Get(kDevChn); }
    // "V_VIDEO_DRAG": a video window (20 bytes).
    UINT GetVideoDragFormat() { return Get(kVideo); }
    // "V_CHN_GROUP_DRAG": a channel group (its name, 32 bytes).
    UINT GetChnGroupDragFormat() { return Get(kChnGroup); }

private:
    enum { kDevNode, kDevChn, kVideo, kChnGroup, kCount };
    UINT Get(int which);

    RegisterFn m_pRegister;
    UINT m_formats[kCount];
};

// The records. A decoder takes bytes from any program: it checks the size (and what else it names)
// before use and answers false for anything else, leaving its outputs unchanged.
namespace DragData {
const size_t kDevNodeSize = 8;
const size_t kDevChnSize = 8;
const size_t kVideoSize = 20;
const size_t kChnGroupSize = 32;

// The kinds of a device node: the tree's root (no value), a group (its id) and a device (its id).
enum NodeKind { kNodeRoot = 1, kNodeGroup = 2, kNodeDevice = 3 };

std::string EncodeDevNode(int kind, int value);
// False for a short record or a kind other than the three.
bool DecodeDevNode(const void* data, size_t size, int* kind, int* value);

std::string EncodeDevChn(int deviceId, int channel);
bool DecodeDevChn(const void* data, size_t size, int* deviceId, int* channel);
// The device alone, which the first 4 bytes carry, for a window that takes vehicles.
bool DecodeDevChnDevice(const void* data, size_t size, int* deviceId);

// A video window: its index at offset 8, its pane's kind at 16, the rest zero.
std::string EncodeVideo(int index, int paneKind);
bool DecodeVideo(const void* data, size_t size, int* index, int* paneKind);

// The ANSI name cut to 31 bytes, NUL-padded.
std::string EncodeChnGroup(const std::string& ansiName);
// False unless the name ends within the record.
bool DecodeChnGroup(const void* data, size_t size, std::string* ansiName);

// What the windows that take vehicles read of a drop's block: room for any record, never a huge block.
const size_t kDropBlockBytes = 64;
// At most `maxSize` bytes from the front of the drop's block of the format; false when the drop offers
// none. A block from another process may be far larger than the record it claims to be: only the
// front is copied.
bool ReadBlock(COleDataObject* data, UINT format, size_t maxSize, std::string* bytes);
}
