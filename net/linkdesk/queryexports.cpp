// The query exports: alarm log, user-operation log, vehicle track, track in fence, transparent data.
#include <cstring>
#include "textconv.h"
#include <new>
#include <vector>
#include "addressrequest.h"
#include "connthread.h"
#include "exportguard.h"
#include "idirquery.h"
#include "ldglobals.h"
#include "linkdesk.h"
#include "livehandles.h"
#include "packhead.h"

// The query channels report their connection's own status.
static_assert(LINKDESK_QUERY_FAILED == NETMSG_FAILED && LINKDESK_QUERY_END == NETMSG_COMPLETE, "status kinds");
static_assert(LINKDESK_FAIL_NO_ANSWER == NETCODE_NO_ANSWER && LINKDESK_FAIL_CLOSED == NETCODE_CLOSED, "codes");

namespace {
const uint16_t kAlarmCommand = 3, kUsrLogCommand = 14, kTrackCommand = 1, kFenceCommand = 18, kTransCommand = 11;
const uint32_t kDevIdBytes = 32;
const uint32_t kFenceTextBytes = 256;
// Far beyond any real selection; keeps a wild count from asking for gigabytes.
const int kMaxItems = 1 << 20;

// A query with the two values of its Open export.
class CIValueQuery : public CIDirQuery {
public:
    CIValueQuery(uint16_t command, int dataKind, int countKind, uint32_t a = 0, uint32_t b = 0)
        : CIDirQuery(command, dataKind, countKind), m_dwValueA(a), m_dwValueB(b)
    {
    }
    uint32_t m_dwValueA;
    uint32_t m_dwValueB;
};

CIValueQuery* Query(LINKDESK_HANDLE handle) { return LiveHandlesOf<CIValueQuery>().Find(handle); }

int OpenQuery(LINKDESK_HANDLE* handle, CIValueQuery* query) { return OpenHandle(handle, query, 1); }

void PutTime(uint8_t* at, const QueryTime* time)
{
    if (time)
        memcpy(at, time, sizeof(QueryTime));
}

bool CountUsable(const void* items, int count) { return count <= 0 || (items && count <= kMaxItems); }
int Clamp(int count) { return count > 0 ? count : 0; }

bool MakeBody(std::vector<uint8_t>& body, size_t size)
{
    try {
        body.assign(size, 0);
        return true;
    } catch (...) {
        return false;
    }
}

void PutDevIds(uint8_t* at, const char* devIds, int count)
{
    for (int i = 0; i < count; ++i)
        CopyDevIdField(reinterpret_cast<char*>(at + static_cast<size_t>(i) * kDevIdBytes), devIds + i * kDevIdBytes);
}

int SetMsg(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
{
    CIValueQuery* query = Query(handle);
    if (!query)
        return 1;
    query->SetMsgCallback(user, reinterpret_cast<NetMsgCallback>(callback));
    return 0;
}
int SetData(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
{
    CIValueQuery* query = Query(handle);
    if (!query)
        return 1;
    query->SetDataCallback(user, callback);
    return 0;
}
int SetCount(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
{
    CIValueQuery* query = Query(handle);
    if (!query)
        return 1;
    query->SetCountCallback(user, callback);
    return 0;
}
// Stop of the alarm and transparent-data queries: 0 after stopping, 1 when nothing ran.
int StopZeroStyle(LINKDESK_HANDLE handle)
{
    CIValueQuery* query = Query(handle);
    return query ? (query->Stop() ? 0 : 1) : 1;
}
// Stop of the others: 1 after stopping, 0 when nothing ran, 1 for a null handle.
int StopOneStyle(LINKDESK_HANDLE handle)
{
    CIValueQuery* query = Query(handle);
    return query ? query->Stop() : 1;
}
int CloseQuery(LINKDESK_HANDLE handle)
{
    CIValueQuery* query = LiveHandlesOf<CIValueQuery>().Take(handle);
    if (!query)
        return 1;
    DeleteConnection(query, query->IsOwnThread(), [](CIValueQuery* q) { q->Stop(); });
    return 0;
}
}

extern "C" {

int __stdcall LINKDESK_OpenAlarmQuery(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kAlarmCommand, 4, 20, requestField88, requestField92));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetAlarmQueryMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
try {
    return SetMsg(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetAlarmQueryDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetData(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetAlarmQueryCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetCount(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StartAlarmQuery(LINKDESK_HANDLE handle, const char* devIds, int devCount,
                                       const uint32_t* types, int typeCount, const QueryTime* begin,
                                       const QueryTime* end)
try {
    CIValueQuery* q = Query(handle);
    if (!q || !CountUsable(devIds, devCount) || !CountUsable(types, typeCount) || q->IsRunning())
        return 1;
    const int devs = Clamp(devCount), kinds = Clamp(typeCount);
    std::vector<uint8_t> body;
    if (!MakeBody(body, 48 + 4 * static_cast<size_t>(kinds) + kDevIdBytes * static_cast<size_t>(devs)))
        return 1;
    WriteU32(&body[0], static_cast<uint32_t>(devs));
    WriteU32(&body[4], static_cast<uint32_t>(kinds));
    PutTime(&body[8], begin);
    PutTime(&body[24], end);
    WriteU32(&body[40], q->m_dwValueA);
    WriteU32(&body[44], q->m_dwValueB);
    for (int i = 0; i < kinds; ++i)
        WriteU32(&body[48 + 4 * static_cast<size_t>(i)], types[i]);
    PutDevIds(&body[48 + 4 * static_cast<size_t>(kinds)], devIds, devs);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StopAlarmQuery(LINKDESK_HANDLE handle)
try {
    return StopZeroStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_CloseAlarmQuery(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_OpenUsrLogQuery(LINKDESK_HANDLE* handle)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kUsrLogCommand, 5, 21));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_OpenUsrLogQueryEx(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kUsrLogCommand, 5, 21, requestField88, requestField92));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetUsrLogMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
try {
    return SetMsg(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetUsrLogDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetData(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetUsrLogCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetCount(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StartUsrLogQuery(LINKDESK_HANDLE handle, const uint32_t* userIds, int count,
                                        const QueryTime* begin, const QueryTime* end)
try {
    CIValueQuery* q = Query(handle);
    if (!q || !CountUsable(userIds, count) || q->IsRunning())
        return 1;
    const int users = Clamp(count);
    std::vector<uint8_t> body;
    if (!MakeBody(body, 48 + 4 * static_cast<size_t>(users)))
        return 1;
    WriteU32(&body[0], static_cast<uint32_t>(users));
    PutTime(&body[8], begin);
    PutTime(&body[24], end);
    WriteU32(&body[40], q->m_dwValueA);
    WriteU32(&body[44], q->m_dwValueB);
    for (int i = 0; i < users; ++i)
        WriteU32(&body[48 + 4 * static_cast<size_t>(i)], userIds[i]);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StopUsrLogQuery(LINKDESK_HANDLE handle)
try {
    return StopOneStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_CloseUsrLogQuery(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTOpenVehiTrack(LINKDESK_HANDLE* handle)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kTrackCommand, 6, 19));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTSetVTrackMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
try {
    return SetMsg(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTSetVTrackDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetData(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTSetVTrackCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetCount(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTStartVehiTrack(LINKDESK_HANDLE handle, const char* devId, const QueryTime* begin,
                                        const QueryTime* end, uint32_t value1, uint32_t value2, uint32_t value3)
try {
    CIValueQuery* q = Query(handle);
    if (!q || q->IsRunning())
        return 1;
    std::vector<uint8_t> body;
    if (!MakeBody(body, 124 - 48))
        return 1;
    CopyDevIdField(reinterpret_cast<char*>(&body[0]), devId);
    PutTime(&body[32], begin);
    PutTime(&body[48], end);
    WriteU32(&body[64], value1);
    WriteU32(&body[68], value2);
    WriteU32(&body[72], value3);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTStopVehiTrack(LINKDESK_HANDLE handle)
try {
    return StopOneStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTCloseVehiTrack(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTOpenVehiTrackInFence(LINKDESK_HANDLE* handle)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kFenceCommand, -1, -1));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTSetVTrackInFenceMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
try {
    return SetMsg(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTSetVTrackInFenceDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetData(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTStartVehiTrackInFence(LINKDESK_HANDLE handle, const uint32_t* values, int count,
                                               const QueryTime* begin, const QueryTime* end, uint32_t value1,
                                               uint32_t value2, const char* text1, const char* text2, int)
try {
    CIValueQuery* q = Query(handle);
    if (!q || count <= 0 || !values || count > kMaxItems || q->IsRunning())
        return 1;
    std::vector<uint8_t> body;
    if (!MakeBody(body, 640 - 48 + 4 * static_cast<size_t>(count)))
        return 1;
    WriteU32(&body[0], static_cast<uint32_t>(count));
    PutTime(&body[4], begin);
    PutTime(&body[20], end);
    WriteU32(&body[36], value1);
    WriteU32(&body[40], value2);
    CopyTextA(reinterpret_cast<char*>(&body[48]), kFenceTextBytes, text1);
    CopyTextA(reinterpret_cast<char*>(&body[48 + kFenceTextBytes]), kFenceTextBytes, text2);
    for (int i = 0; i < count; ++i)
        WriteU32(&body[592 + 4 * static_cast<size_t>(i)], values[i]);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTStopVehiTrackInFence(LINKDESK_HANDLE handle)
try {
    return StopOneStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VTCloseVehiTrackInFence(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPOpenTransPortData(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92)
try {
    return OpenQuery(handle, new (std::nothrow) CIValueQuery(kTransCommand, 18, 22, requestField88, requestField92));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPSetTransPortMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback)
try {
    return SetMsg(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPSetTransPortDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetData(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPSetTransPortDataCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback)
try {
    return SetCount(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPStartTransPort(LINKDESK_HANDLE handle, const char* devIds, int devCount, uint32_t flag,
                                        const QueryTime* begin, const QueryTime* end)
try {
    CIValueQuery* q = Query(handle);
    if (!q || !CountUsable(devIds, devCount) || q->IsRunning())
        return 1;
    const int devs = Clamp(devCount);
    std::vector<uint8_t> body;
    if (!MakeBody(body, 48 + kDevIdBytes * static_cast<size_t>(devs)))
        return 1;
    WriteU32(&body[0], static_cast<uint32_t>(devs));
    WriteU32(&body[4], flag);
    PutTime(&body[8], begin);
    PutTime(&body[24], end);
    WriteU32(&body[40], q->m_dwValueA);
    WriteU32(&body[44], q->m_dwValueB);
    PutDevIds(&body[48], devIds, devs);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPStopTransPort(LINKDESK_HANDLE handle)
try {
    return StopZeroStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPCloseTransPort(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

}  // extern "C"
