// The wave object on a real device: the private PulseAudio of this test binary plays into a null
// sink whose monitor is the default recording source, so what is played is recorded back.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "pixelcast.h"
#include "tone.h"
#include "waitfor.h"
#include "waveout.h"

namespace {
constexpr int kRate = kToneRate;
constexpr double kPi = 3.14159265358979323846;

WAVEFORMATEX Format(int bits, int channels = 1)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
    f.nAvgBytesPerSec = kRate * f.nBlockAlign;
    return f;
}

// Records the default source (the sink's monitor) for a while: 16-bit mono samples.
std::vector<int16_t> Record(int milliseconds)
{
    WAVEFORMATEX f = Format(16);
    HWAVEIN in = nullptr;
    if (waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return {};
    const int blocks = (milliseconds + 99) / 100;
    std::vector<std::vector<int16_t>> data(blocks, std::vector<int16_t>(kRate / 10));
    std::vector<WAVEHDR> headers(blocks);
    for (int i = 0; i < blocks; ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
        headers[i].dwBufferLength = static_cast<DWORD>(data[i].size() * 2);
        waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR));
    }
    waveInStart(in);
    DWORD start = GetTickCount();
    while (!(headers.back().dwFlags & WHDR_DONE) && GetTickCount() - start < static_cast<DWORD>(milliseconds) + 5000)
        Sleep(10);
    waveInReset(in);
    std::vector<int16_t> samples;
    for (int i = 0; i < blocks; ++i) {
        waveInUnprepareHeader(in, &headers[i], sizeof(WAVEHDR));
        samples.insert(samples.end(), data[i].begin(), data[i].begin() + headers[i].dwBytesRecorded / 2);
    }
    waveInClose(in);
    return samples;
}

// 50 ms blocks whose RMS stays below a quiet level.
int QuietBlocks(const std::vector<int16_t>& samples)
{
    int quiet = 0;
    for (size_t at = 0; at + kToneBlockSamples <= samples.size(); at += kToneBlockSamples) {
        double energy = 0;
        for (int i = 0; i < kToneBlockSamples; ++i)
            energy += static_cast<double>(samples[at + i]) * samples[at + i];
        quiet += std::sqrt(energy / kToneBlockSamples) < 100 ? 1 : 0;
    }
    return quiet;
}

int Blocks(const std::vector<int16_t>& samples) { return static_cast<int>(samples.size() / kToneBlockSamples); }

// Three quarters of the blocks of a whole recording (all but two of its blocks in) hold the tone, or
// are quiet.
bool HoldsTone(const std::vector<int16_t>& r, int milliseconds)
{
    return Blocks(r) >= milliseconds / 50 - 2 && CountToneBlocks(r.data(), r.size(), 1000) >= Blocks(r) * 3 / 4;
}
bool HoldsQuiet(const std::vector<int16_t>& r, int milliseconds)
{
    return Blocks(r) >= milliseconds / 50 - 2 && QuietBlocks(r) >= Blocks(r) * 3 / 4;
}

// Records `milliseconds` at a time until `holds` accepts a recording, for at most 20 s: on a loaded
// machine the output takes a while to start or stop, and now and then a block is lost on its way
// through the loopback. Returns the last recording.
template <typename Holds>
std::vector<int16_t> RecordUntil(int milliseconds, Holds holds)
{
    std::vector<int16_t> last;
    WaitFor(
        [&] {
        last = Record(milliseconds);
        return holds(last, milliseconds);
        },
        20000);
    return last;
}

// A continuous 1 kHz tone, 16-bit, amplitude 8000.
struct ToneSource {
    std::atomic<int> calls{0};
    std::atomic<int> lastSize{0};
    long long phase = 0;
    static int __stdcall Write(uint8_t* buffer, int size, void* user)
    {
        auto* self = static_cast<ToneSource*>(user);
        auto* samples = reinterpret_cast<int16_t*>(buffer);
        for (int i = 0; i < size / 2; ++i, ++self->phase)
            samples[i] = static_cast<int16_t>(8000 * std::sin(2 * kPi * 1000.0 * self->phase / kRate));
        self->lastSize = size;
        ++self->calls;
        return size;
    }
};

