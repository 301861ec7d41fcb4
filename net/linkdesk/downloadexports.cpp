// The download exports: Open, register, set, Start, Stop, Close over the CIDirDown requests.
#include <new>
#include "connthread.h"
#include "exportguard.h"
#include "iappinfodown.h"
#include "iarmshielddown.h"
#include "idevdownex.h"
#include "idevipdown.h"
#include "imaplineadd.h"
#include "imaptabdown.h"
#include "ioilresistancedown.h"
#include "ioilresistanceset.h"
#include "iuserinfodown.h"
#include "iusertransparent.h"
#include "iusrlistdown.h"
#include "linkdesk.h"
#include "livehandles.h"

namespace {
// Common last step of the Open exports. The object comes from a nothrow new, so it may be null,
// and it is passed on unchecked: OpenHandle's result decides what the caller sees.
int OpenDown(LINKDESK_HANDLE* handle, CIDirDown* object) { return OpenHandle(handle, object, 1); }

// A one-call request: handed out (so a callback can already close it) and then started.
int OpenAndStart(LINKDESK_HANDLE* handle, CIDirDown* down, void* user, LINKDESK_DownCB callback)
{
    // The object is null when the allocation failed; then only the callback step is skipped, and
    // OpenDown still gets the null and supplies the result. For a real object the callback has to
    // be in place before Start, or the first report could come with nobody registered to take it.
    if (down)
        down->SetDownCallback(user, callback);
    const int result = OpenDown(handle, down);
    // Only the opening decides the return value. A caller that gets 0 holds a handle and has to
    // release it with LINKDESK_CMDReleaseHandle, whatever Start returned.
    if (result == 0)
        down->Start();
    return result;
}

// The downloads of different kinds share one table, kept under their base class, so finding a
// handle here does not yet tell which kind it is. DownAs adds that check.
CIDirDown* Down(LINKDESK_HANDLE handle) { return LiveHandlesOf<CIDirDown>().Find(handle); }
// A live download of the one kind an export works on; another kind is a foreign handle there.
template <class T>
T* DownAs(LINKDESK_HANDLE handle)
{
    // A dynamic_cast of null gives null, so an unknown handle and a live download of another kind
    // look the same to the callers, and one null test covers both.
    return dynamic_cast<T*>(Down(handle));
}

// Each download export works on the one kind its Open made; a download of another kind is foreign.
template <class T>
int SetDownCallback(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    // The lookup is repeated on each call and the pointer is not kept between exports; the handle
    // is all the client holds.
    T* down = DownAs<T>(handle);
    if (!down)
        return 1;
    down->SetDownCallback(user, callback);
    return 0;
}

// Start's own result goes back to the client unchanged. The 1 stands in for it only when the
// handle is no live download of kind T, and then nothing has been started.
template <class T>
int StartDown(LINKDESK_HANDLE handle)
{
    T* down = DownAs<T>(handle);
    return down ? down->Start() : 1;
}
// Works as StartDown does. The object stays in the table after a Stop, so the handle remains valid
// until the matching Close.
template <class T>
int StopDown(LINKDESK_HANDLE handle)
{
    T* down = DownAs<T>(handle);
    return down ? down->Stop() : 1;
}

// Closing has three steps in a fixed order: check the kind, take the handle out of the table, then
// delete. Once taken, the handle can no longer be found by the other exports, so a later call with
// it gets 1.
template <class T>
int CloseDown(LINKDESK_HANDLE handle)
{
    // The kind is checked before Take because Take removes the entry. A handle passed to the wrong
    // Close export must stay in the table, so that its proper Close still finds it.
    if (!DownAs<T>(handle))
        return 1;
    // Another thread may have closed the same handle since the check above. Whoever gets the
    // pointer from Take does the deletion; the other call finds null and returns 1, so the object
    // is not deleted twice.
    CIDirDown* down = LiveHandlesOf<CIDirDown>().Take(handle);
    if (!down)
        return 1;
    // A client may close a download from inside its callback, that is, on the download's own
    // thread, and a thread cannot wait for its own end. DeleteConnection is therefore told which
    // case this is and gets the stop step as a function to run.
    DeleteConnection(down, down->IsOwnThread(), [](CIDirDown* d) { d->Stop(); });
    return 0;
}
}

