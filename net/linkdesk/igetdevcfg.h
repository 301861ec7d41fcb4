#pragma once
#include <cstdint>
#include "idatarecv.h"
#include "linkdesk.h"

// Reads a device's configuration through the data-connection stream: kind-16 sub-packets of data
// kind 16 go to the data callback (plain field, set before Start; runs on the stream's thread).
class CIGetDevCfg : public CIDataRecv {
public:
    explicit CIGetDevCfg(const char* devId);
    ~CIGetDevCfg() override;

    const char* GetSvrHost() override { return m_szHost; }
    uint16_t GetSvrPort() override { return m_wPort; }
    const char* GetSession() override { return m_szSession; }
    void OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override;

    void SetDataCallback(void* user, LINKDESK_CfgDataCB callback)
    {
        m_pUser = user;
        m_pfnData = callback;
    }
    // Takes the logged-in server and session of this moment, then starts: 1 started, 0 running.
    int StartStream();

private:
    char m_szHost[80];
    uint16_t m_wPort;
    char m_szSession[64];
    LINKDESK_CfgDataCB m_pfnData;
    void* m_pUser;
};
