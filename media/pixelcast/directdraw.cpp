/*
 * Shows planar YUV pictures in a window, through DirectDraw surfaces where their set-up works and
 * through GDI where it does not. With a window set, InitDraw fixes the picture size and the draw
 * mode; DrawYUV420 then passes each frame to the path for that mode. Each path fills off-screen
 * memory, lets the display callback and the OSD texts draw over it, and last copies it to the
 * window. The texts are guarded by m_textLock and the shown part by m_partLock, and no method here
 * takes both together.
 */
#include "directdraw.h"
#include <cstring>
#include <new>
#include "logwriter.h"
#include "rgb565.h"
#include "yv12convert.h"

namespace {
// Clears the pointer as well, so ReleaseDDraw can run repeatedly and after a set-up that stopped
// half way.
template <typename T>
void ReleaseCom(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Surfaces are made with even sides, so the chroma planes of an odd-sized picture fit whole.
int EvenUp(int value) { return (value + 1) & ~1; }

// Bytes in a 24-bit DIB row, which GDI pads to a multiple of four: 10 pixels take 30 bytes and
// give 32.
int DibStride(int width) { return (width * 3 + 3) & ~3; }
}

// Drawing starts out enabled, so a caller that uses only SetHwnd need not turn it on; SetHwndEx
// replaces the flag.
CDirectDraw::CDirectDraw()
    : m_pDirectDraw(nullptr), m_pPrimary(nullptr), m_pPicture(nullptr), m_pDisplay(nullptr), m_rcDest(), m_nWidth(0),
      m_nHeight(0), m_hWnd(nullptr), m_hDC(nullptr), m_bInitialised(false), m_nDrawMode(0), m_pfnDisplay(nullptr),
      m_pDisplayUser(nullptr), m_pfnDecode(nullptr), m_pDecodeUser(nullptr), m_pBuffer(nullptr), m_osd(),
      m_bPart(false), m_rcPart(), m_nIndex(0), m_nMirrorMode(0), m_nEnabled(1), m_nInitResult(0), m_hGdiDC(nullptr),
      m_hGdiBitmap(nullptr), m_hGdiOld(nullptr), m_pGdiBits(nullptr), m_nGdiWidth(0), m_nGdiHeight(0), m_bGdiTopDown(false)
{
}

CDirectDraw::~CDirectDraw()
{
    ReleaseDDraw();
    FreeGdiPicture();
    if (m_hDC)
        ReleaseDC(m_hWnd, m_hDC);
    delete[] m_pBuffer;
}

// The old DC goes back together with the old window handle, so this must happen before m_hWnd is
// overwritten. A null window leaves no DC, and drawing is then refused.
void CDirectDraw::SetHwnd(HWND window)
{
    if (m_hDC)
        ReleaseDC(m_hWnd, m_hDC);
    m_hWnd = window;
    m_hDC = window ? GetDC(window) : nullptr;
}

// Without a rectangle the whole client area is the target. InitDraw and AdjustedWnd set m_rcDest
// to the client area again, so a rectangle given here lasts only until the next of those calls.
void CDirectDraw::SetHwndEx(HWND window, const RECT* rect, int enabled)
{
    SetHwnd(window);
    m_rcDest = rect ? *rect : WindowRect();
    m_nEnabled = enabled;
}

// Client coordinates, so left and top are 0; the DirectDraw path maps the result to the screen
// before using it. Empty without a window.
RECT CDirectDraw::WindowRect() const
{
    RECT rc = {};
    if (m_hWnd)
        GetClientRect(m_hWnd, &rc);
    return rc;
}

// A failed DirectDraw set-up is no failure of InitDraw: what was made is released, the mode
// becomes GDI and drawing goes on. m_nInitResult keeps the reason.
void CDirectDraw::InitDraw(int width, int height)
{
    CLogWriter::GetInstance()->Write(2, "CDirectDraw::InitDraw dwWidth%d dwHeight%d", width, height);
    if (width <= 0 || height <= 0 || width > PIXELCAST_MAX_SIDE || height > PIXELCAST_MAX_SIDE) {
        // Nothing could be drawn at such a size: stay uninitialised, drawing answers -1.
        ReleaseDDraw();
        m_bInitialised = false;
        return;
    }
    // Stays false until the end, so a set-up that stops early leaves an object that refuses to
    // draw.
    m_bInitialised = false;
    m_nWidth = width;
    m_nHeight = height;
    {
        CAutoLock part(&m_partLock);
        // The part was checked against the former picture size. The whole picture is shown until
        // SetPlayRect is called again.
        m_bPart = false;
    }
    m_nInitResult = InitDDraw(width, height);
    if (m_nInitResult != 0) {
        CLogWriter::GetInstance()->Write(2, "CDirectDraw::InitDDraw Failed");
        ReleaseDDraw();
        m_nDrawMode = PIXELCAST_MODE_GDI;
    }
    delete[] m_pBuffer;
    m_pBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4];
    if (!m_pBuffer)
        return;
    m_rcDest = WindowRect();
    m_bInitialised = true;
}

