// The record search and file download exports of streamhub.dll.
#include <cstring>
#include <new>
#include "addressrequest.h"
#include "exportguard.h"
#include "exporthandles.h"
#include "framecodec.h"
#include "imediamgr.h"
#include "iosearchdevice.h"
#include "iosearchserver.h"

using namespace hubexports;

// Searches and downloads report their connection's own status.
static_assert(STREAMHUB_MSG_FAILED == NETMSG_FAILED && STREAMHUB_MSG_COMPLETE == NETMSG_COMPLETE &&
                  STREAMHUB_MSG_PROGRESS == NETMSG_PROGRESS,
              "status kinds");
static_assert(STREAMHUB_FAIL_NO_ANSWER == NETCODE_NO_ANSWER && STREAMHUB_FAIL_RETRY == NETCODE_RETRY &&
                  STREAMHUB_FAIL_CLOSED == NETCODE_CLOSED,
              "failure codes");

extern "C" {

// Location 1 makes a device search, 2 and 4 a server search that is also told the location. Both
// are held as CIOSearchFile, so the other search exports need not know which kind they have.
int STREAMHUB_API STREAMHUB_SFOpenSrchFile(STREAMHUB_HANDLE* handle, const char* devId, int location, int fileKind)
try {
    if (!handle)
        return 0;
    if (location != 1 && location != 2 && location != 4) {
        *handle = 0;  // no search for another location, and still 0
        return 0;
    }
    CIOSearchFile* search = nullptr;
    if (location == 1)
        search = new (std::nothrow) CIOSearchDevice(fileKind);
    else
        search = new (std::nothrow) CIOSearchServer(location, fileKind);
    // The device is set before the handle is given out, so the host never holds a search without
    // it. A failed allocation skips this and passes null on to OpenHandle.
    if (search)
        search->SetDevice(devId);
    return OpenHandle(handle, search, 1);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    // The port is handed on as 16 bits; values from 0 to 65535 pass unchanged.
    object->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetSearchMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    object->SetStatusCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFGetSearchMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
try {
    auto* object = Search(handle);
    if (!object || !kind || !code)
        return 1;
    // Kind and code are filled together through references, so both pointers must be given.
    return object->GetStatus(*kind, *code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetSearchFileCB(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    // The callback arrives as an untyped pointer and the compiler cannot check it: the host's
    // function must match SearchFileCallback exactly, calling convention included.
    object->SetFileCallback(user, reinterpret_cast<SearchFileCallback>(callback));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFStartSearchFile(STREAMHUB_HANDLE handle, int year, int month, int day, int recordType,
                                              int channel, int beginSecond, int endSecond)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    // Date, channel and the range in seconds go on as given; the result is that of StartSearch.
    return object->StartSearch(year, month, day, recordType, channel, beginSecond, endSecond);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFStopSearchFile(STREAMHUB_HANDLE handle)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    return object->StopSearch();
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFCloseSearchFile(STREAMHUB_HANDLE handle)
try {
    // Take hands the object over to this function, which from here on has to see to its deletion.
    // When it yields nothing, the answer is 1 and nothing is stopped.
    CIOSearchFile* search = LiveHandlesOf<CIOSearchFile>().Take(handle);
    if (!search)
        return 1;
    // The second argument tells whether this call runs on the search's own thread, as it can when
    // the host closes from inside a callback. The lambda captures nothing and gets the object as
    // its parameter, so it does not depend on this function's locals.
    DeleteConnection(search, search->IsOnSearchThread(), [](CIOSearchFile* s) { s->StopSearch(); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFOpenDownFile(STREAMHUB_HANDLE* handle, int)
try {
    if (!handle)
        return 1;
    // The unnamed second parameter is not used; all downloads are opened alike.
    return OpenHandle(handle, new (std::nothrow) CIODownFile(), 1);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    object->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFSetDFileMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    // Unlike the search's callback setter, this one passes on the object's own result.
    return object->SetMsgCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFGetDFileMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
try {
    auto* object = Down(handle);
    if (!object || !kind || !code)
        return 1;
    return object->GetMsg(*kind, *code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFGetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    auto* object = Down(handle);
    if (!object || !rate)
        return 1;
    // GetFlowRate fills an unsigned value while the host expects an int, hence the local. It
    // starts at 0, so that is what the host gets if nothing is written.
    uint32_t value = 0;
    object->GetFlowRate(value);
    *rate = static_cast<int>(value);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStartDownFile(STREAMHUB_HANDLE handle, const void* fileRecord, const char* path)
try {
    auto* object = Down(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    // Copied out of the host's untyped memory, which must hold at least sizeof(FileRecord) bytes
    // and need not be aligned.
    memcpy(&record, fileRecord, sizeof(record));
    return object->StartDown(record, path);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStartDownFileW(STREAMHUB_HANDLE handle, const void* fileRecord, const wchar_t* path)
try {
    auto* object = Down(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    // The path's type selects the wide overload of StartDown, so names outside the ANSI code page
    // can be given; the record is handled as in the narrow export.
    return object->StartDown(record, path);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStopDownFile(STREAMHUB_HANDLE handle)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    // The handle stays valid after a stop; only the close export gives it up.
    return object->StopDown();
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFCloseDownFile(STREAMHUB_HANDLE handle)
try {
    CIODownFile* down = LiveHandlesOf<CIODownFile>().Take(handle);
    if (!down)
        return 1;
    // Same pattern as closing a search: the thread question is answered while the object still
    // exists, and the stop step is handed along with it.
    DeleteConnection(down, down->IsOwnThread(), [](CIODownFile* d) { d->StopDown(); });
    return 0;
}
VX_EXPORT_CATCH(1)
}
