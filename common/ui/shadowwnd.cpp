/*
 * Draws a soft shadow into a 32-bit bitmap, hands it to a layered popup and keeps that popup in
 * step with its owner window. Initialize has to run before Create, which enters the object in a
 * map by owner handle, makes the popup and hooks the owner's procedure. From then on OwnerProc
 * finds the object by handle, and HandleOwnerMessage decides, mostly from the status bits, whether
 * to move, redraw or hide. Update does the drawing: window region to row spans, spans to pixels in
 * ComputeImage, pixels to the popup.
 */
#include "shadowwnd.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {
typedef BOOL(WINAPI* UpdateLayeredWindowFn)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
typedef HRESULT(WINAPI* CompositionQueryFn)(BOOL*);

const wchar_t kClassName[] = L"PelvoShadowWnd";
// The procedure the shadow replaced, kept on the owner as well, so the chain holds even when the
// shadow object is gone before its owner.
const wchar_t kPreviousProp[] = L"VxShadowPrevProc";
const UINT kCompositionChanged = 0x031E;

bool g_initialized = false;
HINSTANCE g_instance = nullptr;
UpdateLayeredWindowFn g_updateLayered = nullptr;
CompositionQueryFn g_compositionQuery = nullptr;
// Holds one shadow per owner; a later Create for the same owner replaces the entry. An entry
// leaves in the destructor or at the owner's WM_NCDESTROY.
std::map<HWND, CShadowWnd*> g_shadows;

bool CompositionOn()
{
    BOOL on = FALSE;
    return g_compositionQuery && SUCCEEDED(g_compositionQuery(&on)) && on;
}

LRESULT CallPrevious(WNDPROC previous, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (previous)
        return ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}
}  // namespace

// INVALID_HANDLE_VALUE marks a popup not yet created, while null marks one destroyed or failed;
// Update turns both away. With size 0 and offsets of 5, a rectangular owner shows its shadow only
// as a 5-pixel strip along the right and bottom.
CShadowWnd::CShadowWnd()
    : m_hWnd(static_cast<HWND>(INVALID_HANDLE_VALUE)), m_pfnPrevious(nullptr), m_nStatus(0), m_nDarkness(150),
      m_nSharpness(5), m_nSize(0), m_nxOffset(5), m_nyOffset(5), m_dwLastSize(0), m_bPendingUpdate(false),
      m_clrShadow(RGB(0, 0, 0)), m_hOwner(nullptr)
{
}

CShadowWnd::~CShadowWnd()
{
    if (!m_hOwner)
        return;
    // When a second shadow took over the owner, the entry belongs to that one and must stay, and
    // with it the hook.
    auto it = g_shadows.find(m_hOwner);
    if (it != g_shadows.end() && it->second == this)
        g_shadows.erase(it);
    // Leave the chain when nobody hooked in after us; otherwise the procedure keeps passing the
    // owner's messages on through the kept property.
    if (::IsWindow(m_hOwner) && g_shadows.find(m_hOwner) == g_shadows.end() &&
        ::GetWindowLongPtrW(m_hOwner, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CShadowWnd::OwnerProc)) {
        ::SetWindowLongPtrW(m_hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevious));
        ::RemovePropW(m_hOwner, kPreviousProp);
    }
}

bool CShadowWnd::Initialize(HINSTANCE instance)
{
    // The flag records that set-up was tried, not that it worked: a failed lookup is not repeated,
    // and the first caller's instance stays in use.
    if (g_initialized)
        return g_updateLayered != nullptr;
    g_initialized = true;
    g_instance = instance;
    if (HMODULE user = ::GetModuleHandleW(L"user32.dll"))
        g_updateLayered = reinterpret_cast<UpdateLayeredWindowFn>(
            reinterpret_cast<void*>(::GetProcAddress(user, "UpdateLayeredWindow")));
    // The library stays loaded, because the query pointer is called for as long as shadows exist.
    if (HMODULE dwm = ::LoadLibraryW(L"dwmapi.dll"))
        g_compositionQuery = reinterpret_cast<CompositionQueryFn>(
            reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);
    return g_updateLayered != nullptr;
}

bool CShadowWnd::IsInitialized() { return g_initialized && g_updateLayered; }

