#pragma once
#include <windows.h>
#include <cstdint>
#include "filerecord.h"
#include "lock.h"
#include "netstatus.h"

typedef void(CALLBACK* SearchFileCallback)(const FileRecord* record, void* user);

// The record search interface shared by the device search (data connection) and the server search
// (request connection). The host's thread calls every operation; records and statuses come on the
// connection's own thread, the file callback under the file-callback lock.
class CIOSearchFile {
public:
    explicit CIOSearchFile(int fileKind);
    virtual ~CIOSearchFile();
    CIOSearchFile(const CIOSearchFile&) = delete;
    CIOSearchFile& operator=(const CIOSearchFile&) = delete;

    virtual void SetStatusCallback(void* user, NetMsgCallback callback) = 0;
    virtual int GetStatus(int& kind, int& code) = 0;
    virtual int StartSearch(int year, int month, int day, int recordType, int channel, int beginSecond,
                            int endSecond) = 0;
    virtual int StopSearch() = 0;
    // The caller runs on the search's own thread (inside one of its callbacks).
    virtual bool IsOnSearchThread() const = 0;
    virtual void SetDevice(const char* devId) = 0;

    // The search's own server instead of the directory server (its session is cleared with it).
    void SetOwnServer(const char* host, uint16_t port);
    void SetFileCallback(void* user, SearchFileCallback callback);

protected:
    // Builds the record from a source record of `length` bytes (refused when shorter than its fixed
    // size) and hands it to the callback; false when refused.
    bool DeliverFile(const uint8_t* source, uint32_t length, const char* devId, uint32_t year, uint32_t month,
                     uint32_t day, bool onDevice);
    // Server, port and session for the next start: the own server, else the manager's directory
    // server and session. Copied on the host's thread before the connection's thread starts.
    void TakeServer();

    char m_szOwnHost[32];
    uint16_t m_wOwnPort;
    char m_szOwnSession[32];
    CLock m_fileLock;
    SearchFileCallback m_pFileCallback;
    void* m_pFileUser;
    int m_nFileKind;
    // What the connection's thread uses (see TakeServer).
    char m_szSvrHost[80];
    uint16_t m_wSvrPort;
    char m_szSession[40];
    // The searched day.
    uint32_t m_dwYear;
    uint32_t m_dwMonth;
    uint32_t m_dwDay;
};
