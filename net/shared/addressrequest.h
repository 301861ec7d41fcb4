#pragma once
#include <windows.h>
#include <cstdint>
#include "netrecords.h"

// The question "which server serves this channel?" put to the directory server by one UDP
// transaction (type 3; command 1 answered by 2, or 18 answered by 19).
struct AddrRequest {
    const char* pszHost;  // directory server
    uint16_t wPort;
    const char* pszSession;
    uint16_t wCommand;
    uint16_t wAnswerCommand;
    uint32_t dwRequestKind;      // u32 in front of the block
    const ChannelBlock* pBlock;  // null: 364 zero bytes
    const char* pszTraceName;    // "CIDataRecv" or "CIDirRecv"
};

// Codes of the address request and the connections built on it.
enum : int {
    NETCODE_OK = 0,
    NETCODE_NO_ANSWER = 101,  // no answer, no connection, or no valid answer
    NETCODE_RETRY = 107,      // data server: try again
    NETCODE_CLOSED = 110,     // closed by the peer or silent for 60 s
    NETCODE_RECONNECT = 26,   // error sub-packet that asks for a new connection
};

// How every address answer is read, over UDP by a thread or through the connection pool: a refusal
// (result byte set) is final with or without a record behind the header; only a success needs its
// whole record (`recordBytes` of body), and a shorter one is no valid answer.
enum AddrAnswerKind : int { ADDR_ANSWER_RECORD, ADDR_ANSWER_REFUSED, ADDR_ANSWER_SHORT };
AddrAnswerKind ClassifyAddrAnswer(uint8_t result, uint32_t bodyLength, uint32_t recordBytes);

// One request: 0 and the record; 101 (may be retried) when the transaction failed or the answer is
// shorter than a record; the server's result code (not retried) when it refused.
int RequestServerRecord(const AddrRequest& request, SvrRecord& record, bool& mayRetry);

// Up to `tries` requests, 500 ms apart, while the stop event is not set. 0 and the record; else the
// code to report. `stopped` is set when the stop event ended it (no status is reported then).
int Require2Server(const AddrRequest& request, int tries, HANDLE stopEvent, SvrRecord& record, bool& stopped);
