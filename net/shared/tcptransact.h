#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include "netanswer.h"

// The largest answer body TcpTransact accepts; a header announcing more is refused, not allocated.
const uint32_t kTcpAnswerLimit = 256u * 1024u * 1024u;

// A whole answer must arrive within the receive time-out plus 1 ms for every 16 bytes it announces
// (at least 16 KB/s): a peer trickling its bytes cannot hold the caller for ever. The time for
// `announcedBytes`, saturated.
uint32_t AnswerTimeBudget(uint32_t receiveTimeoutMs, uint64_t announcedBytes);

// One request (header and body as two sends) and one answer of any length on a connected socket,
// which stays open. 0 on success with a copy of the answer body (free with ReleaseNetAnswer; never
// null, possibly empty) and the answer's result code; 1 on any failure, with no answer.
// A header split over several receives is completed before it is checked. Bytes beyond the
// announced total are ignored (those that came with the header are dropped, later ones left unread).
int TcpTransact(SOCKET sock, const char* session, uint8_t type, uint16_t command, const void* body, uint32_t bodyLength,
                uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs);

// Connects (10000 ms), runs TcpTransact with 30000 ms per send and receive, closes.
int TcpTransactToHost(const char* session, uint8_t type, uint16_t command, const void* body, uint32_t bodyLength,
                      uint16_t answerCommand, uint8_t& result, uint8_t*& answer, uint32_t& answerLength,
                      const char* host, uint16_t port);
