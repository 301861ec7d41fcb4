// The exported functions: thin wrappers over CDirectDraw and CWaveOut.
#include <windows.h>
#include <new>
#include "directdraw.h"
#include "logwriter.h"
#include "pixelcast.h"
#include "rgb565.h"
#include "waveout.h"
#include "yv12convert.h"

extern "C" {

int __stdcall PIXELCAST_Initialize()
{
    return 0;
}

int __stdcall PIXELCAST_UnInitialize()
{
    return 1;
}

int __stdcall PIXELCAST_DWOpenDraw(CDirectDraw** object)
{
    if (!object)
        return 1;
    *object = new (std::nothrow) CDirectDraw();
    return *object ? 0 : 1;
}

int __stdcall PIXELCAST_DWCloseDraw(CDirectDraw* object)
{
    if (!object)
        return 1;
    delete object;
    return 0;
}

int __stdcall PIXELCAST_DWSetHwnd(CDirectDraw* object, HWND window)
{
    if (!object)
        return 1;
    object->SetHwnd(window);
    return 0;
}

int __stdcall PIXELCAST_DWSetHwndEx(CDirectDraw* object, HWND window, const RECT* rect, int enabled)
{
    if (!object)
        return 1;
    object->SetHwndEx(window, rect, enabled);
    return 0;
}

int __stdcall PIXELCAST_DWInitDraw(CDirectDraw* object, int width, int height)
{
    if (!object)
        return 1;
    object->InitDraw(width, height);
    return 0;
}

int __stdcall PIXELCAST_DWFreeDraw(CDirectDraw* object)
{
    if (!object)
        return 1;
    object->FreeDraw();
    return 0;
}

int __stdcall PIXELCAST_DWAdjustedWnd(CDirectDraw* object)
{
    if (!object)
        return 1;
    object->AdjustedWnd();
    return 0;
}

int __stdcall PIXELCAST_DWDrawYUV420(CDirectDraw* object, const uint8_t* y, int yStride, const uint8_t* u,
                                     const uint8_t* v, int uvStride, int unused, intptr_t userValue1,
                                     intptr_t userValue2)
{
    if (!object)
        return 1;
    return object->DrawYUV420(y, yStride, u, v, uvStride, userValue1, userValue2);
}

int __stdcall PIXELCAST_DWSetDisplayCB(CDirectDraw* object, void* user, PIXELCAST_DISPLAYCB callback)
{
    if (!object)
        return 1;
    object->SetDisplayCB(user, callback);
    return 0;
}

int __stdcall PIXELCAST_DWSetDecCB(CDirectDraw* object, void* user, PIXELCAST_DECODECB callback)
{
    if (!object)
        return 1;
    object->SetDecCB(user, callback);
    return 0;
}

int __stdcall PIXELCAST_DWSetIndex(CDirectDraw* object, int index)
{
    if (!object)
        return 1;
    object->SetIndex(index);
    return 0;
}

int __stdcall PIXELCAST_DWSetMirrorMode(CDirectDraw* object, int mode)
{
    if (!object)
        return 1;
    object->SetMirrorMode(mode);
    return 0;
}

int __stdcall PIXELCAST_DWSetOSDText(CDirectDraw* object, int entry, const char* text, int x, int y,
                                     int anchor, COLORREF colour)
{
    if (!object)
        return 1;
    object->SetOSDText(entry, text, x, y, anchor, colour);
    return 0;
}

int __stdcall PIXELCAST_DWSetPlayRect(CDirectDraw* object, const RECT* rect)
{
    if (!object)
        return 1;
    object->SetPlayRect(rect);
    return 0;
}

int __stdcall PIXELCAST_SetColorParams(CDirectDraw* object, int brightness, int contrast, int saturation,
                                       int hue, int grey)
{
    if (!object)
        return 1;
    return object->SetColorParams(brightness, contrast, saturation, hue, grey);
}

int __stdcall PIXELCAST_GetColorParams(CDirectDraw* object, int* brightness, int* contrast, int* saturation,
                                       int* hue)
{
    if (!object)
        return 1;
    return object->GetColorParams(brightness, contrast, saturation, hue);
}

int __stdcall PIXELCAST_yv12_to_rgb24_c(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u,
                                        const uint8_t* v, int yStride, int uvStride, int width, int height)
{
    if (!dst || !y || !u || !v || width <= 0 || height == 0)
        return 1;
    ConvertYv12ToBgr24(dst, dstStride, y, u, v, yStride, uvStride, width, height);
    return 0;
}

int __stdcall PIXELCAST_WVOpenWave(CWaveOut** object)
{
    if (!object)
        return 1;
    *object = new (std::nothrow) CWaveOut();
    if (*object && !(*object)->Start()) {
        delete *object;
        *object = nullptr;
    }
    return *object ? 0 : 1;
}

int __stdcall PIXELCAST_WVSetWaveFormat(CWaveOut* object, const WAVEFORMATEX* format, int bufferSize)
{
    if (!object)
        return 1;
    object->SetWaveFormat(format, bufferSize);
    return 0;
}

int __stdcall PIXELCAST_WVSetWriteWaveCB(CWaveOut* object, PIXELCAST_WRITEWAVECB callback, void* user)
{
    if (!object)
        return 1;
    object->SetWriteWaveCB(callback, user);
    return 0;
}

int __stdcall PIXELCAST_WVPlayWave(CWaveOut* object)
{
    if (!object)
        return 1;
    object->Play();
    return 0;
}

int __stdcall PIXELCAST_WVStopWave(CWaveOut* object)
{
    if (!object)
        return 1;
    object->Stop();
    return 0;
}

int __stdcall PIXELCAST_WVPauseWave(CWaveOut* object, int pause)
{
    if (!object)
        return 1;
    object->Pause(pause);
    return 0;
}

int __stdcall PIXELCAST_WVSetVolume(CWaveOut* object, int volume)
{
    if (!object)
        return 1;
    object->SetVolume(volume);
    return 0;
}

int __stdcall PIXELCAST_WVCloseWave(CWaveOut* object)
{
    if (!object)
        return 1;
    delete object;
    return 0;
}
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        BuildRgb565Tables();
        InitYv12Convert();
    }
    CLogWriter::OnDllMain(reason, reserved, "pixelcast");
    return TRUE;
}
