#pragma once
#include <windows.h>
#include <ddraw.h>
#include <cstdint>
#include "lock.h"
#include "pixelcast.h"
#include "yuvscaler.h"

// Faults and choices a test can impose on the DirectDraw set-up of one object. The tests reach it
// through this header on an object the DLL made (nothing is exported for it); shipped callers
// never touch it.
struct PixelcastTestHook {
    int nForceMode = -1;  // -1: as the driver's caps say; 0-2 that surface; 3 GDI (no DirectDraw)
    bool bOverrideCaps = false;
    DWORD dwCaps = 0;           // the driver's DDCAPS_* bits when overridden
    bool bFailPrimary = false;  // creating the primary surface fails
    bool bNoYv12 = false;       // creating the YV12 picture surface fails
    bool bNoGdiPicture = false; // the GDI mode's picture bitmap cannot be made (GDI objects run out)
};

// One drawing object: a window, a picture size and the surfaces that show it.
// DWDrawYUV420, InitDraw, FreeDraw and the window calls come from one thread; the OSD text and the
// play rectangle may be changed from any thread (each under its own lock).
class CDirectDraw {
public:
    CDirectDraw();
    ~CDirectDraw();
    CDirectDraw(const CDirectDraw&) = delete;
    CDirectDraw& operator=(const CDirectDraw&) = delete;

    void SetHwnd(HWND window);
    void SetHwndEx(HWND window, const RECT* rect, int enabled);
    void InitDraw(int width, int height);
    void FreeDraw();
    void AdjustedWnd();
    int DrawYUV420(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, intptr_t userValue1,
                   intptr_t userValue2);
    void SetDisplayCB(void* user, PIXELCAST_DISPLAYCB callback);
    void SetDecCB(void* user, PIXELCAST_DECODECB callback);
    void SetIndex(int index) { m_nIndex = index; }
    void SetMirrorMode(int mode) { m_nMirrorMode = mode; }
    void SetOSDText(int entry, const char* text, int x, int y, int anchor, COLORREF colour);
    void SetPlayRect(const RECT* rect);
    int SetColorParams(int brightness, int contrast, int saturation, int hue, int grey);
    int GetColorParams(int* brightness, int* contrast, int* saturation, int* hue);

    // For tests (see PixelcastTestHook); inline so that nothing needs exporting.
    PixelcastTestHook& TestHook() { return m_hook; }
    int GetDrawMode() const { return m_nDrawMode; }
    int GetInitResult() const { return m_nInitResult; }
    bool IsInitialised() const { return m_bInitialised; }
    // What a draw leaves in memory before it reaches the screen: the YUV modes overlay a display-format
    // copy of the picture surface, the RGB565 mode the picture surface itself, and the GDI mode draws
    // into a DIB selected into its memory DC: the picture's size, or the size it is drawn at in a
    // window smaller than the picture.
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }
    IDirectDrawSurface7* GetPictureSurface() const { return m_pPicture; }
    IDirectDrawSurface7* GetDisplaySurface() const { return m_pDisplay; }
    HDC GetGdiPictureDC() const { return m_hGdiDC; }
    // The GDI picture's row order (GetObject reports a DIB section's height positive either way).
    bool IsGdiPictureTopDown() const { return m_bGdiTopDown; }

private:
    struct OsdEntry {
        char szText[512];
        int nAnchor;
        int nX;
        int nY;
        COLORREF crColour;
    };

    int InitDDraw(int width, int height);
    void ReleaseDDraw();
    RECT WindowRect() const;
    bool GetSourceRect(RECT& source);
    int DrawSurface(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                    intptr_t userValue1, intptr_t userValue2);
    int DrawGdi(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, intptr_t userValue1,
                intptr_t userValue2);
    // The GDI mode in a window smaller than the shown part of the picture: that part converted and
    // scaled in one pass to the size it is drawn at, then copied as it is.
    int DrawGdiScaled(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                      const RECT& source, int width, int height, intptr_t userValue1, intptr_t userValue2);
    void DrawOverlay(HDC dc, intptr_t userValue1, intptr_t userValue2, bool textFirst);
    void DrawTexts(HDC dc);
    void CallDisplay(HDC dc, intptr_t userValue1, intptr_t userValue2);
    // The GDI mode's picture: a 24-bit DIB section selected into a memory DC, made again only when
    // its size or row order changes; the conversion writes straight into its memory. Bottom-up at the
    // picture's size, top-down at a scaled size.
    bool EnsureGdiPicture(int width, int height, bool topDown = false);
    void FreeGdiPicture();
    IDirectDrawColorControl* QueryColorControl();

    IDirectDraw7* m_pDirectDraw;
    IDirectDrawSurface7* m_pPrimary;
    IDirectDrawSurface7* m_pPicture;
    IDirectDrawSurface7* m_pDisplay;
    RECT m_rcDest;
    int m_nWidth;
    int m_nHeight;
    HWND m_hWnd;
    HDC m_hDC;
    bool m_bInitialised;
    int m_nDrawMode;
    CLock m_lock;
    PIXELCAST_DISPLAYCB m_pfnDisplay;
    void* m_pDisplayUser;
    PIXELCAST_DECODECB m_pfnDecode;
    void* m_pDecodeUser;
    uint8_t* m_pBuffer;
    CLock m_textLock;
    OsdEntry m_osd[PIXELCAST_OSD_ENTRIES];
    CLock m_partLock;
    bool m_bPart;
    RECT m_rcPart;
    int m_nIndex;
    int m_nMirrorMode;
    int m_nEnabled;
    PixelcastTestHook m_hook;
    int m_nInitResult;  // the last DirectDraw set-up's result (0 or a PIXELCAST_ERR_* value)
    HDC m_hGdiDC;
    HBITMAP m_hGdiBitmap;
    HGDIOBJ m_hGdiOld;
    uint8_t* m_pGdiBits;
    int m_nGdiWidth;
    int m_nGdiHeight;
    bool m_bGdiTopDown;
    CYuvScaler m_scaler;
};