CShadowWnd::Params CShadowWnd::GetParams() const
{
    return Params{m_nDarkness, m_nSharpness, m_nSize, m_nxOffset, m_nyOffset, m_clrShadow};
}

void CShadowWnd::Create(HWND hOwner)
{
    if (!g_updateLayered || !hOwner)
        return;
    // The object is entered before the hook is set, so OwnerProc finds it from the first message
    // on.
    g_shadows[hOwner] = this;
    m_hOwner = hOwner;
    // An owned popup stays above its owner in the window order, which is why the picture has to be
    // transparent where the owner lies.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kClassName, nullptr, WS_POPUPWINDOW, CW_USEDEFAULT, 0,
                               0, 0, hOwner, nullptr, g_instance, nullptr);
    m_nStatus = kEnabled;
    if (CompositionOn())
        m_nStatus |= kComposition;
    Show(hOwner);

    LONG_PTR current = ::GetWindowLongPtrW(hOwner, GWLP_WNDPROC);
    if (current == reinterpret_cast<LONG_PTR>(&CShadowWnd::OwnerProc)) {
        // A second shadow for the same owner takes over the first one's place in the chain.
        m_pfnPrevious = reinterpret_cast<WNDPROC>(::GetPropW(hOwner, kPreviousProp));
        return;
    }
    m_pfnPrevious = reinterpret_cast<WNDPROC>(current);
    ::SetPropW(hOwner, kPreviousProp, reinterpret_cast<HANDLE>(current));
    ::SetWindowLongPtrW(hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CShadowWnd::OwnerProc));
}

void CShadowWnd::Hide() { ::ShowWindow(m_hWnd, SW_HIDE); }

void CShadowWnd::Show(HWND hOwner) { ShowState(hOwner, false); }

void CShadowWnd::ShowState(HWND hOwner, bool ownerShowing)
{
    // Only the two lasting bits survive; shown and owner-visible are worked out afresh. With
    // composition on neither gets set, so the popup is hidden. A minimized or maximized owner
    // counts as visible but gets no shadow.
    m_nStatus &= kEnabled | kComposition;
    if ((m_nStatus & kEnabled) && !(m_nStatus & kComposition)) {
        if (ownerShowing || (::GetWindowLongPtrW(hOwner, GWL_STYLE) & WS_VISIBLE)) {
            m_nStatus |= kOwnerVisible;
            if (!::IsIconic(hOwner) && !::IsZoomed(hOwner))
                m_nStatus |= kShown;
        }
    }
    if (m_nStatus & kShown) {
        ::ShowWindow(m_hWnd, SW_SHOWNA);
        Update(hOwner);
    } else {
        Hide();
    }
}

uint32_t CShadowWnd::Premultiply(COLORREF c, int alpha)
{
    uint32_t a = static_cast<uint32_t>(alpha) & 0xFF;
    // Red goes to bits 16 to 23, as a 32-bit bitmap wants it, although COLORREF keeps it in the
    // low byte. White at alpha 128 gives 0x80808080.
    return (a << 24) | ((GetRValue(c) * a / 255) << 16) | ((GetGValue(c) * a / 255) << 8) | (GetBValue(c) * a / 255);
}

std::vector<CShadowWnd::Span> CShadowWnd::ScanOwnerSpans(HRGN region, int width, int height)
{
    // Rows start as (width, 0), which is empty and also acts as the extreme value when
    // ComputeImage takes the max and min of neighbouring rows.
    std::vector<Span> spans(height > 0 ? height : 0, Span(width, 0));
    if (height <= 0 || width <= 0)
        return spans;
    if (!region) {
        for (Span& s : spans)
            s = Span(0, width);
        return spans;
    }
    // The first and last inside pixel of each row, read from the region's rectangles rather than
    // by testing every pixel (the same answer, without a GDI call per pixel).
    DWORD bytes = ::GetRegionData(region, 0, nullptr);
    if (!bytes)
        return spans;
    std::vector<unsigned char> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!::GetRegionData(region, bytes, data))
        return spans;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        int left = std::max(static_cast<int>(rects[i].left), 0);
        int right = std::min(static_cast<int>(rects[i].right), width);
        if (left >= right)
            continue;
        int top = std::max(static_cast<int>(rects[i].top), 0);
        int bottom = std::min(static_cast<int>(rects[i].bottom), height);
        for (int y = top; y < bottom; ++y) {
            Span& s = spans[y];
            // Rectangles sharing a row are merged into one span, gaps included: [0, 10) and [90,
            // 100) become [0, 100).
            if (s.first >= s.second) {
                s = Span(left, right);
            } else {
                s.first = std::min(s.first, left);
                s.second = std::max(s.second, right);
            }
        }
    }
    return spans;
}

