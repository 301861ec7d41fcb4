#pragma once
#include <windows.h>

// The clipboard formats of drag and drop between the device trees, the channel groups and the
// video windows. Each is registered with the system the first time it is asked for and served from
// the cache afterwards; the main window's format accessors answer from the process's instance.
// Main thread.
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
