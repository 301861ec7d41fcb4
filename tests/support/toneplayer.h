#pragma once
// A tone played into the test's own speaker through the loaded player plug-in, which the test's
// microphone (the private PulseAudio's loopback) hears: the operator's voice of the sound tests.
#include <windows.h>
#include "reelforge.h"

// An export of the player plug-in the process has loaded (reelforge.dll); null when it is not there.
template <typename Fn>
Fn ReelforgeEntry(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"reelforge.dll"), name)));
}
#define VX_PLUGIN_ENTRY(name) ReelforgeEntry<PFN_REELFORGE_##name>("REELFORGE_" #name)

class CTonePlayer {
public:
    // Starts at once; the tone plays for `milliseconds` at `amplitude` (16-bit PCM at 8 kHz).
    CTonePlayer(int hz, int milliseconds, int amplitude);
    ~CTonePlayer();
    CTonePlayer(const CTonePlayer&) = delete;
    CTonePlayer& operator=(const CTonePlayer&) = delete;
    bool Playing() const { return m_bPlaying; }

private:
    int m_player = 0;
    bool m_bPlaying = false;
};
