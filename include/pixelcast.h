#pragma once
// pixelcast: draws decoded YUV 4:2:0 pictures into a window (DirectDraw, or GDI where DirectDraw
// cannot be set up) with up to six lines of on-screen text, plays PCM sound through the wave
// output device, and exports xvidcore's YV12 to 24-bit RGB conversion.
// Every export is stdcall; every one that takes an object returns 1 when it is null, closed or not
// one this module made (such a value is never used), and an Open that runs out of memory fails.
// Drawing runs on the caller's thread; a drawing object is used from one thread at a time,
// apart from the OSD text and the play rectangle, which may be changed from any thread.
#include <windows.h>
#include <mmsystem.h>
#include <stdint.h>

#define PIXELCAST_API __stdcall

#ifdef __cplusplus
class CDirectDraw;
class CWaveOut;
#else
typedef struct CDirectDraw CDirectDraw;
typedef struct CWaveOut CWaveOut;
#endif

// Display callback: called while a picture is drawn, on the drawing thread, under the object's
// lock. The device context holds the picture in picture pixels (width x height); draw on it.
typedef void(__stdcall* PIXELCAST_DISPLAYCB)(int index, HDC dc, int width, int height, intptr_t userValue1,
                                             intptr_t userValue2, int destWidth, int destHeight, int mirror,
                                             void* user);
// Decode callback: the picture surface's memory while it is still locked (size = height x pitch),
// on the drawing thread, with the surface's kind.
#define PIXELCAST_SURFACE_RGB565 2
#define PIXELCAST_SURFACE_YUV 3
typedef void(__stdcall* PIXELCAST_DECODECB)(uint8_t* memory, int size, int width, int height, intptr_t userValue1,
                                            int kind, void* user);
// Write-wave callback: fill up to size bytes of buffer, return how many were written. Runs on the
// wave object's own refill thread, never on the wave device's.
typedef int(__stdcall* PIXELCAST_WRITEWAVECB)(uint8_t* buffer, int size, void* user);

// Draw modes of a drawing object.
enum {
    PIXELCAST_MODE_YV12 = 0,
    PIXELCAST_MODE_UYVY = 1,
    PIXELCAST_MODE_RGB565 = 2,
    PIXELCAST_MODE_GDI = 3,
};

// Results of DWDrawYUV420 and of the DirectDraw set-up.
enum {
    PIXELCAST_ERR_NOT_READY = -1,   // no window, not initialised, or drawing disabled
    PIXELCAST_ERR_DDRAW = -2,       // cooperative level, display surface or clipper
    PIXELCAST_ERR_PRIMARY = -3,     // primary surface or clipper window; at drawing: surface lock
    PIXELCAST_ERR_SURFACE = -4,     // picture surface or attaching the clipper
    PIXELCAST_ERR_NOT_IMPL = -5,    // the driver cannot blit the picture surface
    PIXELCAST_ERR_NO_SURFACE = -9,  // drawing with no picture surface (or, in GDI mode, no picture bitmap)
    PIXELCAST_ERR_CAPS = -20,       // driver capabilities unreadable
};

// Most OSD entries per drawing object, and the longest text (characters).
#define PIXELCAST_OSD_ENTRIES 6
#define PIXELCAST_OSD_CHARS 511
// Largest picture a drawing object accepts (either side).
#define PIXELCAST_MAX_SIDE 8192

