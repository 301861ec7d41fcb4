/*
 * Finds the dominant frequency of a sound by collecting samples into fixed blocks and running each
 * loud block through a row of Goertzel filters. Powers add up across blocks, so LoudestHz judges
 * everything fed so far, and samples short of a full block wait for the next Feed.
 */
#include "faketonemeter.h"
#include <cmath>

CFakeToneMeter::CFakeToneMeter() : m_nSamples(0), m_nLoudBlocks(0)
{
    const double pi = 3.14159265358979323846;
    // One coefficient per bin, 2cos(2πf/rate): bin 90 is 1000 Hz and gets about 1.414.
    for (int hz = kLowHz; hz <= kHighHz; hz += kStepHz)
        m_coefficients.push_back(2 * std::cos(2 * pi * hz / kRate));
    m_power.assign(m_coefficients.size(), 0.0);
    m_block.reserve(kBlockSamples);
}

void CFakeToneMeter::Feed(const int16_t* samples, size_t count)
{
    m_nSamples += count;
    for (size_t i = 0; i < count; ++i) {
        m_block.push_back(samples[i]);
        if (m_block.size() == kBlockSamples)
            TakeBlock();
    }
}

void CFakeToneMeter::TakeBlock()
{
    double energy = 0;
    for (int16_t s : m_block)
        energy += static_cast<double>(s) * s;
    if (std::sqrt(energy / kBlockSamples) >= 100) {
        ++m_nLoudBlocks;
        for (size_t bin = 0; bin < m_coefficients.size(); ++bin) {
            const double c = m_coefficients[bin];
            double s1 = 0, s2 = 0;
            for (int16_t x : m_block) {
                const double s = x + c * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            // The last two filter states give the bin's squared magnitude without tracking phase.
            m_power[bin] += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
    }
    m_block.clear();
}

int CFakeToneMeter::LoudestHz() const
{
    if (!m_nLoudBlocks)
        return 0;
    size_t best = 0;
    // The strict comparison lets the lower frequency win a tie.
    for (size_t bin = 1; bin < m_power.size(); ++bin)
        if (m_power[bin] > m_power[best])
            best = bin;
    return kLowHz + static_cast<int>(best) * kStepHz;
}

int CFakeToneMeter::LoudestHz(const int16_t* samples, size_t count)
{
    CFakeToneMeter meter;
    meter.Feed(samples, count);
    return meter.LoudestHz();
}