// Lets go of the surfaces only. In the surface modes a later draw returns PIXELCAST_ERR_NO_SURFACE
// until InitDraw has run again; the GDI mode does not need them.
void CDirectDraw::FreeDraw()
{
    CLogWriter::GetInstance()->Write(2, "CDirectDraw::FreeDraw");
    ReleaseDDraw();
}

void CDirectDraw::AdjustedWnd() { m_rcDest = WindowRect(); }

void CDirectDraw::ReleaseDDraw()
{
    // Surfaces go before the DirectDraw object that made them.
    ReleaseCom(m_pDisplay);
    ReleaseCom(m_pPicture);
    ReleaseCom(m_pPrimary);
    ReleaseCom(m_pDirectDraw);
}

// Returns 0 or the code of the step that failed. Whatever was made before that step stays in the
// members, and InitDraw releases it.
int CDirectDraw::InitDDraw(int width, int height)
{
    ReleaseDDraw();
    // Reported as an error on purpose: InitDraw answers any error by switching to GDI.
    if (m_hook.nForceMode == PIXELCAST_MODE_GDI)
        return PIXELCAST_ERR_DDRAW;
    if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_pDirectDraw), IID_IDirectDraw7, nullptr)))
        return PIXELCAST_ERR_DDRAW;
    // Normal level, not exclusive: the screen is shared with other windows, which is why the
    // primary surface gets a clipper below.
    if (FAILED(m_pDirectDraw->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL)))
        return PIXELCAST_ERR_DDRAW;

    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (FAILED(m_pDirectDraw->GetCaps(&caps, nullptr)))
        return PIXELCAST_ERR_CAPS;
    if (m_hook.bOverrideCaps)
        caps.dwCaps = m_hook.dwCaps;
    // YUV is preferred when the driver can convert it while copying; plain copying alone leads to
    // RGB565. With neither, YV12 is still tried, and a refused surface then ends in GDI.
    if (caps.dwCaps & DDCAPS_BLTFOURCC)
        m_nDrawMode = PIXELCAST_MODE_YV12;
    else if (caps.dwCaps & DDCAPS_BLT)
        m_nDrawMode = PIXELCAST_MODE_RGB565;
    else
        m_nDrawMode = PIXELCAST_MODE_YV12;
    // A forced UYVY also starts as YV12 here; the surface step below then skips YV12 and takes its
    // fallback.
    if (m_hook.nForceMode >= 0)
        m_nDrawMode = m_hook.nForceMode == PIXELCAST_MODE_RGB565 ? PIXELCAST_MODE_RGB565 : PIXELCAST_MODE_YV12;

    DDSURFACEDESC2 sd = {};
    sd.dwSize = sizeof(sd);
    sd.dwFlags = DDSD_CAPS;
    sd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (m_hook.bFailPrimary || FAILED(m_pDirectDraw->CreateSurface(&sd, &m_pPrimary, nullptr)))
        return PIXELCAST_ERR_PRIMARY;

    // A 353x287 picture gets a 354x288 surface. The picture itself keeps its odd size, so the
    // copies below use width and height for the source.
    const int surfaceWidth = EvenUp(width);
    const int surfaceHeight = EvenUp(height);
    sd = {};
    sd.dwSize = sizeof(sd);
    sd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    sd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    sd.dwWidth = surfaceWidth;
    sd.dwHeight = surfaceHeight;
    sd.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    // UYVY is the second choice when no YV12 surface can be made. m_nDrawMode has to follow, since
    // DrawSurface picks the memory layout by it.
    if (m_nDrawMode == PIXELCAST_MODE_YV12) {
        sd.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        sd.ddpfPixelFormat.dwFourCC = MAKEFOURCC('Y', 'V', '1', '2');
        bool noYv12 = m_hook.bNoYv12 || m_hook.nForceMode == PIXELCAST_MODE_UYVY;
        if (noYv12 || FAILED(m_pDirectDraw->CreateSurface(&sd, &m_pPicture, nullptr))) {
            m_pPicture = nullptr;
            sd.ddpfPixelFormat.dwFourCC = MAKEFOURCC('U', 'Y', 'V', 'Y');
            if (FAILED(m_pDirectDraw->CreateSurface(&sd, &m_pPicture, nullptr)))
                return PIXELCAST_ERR_SURFACE;
            m_nDrawMode = PIXELCAST_MODE_UYVY;
        }
    } else {
        // The masks give red 5, green 6 and blue 5 bits, the layout that ConvertYuv420ToRgb565 is
        // called for.
        sd.ddpfPixelFormat.dwFlags = DDPF_RGB;
        sd.ddpfPixelFormat.dwRGBBitCount = 16;
        sd.ddpfPixelFormat.dwRBitMask = 0xF800;
        sd.ddpfPixelFormat.dwGBitMask = 0x07E0;
        sd.ddpfPixelFormat.dwBBitMask = 0x001F;
        if (FAILED(m_pDirectDraw->CreateSurface(&sd, &m_pPicture, nullptr)))
            return PIXELCAST_ERR_SURFACE;
    }

    // No pixel format is given, so the surface takes that of the display. GDI can draw on it, and
    // the YUV modes need it for their overlay.
    sd = {};
    sd.dwSize = sizeof(sd);
    sd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    sd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    sd.dwWidth = surfaceWidth;
    sd.dwHeight = surfaceHeight;
    if (FAILED(m_pDirectDraw->CreateSurface(&sd, &m_pDisplay, nullptr)))
        return PIXELCAST_ERR_DDRAW;

    // Keeps copies to the primary surface, which is the whole screen, inside the visible parts of
    // the window.
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(m_pDirectDraw->CreateClipper(0, &clipper, nullptr)))
        return PIXELCAST_ERR_DDRAW;
    // The result is looked at only after the Release below, so the clipper is let go on this
    // failure too.
    HRESULT hr = clipper->SetHWnd(0, m_hWnd);
    if (SUCCEEDED(hr) && FAILED(m_pPrimary->SetClipper(clipper))) {
        clipper->Release();
        return PIXELCAST_ERR_SURFACE;
    }
    clipper->Release();  // the primary surface holds it now
    if (FAILED(hr))
        return PIXELCAST_ERR_PRIMARY;

    DDBLTFX fill = {};
    fill.dwSize = sizeof(fill);
    fill.dwFillColor = 0;
    m_pPicture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
    m_pDisplay->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);

    // A trial copy of the blank picture surface. Only E_NOTIMPL counts as failure, as it shows
    // that the driver cannot do this copy at all; other errors are left to the later draws.
    RECT source = {0, 0, width, height};
    RECT dest = WindowRect();
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&dest), 2);
    if (m_pPrimary->Blt(&dest, m_pPicture, &source, DDBLT_WAIT, nullptr) == E_NOTIMPL)
        return PIXELCAST_ERR_NOT_IMPL;
    return 0;
}

