#pragma once
#include <set>
#include <string>
#include "idatarecv.h"
#include "iosearchfile.h"

// Record search on the device itself, through a data server: the device sends one kind-16 sub-packet
// (data kind 1) per file and kind 14 at the end. A file name already delivered in this search is
// delivered once only.
class CIOSearchDevice : public CIOSearchFile, public CIDataRecv {
public:
    bool IsOnSearchThread() const override { return IsOwnThread(); }

public:
    explicit CIOSearchDevice(int fileKind);
    ~CIOSearchDevice() override;

    void SetStatusCallback(void* user, NetMsgCallback callback) override;
    int GetStatus(int& kind, int& code) override;
    // 1 when it started, 0 when it was running already.
    int StartSearch(int year, int month, int day, int recordType, int channel, int beginSecond, int endSecond) override;
    int StopSearch() override;
    void SetDevice(const char* devId) override;

    const char* GetSvrHost() override { return m_szSvrHost; }
    uint16_t GetSvrPort() override { return m_wSvrPort; }
    const char* GetSession() override { return m_szSession; }
    void OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override;

private:
    // Touched at start (no thread runs) and then only on the connection's thread.
    std::set<std::string> m_delivered;
};
