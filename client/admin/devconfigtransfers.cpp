/*
 * Moves a device's configuration through linkdesk in three transfers, each held as a handle that
 * is null while nothing is open. A download writes its blocks at their offsets into the output
 * file; an export goes into a temporary file first, which CommitPartial then moves over the
 * target. An upload followed by KeepUploadedName yields the server value and name that StartSet
 * passes on. Progress and results, including an upload or set that could not start, reach the
 * owner through PostTransferState.
 */
#include "admin/devconfigtransfers.h"
#include <cstring>

CDevConfigTransfers::CDevConfigTransfers(IDevConfigTransferHost* host)
    : m_pHost(host), m_hOutput(INVALID_HANDLE_VALUE), m_bOutputFailed(false), m_nOutputError(0), m_szPartial(),
      m_hDownload(nullptr), m_hUpload(nullptr), m_hSet(nullptr), m_nServerValue(0), m_szDestName()
{
}

CDevConfigTransfers::~CDevConfigTransfers()
{
    StopDownload();
    StopUpload();
    StopSet();
    CloseOutput();
}

// Resets the failure marks, so that a new download can report its own first write error. While the
// file is open, others may only read it.
bool CDevConfigTransfers::OpenOutput(LPCWSTR path)
{
    CloseOutput();
    m_bOutputFailed = false;
    m_nOutputError = 0;
    m_hOutput = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    return m_hOutput != INVALID_HANDLE_VALUE;
}

void CDevConfigTransfers::CloseOutput()
{
    if (m_hOutput != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hOutput);
    m_hOutput = INVALID_HANDLE_VALUE;
}

int CDevConfigTransfers::WriteData(const void* data, int length, uint32_t offset)
{
    if (m_hOutput == INVALID_HANDLE_VALUE || !data || length <= 0)
        return 0;
    // The offsets are the server's: a gap is filled only up to the cap, never to wherever it points.
    if (offset > kMaxConfigBytes || static_cast<uint64_t>(offset) + static_cast<uint32_t>(length) > kMaxConfigBytes) {
        // Tells OnDownloadData the size cap from a failed write, as both return 0. With the cap at
        // 1048576, offset 1048570 takes 6 bytes but not 7.
        m_nOutputError = kTooLargeCode;
        return 0;
    }
    HANDLE file = m_hOutput;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file, &size))
        return 0;
    LARGE_INTEGER to = {};
    if (offset > static_cast<uint64_t>(size.QuadPart)) {
        if (!::SetFilePointerEx(file, size, nullptr, FILE_BEGIN))
            return 0;
        static const char zeros[4096] = {};
        // For a file of 100 bytes and an offset of 5000 the gap is 4900: one part of 4096, then
        // one of 804. The file pointer then stands at 5000, so the data needs no further seek.
        uint64_t gap = offset - static_cast<uint64_t>(size.QuadPart);
        while (gap) {
            const DWORD part = static_cast<DWORD>(gap < sizeof(zeros) ? gap : sizeof(zeros));
            DWORD written = 0;
            if (!::WriteFile(file, zeros, part, &written, nullptr) || written != part)
                return 0;
            gap -= part;
        }
    } else {
        // An offset equal to the size comes here too and simply appends.
        to.QuadPart = offset;
        if (!::SetFilePointerEx(file, to, nullptr, FILE_BEGIN))
            return 0;
    }
    DWORD written = 0;
    if (!::WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr))
        return 0;
    return static_cast<int>(written);
}

LPCWSTR CDevConfigTransfers::MakePartialBeside(LPCWSTR target)
{
    wchar_t folder[MAX_PATH] = {};
    wcscpy_s(folder, target);
    // Either separator may end the folder, and the later one counts: C:\a/b.cfg gives C:\a/. A
    // bare file name falls back to the current folder.
    wchar_t* slash = wcsrchr(folder, L'\\');
    wchar_t* other = wcsrchr(folder, L'/');
    if (other && (!slash || other > slash))
        slash = other;
    if (slash)
        slash[1] = 0;
    else
        wcscpy_s(folder, L".");
    // With 0 as the number, GetTempFileNameW picks a free name and creates the empty file at once,
    // so from here on there is a file to remove. It uses only the first three characters of the
    // prefix.
    if (!::GetTempFileNameW(folder, kTempPrefix, 0, m_szPartial)) {
        m_szPartial[0] = 0;
        return nullptr;
    }
    return m_szPartial;
}