// Gives PIXELCAST_ERR_NOT_READY until there is a window, a finished InitDraw, the enabled flag and
// all three planes.
int CDirectDraw::DrawYUV420(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                            intptr_t userValue1, intptr_t userValue2)
{
    if (!m_hWnd || !m_bInitialised || !m_nEnabled || !y || !u || !v)
        return PIXELCAST_ERR_NOT_READY;
    if (m_nDrawMode == PIXELCAST_MODE_GDI)
        return DrawGdi(y, yStride, u, v, uvStride, userValue1, userValue2);
    return DrawSurface(y, yStride, u, v, uvStride, userValue1, userValue2);
}

// Writes the frame into the locked picture surface, puts the overlay on it or on a display-format
// copy, then stretches the result to the primary surface.
int CDirectDraw::DrawSurface(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                             intptr_t userValue1, intptr_t userValue2)
{
    if (!m_pPicture || !m_pPrimary)
        return PIXELCAST_ERR_NO_SURFACE;
    DDSURFACEDESC2 sd = {};
    sd.dwSize = sizeof(sd);
    // A surface can lose its memory, for example on a display mode change. Restore gets the memory
    // back but not the picture, so this frame is given up and the next one draws again.
    if (FAILED(m_pPicture->Lock(nullptr, &sd, DDLOCK_WAIT | DDLOCK_SURFACEMEMORYPTR | DDLOCK_WRITEONLY, nullptr))) {
        m_pPicture->Restore();
        return PIXELCAST_ERR_PRIMARY;
    }
    auto* memory = static_cast<uint8_t*>(sd.lpSurface);
    // The driver chooses the pitch, and it may be wider than the picture, so rows are copied one
    // by one.
    const int pitch = sd.lPitch;
    const int w = m_nWidth;
    const int h = m_nHeight;
    // Rounded up, so an odd last column or row still has its chroma: 353 pixels take 177 samples.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    if (m_nDrawMode == PIXELCAST_MODE_YV12) {
        // Y, then V, then U, the chroma planes at half the pitch.
        const int surfaceHeight = static_cast<int>(sd.dwHeight);
        // The planes are placed by the surface's height, which may be one more than the picture's.
        // With pitch 384 and height 288, V starts at 110592 and U at 110592 + 192 * 144 = 138240.
        uint8_t* vPlane = memory + static_cast<intptr_t>(pitch) * surfaceHeight;
        uint8_t* uPlane = vPlane + static_cast<intptr_t>(pitch / 2) * (surfaceHeight / 2);
        for (int row = 0; row < h; ++row)
            memcpy(memory + static_cast<intptr_t>(row) * pitch, y + static_cast<intptr_t>(row) * yStride, w);
        for (int row = 0; row < ch; ++row) {
            memcpy(vPlane + static_cast<intptr_t>(row) * (pitch / 2), v + static_cast<intptr_t>(row) * uvStride, cw);
            memcpy(uPlane + static_cast<intptr_t>(row) * (pitch / 2), u + static_cast<intptr_t>(row) * uvStride, cw);
        }
    } else if (m_nDrawMode == PIXELCAST_MODE_UYVY) {
        // Four bytes hold two pixels, U Y V Y, which share one chroma pair. Each chroma row serves
        // two picture rows, as UYVY has full vertical chroma where the source has half.
        for (int row = 0; row < h; ++row) {
            const uint8_t* yRow = y + static_cast<intptr_t>(row) * yStride;
            const uint8_t* uRow = u + static_cast<intptr_t>(row / 2) * uvStride;
            const uint8_t* vRow = v + static_cast<intptr_t>(row / 2) * uvStride;
            uint8_t* d = memory + static_cast<intptr_t>(row) * pitch;
            for (int i = 0; i < cw; ++i) {
                d[4 * i] = uRow[i];
                d[4 * i + 1] = yRow[2 * i];
                d[4 * i + 2] = vRow[i];
                // An odd width has no second pixel in its last pair, so the last one is repeated:
                // at width 5, pair 2 uses sample 4 twice.
                d[4 * i + 3] = 2 * i + 1 < w ? yRow[2 * i + 1] : yRow[2 * i];
            }
        }
    } else {
        ConvertYuv420ToRgb565(reinterpret_cast<uint16_t*>(memory), pitch, y, yStride, u, v, uvStride, w, h);
    }
    // While the surface is still locked: its memory is only valid until Unlock.
    if (m_pfnDecode && m_pDecodeUser)
        m_pfnDecode(memory, h * pitch, w, h, userValue1,
                    m_nDrawMode == PIXELCAST_MODE_RGB565 ? PIXELCAST_SURFACE_RGB565 : PIXELCAST_SURFACE_YUV,
                    m_pDecodeUser);
    // Needed before the copies and GetDC below, which fail on a locked surface.
    m_pPicture->Unlock(nullptr);

    // Asked afresh for each frame, so the picture follows a window that was moved or resized
    // without AdjustedWnd.
    RECT dest = WindowRect();
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&dest), 2);
    const RECT whole = {0, 0, w, h};

    // Stays the picture surface if the copy below fails; a YUV frame is then shown without its
    // overlay.
    IDirectDrawSurface7* shown = m_pPicture;
    {
        CAutoLock text(&m_textLock);
        if (m_nDrawMode != PIXELCAST_MODE_RGB565) {
            // YUV surfaces have no device context: the overlay goes on a copy in display format.
            // Whole surfaces (even sides): a YUV rectangle may not end inside a pixel pair.
            if (SUCCEEDED(m_pDisplay->Blt(nullptr, m_pPicture, nullptr, DDBLT_WAIT, nullptr)))
                shown = m_pDisplay;
        }
        if (shown != m_pPicture || m_nDrawMode == PIXELCAST_MODE_RGB565) {
            HDC dc = nullptr;
            if (SUCCEEDED(shown->GetDC(&dc))) {
                // The callback comes first, so the texts lie over what it draws; the GDI paths use
                // the opposite order. It runs with m_textLock held, so SetOSDText on another
                // thread waits for it.
                CallDisplay(dc, userValue1, userValue2);
                DrawTexts(dc);
                shown->ReleaseDC(dc);
            }
        }
    }

    CAutoLock part(&m_partLock);
    RECT source = m_bPart ? m_rcPart : whole;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    DWORD flags = DDBLT_WAIT;
    // The overlay is already part of the surface, so it is mirrored along with the picture.
    if (m_nMirrorMode == 1) {
        fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
        flags |= DDBLT_DDFX;
    }
    // A lost primary surface is restored for the next frame; this one is not shown, yet the result
    // is 0.
    if (m_pPrimary->Blt(&dest, shown, &source, flags, &fx) == DDERR_SURFACELOST)
        m_pPrimary->Restore();
    return 0;
}

