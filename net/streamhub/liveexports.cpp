// The live video exports of streamhub.dll.
#include <cstring>
#include <new>
#include "exportguard.h"
#include "exporthandles.h"
#include "framecodec.h"
#include "imediamgr.h"

using namespace hubexports;

extern "C" {

// The fifth argument has no name and is ignored. The device values are set before OpenChannel gets
// the object, so the channel has them by the time the caller receives a handle.
int STREAMHUB_API STREAMHUB_OpenRealPlay(const char* devId, int channel, int stream, int stored, int,
                                         STREAMHUB_HANDLE* handle)
try {
    // Checked before the allocation, so this early return leaves no object behind.
    if (!handle)
        return 1;
    // The nothrow form gives null when memory runs out. That null skips SetDevice and still goes
    // to OpenChannel, whose result is the export's answer in both cases.
    auto* play = new (std::nothrow) CIORealPlay();
    if (play)
        play->SetDevice(devId, channel, stream, stored);
    return OpenChannel(handle, play);
}
// The try above is a function-level one, so its handler has to follow the closing brace. The macro
// supplies it with 1, the value the body itself returns for a handle that doesn't resolve.
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    // Channel is enough for the server, the message and data callbacks and the flow rate. The
    // calls that play, view or reach the decoder look the handle up with RealPlay.
    auto* object = Channel(handle);
    if (!object)
        return 1;
    // The cast keeps the low 16 bits of the port: 8000 passes unchanged, 65536 becomes 0 and -1
    // becomes 65535.
    object->SetRealServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    auto* object = Channel(handle);
    if (!object)
        return 1;
    // The setter's own result goes back to the caller, so a handle that resolves doesn't by itself
    // mean 0.
    return object->SetMsgCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDataCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_DATACB callback)
try {
    auto* object = Channel(handle);
    if (!object)
        return 1;
    return object->SetDataCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDecCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    // The callback stays an untyped pointer here and the setter's outcome isn't reported: once the
    // handle resolves, the answer is 0.
    object->SetDecCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDisplayCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->SetDisplayCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDecUsrDataCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->SetUsrDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartRealPlay(STREAMHUB_HANDLE handle, HWND window)
try {
    auto* object = RealPlay(handle);
    return object ? object->StartPlay(window) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopRealPlay(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    return object ? object->StopPlay() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartView(STREAMHUB_HANDLE handle, HWND window)
try {
    auto* object = RealPlay(handle);
    return object ? object->StartView(window) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopView(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    return object ? object->StopView() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetStreamMode(STREAMHUB_HANDLE handle, int mode)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    // The lambda holds mode by reference, so it must run before this function returns. Keeping it
    // for a later call would leave it reading a dead argument. The other WithPlay calls that
    // capture arguments depend on the same rule.
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetStreamMode(p, mode); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDelayTime(STREAMHUB_HANDLE handle, int leastMs, int mostMs)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetDelayTime(p, leastMs, mostMs); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_AdjustedWndRect(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    // Unlike the other decoder calls, this one drops the result: a handle that resolves gives 0
    // whatever the decoder answers.
    object->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PlaySound(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = RealPlay(handle);
    return object ? object->PlaySound(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CaptureBMP(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CaptureJPEG(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureJPEG(p, path); });
}
VX_EXPORT_CATCH(1)

static int DivBody(STREAMHUB_HANDLE handle)
{
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    // The lambda ignores the decoder and gives 0, so the five exports sharing this body change
    // nothing. Their last two arguments are unnamed and never read, and a get call writes nothing
    // back through them.
    return object->WithPlay(1, [](DecoderHandle*) { return 0; });
}

int STREAMHUB_API STREAMHUB_GetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_GetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivHwnd(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PtzCtrl(STREAMHUB_HANDLE handle, int ptzValue1, int ptzValue2, int ptzValue3)
try {
    auto* object = RealPlay(handle);
    return object ? object->PtzCtrl(ptzValue1, ptzValue2, ptzValue3) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartRecord(STREAMHUB_HANDLE, const char*)
try {
    // The answer is 1 for every handle, which isn't even looked up.
    return 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopRecord(STREAMHUB_HANDLE)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_GetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    auto* object = Channel(handle);
    // GetFlowRate takes a reference, so a null pointer must be turned away before it is
    // dereferenced. On this return the caller's value is left as it was.
    if (!object || !rate)
        return 1;
    return object->GetFlowRate(*rate);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CloseRealPlay(STREAMHUB_HANDLE handle)
try {
    // The template argument names the type that STREAMHUB_OpenRealPlay creates, and the two must
    // stay the same.
    return CloseChannel<CIORealPlay>(handle, 0);
}
VX_EXPORT_CATCH(1)
}