class WaveObject {
public:
    WaveObject() { EXPECT_EQ(0, PIXELCAST_WVOpenWave(&m_p)); }
    ~WaveObject() { EXPECT_EQ(0, PIXELCAST_WVCloseWave(m_p)); }
    CWaveOut* get() const { return m_p; }
    CWaveOut* operator->() const { return m_p; }

private:
    CWaveOut* m_p = nullptr;
};

TEST(Wave, ATonePlaysAndPauseGivesSilence)
{
    WaveObject wave;
    ToneSource tone;
    WAVEFORMATEX f = Format(16);
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave.get(), &f, 1600));
    // A size of 0 is refused: the buffers stay 1600 bytes (100 ms).
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave.get(), &f, 0));
    ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave.get(), &ToneSource::Write, &tone));
    ASSERT_EQ(0, PIXELCAST_WVPlayWave(wave.get()));
    ASSERT_NE(nullptr, wave->GetDevice()) << "the private PulseAudio gives a device";

    std::vector<int16_t> playing = RecordUntil(800, HoldsTone);
    ASSERT_GE(Blocks(playing), 14);
    EXPECT_GE(CountToneBlocks(playing.data(), playing.size(), 1000), Blocks(playing) * 3 / 4) << "blocks with the tone";
    EXPECT_EQ(1600, tone.lastSize.load());

    ASSERT_EQ(0, PIXELCAST_WVPauseWave(wave.get(), 1));
    int callsAtPause = tone.calls;
    std::vector<int16_t> paused = RecordUntil(800, HoldsQuiet);
    ASSERT_GE(Blocks(paused), 14);
    EXPECT_GE(QuietBlocks(paused), Blocks(paused) * 3 / 4) << "silent blocks while paused";
    EXPECT_LE(tone.calls - callsAtPause, 2) << "the source is not asked while paused";

    ASSERT_EQ(0, PIXELCAST_WVPauseWave(wave.get(), 0));
    std::vector<int16_t> again = RecordUntil(500, HoldsTone);
    EXPECT_GE(CountToneBlocks(again.data(), again.size(), 1000), Blocks(again) * 3 / 4);
    ASSERT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
    EXPECT_EQ(2, wave->GetState());
}

// Writes the whole buffer with a marker for this call but reports half of it written, and notes
// on entry whether the second half still holds what the previous fill of that buffer left there.
struct HalfSource {
    enum Tail { kSilence, kKept, kOther };
    uint8_t silence = 0;
    std::mutex lock;
    std::map<uint8_t*, uint8_t> lastMarker;
    std::vector<Tail> tails;
    static int __stdcall Write(uint8_t* buffer, int size, void* user)
    {
        auto* self = static_cast<HalfSource*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        bool silent = true, kept = self->lastMarker.count(buffer) != 0;
        for (int i = size / 2; i < size; ++i) {
            silent = silent && buffer[i] == self->silence;
            kept = kept && buffer[i] == self->lastMarker[buffer];
        }
        self->tails.push_back(kept ? kKept : (silent ? kSilence : kOther));
        uint8_t marker = static_cast<uint8_t>(0x21 + self->tails.size());
        memset(buffer, marker, size);
        self->lastMarker[buffer] = marker;
        return size / 2;
    }
};