// Sizes come from m_rcDest, not from the window itself. A 704x576 picture in a 352x288 window goes
// to DrawGdiScaled at 350x286; in a 1024x768 window it is converted whole and stretched to
// 1022x766. One axis being too small is enough for the scaled way.
int CDirectDraw::DrawGdi(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                         intptr_t userValue1, intptr_t userValue2)
{
    if (!m_hDC)
        return PIXELCAST_ERR_NOT_READY;
    const int w = m_nWidth;
    const int h = m_nHeight;
    RECT shown;
    {
        CAutoLock part(&m_partLock);
        shown = m_bPart ? m_rcPart : RECT{0, 0, w, h};
    }
    // Drawn 2 pixels short of the window on each axis, as the GDI mode always has.
    const int windowWidth = m_rcDest.right - m_rcDest.left, windowHeight = m_rcDest.bottom - m_rcDest.top;
    // A window smaller than what it shows gets it at its own size; one as large or larger gets the
    // whole picture, stretched by GDI.
    if (windowWidth - 2 >= 1 && windowHeight - 2 >= 1 &&
        (windowWidth < shown.right - shown.left || windowHeight < shown.bottom - shown.top))
        return DrawGdiScaled(y, yStride, u, v, uvStride, shown, windowWidth - 2, windowHeight - 2, userValue1,
                             userValue2);
    // No bitmap (GDI objects ran out): nothing is drawn, and the caller must hear so.
    if (!EnsureGdiPicture(w, h))
        return PIXELCAST_ERR_NO_SURFACE;
    GdiFlush();  // GDI is done with the bitmap before its memory is written
    // A bottom-up DIB: the conversion writes it flipped.
    if (!ConvertYv12ToBgr24(m_pGdiBits, DibStride(w), y, u, v, yStride, uvStride, w, -h))
        return 1;  // no picture: the window keeps the last one shown
    {
        CAutoLock text(&m_textLock);
        DrawTexts(m_hGdiDC);
    }
    CallDisplay(m_hGdiDC, userValue1, userValue2);
    // GDI may batch its drawing; the texts must be in the bitmap's memory before StretchDIBits
    // reads it directly.
    GdiFlush();

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    CAutoLock part(&m_partLock);
    // Read again, since another thread may have changed the part after the size check above.
    RECT source = m_bPart ? m_rcPart : RECT{0, 0, w, h};
    int sourceWidth = source.right - source.left;
    int sourceHeight = source.bottom - source.top;
    int sourceX = source.left;
    // Bottom-up: source rows count from the picture's last row.
    int sourceY = h - source.bottom;
    // A negative width makes GDI read from right to left: a part from 100 to 300 starts at 300
    // with width -200.
    if (m_nMirrorMode == 1) {
        sourceX = source.right;
        sourceWidth = -sourceWidth;
    }
    // Drops surplus rows and columns instead of combining them, which would spoil the colours of a
    // picture.
    SetStretchBltMode(m_hDC, COLORONCOLOR);
    StretchDIBits(m_hDC, 0, 0, (m_rcDest.right - m_rcDest.left) - 2, (m_rcDest.bottom - m_rcDest.top) - 2, sourceX,
                  sourceY, sourceWidth, sourceHeight, m_pGdiBits, &bi, DIB_RGB_COLORS, SRCCOPY);
    return 0;
}

