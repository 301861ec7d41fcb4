#pragma once
// framecodec over the real plug-in, initialised once per test program, plus a display-callback
// recorder and waiting helpers.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "framecodec.h"
#include "waitfor.h"

CDecoderBase* SharedDecoder();

// An entry of the plug-in framecodec loaded, for calling it directly; null when missing.
template <typename Fn>
Fn PluginEntry(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"reelforge.dll"), name)));
}
#define VX_PLUGIN_ENTRY(name) PluginEntry<PFN_REELFORGE_##name>("REELFORGE_" #name)

// Counts display callbacks and keeps what the last one saw.
struct DisplayRecorder {
    std::atomic<int> calls{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<int> frameNumber{0};
    std::atomic<uint32_t> stampLow{0};
    std::atomic<COLORREF> firstBarPixel{0};
    static void __stdcall OnDisplay(HDC dc, int width, int height, int frameNumber, uint32_t stampLow,
                                    uint32_t stampHigh, int frameType, void* user);
};
