#include "iosearchserver.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "addresslist.h"
#include "addressrequest.h"
#include "mediarecords.h"
#include "packhead.h"
#include "processrun.h"
#include "tcphelpers.h"
#include "textconv.h"

namespace {
constexpr uint32_t kParserBytes = 10240;
constexpr int kBodyBytes = sizeof(ServerSearchBody);
constexpr int kRequestBytes = 48 + kBodyBytes;

SYSTEMTIME DayTime(int year, int month, int day, int second)
{
    SYSTEMTIME t;
    memset(&t, 0, sizeof(t));
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(second / 3600);
    t.wMinute = static_cast<WORD>(second % 3600 / 60);
    t.wSecond = static_cast<WORD>(second % 60);
    return t;
}

void PutTime(uint8_t* p, const SYSTEMTIME& t)
{
    WriteU16(p + offsetof(SearchTime, wYear), t.wYear);
    WriteU16(p + offsetof(SearchTime, wMonth), t.wMonth);
    WriteU16(p + offsetof(SearchTime, wZero4), 0);
    WriteU16(p + offsetof(SearchTime, wDay), t.wDay);
    WriteU16(p + offsetof(SearchTime, wHour), t.wHour);
    WriteU16(p + offsetof(SearchTime, wMinute), t.wMinute);
    WriteU16(p + offsetof(SearchTime, wSecond), t.wSecond);
    WriteU16(p + offsetof(SearchTime, wZero14), 0);
}
}

CIOSearchServer::CIOSearchServer(int location, int fileKind)
    : CIOSearchFile(fileKind), m_dwChannel(0), m_dwRecordType(0), m_nLocation(location)
{
    memset(m_szDevId, 0, sizeof(m_szDevId));
    memset(&m_begin, 0, sizeof(m_begin));
    memset(&m_end, 0, sizeof(m_end));
}

CIOSearchServer::~CIOSearchServer() { Stop(); }

bool CIOSearchServer::GetCommands(int location, int fileKind, uint16_t& command, uint16_t& answer)
{
    static const struct {
        int location, fileKind;
        uint16_t command, answer;
    } kTable[] = {{4, 2, 5, 6}, {4, 1, 16, 17}, {2, 2, 9, 10}, {2, 1, 7, 8}};
    for (const auto& row : kTable) {
        if (row.location == location && row.fileKind == fileKind) {
            command = row.command;
            answer = row.answer;
            return true;
        }
    }
    // A command no server knows: the request is sent and refused.
    command = 0;
    answer = 1;
    return false;
}

void CIOSearchServer::SetStatusCallback(void* user, NetMsgCallback callback) { SetMsgCallback(user, callback); }

int CIOSearchServer::GetStatus(int& kind, int& code) { return GetMsg(kind, code); }

void CIOSearchServer::SetDevice(const char* devId) { CopyTextA(m_szDevId, sizeof(m_szDevId), devId ? devId : ""); }

int CIOSearchServer::StartSearch(int year, int month, int day, int recordType, int channel, int beginSecond,
                                 int endSecond)
{
    if (IsRunning())
        return 1;
    SetNeedsAddress(m_szOwnHost[0] != 0);
    m_dwChannel = static_cast<uint32_t>(channel);
    m_dwRecordType = static_cast<uint32_t>(recordType);
    m_begin = DayTime(year, month, day, beginSecond);
    m_end = DayTime(year, month, day, endSecond);
    m_dwYear = static_cast<uint32_t>(year);
    m_dwMonth = static_cast<uint32_t>(month);
    m_dwDay = static_cast<uint32_t>(day);
    if (!m_pParser) {
        auto* parser = new (std::nothrow) CIPackParser(kParserBytes);
        if (!parser)
            return 1;
        SetParser(parser);
    }
    m_pParser->Clear();
    TakeServer();
    Start();
    return 0;
}

int CIOSearchServer::StopSearch() { return Stop(); }

bool CIOSearchServer::SendRequest(int& code, int& retry)
{
    code = NETCODE_NO_ANSWER;
    retry = 1;
    m_socket.Close();
    SOCKET sock = INVALID_SOCKET;
    if (m_bNeedsAddress) {
        AddressList list;
        BuildAddressList(list, m_record, GetSvrHost());
        if (ConnectFirstAddress(sock, list, m_record.wPort, GetStopEvent()) != 0)
            return false;
    } else if (ConnectToHost(sock, GetSvrHost(), GetSvrPort(), 10000) != 0) {
        return false;
    }
    if (!AttachSocket(sock))
        return false;
    uint16_t command = 0;
    uint16_t answerCommand = 0;
    GetCommands(m_nLocation, m_nFileKind, command, answerCommand);
    uint8_t request[kRequestBytes];
    memset(request, 0, sizeof(request));
    FillPackHead(request, NETPACK_TYPE_SEARCH, command, kRequestBytes, GetSession(), 0);
    uint8_t* body = request + sizeof(NetPackHead);
    CopyTextA(reinterpret_cast<char*>(body + offsetof(ServerSearchBody, szDevId)), 32, m_szDevId);
    WriteU32(body + offsetof(ServerSearchBody, dwChannel), m_dwChannel);
    WriteU32(body + offsetof(ServerSearchBody, dwRecordType), m_dwRecordType);
    PutTime(body + offsetof(ServerSearchBody, begin), m_begin);
    PutTime(body + offsetof(ServerSearchBody, end), m_end);
    uint8_t answer[48];
    if (SendWithTimeout(sock, request, kRequestBytes, m_dwSendTimeout) != kRequestBytes ||
        ReceiveWithTimeout(sock, answer, sizeof(answer), m_dwRecvTimeout) != static_cast<int>(sizeof(answer)) ||
        !CheckPackHead(answer, NETPACK_TYPE_SEARCH, answerCommand)) {
        m_socket.Close();
        return false;
    }
    const int result = GetPackResult(answer);
    if (result == 0) {
        retry = 0;
        return true;
    }
    // A refusal ends the search with the server's code; only "try again" (107) gets the second try.
    DebugTrace("CIOSearchServer::SendRequest refused %d", result);
    code = result;
    retry = result == NETCODE_RETRY ? 1 : 0;
    m_socket.Close();
    return false;
}

void CIOSearchServer::OnData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length)
{
    const uint32_t dataKind = ReadU32(valueHead + offsetof(DataValueHead, dwKind));
    if (dataKind != 8 && dataKind != 2)
        return;
    DeliverFile(payload, length, m_szDevId, m_dwYear, m_dwMonth, m_dwDay, false);
}