bool CDevConfigTransfers::CommitPartial(LPCWSTR target)
{
    // The output is opened without delete sharing, so the move would fail while its handle is
    // open.
    CloseOutput();
    if (!m_szPartial[0])
        return false;
    const bool moved = ::MoveFileExW(m_szPartial, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
    // A later StopDownload then finds nothing to delete. After a failed move the name stays, and
    // that stop removes the part.
    if (moved)
        m_szPartial[0] = 0;
    return moved;
}

bool CDevConfigTransfers::StartDownload(const char* idno)
{
    LINKDESK_DLOpenGetDevCfg(&m_hDownload, idno);
    if (!m_hDownload) {
        // There is no transfer to stop here; the call closes the output file and deletes an
        // export's part.
        StopDownload();
        return false;
    }
    // Both callbacks are set before the start, so that no early block or state is missed.
    LINKDESK_DLSetGetDCfgMsgCB(m_hDownload, this, &CDevConfigTransfers::OnDownloadState);
    LINKDESK_DLSetGetDCfgDataCB(m_hDownload, this, &CDevConfigTransfers::OnDownloadData);
    LINKDESK_DLStartGetDevCfg(m_hDownload);
    return true;
}

void CDevConfigTransfers::StartUpload(LPCWSTR file)
{
    LINKDESK_HANDLE handle = nullptr;
    if (file && file[0])
        LINKDESK_ULOpenDevParamFileW(&handle, file);
    m_hUpload = handle;
    if (handle) {
        LINKDESK_ULSetUploadMsgCB(handle, this, &CDevConfigTransfers::OnUploadState);
        // Zero counts as started. On any other result the handle stays in m_hUpload until
        // StopUpload closes it, and the failure is posted below.
        if (LINKDESK_ULStartUpload(handle) == 0)
            return;
    }
    // The file cannot be read: the same end as an upload that failed.
    m_pHost->PostTransferState(IDevConfigTransferHost::kUpload, LINKDESK_TRANSFER_FAILED, kUnreadableCode);
}

void CDevConfigTransfers::KeepUploadedName()
{
    uint32_t value = 0;
    char name[260] = {};
    // Reads from the open upload, so this has to run before StopUpload clears the handle.
    LINKDESK_ULGetDestFileName(m_hUpload, &value, name);
    name[sizeof(name) - 1] = 0;
    m_nServerValue = value;
    memcpy(m_szDestName, name, sizeof(m_szDestName));
}

void CDevConfigTransfers::StartSet(const char* idno)
{
    LINKDESK_HANDLE handle = nullptr;
    LINKDESK_ULOpenSetDevCfg(&handle, idno, m_nServerValue, m_szDestName);
    m_hSet = handle;
    if (!handle) {
        // Posted rather than returned, so the owner handles it like a failure that linkdesk
        // reports.
        m_pHost->PostTransferState(IDevConfigTransferHost::kSet, LINKDESK_TRANSFER_FAILED, LINKDESK_FAIL_NO_ANSWER);
        return;
    }
    LINKDESK_ULSetSetDCfgMsgCB(handle, this, &CDevConfigTransfers::OnSetState);
    LINKDESK_ULStartSetDevCfg(handle);
}

void CDevConfigTransfers::StopDownload()
{
    if (m_hDownload) {
        // The transfer is stopped before the output closes, because its data callback writes
        // through that file handle.
        LINKDESK_DLStopGetDevCfg(m_hDownload);
        LINKDESK_DLCloseGetDevCfg(m_hDownload);
        m_hDownload = nullptr;
    }
    CloseOutput();
    // An export that did not finish: its part goes, the operator's file stays as it was.
    if (m_szPartial[0])
        ::DeleteFileW(m_szPartial);
    m_szPartial[0] = 0;
}

void CDevConfigTransfers::StopUpload()
{
    if (!m_hUpload)
        return;
    LINKDESK_ULStopUpload(m_hUpload);
    LINKDESK_ULCloseUpload(m_hUpload);
    m_hUpload = nullptr;
}

void CDevConfigTransfers::StopSet()
{
    if (!m_hSet)
        return;
    LINKDESK_ULStopSetDevCfg(m_hSet);
    LINKDESK_ULCloseSetDevCfg(m_hSet);
    m_hSet = nullptr;
}

// A block counts only when written whole. After the first failure later blocks are dropped, so
// that failure is posted once; the download handle itself stays open until StopDownload.
void CALLBACK CDevConfigTransfers::OnDownloadData(const void* data, int length, uint32_t offset, void* user)
{
    CDevConfigTransfers* self = static_cast<CDevConfigTransfers*>(user);
    if (!self || length <= 0 || self->m_bOutputFailed)
        return;
    if (self->WriteData(data, length, offset) == length)
        return;
    // A file that cannot be had whole is not had at all: the download fails once.
    self->m_bOutputFailed = true;
    const int code = self->m_nOutputError == kTooLargeCode ? kTooLargeCode : kWriteFailedCode;
    self->m_pHost->PostTransferState(IDevConfigTransferHost::kDownload, LINKDESK_TRANSFER_FAILED, code);
}

void CALLBACK CDevConfigTransfers::OnDownloadState(int kind, int code, void* user)
{
    if (user)
        static_cast<CDevConfigTransfers*>(user)->m_pHost->PostTransferState(IDevConfigTransferHost::kDownload, kind,
                                                                            code);
}

void CALLBACK CDevConfigTransfers::OnUploadState(int kind, int code, void* user)
{
    if (user)
        static_cast<CDevConfigTransfers*>(user)->m_pHost->PostTransferState(IDevConfigTransferHost::kUpload, kind,
                                                                            code);
}

void CALLBACK CDevConfigTransfers::OnSetState(int kind, int code, void* user)
{
    if (user)
        static_cast<CDevConfigTransfers*>(user)->m_pHost->PostTransferState(IDevConfigTransferHost::kSet, kind, code);
}
