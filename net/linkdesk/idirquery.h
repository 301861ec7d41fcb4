#pragma once
#include <cstdint>
#include <vector>
#include "idirrecv.h"
#include "linkdesk.h"

// One query channel: a CIDirRecv bound to the logged-in directory server that sends one type-4
// request and hands the rows (and row counts) of the streamed answer to the host. The data and
// count pairs are plain fields set before Start; they and the status callback run on the query's
// thread.
class CIDirQuery : public CIDirRecv {
public:
    // `dataKind` -1: every kind-16 payload is a row; `countKind` -1: no count rows.
    CIDirQuery(uint16_t command, int dataKind, int countKind);
    ~CIDirQuery() override;

    const char* GetSvrHost() override { return ""; }
    uint16_t GetSvrPort() override { return 0; }
    const char* GetSession() override { return ""; }
    bool SendRequest(int& code, int& retry) override;
    void OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length) override;
    bool IsFinished() override { return HasFinishedFlag(); }

    void SetDataCallback(void* user, LINKDESK_QueryDataCB callback)
    {
        m_pDataUser = user;
        m_pfnData = callback;
    }
    void SetCountCallback(void* user, LINKDESK_QueryDataCB callback)
    {
        m_pCountUser = user;
        m_pfnCount = callback;
    }
    // Takes the request body (what follows the control header) and starts; 1 while a run is under
    // way (nothing changed), else 0.
    int StartQuery(std::vector<uint8_t>& body);

    static const uint32_t kParserBytes = 10240;
    // Zero bytes behind every row handed to the host, which reads a row of its own fixed size.
    static const uint32_t kRowSlack = 65536;

private:
    // The row (or count) copied to the front of a zeroed buffer with the slack behind it.
    const uint8_t* PadRow(const uint8_t* payload, uint32_t length);

    uint16_t m_wCommand;
    int m_nDataKind;
    int m_nCountKind;
    std::vector<uint8_t> m_body;
    LINKDESK_QueryDataCB m_pfnData;
    void* m_pDataUser;
    LINKDESK_QueryDataCB m_pfnCount;
    void* m_pCountUser;
    std::vector<uint8_t> m_row;
    size_t m_nRowDirty;  // m_row is zero from here on
};
