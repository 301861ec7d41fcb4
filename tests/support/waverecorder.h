#pragma once
// Records the default source (in a test's private PulseAudio: the sink's monitor, which hears what is
// played) at the tones' rate, while the caller pumps its thread's messages.
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include <vector>

class CWaveRecorder {
public:
    explicit CWaveRecorder(int milliseconds);
    ~CWaveRecorder();
    CWaveRecorder(const CWaveRecorder&) = delete;
    CWaveRecorder& operator=(const CWaveRecorder&) = delete;

    bool Open() const { return m_in != nullptr; }
    // Every buffer recorded.
    bool Full() const;
    std::vector<int16_t> Samples() const;

private:
    HWAVEIN m_in = nullptr;
    std::vector<std::vector<int16_t>> m_data;
    std::vector<WAVEHDR> m_headers;
};