// Converts only the shown part, at the size it will have on screen, which spares the work on
// pixels that shrinking would drop. Returns 1 when the scaler fails.
int CDirectDraw::DrawGdiScaled(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                               const RECT& shown, int width, int height, intptr_t userValue1, intptr_t userValue2)
{
    if (!EnsureGdiPicture(width, height, true))
        return PIXELCAST_ERR_NO_SURFACE;
    // The chroma planes start on whole samples: the part begins on even coordinates.
    const int left = shown.left & ~1, top = shown.top & ~1;
    // Measured from the rounded corner, so the right and bottom edges stay put: a part from 101 to
    // 301 becomes 100 to 301, 201 pixels wide.
    const int partWidth = shown.right - left, partHeight = shown.bottom - top;
    GdiFlush();  // GDI is done with the bitmap before its memory is written
    if (!m_scaler.Convert(y + static_cast<intptr_t>(top) * yStride + left, yStride,
                          u + static_cast<intptr_t>(top / 2) * uvStride + left / 2,
                          v + static_cast<intptr_t>(top / 2) * uvStride + left / 2, uvStride, partWidth, partHeight,
                          m_pGdiBits, DibStride(width), width, height))
        return 1;  // no picture: the window keeps the last one shown
    // The texts and the display callback draw in picture coordinates, as at the picture's size.
    SetMapMode(m_hGdiDC, MM_ANISOTROPIC);
    // Picture point (left, top) now falls on bitmap point (0, 0), and partWidth picture units span
    // width pixels. The extents take effect only because the anisotropic mode was set first.
    SetWindowOrgEx(m_hGdiDC, left, top, nullptr);
    SetWindowExtEx(m_hGdiDC, partWidth, partHeight, nullptr);
    SetViewportExtEx(m_hGdiDC, width, height, nullptr);
    {
        CAutoLock text(&m_textLock);
        DrawTexts(m_hGdiDC);
    }
    CallDisplay(m_hGdiDC, userValue1, userValue2);
    // The DC is kept for later frames, and DrawGdi draws in it without any mapping, so mode and
    // origin must be put back.
    SetMapMode(m_hGdiDC, MM_TEXT);
    SetWindowOrgEx(m_hGdiDC, 0, 0, nullptr);
    GdiFlush();

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // Negative for top-down rows, matching the bitmap made above and the order in which the scaler
    // fills it.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // One to one: a plain copy, or the mirror image of it.
    const bool mirror = m_nMirrorMode == 1;
    StretchDIBits(m_hDC, 0, 0, width, height, mirror ? width : 0, 0, mirror ? -width : width, height, m_pGdiBits,
                  &bi, DIB_RGB_COLORS, SRCCOPY);
    return 0;
}

