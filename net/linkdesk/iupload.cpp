#include "iupload.h"
#include "addressrequest.h"
#include <cstring>
#include "textconv.h"
#include "ldglobals.h"
#include "packhead.h"

namespace {
const int kResultPacket = 18;
const int kFileEndedCode = 1;

uint32_t MeasureFile(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
}
}

CIUpload::CIUpload(const std::wstring& path, const UpgradeFileInfo* info)
    : m_path(path), m_hFile(INVALID_HANDLE_VALUE), m_result{}, m_dwAnnounced(0), m_dwFileSize(1), m_dwPosition(0)
{
    uint32_t size;
    if (info) {
        m_block.nKind = 1;
        memcpy(m_block.cField40, info, sizeof *info);
        size = info->nFileSize;
    } else {
        m_block.nKind = 3;
        size = MeasureFile(m_path);
        WriteU32(m_block.cField40, size);
    }
    m_dwAnnounced = size;
    m_dwFileSize = size ? size : 1;
}

CIUpload::~CIUpload()
{
    Stop();
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

int CIUpload::StartUpload()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        return 1;
    if (m_path.empty())
        return 1;
    // An upgrade announced with no bytes would send only the end of data, and the server would take
    // the empty file it then holds for firmware. (An empty parameter file is a file like any other.)
    if (m_block.nKind == 1 && m_dwAnnounced == 0)
        return 1;
    m_hFile = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 1;
    // The server is told the size before any byte: a file that has since grown or shrunk would arrive
    // as something else than was announced (and identified).
    LARGE_INTEGER length;
    if (!GetFileSizeEx(m_hFile, &length) || length.QuadPart != static_cast<LONGLONG>(m_dwAnnounced)) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        return 1;
    }
    m_dwPosition = 0;
    memset(&m_result, 0, sizeof m_result);
    Start();
    return 0;
}

int CIUpload::StopUpload()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 1;
    Stop();
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return 0;
}

void CIUpload::GetDestination(uint32_t& value, char* text, size_t size)
{
    memcpy(&value, GetRecord().cUnused0, sizeof value);
    if (text && size) {
        const size_t field = sizeof m_result.szDestFile;
        size_t n = 0;
        while (n < field && n + 1 < size && m_result.szDestFile[n])
            ++n;
        memcpy(text, m_result.szDestFile, n);
        text[n] = 0;
    }
}

void CIUpload::SeekTo(uint32_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN);
    m_dwPosition = offset;
}

bool CIUpload::ReadData(uint8_t* buffer, uint32_t& size, uint32_t& value, uint32_t& offset)
{
    // Nothing past the announced size is sent; a file that ends before it fails the upload rather
    // than telling the server the data is complete.
    if (m_dwPosition >= m_dwAnnounced)
        return false;
    if (size > m_dwAnnounced - m_dwPosition)
        size = m_dwAnnounced - m_dwPosition;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, size, &read, nullptr) || read == 0) {
        Report(LINKDESK_TRANSFER_FAILED, kFileEndedCode);
        Finish();
        return false;
    }
    offset = m_dwPosition;
    value = 0;
    size = read;
    m_dwPosition += read;
    // A file grown beyond the size it was announced with never reports past 100 %.
    const uint64_t percent = static_cast<uint64_t>(offset) * 100 / m_dwFileSize;
    Report(LINKDESK_TRANSFER_PROGRESS, static_cast<int>(percent < 100 ? percent : 100));
    return true;
}

void CIUpload::OnPacket(int kind, const uint8_t* payload, uint32_t length)
{
    if (kind != kResultPacket)
        return;
    memset(&m_result, 0, sizeof m_result);
    // A cut result block names no destination: the upload did not finish as the server says.
    if (length < sizeof m_result) {
        Report(LINKDESK_TRANSFER_FAILED, NETCODE_NO_ANSWER);
        Finish();
        return;
    }
    memcpy(&m_result, payload, length < sizeof m_result ? length : sizeof m_result);
    m_result.szDestFile[sizeof m_result.szDestFile - 1] = 0;
    if (m_result.nResult == 0)
        Report(LINKDESK_TRANSFER_FINISHED, 0);
    else
        Report(LINKDESK_TRANSFER_FAILED, static_cast<int>(m_result.nResult));
    Finish();
}
