// The query exports: alarm log, user-operation log, vehicle track, track in fence, transparent data.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>
#include "addressrequest.h"
#include "connthread.h"
#include "exportguard.h"
#include "idirquery.h"
#include "ldglobals.h"
#include "ldwirerecords.h"
#include "linkdesk.h"
#include "livehandles.h"
#include "packhead.h"
#include "textconv.h"

// The query channels report their connection's own status.
static_assert(LINKDESK_QUERY_FAILED == NETMSG_FAILED && LINKDESK_QUERY_END == NETMSG_COMPLETE, "status kinds");
// SetMsg hands the caller's callback to the connection by a cast, so kinds and codes reach the
// caller untranslated. The public constants must therefore equal the internal ones, and a change
// on one side alone stops the build here.
static_assert(LINKDESK_FAIL_NO_ANSWER == NETCODE_NO_ANSWER && LINKDESK_FAIL_CLOSED == NETCODE_CLOSED, "codes");

namespace {
const uint16_t kAlarmCommand = 3, kUsrLogCommand = 14, kTrackCommand = 1, kFenceCommand = 18, kTransCommand = 11;
// Stride of the device ids, both in the caller's packed array and in the request body; PutDevIds
// steps through the two with it.
const uint32_t kDevIdBytes = 32;
const uint32_t kFenceTextBytes = 256;
// Far beyond any real selection; keeps a wild count from asking for gigabytes.
const int kMaxItems = 1 << 20;
// A track of days is tens of megabytes of fixed rows: read in large parts.
const uint32_t kTrackReceiveBytes = 256 * 1024;

// A query with the two values of its Open export.
class CIValueQuery : public CIDirQuery {
public:
    // The two values arrive at Open but go out at Start, when PutListHead reads them. They default
    // to zero, so OpenUsrLogQuery sends zeros where its Ex form sends the caller's numbers.
    CIValueQuery(uint16_t command, int dataKind, int countKind, uint32_t a = 0, uint32_t b = 0)
        : CIDirQuery(command, dataKind, countKind), m_dwValueA(a), m_dwValueB(b)
    {
    }
    uint32_t m_dwValueA;
    uint32_t m_dwValueB;
};

// The five query kinds share this class and therefore this lookup; what sets them apart is the
// command given at Open. The exports turn a null result into a return of 1.
CIValueQuery* Query(LINKDESK_HANDLE handle) { return LiveHandlesOf<CIValueQuery>().Find(handle); }

// The Open exports allocate with nothrow new, so `query` may be null here; that case is left to
// OpenHandle.
int OpenQuery(LINKDESK_HANDLE* handle, CIValueQuery* query) { return OpenHandle(handle, query, 1); }

// Copies the structure byte for byte, so the layout of QueryTime is also the layout in the
// request. A null time leaves the zeros that MakeBody put there.
void PutTime(uint8_t* at, const QueryTime* time)
{
    if (time)
        memcpy(at, time, sizeof(QueryTime));
}

// A count of zero or less passes even with a null array, because Clamp then turns it into an empty
// list. A positive count needs an array and may not exceed kMaxItems, which also bounds the size
// sums below: 1048576 device ids of 32 bytes make 32 MiB.
bool CountUsable(const void* items, int count) { return count <= 0 || (items && count <= kMaxItems); }
int Clamp(int count) { return count > 0 ? count : 0; }

// Gives a zero-filled body, which the writers below rely on for the fields they leave out. Running
// out of memory becomes false, so the caller returns 1 before anything has been started.
bool MakeBody(std::vector<uint8_t>& body, size_t size)
{
    try {
        body.assign(size, 0);
        return true;
    } catch (...) {
        return false;
    }
}

// Fills the head that the alarm, user-log and transparent-data requests share. `value4` differs by
// request: the number of alarm types, zero for the user log, the caller's flag for transparent
// data. Fields are written by offset into the byte buffer, so `at` needs sizeof(QueryListHead)
// bytes behind it.
void PutListHead(uint8_t* at, uint32_t count, uint32_t value4, const QueryTime* begin, const QueryTime* end,
                 const CIValueQuery* query)
{
    WriteU32(at + offsetof(QueryListHead, dwCount), count);
    WriteU32(at + offsetof(QueryListHead, dwValue4), value4);
    PutTime(at + offsetof(QueryListHead, dwBegin), begin);
    PutTime(at + offsetof(QueryListHead, dwEnd), end);
    WriteU32(at + offsetof(QueryListHead, dwValue88), query->m_dwValueA);
    WriteU32(at + offsetof(QueryListHead, dwValue92), query->m_dwValueB);
}

// Source and target both hold ids in slots of 32 bytes, so id 2 is read from byte 64 of `devIds`
// and written to byte 64 after `at`. The caller's array must therefore be packed this way, and not
// be a list of pointers.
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
    // The cast holds as long as both callback types keep the same parameters and calling
    // convention; the compiler does not check this.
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
    // Stop gives true when it ended a running query, and this family reports that as 0. An idle
    // query and an unknown handle both give 1, so the caller cannot tell them apart.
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
    // Take removes the handle from the live ones before the object is destroyed, so a later call
    // with the same value no longer finds it.
    CIValueQuery* query = LiveHandlesOf<CIValueQuery>().Take(handle);
    if (!query)
        return 1;
    // A close may come from inside one of the query's own callbacks, on the query's own thread.
    // IsOwnThread tells DeleteConnection which case it has, and the lambda gives it the way to
    // stop the query.
    DeleteConnection(query, query->IsOwnThread(), [](CIValueQuery* q) { q->Stop(); });
    return 0;
}
}