// Reuses the bitmap while size and row order match, so a steady stream of frames creates no GDI
// objects. On failure nothing half-made remains and the result is false.
bool CDirectDraw::EnsureGdiPicture(int width, int height, bool topDown)
{
    if (m_hGdiBitmap && m_nGdiWidth == width && m_nGdiHeight == height && m_bGdiTopDown == topDown)
        return true;
    FreeGdiPicture();
    if (m_hook.bNoGdiPicture)
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = topDown ? -height : height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hGdiDC = CreateCompatibleDC(nullptr);
    m_hGdiBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pGdiBits = static_cast<uint8_t*>(bits);
    if (!m_hGdiDC || !m_hGdiBitmap || !m_pGdiBits) {
        FreeGdiPicture();
        return false;
    }
    // The DC's former bitmap is remembered because FreeGdiPicture must select it back.
    m_hGdiOld = SelectObject(m_hGdiDC, m_hGdiBitmap);
    m_nGdiWidth = width;
    m_nGdiHeight = height;
    m_bGdiTopDown = topDown;
    return true;
}

void CDirectDraw::FreeGdiPicture()
{
    // A bitmap cannot be deleted while it is selected into a DC, so the former one goes back in
    // first.
    if (m_hGdiDC && m_hGdiOld)
        SelectObject(m_hGdiDC, m_hGdiOld);
    if (m_hGdiBitmap)
        DeleteObject(m_hGdiBitmap);
    if (m_hGdiDC)
        DeleteDC(m_hGdiDC);
    m_hGdiDC = nullptr;
    m_hGdiBitmap = nullptr;
    m_hGdiOld = nullptr;
    m_pGdiBits = nullptr;
    m_nGdiWidth = 0;
    m_nGdiHeight = 0;
}