std::vector<uint32_t> CShadowWnd::ComputeImage(const std::vector<Span>& ownerSpans, int width, int height,
                                               const Params& p)
{
    const int Z = p.size, X = p.xOffset, Y = p.yOffset, S = p.sharpness;
    const int sw = width + 2 * Z, sh = height + 2 * Z;
    std::vector<uint32_t> pixels;
    // Returns an empty picture for sizes that can't be drawn or for too few spans; Update then
    // shows a fully transparent bitmap.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || static_cast<int>(ownerSpans.size()) < height)
        return pixels;
    pixels.assign(static_cast<size_t>(sw) * sh, 0);
    const uint32_t core = Premultiply(p.color, p.darkness);

    // rows[r + 1] is shadow row r; one empty row before the first and after the last.
    const Span empty(width, 0);
    std::vector<Span> rows(static_cast<size_t>(sh) + 2, empty);
    for (int y = 0; y < height; ++y) {
        int r = y + Z;
        if (r < 0 || r >= sh)
            continue;
        const Span& o = ownerSpans[y];
        rows[r + 1] = o.first < o.second ? Span(o.first + Z, o.second + Z) : empty;
    }
    // When the blur is wider than the margin, the shape shrinks first so that the blur still fits
    // in the picture. Each pass takes one pixel off every side, and an empty neighbour empties the
    // row. With size 0 and sharpness 5, a 100 x 50 owner keeps columns 5 to 94 in rows 5 to 44.
    for (int pass = 0; pass < S - Z; ++pass) {
        // Each pass writes to a copy, since row r + 1 still needs the old value of row r.
        std::vector<Span> eroded(rows);
        for (int r = 1; r <= sh; ++r) {
            int s = std::max(rows[r - 1].first, std::max(rows[r].first, rows[r + 1].first)) + 1;
            int e = std::min(rows[r - 1].second, std::min(rows[r].second, rows[r + 1].second)) - 1;
            eroded[r] = Span(s, e);
        }
        rows.swap(eroded);
    }

    // K is the kernel's reach, R the radius that keeps full darkness.
    const int K = std::max(S, Z);
    const int R = Z - S > 0 ? Z - S : 0;
    const int side = 2 * K + 1;
    std::vector<uint32_t> kernel(static_cast<size_t>(side) * side, 0);
    for (int v = -K; v <= K; ++v) {
        for (int u = -K; u <= K; ++u) {
            double d = std::sqrt(static_cast<double>(u * u + v * v));
            uint32_t value = 0;
            if (d < R)
                value = core;
            else if (d <= K)
                value = Premultiply(p.color, static_cast<int>((1.0 - (d - R) / (S + 1.0)) * p.darkness));
            kernel[static_cast<size_t>(v + K) * side + (u + K)] = value;
        }
    }
    auto stamp = [&](int cx, int cy) {
        for (int v = -K; v <= K; ++v) {
            int y = cy + v;
            if (y < 0 || y >= sh)
                continue;
            for (int u = -K; u <= K; ++u) {
                int x = cx + u;
                if (x < 0 || x >= sw)
                    continue;
                uint32_t& px = pixels[static_cast<size_t>(y) * sw + x];
                // Overlapping stamps keep the darker value instead of adding up. Comparing whole
                // pixels works because alpha sits in the top byte and all pixels share one colour.
                px = std::max(px, kernel[static_cast<size_t>(v + K) * side + (u + K)]);
            }
        }
    };
    auto fill = [&](int row, int from, int to, uint32_t value) {
        from = std::max(from, 0);
        to = std::min(to, sw);
        for (int x = from; x < to; ++x)
            pixels[static_cast<size_t>(row) * sw + x] = value;
    };

    // Soft edge: the kernel along the left and right runs of every row.
    for (int i = K; i <= sh - K - 1; ++i) {
        // The loop starts K rows in, since rows nearer the top or bottom are empty after the
        // margin and the shrinking. The extra rows at both ends of the vector keep i and i + 2 in
        // range.
        const Span& cur = rows[i + 1];
        const Span& above = rows[i];
        const Span& below = rows[i + 2];
        if (cur.first >= cur.second)
            continue;
        // Stamps run from the row's edge to one past the further-in neighbour's edge, so slanted
        // outlines leave no holes. Between equal rows that is a single stamp per side; next to an
        // empty row the whole row is stamped.
        int leftEnd = std::min(std::max(above.first, below.first) + 1, cur.second);
        for (int x = cur.first; x < leftEnd; ++x)
            stamp(x, i);
        int rightStart = std::max(leftEnd, std::min(above.second, below.second) - 1);
        for (int x = rightStart; x < cur.second; ++x)
            stamp(x, i);
    }

    // Core, and transparent wherever the owner covers the shadow.
    int firstRow = std::min(K, std::max(Z - Y, 0));
    int endRow = std::max(sh - K, std::min(height + Z - Y, height + 2 * Z));
    for (int i = std::max(firstRow, 0); i < endRow && i < sh; ++i) {
        const Span& cur = rows[i + 1];
        int s = cur.first, e = cur.second;
        // Converts a shadow row to the owner row at the same screen height: with size 0 and offset
        // 5, shadow row 0 lies over owner row 5.
        int ownerRow = i - Z + Y;
        if (ownerRow < 0 || ownerRow >= height) {
            if (s < e)
                fill(i, s, e, core);
            continue;
        }
        int o1 = ownerSpans[ownerRow].first + Z - X;
        int o2 = ownerSpans[ownerRow].second + Z - X;
        fill(i, s, std::min(o1, e), core);
        // Clearing ignores the shadow's own span, because the soft edge may have painted outside
        // it. For a 100-pixel-wide owner with size 0 and offset 5, columns 0 to 94 are cleared and
        // 95 to 99 stay.
        fill(i, std::max(o1, 0), std::min(o2, sw), 0);
        fill(i, std::max(o2, s), e, core);
    }
    return pixels;
}

