#pragma once
// Tones to play and the test of what was recorded back: energy at the tone's frequency per 50 ms
// block, not sample for sample (the loopback adds gaps, delay and start and end transients).
#include <cstdint>
#include <mutex>
#include <vector>

constexpr int kToneRate = 8000;
constexpr int kToneBlockSamples = 400;  // 50 ms

std::vector<int16_t> MakeTone(int frequency, int milliseconds, int amplitude);

// Blocks of the recording that are loud and hold most of their energy at the frequency.
int CountToneBlocks(const int16_t* samples, size_t count, int frequency);

// Collects what a capture handle records (its callback runs on the capture's thread).
class CPcmRecorder {
public:
    static void __stdcall OnPcm(const uint8_t* pcm, int length, void* user);
    size_t Count();
    std::vector<int16_t> Samples();
    // Waits (real time) until at least `count` samples are in; false after the milliseconds.
    bool WaitForCount(size_t count, unsigned milliseconds);

private:
    std::mutex m_mutex;
    std::vector<int16_t> m_samples;
};