extern "C" {

// The exports share one shape: a function try block whose handler is the macro, so that an
// exception does not cross the C boundary into the client. The nothrow form covers only the memory
// for the object itself; whatever the constructor throws still goes to the handler.
int __stdcall LINKDESK_DOWNOpenAppInfo(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIAppInfoDown);
}
// The 1 given here is the same value the helpers return for a foreign handle, so clients have one
// failure code to test.
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DOWNRegAppInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIAppInfoDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DOWNStartAppInfo(LINKDESK_HANDLE handle)
try {
    return StartDown<CIAppInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DOWNStopAppInfo(LINKDESK_HANDLE handle)
try {
    return StopDown<CIAppInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DOWNCloseAppInfo(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIAppInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVOpenDevDownEx(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIDevDownEx);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVSetCharEx(LINKDESK_HANDLE handle, int flag)
try {
    // Options of a single kind have no shared helper, so the export does the lookup and the
    // foreign-handle test itself before it touches the object.
    CIDevDownEx* down = DownAs<CIDevDownEx>(handle);
    if (!down)
        return 1;
    down->SetCharEx(flag);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVRegDevDownCBEx(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIDevDownEx>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStartDevDownEx(LINKDESK_HANDLE handle, int, int)
try {
    // The two unnamed integers are ignored, but they belong to the exported signature: under
    // __stdcall on 32-bit Windows the callee removes the arguments, so dropping them would
    // unbalance the stack of existing clients.
    return StartDown<CIDevDownEx>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStopDevDownEx(LINKDESK_HANDLE handle)
try {
    return StopDown<CIDevDownEx>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVCloseDevDownEx(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIDevDownEx>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVOpenArmShieldDown(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIArmShieldDown);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVRegArmShieldDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIArmShieldDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStartArmShieldDown(LINKDESK_HANDLE handle)
try {
    return StartDown<CIArmShieldDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStopArmShieldDown(LINKDESK_HANDLE handle)
try {
    return StopDown<CIArmShieldDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVCloseArmShieldDown(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIArmShieldDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVOpenMapTabDown(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIMapTabDown);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVRegMapTabDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIMapTabDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStartMapTabDown(LINKDESK_HANDLE handle)
try {
    return StartDown<CIMapTabDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStopMapTabDown(LINKDESK_HANDLE handle)
try {
    return StopDown<CIMapTabDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVCloseMapTabDown(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIMapTabDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVOpenUserInfoDown(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIUserInfoDown);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVRegUserInfoDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserInfoCB callback)
try {
    // This kind reports through LINKDESK_UserInfoCB rather than LINKDESK_DownCB, so the
    // SetDownCallback template does not fit and the same steps are written out.
    CIUserInfoDown* down = DownAs<CIUserInfoDown>(handle);
    if (!down)
        return 1;
    down->SetUserInfoCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVSetUserInfoConfigDown(LINKDESK_HANDLE handle, uint32_t flag)
try {
    CIUserInfoDown* down = DownAs<CIUserInfoDown>(handle);
    if (!down)
        return 1;
    // The flag is handed over as it came; no range is checked at this level.
    down->SetVariant(flag);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStartUserInfoDown(LINKDESK_HANDLE handle)
try {
    return StartDown<CIUserInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStopUserInfoDown(LINKDESK_HANDLE handle)
try {
    return StopDown<CIUserInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVCloseUserInfoDown(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIUserInfoDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVOpenGetDevIP(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIDevIPDown);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVSetGetDevIPCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIDevIPDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStartGetDevIP(LINKDESK_HANDLE handle, const char* devIds, int count)
try {
    CIDevIPDown* down = DownAs<CIDevIPDown>(handle);
    // The device list comes with the start call instead of a separate set export. The null test
    // must stand first, since it keeps SetDevices from being called on a foreign handle. A list
    // that SetDevices refuses gives 1, and no request is started.
    if (!down || !down->SetDevices(devIds, count))
        return 1;
    return down->Start();
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVStopGetDevIPt(LINKDESK_HANDLE handle)
try {
    return StopDown<CIDevIPDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DEVCloseGetDevIP(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIDevIPDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USROpenDownUsrList(LINKDESK_HANDLE* handle, uint32_t value, int)
try {
    // The value goes in through the constructor, so it is fixed for the life of the handle;
    // another value needs another Open. The last integer is accepted and ignored.
    return OpenDown(handle, new (std::nothrow) CIUsrListDown(value));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRSetDownUsrListCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIUsrListDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRStartDownUsrList(LINKDESK_HANDLE handle)
try {
    return StartDown<CIUsrListDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRStopDownUsrList(LINKDESK_HANDLE handle)
try {
    return StopDown<CIUsrListDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRCloseDownUsrList(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIUsrListDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USROpenDevOliResistance(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIOilResistanceDown);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRSetDevOliResistanceCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
try {
    return SetDownCallback<CIOilResistanceDown>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRStartDevOliResistance(LINKDESK_HANDLE handle)
try {
    return StartDown<CIOilResistanceDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRStopDevOliResistance(LINKDESK_HANDLE handle)
try {
    return StopDown<CIOilResistanceDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_USRCloseDevOliResistance(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIOilResistanceDown>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_MCSetDevOliResistance(const void* records, int count, void* user, LINKDESK_DownCB callback,
                                             LINKDESK_HANDLE* handle)
try {
    // A count no request can carry is refused before anything is allocated for it.
    if (records && !CIDirDown::FitsRequest(count, CIOilResistanceDown::kRecordBytes, 4)) {
        // The refusal comes before OpenHandle is reached, so the client's variable is cleared
        // here. Otherwise it would keep an old value that could be taken for a live request.
        if (handle)
            *handle = nullptr;
        return 1;
    }
    return OpenAndStart(handle, new (std::nothrow) CIOilResistanceSet(records, count), user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_CMDAddMapLine(const void* lineTable, void* user, LINKDESK_DownCB callback,
                                     LINKDESK_HANDLE* handle)
try {
    // The table comes without a count, so there is no size to test first, unlike in
    // LINKDESK_MCSetDevOliResistance.
    return OpenAndStart(handle, new (std::nothrow) CIMapLineAdd(lineTable), user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_CMDReleaseHandle(LINKDESK_HANDLE handle)
try {
    // Both one-call requests end here.
    if (DownAs<CIOilResistanceSet>(handle))
        return CloseDown<CIOilResistanceSet>(handle);
    // Whatever is not a CIOilResistanceSet comes here, including unknown handles and downloads of
    // other kinds; CloseDown checks the type again and returns 1 for those.
    return CloseDown<CIMapLineAdd>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_OpenUserTransparent(LINKDESK_HANDLE* handle)
try {
    return OpenDown(handle, new (std::nothrow) CIUserTransparent);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_RegUserTransparentCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserTransCB callback)
try {
    CIUserTransparent* down = DownAs<CIUserTransparent>(handle);
    if (!down)
        return 1;
    // LINKDESK_UserTransCB is another callback type of its own, hence the separate setter.
    down->SetUserTransCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_SetUserTransData(LINKDESK_HANDLE handle, const void* data, int length)
try {
    CIUserTransparent* down = DownAs<CIUserTransparent>(handle);
    if (!down)
        return 1;
    // A negative length counts as an empty body. Cast directly, -1 would become the largest size_t
    // value, 4294967295 in a 32-bit build.
    down->SetRequestBody(data, length > 0 ? static_cast<size_t>(length) : 0);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StartUserTransparent(LINKDESK_HANDLE handle)
try {
    return StartDown<CIUserTransparent>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_StopUserTransparent(LINKDESK_HANDLE handle)
try {
    return StopDown<CIUserTransparent>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_CloseUserTransparent(LINKDESK_HANDLE handle)
try {
    return CloseDown<CIUserTransparent>(handle);
}
VX_EXPORT_CATCH(1)

}  // extern "C"