// Hands over the full picture size even when only a part is shown, along with the target size from
// m_rcDest. The callback runs with m_lock held.
void CDirectDraw::CallDisplay(HDC dc, intptr_t userValue1, intptr_t userValue2)
{
    CAutoLock lock(&m_lock);
    if (!m_pfnDisplay)
        return;
    m_pfnDisplay(m_nIndex, dc, m_nWidth, m_nHeight, userValue1, userValue2, m_rcDest.right - m_rcDest.left,
                 m_rcDest.bottom - m_rcDest.top, m_nMirrorMode, m_pDisplayUser);
}

// Draws in picture coordinates; callers hold m_textLock. An entry with empty text is skipped.
void CDirectDraw::DrawTexts(HDC dc)
{
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    for (const OsdEntry& entry : m_osd) {
        if (!entry.szText[0])
            continue;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, entry.crColour);
        // Anchor 1 measures from the picture's bottom edge: at height 288, nY 20 puts the first
        // line at 268. Further lines still run downwards from there.
        int top = entry.nAnchor == 1 ? m_nHeight - entry.nY : entry.nY;
        const char* line = entry.szText;
        // Each '\n' starts a new line one text height lower; an empty line just takes up its
        // height.
        for (int n = 0;; ++n) {
            const char* end = strchr(line, '\n');
            int length = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
            TextOutA(dc, entry.nX, top + n * tm.tmHeight, line, length);
            if (!end)
                break;
            line = end + 1;
        }
    }
}

