#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the energy of 8 kHz mono sound lies: a bank of Goertzel filters (100 to 3900 Hz, 10 Hz
// apart) run over blocks of 100 ms, their powers summed over every loud block fed. A tone on a
// multiple of 10 Hz is found exactly; one in between, to the nearer neighbour. Not thread-safe.
class CFakeToneMeter {
public:
    static const int kRate = 8000;
    static const size_t kBlockSamples = 800;
    static const int kLowHz = 100;
    static const int kHighHz = 3900;
    static const int kStepHz = 10;

    CFakeToneMeter();
    void Feed(const int16_t* samples, size_t count);
    // Of everything fed, loud or quiet.
    double Seconds() const { return static_cast<double>(m_nSamples) / kRate; }
    // The frequency holding the most energy over the loud blocks; 0 while none was loud (a block's
    // RMS below 100, about -50 dBFS, counts as silence).
    int LoudestHz() const;
    // The same over one stretch of sound (whole blocks only: less than 100 ms gives 0).
    static int LoudestHz(const int16_t* samples, size_t count);

private:
    void TakeBlock();

    std::vector<double> m_coefficients;
    std::vector<double> m_power;
    std::vector<int16_t> m_block;
    uint64_t m_nSamples;
    int m_nLoudBlocks;
};
