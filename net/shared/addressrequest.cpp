/*
 * Asks a directory server over UDP for a server record and repeats the question while another try
 * may help. Require2Server runs the loop, RequestServerRecord does one transaction, and
 * ClassifyAddrAnswer sorts the reply. The mayRetry flag carries the verdict back to the loop.
 */
#include "addressrequest.h"
#include "addresslist.h"
#include "processrun.h"
#include "tcphelpers.h"
#include "udptransact.h"
#include <cstring>

namespace {
bool IsStopped(HANDLE stopEvent) { return stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }
}

AddrAnswerKind ClassifyAddrAnswer(uint8_t result, uint32_t bodyLength, uint32_t recordBytes)
{
    // Tested before the length, so a refusal with an empty body is not taken for a short answer.
    if (result != 0)
        return ADDR_ANSWER_REFUSED;
    return bodyLength >= recordBytes ? ADDR_ANSWER_RECORD : ADDR_ANSWER_SHORT;
}

int RequestServerRecord(const AddrRequest& request, SvrRecord& record, bool& mayRetry)
{
    // Set first so that the early returns below count as retryable; only a refusal clears it.
    mayRetry = true;
    // Four bytes of request kind, then the block: 4 + 364 = 368 bytes, sent whole even without a
    // block.
    uint8_t body[sizeof(uint32_t) + sizeof(ChannelBlock)];
    memset(body, 0, sizeof body);
    memcpy(body, &request.dwRequestKind, sizeof(uint32_t));
    if (request.pBlock)
        memcpy(body + sizeof(uint32_t), request.pBlock, sizeof(ChannelBlock));

    SOCKET sock = INVALID_SOCKET;
    if (CreateUdpSocket(sock) != 0)
        return NETCODE_NO_ANSWER;
    uint8_t result = 0;
    uint8_t* answer = nullptr;
    uint32_t answerLength = 0;
    int r = UdpTransact(sock, request.pszSession, NETPACK_TYPE_MEDIA, request.wCommand, 0, body, sizeof body,
                        request.wAnswerCommand, result, answer, answerLength, request.pszHost, request.wPort);
    CloseSocket(sock);
    if (r != 0)
        return NETCODE_NO_ANSWER;
    int code = NETCODE_NO_ANSWER;
    switch (ClassifyAddrAnswer(result, answerLength, sizeof(SvrRecord))) {
    case ADDR_ANSWER_REFUSED:
        mayRetry = false;
        code = result;
        break;
    case ADDR_ANSWER_RECORD:
        // Copied out before the answer is released; bytes beyond one record are ignored.
        memcpy(&record, answer, sizeof record);
        TerminateRecordTexts(record);
        code = NETCODE_OK;
        break;
    case ADDR_ANSWER_SHORT:
        break;
    }
    // A success answer too short to hold a record is no valid answer: refused, never read past.
    ReleaseNetAnswer(answer);
    return code;
}

int Require2Server(const AddrRequest& request, int tries, HANDLE stopEvent, SvrRecord& record, bool& stopped)
{
    stopped = false;
    int code = NETCODE_NO_ANSWER;
    for (int i = 1; i <= tries && !IsStopped(stopEvent); ++i) {
        DebugTrace("%s::Require2Server nCount:%d", request.pszTraceName ? request.pszTraceName : "", i);
        bool mayRetry = true;
        code = RequestServerRecord(request, record, mayRetry);
        if (code == NETCODE_OK || !mayRetry)
            break;
        // Waiting on the event instead of sleeping lets a stop cut the pause short. There is no
        // pause after the last try.
        if (i < tries && stopEvent && WaitForSingleObject(stopEvent, 500) == WAIT_OBJECT_0)
            break;
    }
    // A stop wins even over a request that has just succeeded, so the caller must look at
    // `stopped` before the code.
    if (IsStopped(stopEvent)) {
        stopped = true;
        return NETCODE_NO_ANSWER;
    }
    return code;
}
