// The remote playback exports of streamhub.dll.
#include <cstring>
#include <new>
#include "exportguard.h"
#include "exporthandles.h"
#include "framecodec.h"
#include "imediamgr.h"

using namespace hubexports;

extern "C" {

int STREAMHUB_API STREAMHUB_PBOpenPlayBack(STREAMHUB_HANDLE* handle)
try {
    // Tested before the allocation, so a null handle pointer returns 1 without a CPlayback being
    // created that nobody would own.
    if (!handle)
        return 1;
    // The nothrow new yields null instead of throwing when memory is short; that null goes on to
    // OpenChannel like an object would.
    return OpenChannel(handle, new (std::nothrow) CPlayback());
}
// Handler of the function try block around the body. It has to follow the closing brace directly,
// and each export needs its own.
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    // The unnamed last parameter is part of the exported signature only; its value has no effect.
    return SetChannelServer<CPlayback>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CPlayback>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBClosePlayback(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CPlayback>(handle, 0);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetPlayMsg(STREAMHUB_HANDLE handle, int* code)
try {
    // Looked up as a channel, not as a playback: fetching a message uses nothing particular to
    // CPlayback.
    auto* object = Channel(handle);
    if (!object || !code)
        return 1;
    return object->GetMsg(*code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBStartPlayback(STREAMHUB_HANDLE handle, const void* fileRecord, int extra, int startMs,
                                            int third, int keyFramesOnly, HWND window)
try {
    auto* object = Playback(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    // The host passes an untyped pointer, so the record is copied bytewise and no alignment is
    // asked of it. Exactly sizeof(FileRecord) bytes are read; the host's buffer must hold at least
    // that many.
    memcpy(&record, fileRecord, sizeof(record));
    return object->StartPlayback(record, extra, startMs, third, keyFramesOnly, window);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBStopPlayback(STREAMHUB_HANDLE handle)
try {
    auto* object = Playback(handle);
    // An unknown handle gives 1; otherwise the result is the playback's own.
    return object ? object->StopPlayback() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBPause(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    return object ? object->Pause(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayTime(STREAMHUB_HANDLE handle, int ms)
try {
    auto* object = Playback(handle);
    return object ? object->SetPlayTime(ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayIFrame(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    return object ? object->SetPlayIFrame(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetPlayTime(STREAMHUB_HANDLE handle, int* ms)
try {
    auto* object = Playback(handle);
    // The pointer is tested before it is dereferenced for the reference parameter; an unknown
    // handle and a null pointer both give 1.
    return object && ms ? object->GetPlayTime(*ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetDownTime(STREAMHUB_HANDLE handle, int* ms)
try {
    auto* object = Playback(handle);
    return object && ms ? object->GetDownTime(*ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBPlaySound(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    // WithPlay holds the play lock during the call, so the play handle cannot be closed under it
    // by code that takes the same lock. The result is dropped: 0 tells the host that the handle
    // was known, even with no view open.
    object->WithPlay(0, [&](DecoderHandle* p) { return on ? FRAMECODEC_PlaySound(p) : FRAMECODEC_StopSound(p); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    // As with the sound, a missing view is no error and framecodec's result is not passed on.
    object->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBCaptureBMP(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    // Here the result counts: without a view there is no picture, so the host gets 1, otherwise
    // framecodec's own result.
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBAdjustedWndRect(STREAMHUB_HANDLE handle)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    // Handle and pointer go on as they came, so the result codes are those of the general export.
    return STREAMHUB_GetFlowRate(handle, rate);
}
VX_EXPORT_CATCH(1)
}