#ifdef __cplusplus
extern "C" {
#endif
// 0, and 1; neither does anything else.
int PIXELCAST_API PIXELCAST_Initialize(void);
int PIXELCAST_API PIXELCAST_UnInitialize(void);

// Drawing objects. OpenDraw: 0, or 1 when no object could be made. CloseDraw releases and deletes.
int PIXELCAST_API PIXELCAST_DWOpenDraw(CDirectDraw** object);
int PIXELCAST_API PIXELCAST_DWCloseDraw(CDirectDraw* object);
// Binds the object to a window (its device context is kept until the next window or Close).
int PIXELCAST_API PIXELCAST_DWSetHwnd(CDirectDraw* object, HWND window);
// As SetHwnd; the destination is the rectangle (or the window's for null); enabled 0 stops drawing.
int PIXELCAST_API PIXELCAST_DWSetHwndEx(CDirectDraw* object, HWND window, const RECT* rect, int enabled);
// Sizes the object to the picture: DirectDraw when it can be set up, else GDI. Always 0; a size of
// 0 or above PIXELCAST_MAX_SIDE leaves the object uninitialised (drawing then gives PIXELCAST_ERR_NOT_READY).
int PIXELCAST_API PIXELCAST_DWInitDraw(CDirectDraw* object, int width, int height);
// Releases the DirectDraw objects; InitDraw may follow again.
int PIXELCAST_API PIXELCAST_DWFreeDraw(CDirectDraw* object);
// Takes the window rectangle again as destination (after the window was resized).
int PIXELCAST_API PIXELCAST_DWAdjustedWnd(CDirectDraw* object);
// Draws one picture: Y plane with its stride, U and V planes with the chroma stride (planes of
// (width + 1) / 2 x (height + 1) / 2). userValue1 and userValue2 go to the callbacks unchanged.
// 0, or a PIXELCAST_ERR_* value; 1 when the GDI mode's conversion refused the picture (nothing drawn)
// or a callback threw.
int PIXELCAST_API PIXELCAST_DWDrawYUV420(CDirectDraw* object, const uint8_t* y, int yStride, const uint8_t* u,
                                     const uint8_t* v, int uvStride, int unused, intptr_t userValue1,
                                     intptr_t userValue2);
// Note the order: the user value comes first.
int PIXELCAST_API PIXELCAST_DWSetDisplayCB(CDirectDraw* object, void* user, PIXELCAST_DISPLAYCB callback);
int PIXELCAST_API PIXELCAST_DWSetDecCB(CDirectDraw* object, void* user, PIXELCAST_DECODECB callback);
// The index passed to the display callback.
int PIXELCAST_API PIXELCAST_DWSetIndex(CDirectDraw* object, int index);
// 1 mirrors the picture left to right.
int PIXELCAST_API PIXELCAST_DWSetMirrorMode(CDirectDraw* object, int mode);
// Entry 0 to 5 (others are ignored): ANSI text (line feeds start new lines; empty switches the entry
// off), position in picture pixels, anchor 1 measures y from the bottom, text colour.
int PIXELCAST_API PIXELCAST_DWSetOSDText(CDirectDraw* object, int entry, const char* text, int x, int y,
                                     int anchor, COLORREF colour);
// The part of the picture to show (picture pixels); null, or a rectangle outside the picture or
// with left >= right or top >= bottom, shows the whole picture.
int PIXELCAST_API PIXELCAST_DWSetPlayRect(CDirectDraw* object, const RECT* rect);
// DirectDraw colour controls of the primary surface: 0 on success, 1 where the driver has none.
int PIXELCAST_API PIXELCAST_SetColorParams(CDirectDraw* object, int brightness, int contrast, int saturation,
                                       int hue, int grey);
int PIXELCAST_API PIXELCAST_GetColorParams(CDirectDraw* object, int* brightness, int* contrast, int* saturation,
                                       int* hue);
// YV12 to 24-bit RGB (bytes B, G, R per pixel, rows dstStride apart); a negative height flips the
// picture upside down. 0, or 1 for a null plane, an empty size or a picture the conversion refused.
int PIXELCAST_API PIXELCAST_yv12_to_rgb24_c(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* u,
                                        const uint8_t* v, int yStride, int uvStride, int width, int height);

// Wave objects: all return 1 for a null object and 0 otherwise.
int PIXELCAST_API PIXELCAST_WVOpenWave(CWaveOut** object);
// Copies the format (its own size) and sets the buffer size in bytes (0 is refused: kept as it was).
int PIXELCAST_API PIXELCAST_WVSetWaveFormat(CWaveOut* object, const WAVEFORMATEX* format, int bufferSize);
int PIXELCAST_API PIXELCAST_WVSetWriteWaveCB(CWaveOut* object, PIXELCAST_WRITEWAVECB callback, void* user);
// Opens the default device and keeps two buffers queued; without a device the object stays closed.
int PIXELCAST_API PIXELCAST_WVPlayWave(CWaveOut* object);
int PIXELCAST_API PIXELCAST_WVStopWave(CWaveOut* object);
// Non-zero plays silence in place of the callback's samples.
int PIXELCAST_API PIXELCAST_WVPauseWave(CWaveOut* object, int pause);
// 0 to 100 (more counts as 100), both channels.
int PIXELCAST_API PIXELCAST_WVSetVolume(CWaveOut* object, int volume);
int PIXELCAST_API PIXELCAST_WVCloseWave(CWaveOut* object);
#ifdef __cplusplus
}
#endif