void CDirectDraw::SetDisplayCB(void* user, PIXELCAST_DISPLAYCB callback)
{
    m_pDisplayUser = user;
    m_pfnDisplay = callback;
}

void CDirectDraw::SetDecCB(void* user, PIXELCAST_DECODECB callback)
{
    m_pDecodeUser = user;
    m_pfnDecode = callback;
}

// An entry number out of range is ignored, and a null text hides the entry. Longer text is cut to
// PIXELCAST_OSD_CHARS characters.
void CDirectDraw::SetOSDText(int entry, const char* text, int x, int y, int anchor, COLORREF colour)
{
    if (entry < 0 || entry >= PIXELCAST_OSD_ENTRIES)
        return;
    CAutoLock lock(&m_textLock);
    OsdEntry& e = m_osd[entry];
    lstrcpynA(e.szText, text ? text : "", PIXELCAST_OSD_CHARS + 1);
    e.nX = x;
    e.nY = y;
    e.nAnchor = anchor;
    e.crColour = colour;
}

// Null goes back to the whole picture. The right and bottom edges may reach at most one less than
// the picture's size: at width 352, 351 is accepted, while 352 shows the whole picture.
void CDirectDraw::SetPlayRect(const RECT* rect)
{
    CAutoLock lock(&m_partLock);
    // An empty or turned-round rectangle would show nothing: it shows the whole picture instead.
    m_bPart = rect && rect->left >= 0 && rect->right <= m_nWidth - 1 && rect->top >= 0 &&
              rect->bottom <= m_nHeight - 1 && rect->left < rect->right && rect->top < rect->bottom;
    if (m_bPart)
        m_rcPart = *rect;
}

// Null without a primary surface, as in the GDI mode, or when the driver offers no colour control.
// The caller must release what it gets.
IDirectDrawColorControl* CDirectDraw::QueryColorControl()
{
    IDirectDrawColorControl* control = nullptr;
    if (!m_pPrimary ||
        FAILED(m_pPrimary->QueryInterface(IID_IDirectDrawColorControl, reinterpret_cast<void**>(&control))))
        return nullptr;
    return control;
}

// A grey other than 0 only turns colour off and ignores the other four values. Returns 1 when
// there is no control or it refuses.
int CDirectDraw::SetColorParams(int brightness, int contrast, int saturation, int hue, int grey)
{
    IDirectDrawColorControl* control = QueryColorControl();
    if (!control)
        return 1;
    DDCOLORCONTROL cc = {};
    cc.dwSize = sizeof(cc);
    if (grey == 0) {
        cc.dwFlags = DDCOLOR_BRIGHTNESS | DDCOLOR_CONTRAST | DDCOLOR_HUE | DDCOLOR_SATURATION | DDCOLOR_COLORENABLE;
        cc.lBrightness = brightness;
        cc.lContrast = contrast;
        cc.lHue = hue;
        cc.lSaturation = saturation;
        cc.lColorEnable = 1;
    } else {
        cc.dwFlags = DDCOLOR_COLORENABLE;
        cc.lColorEnable = 0;
    }
    HRESULT hr = control->SetColorControls(&cc);
    control->Release();
    return SUCCEEDED(hr) ? 0 : 1;
}

// The four results are written only on success; on 1 the caller's values are unchanged.
int CDirectDraw::GetColorParams(int* brightness, int* contrast, int* saturation, int* hue)
{
    if (!brightness || !contrast || !saturation || !hue)
        return 1;
    IDirectDrawColorControl* control = QueryColorControl();
    if (!control)
        return 1;
    DDCOLORCONTROL cc = {};
    cc.dwSize = sizeof(cc);
    HRESULT hr = control->GetColorControls(&cc);
    control->Release();
    if (FAILED(hr))
        return 1;
    *brightness = cc.lBrightness;
    *contrast = cc.lContrast;
    *saturation = cc.lSaturation;
    *hue = cc.lHue;
    return 0;
}
