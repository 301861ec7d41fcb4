#include "iosearchfile.h"
#include <cstddef>
#include <cstring>
#include "callbackslot.h"
#include "filesourcerecord.h"
#include "imediamgr.h"
#include "packhead.h"
#include "textconv.h"

CIOSearchFile::CIOSearchFile(int fileKind)
    : m_wOwnPort(0), m_pFileCallback(nullptr), m_pFileUser(nullptr), m_nFileKind(fileKind), m_wSvrPort(0), m_dwYear(0),
      m_dwMonth(0), m_dwDay(0)
{
    memset(m_szOwnHost, 0, sizeof(m_szOwnHost));
    memset(m_szOwnSession, 0, sizeof(m_szOwnSession));
    memset(m_szSvrHost, 0, sizeof(m_szSvrHost));
    memset(m_szSession, 0, sizeof(m_szSession));
}

CIOSearchFile::~CIOSearchFile() {}

void CIOSearchFile::SetOwnServer(const char* host, uint16_t port)
{
    CopyTextA(m_szOwnHost, sizeof(m_szOwnHost), host ? host : "");
    m_wOwnPort = port;
    m_szOwnSession[0] = 0;
}

void CIOSearchFile::SetFileCallback(void* user, SearchFileCallback callback)
{
    SetCallbackSlot(&m_fileLock, m_pFileUser, m_pFileCallback, user, callback);
}

void CIOSearchFile::TakeServer()
{
    if (m_szOwnHost[0]) {
        CopyTextA(m_szSvrHost, sizeof(m_szSvrHost), m_szOwnHost);
        m_wSvrPort = m_wOwnPort;
        CopyTextA(m_szSession, sizeof(m_szSession), m_szOwnSession);
        return;
    }
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    mgr->GetDirHost(m_szSvrHost, sizeof(m_szSvrHost));
    m_wSvrPort = mgr->GetDirPort();
    mgr->GetSession(m_szSession, sizeof(m_szSession));
}

bool CIOSearchFile::DeliverFile(const uint8_t* source, uint32_t length, const char* devId, uint32_t year,
                                uint32_t month, uint32_t day, bool onDevice)
{
    if (!source || length < FILERECORD_SOURCE_BYTES)
        return false;
    CAutoLock lock(&m_fileLock);
    if (!m_pFileCallback)
        return true;
    FileRecord record;
    memset(&record, 0, sizeof(record));
    record.dwYear = year;
    record.dwMonth = month;
    record.dwDay = day;
    CopyTextA(record.szDevId, sizeof(record.szDevId), devId);
    record.dwBegin = ReadU32(source + offsetof(FileSourceRecord, dwBegin));
    record.dwEnd = ReadU32(source + offsetof(FileSourceRecord, dwEnd));
    record.dwValue308 = ReadU32(source + offsetof(FileSourceRecord, dwValue308));
    record.dwValue312 = ReadU32(source + offsetof(FileSourceRecord, dwValue312));
    record.dwValue316 = ReadU32(source + offsetof(FileSourceRecord, dwValue316));
    record.dwValue320 = onDevice ? 1 : ReadU32(source + offsetof(FileSourceRecord, dwValue320));
    record.dwValue324 = ReadU32(source + offsetof(FileSourceRecord, dwValue324));
    const size_t nameLength = BoundedLengthA(reinterpret_cast<const char*>(source), sizeof(record.szFileName) - 1);
    memcpy(record.szFileName, source, nameLength);
    m_pFileCallback(&record, m_pFileUser);
    return true;
}
