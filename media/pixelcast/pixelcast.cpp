// The exported functions: thin wrappers over CDirectDraw and CWaveOut.
#include <windows.h>
#include <new>
#include "directdraw.h"
#include "exportguard.h"
#include "livehandles.h"
#include "logwriter.h"
#include "pixelcast.h"
#include "rgb565.h"
#include "waveout.h"
#include "yv12convert.h"

extern "C" {

// Does no setup of its own: the conversion tables are built in DllMain at process attach, so the
// drawing and conversion exports do not depend on this call.
int __stdcall PIXELCAST_Initialize()
try {
    return 0;
}
// The function-level try needs a handler, and this macro supplies it. It is given 1, the value the
// handle-based functions also return when the lookup finds nothing.
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_UnInitialize()
try {
    return 1;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWOpenDraw(CDirectDraw** object)
try {
    // With nothrow, a failed allocation reaches OpenHandle as null instead of raising bad_alloc.
    return OpenHandle(object, new (std::nothrow) CDirectDraw(), 1);
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWCloseDraw(CDirectDraw* handle)
try {
    // Take is used here and Find in the calls that keep the object. Only the pointer the lookup
    // returns is deleted, so a handle it does not return gives 1 and nothing is freed.
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Take(handle);
    if (!object)
        return 1;
    delete object;
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetHwnd(CDirectDraw* handle, HWND window)
try {
    // The caller's pointer serves only as a lookup key; the method is called on what Find returns.
    // The other handle-based exports follow the same pattern.
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetHwnd(window);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetHwndEx(CDirectDraw* handle, HWND window, const RECT* rect, int enabled)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetHwndEx(window, rect, enabled);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWInitDraw(CDirectDraw* handle, int width, int height)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    // The 0 that follows says that the handle was found and the call returned normally. It carries
    // no result from InitDraw itself.
    object->InitDraw(width, height);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWFreeDraw(CDirectDraw* handle)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->FreeDraw();
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWAdjustedWnd(CDirectDraw* handle)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->AdjustedWnd();
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWDrawYUV420(CDirectDraw* handle, const uint8_t* y, int yStride, const uint8_t* u,
                                     const uint8_t* v, int uvStride, int unused, intptr_t userValue1,
                                     intptr_t userValue2)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    // Passes the object's own result through, unlike the setters with their fixed 0. The parameter
    // named unused is accepted but not forwarded.
    return object->DrawYUV420(y, yStride, u, v, uvStride, userValue1, userValue2);
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetDisplayCB(CDirectDraw* handle, void* user, PIXELCAST_DISPLAYCB callback)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    // The user pointer comes before the callback here, while PIXELCAST_WVSetWriteWaveCB takes them
    // the other way round.
    object->SetDisplayCB(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetDecCB(CDirectDraw* handle, void* user, PIXELCAST_DECODECB callback)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetDecCB(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetIndex(CDirectDraw* handle, int index)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetIndex(index);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetMirrorMode(CDirectDraw* handle, int mode)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetMirrorMode(mode);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetOSDText(CDirectDraw* handle, int entry, const char* text, int x, int y, int anchor,
                                     COLORREF colour)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetOSDText(entry, text, x, y, anchor, colour);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_DWSetPlayRect(CDirectDraw* handle, const RECT* rect)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    object->SetPlayRect(rect);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_SetColorParams(CDirectDraw* handle, int brightness, int contrast, int saturation, int hue,
                                       int grey)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    return object->SetColorParams(brightness, contrast, saturation, hue, grey);
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_GetColorParams(CDirectDraw* handle, int* brightness, int* contrast, int* saturation, int* hue)
try {
    CDirectDraw* object = LiveHandlesOf<CDirectDraw>().Find(handle);
    if (!object)
        return 1;
    return object->GetColorParams(brightness, contrast, saturation, hue);
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_yv12_to_rgb24_c(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u,
                                        const uint8_t* v, int yStride, int uvStride, int width, int height)
try {
    // A negative height is let through on purpose: the converter takes its absolute value and
    // writes the rows bottom-up. With height -240, source row 0 lands at dst + 239 * dstStride.
    // Zero is refused because the converter assumes at least one row.
    if (!dst || !y || !u || !v || width <= 0 || height == 0)
        return 1;
    return ConvertYv12ToBgr24(dst, dstStride, y, u, v, yStride, uvStride, width, height) ? 0 : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVOpenWave(CWaveOut** object)
try {
    auto* wave = new (std::nothrow) CWaveOut();
    // The refill thread must be running before the object is handed out. If Start fails, the
    // object is deleted and the pointer set to null, so a failed start and a failed allocation
    // both reach OpenHandle as null.
    if (wave && !wave->Start()) {
        delete wave;
        wave = nullptr;
    }
    return OpenHandle(object, wave, 1);
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVSetWaveFormat(CWaveOut* handle, const WAVEFORMATEX* format, int bufferSize)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // A null format or a bufferSize of zero or less leaves the previous setting in place. Play
    // allocates the buffers and opens the device, so a new size or device format applies from the
    // next Play that follows a stop.
    object->SetWaveFormat(format, bufferSize);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVSetWriteWaveCB(CWaveOut* handle, PIXELCAST_WRITEWAVECB callback, void* user)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // The callback runs on the object's refill thread, not on the caller's. While it is null, the
    // buffers are filled with silence.
    object->SetWriteWaveCB(callback, user);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVPlayWave(CWaveOut* handle)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // Play returns nothing, so 0 does not tell whether the device opened. Calling it while already
    // playing changes nothing.
    object->Play();
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVStopWave(CWaveOut* handle)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // Blocks until a refill in progress has ended, including the write callback it may be running.
    // Calling this from inside that callback would therefore wait forever.
    object->Stop();
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVPauseWave(CWaveOut* handle, int pause)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // Non-zero keeps the device open and feeds it silence without asking the write callback for
    // samples. Buffers already queued still play out first.
    object->Pause(pause);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVSetVolume(CWaveOut* handle, int volume)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Find(handle);
    if (!object)
        return 1;
    // Only the low 16 bits count, capped at 100, so -1 becomes 65535 and then 100. A volume of 50
    // gives 50 * 65535 / 100 = 32767 for both channels. With no device open the value is dropped,
    // not kept for the next Play.
    object->SetVolume(volume);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall PIXELCAST_WVCloseWave(CWaveOut* handle)
try {
    CWaveOut* object = LiveHandlesOf<CWaveOut>().Take(handle);
    if (!object)
        return 1;
    // The destructor calls Stop before it ends the refill thread and closes the events, so this
    // too must not be called from the write callback.
    delete object;
    return 0;
}
VX_EXPORT_CATCH(1)
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        // Both table set-ups run at attach, before a caller can reach the exports that read their
        // results.
        BuildRgb565Tables();
        InitYv12Convert();
    }
    // Runs for every reason, not just attach. At process detach, reserved is null for FreeLibrary
    // and non-null when the process is ending.
    CLogWriter::OnDllMain(reason, reserved, "pixelcast");
    return TRUE;
}