void CShadowWnd::Update(HWND hOwner)
{
    if (!g_updateLayered || !m_hWnd || m_hWnd == INVALID_HANDLE_VALUE)
        return;
    RECT rc;
    if (!::GetWindowRect(hOwner, &rc))
        return;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top, Z = m_nSize;
    const int sw = W + 2 * Z, sh = H + 2 * Z;
    if (W <= 0 || H <= 0 || sw <= 0 || sh <= 0)
        return;

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = sw;
    bi.bmiHeader.biHeight = sh;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biSizeImage = static_cast<DWORD>(sw) * sh * 4;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            ::DeleteObject(dib);
        return;
    }
    memset(bits, 0, bi.bmiHeader.biSizeImage);

    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into our region, which we therefore delete ourselves, and returns ERROR
    // when the window has none; the owner then counts as a full rectangle.
    bool hasRegion = region && ::GetWindowRgn(hOwner, region) != ERROR;
    std::vector<uint32_t> image = ComputeImage(ScanOwnerSpans(hasRegion ? region : nullptr, W, H), W, H, GetParams());
    if (region)
        ::DeleteObject(region);
    // The picture's rows run from the top; the bitmap's from the bottom.
    uint32_t* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < sh && !image.empty(); ++y)
        memcpy(out + static_cast<size_t>(sh - 1 - y) * sw, image.data() + static_cast<size_t>(y) * sw,
               static_cast<size_t>(sw) * 4);

    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, dib);
    // The margin is taken off the offset, so the shadow shape, not the bitmap's corner, ends up
    // displaced by the offset.
    POINT pos = {rc.left + m_nxOffset - Z, rc.top + m_nyOffset - Z};
    SIZE size = {sw, sh};
    POINT source = {0, 0};
    ::MoveWindow(m_hWnd, pos.x, pos.y, sw, sh, FALSE);
    // Constant alpha 255 leaves the fading to the pixels' own alpha, and AC_SRC_ALPHA requires
    // them premultiplied.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    g_updateLayered(m_hWnd, nullptr, &pos, &size, mem, &source, 0, &blend, ULW_ALPHA);
    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
}