TEST(Wave, HalfFilledBuffersKeepTheirTailFourTimesThenGetSilence)
{
    for (int bits : {16, 8}) {
        WaveObject wave;
        HalfSource half;
        half.silence = bits == 8 ? 0x80 : 0;
        WAVEFORMATEX f = Format(bits);
        ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave.get(), &f, 640));
        ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave.get(), &HalfSource::Write, &half));
        ASSERT_EQ(0, PIXELCAST_WVPlayWave(wave.get()));
        WaitFor(
            [&] {
            std::lock_guard<std::mutex> guard(half.lock);
            return half.tails.size() >= 10;
            },
            30000);
        ASSERT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
        std::lock_guard<std::mutex> guard(half.lock);
        ASSERT_GE(half.tails.size(), 10u) << bits;
        // Calls 1 and 2 see the buffers as play filled them; call k sees fill k - 2. Fills 1 to 4
        // keep their tail, fills from the fifth on are silenced.
        using T = HalfSource;
        const std::vector<T::Tail> want = {T::kSilence, T::kSilence, T::kKept,    T::kKept,    T::kKept,
                                           T::kKept,    T::kSilence, T::kSilence, T::kSilence, T::kSilence};
        EXPECT_EQ(want, std::vector<T::Tail>(half.tails.begin(), half.tails.begin() + 10)) << bits << "-bit";
    }
}

TEST(Wave, PlayWhilePlayingAndStopWhileStoppedDoNothing)
{
    WaveObject wave;
    ToneSource tone;
    // Stereo: the device then reports both channels' volume.
    WAVEFORMATEX f = Format(16, 2);
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave.get(), &f, 1280));
    ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave.get(), &ToneSource::Write, &tone));
    EXPECT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
    EXPECT_EQ(2, wave->GetState());

    ASSERT_EQ(0, PIXELCAST_WVPlayWave(wave.get()));
    HWAVEOUT device = wave->GetDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0, PIXELCAST_WVPlayWave(wave.get()));
    EXPECT_EQ(device, wave->GetDevice());
    EXPECT_EQ(0, wave->GetState());

    // Volume: the low 16 bits, at most 100, both channels.
    const std::pair<int, DWORD> volumes[] = {
        {50, 0x7FFF7FFF}, {100, 0xFFFFFFFF}, {200, 0xFFFFFFFF}, {0, 0}, {0x10032, 0x7FFF7FFF}};
    for (const auto& v : volumes) {
        ASSERT_EQ(0, PIXELCAST_WVSetVolume(wave.get(), v.first));
        DWORD level = 1;
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(device, &level));
        EXPECT_EQ(v.second, level) << v.first;
    }

    ASSERT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
    EXPECT_EQ(2, wave->GetState());
    EXPECT_EQ(nullptr, wave->GetDevice());
    EXPECT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
    EXPECT_EQ(2, wave->GetState());
}

// Counts fills and notes any that comes while the owner thinks the output is stopped.
struct CycleSource {
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{true};
    std::atomic<int> late{0};
    static int __stdcall Write(uint8_t* buffer, int size, void* user)
    {
        auto* self = static_cast<CycleSource*>(user);
        if (self->stopped)
            ++self->late;
        memset(buffer, 0, size);
        ++self->calls;
        return size;
    }
};

TEST(Wave, TwoHundredPlayStopCyclesDuringRefills)
{
    WaveObject wave;
    CycleSource source;
    WAVEFORMATEX f = Format(16);
    // 10 ms buffers: refills come often, so stops land in the middle of them.
    ASSERT_EQ(0, PIXELCAST_WVSetWaveFormat(wave.get(), &f, 320));
    ASSERT_EQ(0, PIXELCAST_WVSetWriteWaveCB(wave.get(), &CycleSource::Write, &source));
    for (int i = 0; i < 200; ++i) {
        source.stopped = false;
        int before = source.calls;
        ASSERT_EQ(0, PIXELCAST_WVPlayWave(wave.get()));
        if (i % 4 == 0) {
            // Stop right behind a refill, while the next one is due.
            ASSERT_TRUE(WaitFor([&] { return source.calls != before; })) << "no refill in cycle " << i;
        } else {
            Sleep(i % 7 * 3);
        }
        ASSERT_EQ(0, PIXELCAST_WVStopWave(wave.get()));
        source.stopped = true;
        ASSERT_EQ(2, wave->GetState()) << i;
    }
    EXPECT_GE(source.calls.load(), 50);
    EXPECT_EQ(0, source.late.load()) << "no fill after Stop returned";
    EXPECT_EQ(nullptr, wave->GetDevice());
}
}