extern "C" {

// The exports are function try blocks: the handler covers the whole body, allocations included,
// and is given 1, the value the exports also return for a refused call.
int __stdcall LINKDESK_OpenAlarmQuery(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92)
try {
    // After the command come the data kind and the count kind for CIDirQuery. The two request
    // fields are kept in the object until Start writes them into the head.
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

int __stdcall LINKDESK_StartAlarmQuery(LINKDESK_HANDLE handle, const char* devIds, int devCount, const uint32_t* types,
                                       int typeCount, const QueryTime* begin, const QueryTime* end)
try {
    CIValueQuery* q = Query(handle);
    // The handle is tested first because the last test uses it. A running query is refused before
    // a body is built, so a second Start leaves the current request alone.
    if (!q || !CountUsable(devIds, devCount) || !CountUsable(types, typeCount) || q->IsRunning())
        return 1;
    const int devs = Clamp(devCount), kinds = Clamp(typeCount);
    std::vector<uint8_t> body;
    const size_t head = sizeof(QueryListHead);
    // The body is the head, then 4 bytes for each type, then 32 bytes for each device. Two types
    // and three devices take 8 + 96 = 104 bytes after the head.
    if (!MakeBody(body, head + 4 * static_cast<size_t>(kinds) + kDevIdBytes * static_cast<size_t>(devs)))
        return 1;
    // Both counts go into the head, devices first and types second, although the lists follow in
    // the opposite order. The type count is what locates the first device id.
    PutListHead(&body[0], static_cast<uint32_t>(devs), static_cast<uint32_t>(kinds), begin, end, q);
    for (int i = 0; i < kinds; ++i)
        WriteU32(&body[head + 4 * static_cast<size_t>(i)], types[i]);
    // The ids begin where the types end: with two types, 8 bytes after the head. Changing the
    // order of the lists means changing this offset and the one in the loop above together.
    PutDevIds(&body[head + 4 * static_cast<size_t>(kinds)], devIds, devs);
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
    // Same command and kinds as the Ex form below; the handles of both go through the same Start,
    // Stop and Close.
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
    // No users is a valid request: with a count of zero or less, `userIds` may be null and the
    // body is the head alone with a zero count.
    if (!q || !CountUsable(userIds, count) || q->IsRunning())
        return 1;
    const int users = Clamp(count);
    std::vector<uint8_t> body;
    const size_t head = sizeof(QueryListHead);
    if (!MakeBody(body, head + 4 * static_cast<size_t>(users)))
        return 1;
    // There is no second list here, so the head's other number is zero and the user ids follow the
    // head directly, 4 bytes each.
    PutListHead(&body[0], static_cast<uint32_t>(users), 0, begin, end, q);
    for (int i = 0; i < users; ++i)
        WriteU32(&body[head + 4 * static_cast<size_t>(i)], userIds[i]);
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
    // The query is created on its own line so that the receive size is set before OpenQuery gives
    // the handle to the caller. The null test is needed because nothrow new may fail.
    CIValueQuery* query = new (std::nothrow) CIValueQuery(kTrackCommand, 6, 19);
    if (query)
        query->SetReceiveBytes(kTrackReceiveBytes);
    return OpenQuery(handle, query);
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
    // This request names one device and has no list, so there is no count to check; just the
    // handle and the running state can refuse it here.
    if (!q || q->IsRunning())
        return 1;
    std::vector<uint8_t> body;
    // The body has a fixed size and its own layout. The three values come with Start and go
    // straight into it, unlike the pair that the list queries keep from Open.
    if (!MakeBody(body, sizeof(TrackQueryBody)))
        return 1;
    CopyDevIdField(reinterpret_cast<char*>(&body[offsetof(TrackQueryBody, szDevId)]), devId);
    PutTime(&body[offsetof(TrackQueryBody, dwBegin)], begin);
    PutTime(&body[offsetof(TrackQueryBody, dwEnd)], end);
    WriteU32(&body[offsetof(TrackQueryBody, dwValue1)], value1);
    WriteU32(&body[offsetof(TrackQueryBody, dwValue2)], value2);
    WriteU32(&body[offsetof(TrackQueryBody, dwValue3)], value3);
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
    // Both kinds are -1 here, where the other queries pass positive numbers, and this query has no
    // export for setting a count callback.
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
    // Stricter than the list queries: an empty list is refused instead of being sent as a zero
    // count. That is why `count` is used below without Clamp.
    if (!q || count <= 0 || !values || count > kMaxItems || q->IsRunning())
        return 1;
    std::vector<uint8_t> body;
    const size_t head = sizeof(FenceQueryHead);
    // The values follow the fixed head, 4 bytes each: five values add 20 bytes, the last one at
    // offset 16 after the head.
    if (!MakeBody(body, head + 4 * static_cast<size_t>(count)))
        return 1;
    WriteU32(&body[offsetof(FenceQueryHead, dwCount)], static_cast<uint32_t>(count));
    PutTime(&body[offsetof(FenceQueryHead, dwBegin)], begin);
    PutTime(&body[offsetof(FenceQueryHead, dwEnd)], end);
    WriteU32(&body[offsetof(FenceQueryHead, dwValue1)], value1);
    WriteU32(&body[offsetof(FenceQueryHead, dwValue2)], value2);
    // The limit passed for each text is kFenceTextBytes, so it must stay in step with the size of
    // szText1 and szText2; a larger limit would let one text run into what follows it.
    CopyTextA(reinterpret_cast<char*>(&body[offsetof(FenceQueryHead, szText1)]), kFenceTextBytes, text1);
    CopyTextA(reinterpret_cast<char*>(&body[offsetof(FenceQueryHead, szText2)]), kFenceTextBytes, text2);
    for (int i = 0; i < count; ++i)
        WriteU32(&body[head + 4 * static_cast<size_t>(i)], values[i]);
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
    if (!MakeBody(body, sizeof(QueryListHead) + kDevIdBytes * static_cast<size_t>(devs)))
        return 1;
    // The flag takes the place in the head where the alarm query puts its type count. No type list
    // follows, so the device ids start right after the head.
    PutListHead(&body[0], static_cast<uint32_t>(devs), flag, begin, end, q);
    PutDevIds(&body[sizeof(QueryListHead)], devIds, devs);
    return q->StartQuery(body);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPStopTransPort(LINKDESK_HANDLE handle)
try {
    // Follows the alarm query's convention, 0 for stopped, and not that of the user-log and track
    // queries.
    return StopZeroStyle(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_TPCloseTransPort(LINKDESK_HANDLE handle)
try {
    return CloseQuery(handle);
}
VX_EXPORT_CATCH(1)

}  // extern "C"
