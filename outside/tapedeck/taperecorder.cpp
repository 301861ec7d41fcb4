/*
 * Moves frames from the threads that hand them in to a file on disk, through a queue guarded by
 * m_mutex. Input appends and wakes the writer; WriterLoop opens the file, then takes and writes
 * one frame per pass. File work and callbacks run with m_mutex released, so a slow disk or
 * callback does not hold up Input. A failure is kept twice, in m_nFailure for Input and in
 * m_bFailed for the writer.
 */
#include "taperecorder.h"
#include "tapefile.h"
#include "tapevault.h"

namespace {
constexpr int kKeyFrame = 0x63643000;

void CreateChain(const std::wstring& folder)
{
    for (size_t i = 3; i < folder.size(); ++i)
        if (folder[i] == L'\\')
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
}
}

CTapeRecorder::CTapeRecorder(const std::wstring& folder, const wchar_t* devIdno, int devId, int channel, int recordKind)
    : m_folder(folder), m_idno(devIdno ? devIdno : L""), m_nDevId(devId), m_nChannel(channel), m_nKind(recordKind)
{
    m_thread = std::thread(&CTapeRecorder::WriterLoop, this);
}

CTapeRecorder::~CTapeRecorder()
{
    SetCallback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bClosing = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Also covers a file whose head could not be written: OpenFile failed then, but left the
    // handle open and the drive counted. No lock is needed once the writer is joined.
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        CTapeVault::CountUse(m_drive, -1);
    }
}

void CTapeRecorder::SetCallback(void* user, TapedeckRecMsgCB callback)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_cbMutex);
        m_pUser = user;
        m_pCallback = callback;
    }
    if (callback) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bOpenWanted = true;
    }
    m_wake.notify_all();
}

int CTapeRecorder::Input(const void* data, int length, int frameType, uint32_t stampLow, uint32_t stampHigh)
{
    // A bad argument is refused without setting m_nFailure, so the recording goes on. The sign is
    // tested before the cast, which would turn a negative length into a huge one.
    if (length < 0 || (length > 0 && !data) || static_cast<uint32_t>(length) > kTapeMaxFrameBytes)
        return kWriteFailed;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_nFailure)
            return m_nFailure;
        m_bOpenWanted = true;
        bool full = m_nQueuedBytes + static_cast<size_t>(length) > kQueueBytes || m_queue.size() >= kQueueFrames;
        uint32_t resumes = 0;
        // Numbers tie a restart to its overflow: the key frame that ends overflow 1 carries 1, and
        // if overflow 2 begins before the writer takes it, the writer sees 1 against 2 and stays
        // quiet.
        if (m_bDropping && frameType == kKeyFrame && !full) {
            m_bDropping = false;
            resumes = m_nOverflows;
        }
        if (full || m_bDropping) {
            if (!m_bDropping) {
                m_bDropping = true;
                m_bOverflowPending = true;
                // Wraps to 1, as 0 in a frame means that it ends no overflow.
                if (++m_nOverflows == 0)
                    m_nOverflows = 1;
            }
            m_wake.notify_all();
            return kOverflow;
        }
        Frame frame{frameType, stampLow, stampHigh, std::string(static_cast<const char*>(data), length), resumes};
        m_nQueuedBytes += frame.bytes.size();
        m_queue.push_back(std::move(frame));
    }
    m_wake.notify_all();
    return 0;
}

std::wstring CTapeRecorder::GetFileName()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fileName;
}

void CTapeRecorder::Report(int code)
{
    // Only m_cbMutex is held here, so a callback may call Input or GetFileName; being recursive,
    // it also lets the callback call SetCallback.
    std::lock_guard<std::recursive_mutex> guard(m_cbMutex);
    if (m_pCallback)
        m_pCallback(code, 0, m_pUser);
}

bool CTapeRecorder::OpenFile()
{
    SYSTEMTIME now;
    // One reading of the clock serves the folder, the name and the head, so they agree even when
    // midnight passes.
    GetLocalTime(&now);
    const wchar_t drive = CTapeVault::ChooseDrive();
    if (!drive)
        return false;
    wchar_t day[16];
    _snwprintf(day, 16, L"%04u-%02u-%02u\\", now.wYear, now.wMonth, now.wDay);
    day[15] = 0;
    const std::wstring folder = std::wstring(1, drive) + L":" + m_folder + day;
    CreateChain(folder);
    // CREATE_NEW never overwrites a recording; a name that is taken leads to the next attempt,
    // while another error ends the loop.
    for (int attempt = 0; attempt < 100 && m_hFile == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring path = folder + MakeTapeFileName(now, m_nChannel, m_nKind, attempt);
        m_hFile = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (m_hFile != INVALID_HANDLE_VALUE) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_fileName = path;
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    m_drive = drive;
    CTapeVault::CountUse(m_drive, +1);
    TapeFileHead head;
    MakeTapeFileHead(head, m_idno.c_str(), m_nDevId, m_nChannel, m_nKind, now);
    DWORD written = 0;
    return WriteFile(m_hFile, &head, sizeof(head), &written, nullptr) && written == sizeof(head);
}

bool CTapeRecorder::WriteFrame(const Frame& frame)
{
    TapeFrameHead head{kTapeFrameMagic, frame.type, frame.low, frame.high, static_cast<uint32_t>(frame.bytes.size())};
    DWORD written = 0;
    if (!WriteFile(m_hFile, &head, sizeof(head), &written, nullptr) || written != sizeof(head))
        return false;
    if (frame.bytes.empty())
        return true;
    return WriteFile(m_hFile, frame.bytes.data(), static_cast<DWORD>(frame.bytes.size()), &written, nullptr) &&
           written == frame.bytes.size();
}

void CTapeRecorder::Fail(int code)
{
    {
        // Stored before the report, so an Input made from the callback is refused already. Frames
        // still queued are thrown away.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_nFailure = code;
        m_queue.clear();
        m_nQueuedBytes = 0;
    }
    m_bFailed = true;
    Report(code);
}

void CTapeRecorder::WriterLoop()
{
    bool opened = false;
    for (;;) {
        Frame frame;
        bool have = false, noteOverflow = false;
        uint32_t latestOverflow = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this, opened] {
                return m_bClosing || (!opened && m_bOpenWanted) || (opened && !m_queue.empty()) ||
                       (opened && m_bOverflowPending);
            });
            // Taken before the frame: an overflow is told before the key frame that ends it.
            if (opened && m_bOverflowPending) {
                m_bOverflowPending = false;
                noteOverflow = true;
            }
            latestOverflow = m_nOverflows;
            // The queue is looked at before m_bClosing, so closing still writes what was accepted.
            if (opened && !m_queue.empty()) {
                frame = std::move(m_queue.front());
                m_queue.pop_front();
                m_nQueuedBytes -= frame.bytes.size();
                have = true;
            } else if (opened && m_bClosing) {
                return;
            } else if (!opened && !m_bOpenWanted && m_bClosing) {
                return;
            }
        }
        if (!opened) {
            opened = true;
            if (OpenFile())
                Report(TAPEDECK_REC_WRITING);
            else
                Fail(kOpenFailed);
            continue;
        }
        if (noteOverflow && !m_bFailed)
            Report(kOverflow);
        if (!have || m_bFailed)
            continue;
        if (!WriteFrame(frame)) {
            Fail(kWriteFailed);
            continue;
        }
        // Only the key frame that ended the latest overflow: an older one is written while frames
        // are still being dropped.
        if (frame.resumes && frame.resumes == latestOverflow)
            Report(TAPEDECK_REC_WRITING);
    }
}
