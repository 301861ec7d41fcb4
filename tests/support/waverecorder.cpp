/*
 * Records through waveIn into a row of 100 ms buffers that are all queued before recording starts.
 * They are filled in the order they were added, so Full looks at the last one, and Samples joins
 * what each has received. When the device does not open, m_in is null and there are no buffers,
 * which Full reports as full so that a wait ends.
 */
#include "waverecorder.h"
#include "tone.h"

CWaveRecorder::CWaveRecorder(int milliseconds)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = kToneRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = kToneRate * 2;
    if (waveInOpen(&m_in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        m_in = nullptr;
        return;
    }
    // Rounds up to whole buffers: 250 ms gives 3.
    const size_t blocks = static_cast<size_t>(milliseconds + 99) / 100;
    m_data.assign(blocks, std::vector<int16_t>(kToneRate / 10));
    m_headers.assign(blocks, WAVEHDR{});
    for (size_t i = 0; i < blocks; ++i) {
        // The driver keeps these pointers, so neither vector may be resized from here until the
        // buffers are unprepared.
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data[i].data());
        m_headers[i].dwBufferLength = static_cast<DWORD>(m_data[i].size() * 2);
        waveInPrepareHeader(m_in, &m_headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(m_in, &m_headers[i], sizeof(WAVEHDR));
    }
    waveInStart(m_in);
}

CWaveRecorder::~CWaveRecorder()
{
    if (!m_in)
        return;
    // The reset hands back the buffers still queued; before that they can be neither unprepared
    // nor the device closed.
    waveInReset(m_in);
    for (WAVEHDR& header : m_headers)
        waveInUnprepareHeader(m_in, &header, sizeof(WAVEHDR));
    waveInClose(m_in);
}

bool CWaveRecorder::Full() const { return m_headers.empty() || (m_headers.back().dwFlags & WHDR_DONE); }

std::vector<int16_t> CWaveRecorder::Samples() const
{
    std::vector<int16_t> samples;
    for (size_t i = 0; i < m_headers.size(); ++i)
        samples.insert(samples.end(), m_data[i].begin(), m_data[i].begin() + m_headers[i].dwBytesRecorded / 2);
    return samples;
}
