/*
 * Fetches one picture from a device through streamhub and assembles it in a file, piece by piece
 * at the offsets the device names. Start opens the file, looks up the device and opens the
 * channel; from then on OnData and OnStatus hand streamhub's calls to WritePiece and Finish. When
 * the transfer is complete, Finish converts the raw file and switches the picture path to the
 * result. m_bEnded ties these together: the first notice sets it, which ends the run for later
 * pieces and notices until Start clears it.
 */
#include "video/pictures/remotesnapshot.h"
#include <cstring>
#include <cwchar>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/iframepicture.h"
#include "core/langtext.h"
#include "streamhub.h"
#include "textconv.h"

namespace {
const int kTitleTextId = 24002;
const WPARAM kNoticeFailed = 1;
const WPARAM kNoticeDone = 3;
}

CRemoteSnapshot::CRemoteSnapshot(LPCWSTR path, int deviceId, int channel) : m_bEnded(false), m_nFileEnd(0)
{
    // wcsncpy adds no terminator when the source fills the count, hence the explicit zero on the
    // last element.
    wcsncpy(m_szPicturePath, path ? path : L"", MAX_PATH - 1);
    m_szPicturePath[MAX_PATH - 1] = 0;
    m_nDeviceId = deviceId;
    m_nChannel = channel;
}

CRemoteSnapshot::~CRemoteSnapshot()
{
    Stop();
    // Stop returns early when there is no stream handle, so a file can still be open here.
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
}

CString CRemoteSnapshot::GetTitle() { return LangText(kTitleTextId); }

int CRemoteSnapshot::Start()
{
    if (m_hStream)
        return 0;
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = _wfopen(m_szPicturePath, L"wb+");
    if (!m_pFile)
        return 0;
    char idno[32] = {};
    {
        // The device pointer is used only under the store's lock; the number is copied out so that
        // streamhub is called after the lock is released.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(m_nDeviceId);
        if (!device) {
            fclose(m_pFile);
            m_pFile = nullptr;
            return 0;
        }
        WideToAnsi(device->GetIdno(), idno, sizeof idno);
    }
    idno[sizeof idno - 1] = 0;
    // The run's state is reset before the callbacks are registered, because they read and change
    // it on another thread.
    m_bEnded = false;
    m_nFileEnd = 0;
    STREAMHUB_HANDLE handle = 0;
    STREAMHUB_SNOpenSnapshot(&handle, idno, m_nChannel);
    m_hStream = reinterpret_cast<void*>(handle);
    STREAMHUB_SNSetSnapMsgCB(handle, this, &CRemoteSnapshot::OnStatus);
    STREAMHUB_SNSetSnapDataCB(handle, this, &CRemoteSnapshot::OnData);
    // Started last, with both callbacks in place, so no early piece or status is missed.
    STREAMHUB_SNStartSnapshot(handle);
    return 1;
}

int CRemoteSnapshot::Stop()
{
    if (!m_hStream)
        return 0;
    const STREAMHUB_HANDLE handle = reinterpret_cast<STREAMHUB_HANDLE>(m_hStream);
    STREAMHUB_SNStopSnapshot(handle);
    // No callback runs once the close has returned: only then may the file go.
    STREAMHUB_SNCloseSnapshot(handle);
    m_hStream = nullptr;
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    return 1;
}

void CALLBACK CRemoteSnapshot::OnData(const char* data, int length, int offset, void* user)
{
    if (user)
        static_cast<CRemoteSnapshot*>(user)->WritePiece(data, length, offset);
}

void CALLBACK CRemoteSnapshot::OnStatus(int code, void* user)
{
    if (user)
        static_cast<CRemoteSnapshot*>(user)->Finish(code);
}

void CRemoteSnapshot::WritePiece(const char* data, int length, int offset)
{
    if (!m_pFile || m_bEnded)
        return;
    // The peer names the offset: without a bound one piece could make the file any size, zeros and all.
    if (!data || length < 0 || offset < 0 || static_cast<int64_t>(offset) + length > kMaxPictureBytes) {
        // The sum is taken in 64 bits so that two large ints cannot wrap past the limit. A piece
        // may end exactly on it: offset 8388600 with 8 bytes passes, with 9 bytes it fails the
        // run.
        Notify(kNoticeFailed);
        return;
    }
    // The file's end is kept here: the C library's end-relative seek is not to be trusted on a stream
    // that is written back and forth.
    fflush(m_pFile);
    // Pieces may come out of order. With 1000 bytes held, a piece of 200 at offset 5000 first gets
    // 4000 zeros written from 1000, which leaves the stream at 5000 for the data. A later piece at
    // 1000 seeks back and overwrites zeros.
    if (m_nFileEnd < offset) {
        if (fseek(m_pFile, static_cast<long>(m_nFileEnd), SEEK_SET) != 0) {
            Notify(kNoticeFailed);
            return;
        }
        // The gap stays zero until its own piece arrives.
        static const char kZeros[4096] = {};
        for (int64_t left = offset - m_nFileEnd; left > 0;) {
            const size_t n = static_cast<size_t>(left < 4096 ? left : 4096);
            if (fwrite(kZeros, 1, n, m_pFile) != n) {
                Notify(kNoticeFailed);
                return;
            }
            left -= static_cast<int64_t>(n);
        }
        m_nFileEnd = offset;
    } else if (fseek(m_pFile, offset, SEEK_SET) != 0) {
        Notify(kNoticeFailed);
        return;
    }
    if (length > 0 && fwrite(data, 1, static_cast<size_t>(length), m_pFile) != static_cast<size_t>(length)) {
        Notify(kNoticeFailed);
        return;
    }
    // The end only moves forward: filling an earlier gap leaves it where the furthest piece put
    // it.
    if (static_cast<int64_t>(offset) + length > m_nFileEnd)
        m_nFileEnd = static_cast<int64_t>(offset) + length;
}

void CRemoteSnapshot::Finish(int code)
{
    // These codes do not end the run; other codes except the complete one fail it.
    if (code == STREAMHUB_STATUS_STREAMING || code == STREAMHUB_STATUS_ACCEPTED || code == -7)
        return;
    if (code != STREAMHUB_STATUS_COMPLETE || !m_pFile) {
        Notify(kNoticeFailed);
        return;
    }
    if (m_bEnded)
        return;
    // A stream open for both reading and writing needs a flush or a seek between the two, and the
    // conversion works on this same stream.
    fflush(m_pFile);
    CString picture;
    // A key frame that makes no picture is a failed snapshot: the raw pieces are never filed as one.
    if (!SaveIFrameAsPicture(m_pFile, picture)) {
        Notify(kNoticeFailed);
        return;
    }
    // The path is replaced before the notice is posted, so whoever handles the notice finds the
    // finished picture's name.
    wcsncpy(m_szPicturePath, picture.GetString(), MAX_PATH - 1);
    m_szPicturePath[MAX_PATH - 1] = 0;
    Notify(kNoticeDone);
}

void CRemoteSnapshot::Notify(WPARAM word)
{
    // The exchange succeeds only for the first caller, so a late failure cannot follow a success.
    // The run counts as ended even when there is no window to tell.
    bool expected = false;
    if (!m_bEnded.compare_exchange_strong(expected, true))
        return;
    if (m_hNotifyWnd)
        ::PostMessageW(m_hNotifyWnd, m_nNotifyMsg, word, 0);
}
