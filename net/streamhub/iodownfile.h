#pragma once
#include <cstdio>
#include <map>
#include <string>
#include "filerecord.h"
#include "idatarecv.h"
#include "streamhub.h"

// A file download on a data connection: kind-16 sub-packets of data kind 2 carry the file's bytes
// with their offset, and every piece is written at its own offset, so a resumed or re-sent piece never
// corrupts the file. A reconnect asks for the rest from the file's current size.
// Statuses: (4, bytes held up to the end of the last piece), (1, 102) when the file cannot be
// written, and those of the data connection. Start and Stop come from the host's thread; the file is
// written only on the connection's thread, and closed by Stop after that thread has ended.
class CIODownFile : public CIDataRecv {
public:
    CIODownFile();
    ~CIODownFile() override;

    void SetOwnServer(const char* host, uint16_t port);
    // 1 when running or the local file cannot be opened, else 0 after starting. The path is kept
    // wide: a name outside the ANSI code page is written as named.
    int StartDown(const FileRecord& record, const wchar_t* path);
    // The same for a path in the ANSI code page.
    int StartDown(const FileRecord& record, const char* path);
    // Stops, closes the file and deletes it when it is empty; 0.
    int StopDown();

    const char* GetSvrHost() override { return m_szSvrHost; }
    uint16_t GetSvrPort() override { return m_wSvrPort; }
    const char* GetSession() override { return m_szSession; }
    void OnBeforeConnect() override;
    void OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override;
    // Complete only when the file holds every byte up to its end (the announced size, when known):
    // else (1, 102).
    int OnComplete() override;

    static const int kWriteFailed = STREAMHUB_FAIL_WRITE;
    // Without an announced size a piece may leave a gap of at most what was received plus this.
    static const uint64_t kGapSlack = 16ull * 1024 * 1024;

private:
    int64_t FileSize();
    bool WriteAt(uint64_t offset, const uint8_t* data, uint32_t length);
    void MarkWritten(uint64_t begin, uint64_t end);
    void Fail(int code);
    void CloseFile();

    char m_szOwnHost[32];
    uint16_t m_wOwnPort;
    char m_szOwnSession[32];
    FILE* m_pFile;
    std::wstring m_strPath;
    int m_nFileMode;
    // The file size the record announced (0: not known); no byte is written past it.
    uint32_t m_dwAnnounced;
    char m_szSvrHost[80];
    uint16_t m_wSvrPort;
    char m_szSession[40];
    // The byte ranges the file holds (begin -> end, merged), and the bytes received this run.
    std::map<uint64_t, uint64_t> m_written;
    uint64_t m_qwReceived;
    // The open file's size, written bytes still buffered included, and the stream's write position.
    uint64_t m_qwSize;
    uint64_t m_qwPosition;
};
