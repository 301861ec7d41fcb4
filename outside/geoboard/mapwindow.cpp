#include "mapwindow.h"
#include "geomap.h"
#include "mappainter.h"

namespace {
const wchar_t kClassName[] = L"VxGeoboardMap";

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}
}  // namespace

CMapWindow::CMapWindow(CGeoMap* map) : m_pMap(map), m_hWnd(nullptr) {}

CMapWindow::~CMapWindow()
{
    if (m_hWnd)
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
}

HWND CMapWindow::Create(HWND parent)
{
    HINSTANCE instance = ThisModule();
    WNDCLASSEXW wc = {};
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
    }
    RECT rc = {};
    GetClientRect(parent, &rc);
    m_hWnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, rc.right - rc.left,
                             rc.bottom - rc.top, parent, nullptr, instance, this);
    return m_hWnd;
}

LRESULT CALLBACK CMapWindow::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<CMapWindow*>(create->lpCreateParams);
        self->m_hWnd = hWnd;
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CMapWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    // No exception leaves a window procedure.
    try {
        LRESULT result = self->OnMessage(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            self->m_hWnd = nullptr;
        }
        return result;
    } catch (...) {
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
}

LRESULT CMapWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        Render(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GB_DESTROY:
        DestroyWindow(m_hWnd);
        return 0;
    case WM_GB_ADDRESS:
        m_pMap->DeliverAddressAnswers();
        return 0;
    case WM_GB_BASEMAP:
        m_pMap->Invalidate();
        return 0;
    default:
        return DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
}

void CMapWindow::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc) {
        m_pMap->ClearInvalid();
        Render(dc);
    }
    EndPaint(m_hWnd, &ps);
}

void CMapWindow::Render(HDC dc)
{
    RECT rc = {};
    GetClientRect(m_hWnd, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0)
        return;
    // Drawn whole into a bitmap first, then copied in one go: the map never flickers.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    CMapPainter painter(*m_pMap);
    painter.Paint(memory, width, height);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void CMapWindow::OnSize(int width, int height)
{
    {
        CAutoLock lock(&m_pMap->GetLock());
        m_pMap->Viewport().SetSize(width, height);
    }
    m_pMap->Invalidate();
}
