/*
 * Shows one topmost popup window and draws the runs made by CPopupHtml with GDI+. Show stores the
 * lines, creates the window on first use, lets Layout measure them, then sizes, shows and
 * invalidates the window, after which WindowProc calls Paint. Layout and Paint walk the runs with
 * the same fonts, picture sizes and line heights, so a change to one needs the same change in the
 * other. The window reaches its object through GWLP_USERDATA.
 */
#include "popupwnd.h"
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include <algorithm>
#include <memory>
#include "geomodule.h"
#include "mapfigures.h"

using namespace Gdiplus;

const wchar_t CPopupWnd::kClassName[] = L"VxGeoboardPopup";

namespace {
const int kPadding = 8;
const int kMaxWidth = 420;
const int kLineHeight = 17;
const int kDefaultImageWidth = 200;
const int kDefaultImageHeight = 150;

// Each dimension falls back on its own: a run with only a width of 300 is laid out as 300 by 150.
// The picture file is not consulted.
SIZE ImageSize(const CPopupRun& run)
{
    SIZE size = {run.imageWidth ? run.imageWidth : kDefaultImageWidth,
                 run.imageHeight ? run.imageHeight : kDefaultImageHeight};
    return size;
}
}  // namespace

CPopupWnd::CPopupWnd() : m_hWnd(nullptr) {}

CPopupWnd::~CPopupWnd() { Close(); }

void CPopupWnd::Show(HWND owner, POINT screen, const std::wstring& html, const std::wstring& title, bool titleFirst)
{
    // Stored before anything else, since both Layout and Paint read m_lines.
    m_lines = CPopupHtml::Lines(html, title, titleFirst);
    HINSTANCE instance = GeoboardModule();
    // A popup hidden by a click keeps its handle, so it is refilled and shown again rather than
    // created anew.
    if (!m_hWnd) {
        WNDCLASSEXW wc = {};
        // Registers the class on first use only; later popups of the same module find it already
        // there.
        if (!GetClassInfoExW(instance, kClassName, &wc)) {
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = WindowProc;
            wc.hInstance = instance;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = kClassName;
            RegisterClassExW(&wc);
        }
        // The size is provisional until Layout has measured the text. `this` travels to
        // WM_NCCREATE as the creation parameter.
        m_hWnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                                 owner, nullptr, instance, this);
        if (!m_hWnd)
            return;
    }
    HDC dc = GetDC(m_hWnd);
    SIZE size = {0, 0};
    Layout(dc, size);
    ReleaseDC(m_hWnd, dc);
    // The extra 2 pixels cover the one-pixel border on both sides. A popup 100 high for a point at
    // y = 300 starts at 250, and SWP_NOACTIVATE leaves the focus where it was.
    SetWindowPos(m_hWnd, HWND_TOPMOST, screen.x + 12, screen.y - size.cy / 2, size.cx + 2, size.cy + 2,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Needed when the new content has the same size as the old, as resizing alone would then
    // repaint nothing.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPopupWnd::Close()
{
    if (m_hWnd) {
        // Detaches the object first, so messages sent during destruction find no object to call.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

void CPopupWnd::Layout(HDC dc, SIZE& size)
{
    Graphics g(dc);
    std::unique_ptr<Font> regularMade = MapFigures::MakeFont(12, false);
    std::unique_ptr<Font> boldMade = MapFigures::MakeFont(12, true);
    const Font& regular = *regularMade;
    const Font& bold = *boldMade;
    int width = 0, height = kPadding;
    for (const CPopupLine& line : m_lines) {
        float x = 0;
        int lineHeight = kLineHeight;
        for (const CPopupRun& run : line.runs) {
            if (!run.image.empty()) {
                SIZE image = ImageSize(run);
                x += image.cx;
                lineHeight = std::max(lineHeight, static_cast<int>(image.cy));
                continue;
            }
            RectF box;
            g.MeasureString(run.text.c_str(), static_cast<INT>(run.text.size()), run.bold ? &bold : &regular,
                            PointF(0, 0), &box);
            x += box.Width;
        }
        // The added pixel makes up for the fraction lost in the cast.
        width = std::max(width, static_cast<int>(x) + 1);
        height += lineHeight;
    }
    size.cx = std::min(kMaxWidth, width + 2 * kPadding);
    size.cy = std::min(600, height + kPadding);
}

void CPopupWnd::Paint(HDC dc)
{
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    Graphics g(dc);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    SolidBrush back(Color(255, 255, 255, 250));
    g.FillRectangle(&back, 0, 0, rc.right, rc.bottom);
    std::unique_ptr<Font> regularMade = MapFigures::MakeFont(12, false);
    std::unique_ptr<Font> boldMade = MapFigures::MakeFont(12, true);
    const Font& regular = *regularMade;
    const Font& bold = *boldMade;
    float y = kPadding;
    for (const CPopupLine& line : m_lines) {
        float x = kPadding;
        int lineHeight = kLineHeight;
        for (const CPopupRun& run : line.runs) {
            if (!run.image.empty()) {
                SIZE size = ImageSize(run);
                std::unique_ptr<Image> image(new Image(run.image.c_str(), FALSE));
                // The file is opened on each paint and may be gone by then; its space is kept
                // either way, so the layout still matches.
                if (image->GetLastStatus() == Ok)
                    g.DrawImage(image.get(), x, y, static_cast<float>(size.cx), static_cast<float>(size.cy));
                x += size.cx;
                lineHeight = std::max(lineHeight, static_cast<int>(size.cy));
                continue;
            }
            const Font* font = run.bold ? &bold : &regular;
            SolidBrush ink(MapFigures::Rgb(run.colour));
            RectF box;
            g.MeasureString(run.text.c_str(), static_cast<INT>(run.text.size()), font, PointF(x, y), &box);
            g.DrawString(run.text.c_str(), static_cast<INT>(run.text.size()), font, PointF(x, y), &ink);
            x += box.Width;
        }
        y += lineHeight;
    }
}

LRESULT CALLBACK CPopupWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null before WM_NCCREATE and after Close has detached the object, hence the checks below.
    auto* self = reinterpret_cast<CPopupWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // No exception may leave a window procedure, because its caller is the system. After one the
    // message goes on to DefWindowProcW.
    try {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hWnd, &ps);
            if (self && dc)
                self->Paint(dc);
            EndPaint(hWnd, &ps);
            return 0;
        }
        // The caller supplies the device context in wParam, so BeginPaint is not used.
        case WM_PRINTCLIENT:
            if (self)
                self->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_LBUTTONUP:
            // A click closes it; hidden rather than destroyed inside its own message.
            ShowWindow(hWnd, SW_HIDE);
            return 0;
        case WM_NCDESTROY:
            // The window can also go down with its owner, without Close. Forgetting the handle
            // lets the next Show create a new one.
            if (self && self->m_hWnd == hWnd)
                self->m_hWnd = nullptr;
            SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}
