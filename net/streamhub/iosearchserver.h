#pragma once
#include "idirrecv.h"
#include "iosearchfile.h"

// Record search on a storage server (location 2) or a download server (location 4): one request
// (type 4) on a request connection, then one kind-16 sub-packet (data kind 8 or 2) per file and kind 14.
class CIOSearchServer : public CIOSearchFile, public CIDirRecv {
public:
    bool IsOnSearchThread() const override { return IsOwnThread(); }

public:
    CIOSearchServer(int location, int fileKind);
    ~CIOSearchServer() override;

    void SetStatusCallback(void* user, NetMsgCallback callback) override;
    int GetStatus(int& kind, int& code) override;
    // 1 when running already, else 0 after starting.
    int StartSearch(int year, int month, int day, int recordType, int channel, int beginSecond, int endSecond) override;
    int StopSearch() override;
    void SetDevice(const char* devId) override;

    const char* GetSvrHost() override { return m_szSvrHost; }
    uint16_t GetSvrPort() override { return m_wSvrPort; }
    const char* GetSession() override { return m_szSession; }
    bool SendRequest(int& code, int& retry) override;
    void OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override;
    bool IsFinished() override { return HasFinishedFlag(); }

    // The request's command and the answer's for a location and file kind; false for a pair no server knows.
    static bool GetCommands(int location, int fileKind, uint16_t& command, uint16_t& answer);

private:
    char m_szDevId[32];
    uint32_t m_dwChannel;
    uint32_t m_dwRecordType;
    int m_nLocation;
    SYSTEMTIME m_begin;
    SYSTEMTIME m_end;
};
