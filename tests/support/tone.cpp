/*
 * Makes sine tones and judges recordings of them. MakeTone fills 16-bit samples at kToneRate,
 * CPcmRecorder gathers what a capture delivers, and CountToneBlocks tells how many whole blocks of
 * a recording hold the tone. The recorder's samples are shared by the thread that delivers and the
 * test that reads, so they are touched only under m_mutex.
 */
#include "tone.h"
#include <windows.h>
#include <cmath>
#include <cstring>

std::vector<int16_t> MakeTone(int frequency, int milliseconds, int amplitude)
{
    std::vector<int16_t> tone(static_cast<size_t>(kToneRate) * milliseconds / 1000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * frequency * i / kToneRate));
    return tone;
}

int CountToneBlocks(const int16_t* samples, size_t count, int frequency)
{
    const double coefficient = 2 * std::cos(2 * 3.14159265358979 * frequency / kToneRate);
    int blocks = 0;
    for (size_t at = 0; at + kToneBlockSamples <= count; at += kToneBlockSamples) {
        // Goertzel: the power at the frequency, against the block's whole energy (a pure tone of a
        // whole number of periods gives a share of 1).
        double s1 = 0, s2 = 0, energy = 0;
        for (int i = 0; i < kToneBlockSamples; ++i) {
            const double x = samples[at + i];
            const double s = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += x * x;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        const double rms = std::sqrt(energy / kToneBlockSamples);
        // A sine of amplitude A over N samples in whole periods has energy A*A*N/2 and power
        // (A*N/2) squared, which comes to 1 here. The test for energy keeps silence from dividing
        // by zero.
        const double share = energy > 0 ? 2 * power / (kToneBlockSamples * energy) : 0;
        if (rms > 500 && share > 0.6)
            ++blocks;
    }
    return blocks;
}

void __stdcall CPcmRecorder::OnPcm(const uint8_t* pcm, int length, void* user)
{
    auto* self = static_cast<CPcmRecorder*>(user);
    std::lock_guard<std::mutex> guard(self->m_mutex);
    const size_t at = self->m_samples.size();
    // The length is in bytes and an odd last byte is dropped: 5 bytes add 2 samples.
    self->m_samples.resize(at + length / 2);
    memcpy(self->m_samples.data() + at, pcm, static_cast<size_t>(length / 2) * 2);
}

size_t CPcmRecorder::Count()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_samples.size();
}

std::vector<int16_t> CPcmRecorder::Samples()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_samples;
}

bool CPcmRecorder::WaitForCount(size_t count, unsigned milliseconds)
{
    const DWORD start = GetTickCount();
    while (Count() < count) {
        // The unsigned difference stays right when the tick count wraps.
        if (GetTickCount() - start > milliseconds)
            return false;
        Sleep(10);
    }
    return true;
}