LRESULT CALLBACK CShadowWnd::OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before any handling, since WM_NCDESTROY removes the property and the previous procedure
    // must still get that message.
    WNDPROC previous = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kPreviousProp));
    auto it = g_shadows.find(hWnd);
    if (it != g_shadows.end())
        return it->second->HandleOwnerMessage(hWnd, message, wParam, lParam, previous);
    if (message == WM_NCDESTROY)
        ::RemovePropW(hWnd, kPreviousProp);
    return CallPrevious(previous, hWnd, message, wParam, lParam);
}

LRESULT CShadowWnd::HandleOwnerMessage(HWND hOwner, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous)
{
    const bool active = (m_nStatus & kEnabled) && !(m_nStatus & kComposition);
    switch (message) {
    case WM_MOVE:
        // A move leaves the picture as it is, so only the popup's position is set, by the same sum
        // as in Update.
        if (m_nStatus & kShown) {
            RECT rc;
            ::GetWindowRect(hOwner, &rc);
            ::SetWindowPos(m_hWnd, nullptr, rc.left + m_nxOffset - m_nSize, rc.top + m_nyOffset - m_nSize, 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
        break;
    case WM_SIZE:
        if (!active)
            break;
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED) {
            Hide();
            m_nStatus &= ~kShown;
        } else if (::GetWindowLongPtrW(hOwner, GWL_STYLE) & WS_VISIBLE) {
            m_nStatus |= kOwnerVisible;
            // Growth in either direction puts the redraw off to the next WM_PAINT: 300 x 200 to
            // 310 x 150 waits, 290 x 150 redraws at once.
            if (m_nStatus & kShown) {
                // A growing owner is repainted before its shadow.
                if (LOWORD(lParam) > LOWORD(m_dwLastSize) || HIWORD(lParam) > HIWORD(m_dwLastSize))
                    m_bPendingUpdate = true;
                else
                    Update(hOwner);
            } else {
                m_nStatus |= kShown | kOwnerVisible;
                // Painted before it is shown, so the popup doesn't appear with an outdated
                // picture.
                Update(hOwner);
                ::ShowWindow(m_hWnd, SW_SHOWNA);
                m_bPendingUpdate = true;
            }
        }
        m_dwLastSize = static_cast<DWORD>(lParam);
        break;
    case WM_PAINT:
        if (m_bPendingUpdate) {
            Update(hOwner);
            m_bPendingUpdate = false;
        }
        break;
    case WM_EXITSIZEMOVE:
        if (m_nStatus & kShown)
            Update(hOwner);
        break;
    case WM_SHOWWINDOW:
        if (active) {
            // The owner's procedure runs first here, and its result is returned directly, so the
            // message doesn't reach it twice.
            LRESULT result = CallPrevious(previous, hOwner, message, wParam, lParam);
            if (wParam) {
                m_bPendingUpdate = true;
                // WS_VISIBLE is set only after this message: the owner counts as visible already.
                ShowState(hOwner, true);
            } else {
                Hide();
                m_nStatus &= ~(kShown | kOwnerVisible);
            }
            return result;
        }
        break;
    case WM_DESTROY:
        if (m_hWnd && m_hWnd != INVALID_HANDLE_VALUE)
            ::DestroyWindow(m_hWnd);
        // Null makes any later Update return early.
        m_hWnd = nullptr;
        break;
    case WM_NCDESTROY: {
        g_shadows.erase(hOwner);
        ::RemovePropW(hOwner, kPreviousProp);
        // With no owner recorded, the destructor has nothing left to undo.
        m_hOwner = nullptr;
        // No member is touched after this call, as the owner's procedure may delete the owner and
        // a shadow held inside it.
        return CallPrevious(previous, hOwner, message, wParam, lParam);
    }
    case kCompositionChanged:
        if (g_compositionQuery) {
            if (CompositionOn())
                m_nStatus |= kComposition;
            else
                m_nStatus &= ~kComposition;
        }
        // Show works out the visibility again: the popup hides when composition came on and may
        // return when it went off.
        Show(hOwner);
        break;
    default:
        break;
    }
    return CallPrevious(previous, hOwner, message, wParam, lParam);
}
