/*
 * Runs the map's window: WindowProc finds the object behind the handle and OnMessage passes each
 * message to its handler. Mouse handlers either change the viewport or build up a tool's shape in
 * m_preview, then invalidate the map so that the next paint shows the result. m_nActiveTool
 * decides whether a press pans, draws or opens a popup. Finished tools and menu choices are
 * reported to the host through the map's Fire methods. The map's data is read and changed under
 * its lock, and that lock is released before a callback, popup or menu runs.
 */
#include "mapwindow.h"
#include <commctrl.h>
#include <windowsx.h>
#include <cmath>
#include "cornerlists.h"
#include "degreetext.h"
#include "geomap.h"
#include "geomodule.h"
#include "georegistry.h"
#include "maptoolbar.h"
#include "popupwnd.h"

const wchar_t CMapWindow::kClassName[] = L"VxGeoboardMap";

namespace {
// Pixels the pointer may move while a button is down and still count as a click.
const int kClickSlop = 4;
// Pixels around a vehicle or marker that take its click.
const double kHitRadius = 12;
// A circle is sent as a polygon with this many corners, 18 degrees apart.
const int kCircleRimPoints = 20;
// Menu commands: vehicle entries as 1 + group * 256 + item; map types after them.
const UINT kMenuBase = 1;
// Also the exclusive upper limit for the vehicle commands that ShowVehicleMenu accepts.
const UINT kMapTypeBase = 0x10000;
const uint32_t kToolColour = 0xE63C14;

// Gives six hex digits with leading zeros, so 0xFF becomes 0000FF; the mask drops the top byte,
// which would make the text longer.
std::wstring ColourText(uint32_t rgb)
{
    wchar_t text[8];
    _snwprintf(text, 7, L"%06X", rgb & 0xFFFFFF);
    text[7] = 0;
    return text;
}

// Counts the edges that cross the point's row to its right; an odd count means inside. In a square
// from 0 to 10, the point (5, 5) has only the right edge beyond it, so it is inside. An empty
// polygon never enters the loop and counts as outside.
bool InsidePolygon(const std::vector<POINT>& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const POINT& a = polygon[i];
        const POINT& b = polygon[j];
        // Comparing with > on both ends counts a corner shared by two edges once and skips level
        // edges, so the division never has a zero divisor.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / static_cast<double>(b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}
}  // namespace

CMapWindow::CMapWindow(CGeoMap* map)
    : m_pMap(map), m_hWnd(nullptr), m_hTooltip(nullptr), m_nTooltipButton(0), m_nActiveTool(0), m_bMouseDown(false),
      m_bDragging(false), m_nPressedButton(0), m_ptDown{0, 0}, m_ptLast{0, 0}
{
}

// Clearing the user data makes WindowProc fall back to default handling if the window outlives
// this object.
CMapWindow::~CMapWindow()
{
    m_pPopup.reset();
    if (m_hWnd)
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
}

// Fills the parent's client area and returns null if the class or the window cannot be made. A
// missing tooltip control is not an error: the map then works without tips.
HWND CMapWindow::Create(HWND parent)
{
    HINSTANCE instance = GeoboardModule();
    WNDCLASSEXW wc = {};
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc.cbSize = sizeof(wc);
        // Without this style Windows sends no WM_LBUTTONDBLCLK, and a polygon could not be
        // finished.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        // The class may have been registered by another thread since the check above, which is
        // just as good.
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
    }
    RECT rc = {};
    GetClientRect(parent, &rc);
    // The last argument reaches WindowProc in WM_NCCREATE, so messages sent during creation
    // already find this object.
    m_hWnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, rc.right - rc.left,
                             rc.bottom - rc.top, parent, nullptr, instance, this);
    if (!m_hWnd)
        return nullptr;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    m_hTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                 0, 0, m_hWnd, nullptr, instance, nullptr);
    if (m_hTooltip) {
        TTTOOLINFOW tool = {};
        tool.cbSize = sizeof(tool);
        // The tooltip watches the window's mouse messages itself. The tool starts with an empty
        // rectangle; UpdateTooltip later finds it by the same window and id 1, and moves it onto a
        // button.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = 1;
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(m_hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return m_hWnd;
}

LRESULT CALLBACK CMapWindow::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<CMapWindow*>(create->lpCreateParams);
        // Set here because CreateWindowExW has not returned yet, while OnMessage already needs the
        // handle.
        self->m_hWnd = hWnd;
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CMapWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    // A callback run from here may free the map: holding it keeps this object alive until the
    // message is handled.
    std::shared_ptr<CGeoMap> hold = CGeoRegistry::Instance().FindMap(reinterpret_cast<void*>(self->m_pMap->GetId()));
    // No exception leaves a window procedure.
    try {
        LRESULT result = self->OnMessage(message, wParam, lParam);
        // The last message a window gets: the link is cut in both directions, so nothing uses the
        // dead handle afterwards.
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
        // Reports the background as erased. Render covers the whole client area, and erasing first
        // would flash.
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
    case WM_LBUTTONDOWN:
        // The coordinates are read as signed numbers: with the mouse captured, the pointer can be
        // left of or above the window.
        OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_LBUTTON) != 0);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture ends a pan, since the button's release may never arrive here.
        m_bMouseDown = false;
        m_bDragging = false;
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            CancelTool();
            ClosePopup();
        } else if (wParam == VK_ADD || wParam == VK_OEM_PLUS) {
            ZoomBy(1, -1, -1);
        } else if (wParam == VK_SUBTRACT || wParam == VK_OEM_MINUS) {
            ZoomBy(-1, -1, -1);
        }
        return 0;
    case WM_GETDLGCODE:
        // In a dialog, Escape would otherwise go to the dialog and not cancel the tool.
        return DLGC_WANTALLKEYS;
    case WM_DESTROY:
        ClosePopup();
        if (m_hTooltip)
            DestroyWindow(m_hTooltip);
        m_hTooltip = nullptr;
        return 0;
    case WM_GB_DESTROY:
        // A window can only be destroyed by the thread that created it, so other threads ask
        // through this message.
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
    // Without a bitmap nothing is drawn, but a memory DC that was created still has to be freed.
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    CMapPainter painter(*m_pMap);
    painter.Paint(memory, width, height, m_preview, m_nActiveTool);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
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

void CMapWindow::OnLButtonDown(int x, int y)
{
    SetFocus(m_hWnd);
    // Keeps moves and the release coming here when the pointer leaves the window during a drag.
    SetCapture(m_hWnd);
    m_bMouseDown = true;
    m_bDragging = false;
    m_ptDown = POINT{x, y};
    m_ptLast = m_ptDown;
    {
        CAutoLock lock(&m_pMap->GetLock());
        // A button acts only on release, and only if the pointer is still on it; OnLButtonUp
        // compares against this value.
        m_nPressedButton = CMapToolbar::HitTest(CMapToolbar::Layout(*m_pMap, m_pMap->Viewport().GetWidth()), x, y);
    }
    if (m_nPressedButton)
        return;
    if (m_nActiveTool == CMapToolbar::kAreaRectangle || m_nActiveTool == CMapToolbar::kAreaQuery ||
        m_nActiveTool == CMapToolbar::kAreaCircle) {
        m_preview.tool = m_nActiveTool;
        // Both corners start at the pressed point; the second then follows the pointer in
        // OnMouseMove.
        m_preview.points.assign(2, m_ptDown);
        m_pMap->Invalidate();
    }
}

void CMapWindow::OnMouseMove(int x, int y, bool buttonDown)
{
    UpdateTooltip(x, y);
    // Comes before the check for a held button, because a polygon's loose end follows the pointer
    // between clicks.
    if (m_nActiveTool == CMapToolbar::kPolygon && !m_preview.points.empty()) {
        m_preview.points.back() = POINT{x, y};
        m_pMap->Invalidate();
    }
    if (!m_bMouseDown || !buttonDown || m_nPressedButton)
        return;
    if (m_preview.tool && m_preview.tool != CMapToolbar::kPolygon && m_preview.points.size() == 2) {
        m_preview.points[1] = POINT{x, y};
        m_pMap->Invalidate();
        return;
    }
    if (m_nActiveTool)
        return;
    // A move of 4 pixels is still a click, 5 starts a pan. Once started, the pan goes on even if
    // the pointer comes back.
    if (!m_bDragging && (std::abs(x - m_ptDown.x) > kClickSlop || std::abs(y - m_ptDown.y) > kClickSlop))
        m_bDragging = true;
    if (m_bDragging) {
        {
            CAutoLock lock(&m_pMap->GetLock());
            // On the first step m_ptLast is still the pressed point, so the pixels spent on the
            // slop are panned too and the map stays under the pointer.
            m_pMap->Viewport().PanBy(x - m_ptLast.x, y - m_ptLast.y);
        }
        m_ptLast = POINT{x, y};
        m_pMap->Invalidate();
    }
}

// Decides what the press was, in this order: a toolbar button, a pan, a dragged area, a tool's
// click, and last a plain click that may open a popup.
void CMapWindow::OnLButtonUp(int x, int y)
{
    // Copied before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so clears the mouse
    // state.
    bool wasDown = m_bMouseDown;
    bool dragged = m_bDragging;
    int pressed = m_nPressedButton;
    m_bMouseDown = false;
    m_bDragging = false;
    m_nPressedButton = 0;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // The release after a double click usually ends here. The double-click message replaces the
    // second press, so no press is recorded, and the release must not add a corner or open a
    // popup.
    if (!wasDown)
        return;
    if (pressed) {
        int under = 0;
        {
            CAutoLock lock(&m_pMap->GetLock());
            under = CMapToolbar::HitTest(CMapToolbar::Layout(*m_pMap, m_pMap->Viewport().GetWidth()), x, y);
        }
        if (under == pressed)
            OnButton(pressed);
        return;
    }
    if (dragged)
        return;
    if (m_preview.tool && m_preview.tool != CMapToolbar::kPolygon) {
        FinishDrag(x, y);
        return;
    }
    if (m_nActiveTool) {
        OnToolClick(x, y);
        return;
    }
    OpenPopupAt(x, y);
}

// Finishes a polygon, does nothing for the other tools, and otherwise zooms in one level about the
// pointer.
void CMapWindow::OnLButtonDblClk(int x, int y)
{
    if (m_nActiveTool == CMapToolbar::kPolygon) {
        FinishPolygon();
        return;
    }
    if (m_nActiveTool)
        return;
    int button = 0;
    {
        CAutoLock lock(&m_pMap->GetLock());
        button = CMapToolbar::HitTest(CMapToolbar::Layout(*m_pMap, m_pMap->Viewport().GetWidth()), x, y);
    }
    if (button)
        OnLButtonDown(x, y);  // a fast second click on a button is a click
    else
        ZoomBy(1, x, y);
}

// With a tool active, a right click only cancels it. Otherwise the nearest placed vehicle within
// 12 pixels opens its menu.
void CMapWindow::OnRButtonUp(int x, int y)
{
    if (m_nActiveTool) {
        CancelTool();
        return;
    }
    // Only the vehicle's key leaves the locked block; ShowVehicleMenu looks it up again.
    void* hit = nullptr;
    {
        CAutoLock lock(&m_pMap->GetLock());
        // Squared distances are compared, which saves the square root: the limit is 12 * 12 = 144.
        double best = kHitRadius * kHitRadius;
        for (const auto& entry : m_pMap->Layers().vehicles) {
            if (!entry.second.placed)
                continue;
            double vx = 0, vy = 0;
            m_pMap->Viewport().ToScreen(entry.second.longitude, entry.second.latitude, vx, vy);
            double d = (vx - x) * (vx - x) + (vy - y) * (vy - y);
            if (d <= best) {
                best = d;
                hit = entry.first;
            }
        }
    }
    if (hit)
        ShowVehicleMenu(hit, x, y);
    else
        // The host's map-type menu, as the toolbar's map-type button opens it: one menu, in its words.
        m_pMap->FireMapMarker(6, L"", L"", L"");
}

void CMapWindow::OnMouseWheel(int delta, int screenX, int screenY)
{
    POINT point = {screenX, screenY};
    // The wheel message carries screen coordinates, unlike the other mouse messages.
    ScreenToClient(m_hWnd, &point);
    // One message is one zoom level, however large its delta.
    ZoomBy(delta > 0 ? 1 : -1, point.x, point.y);
}

// A negative x or y stands for the middle of the window, as the keys and zoom buttons pass it. The
// viewport limits the zoom, so a step past either end leaves the view where it is.
void CMapWindow::ZoomBy(int steps, double x, double y)
{
    {
        CAutoLock lock(&m_pMap->GetLock());
        CMapViewport& view = m_pMap->Viewport();
        if (x < 0 || y < 0) {
            x = view.GetWidth() / 2.0;
            y = view.GetHeight() / 2.0;
        }
        view.ZoomAbout(view.GetZoom() + steps, x, y);
    }
    m_pMap->Invalidate();
}

// The first argument of FireMapMarker tells the host what happened: 1 a fixed position, 2 a
// rectangle or circle, 3 a polygon, 4 an area query, 5 full screen, 6 map type, 7 start view.
void CMapWindow::OnButton(int button)
{
    switch (button) {
    case CMapToolbar::kZoomIn:
        ZoomBy(1, -1, -1);
        return;
    case CMapToolbar::kZoomOut:
        ZoomBy(-1, -1, -1);
        return;
    case CMapToolbar::kFixedPosition:
    case CMapToolbar::kAreaRectangle:
    case CMapToolbar::kAreaCircle:
    case CMapToolbar::kPolygon:
    case CMapToolbar::kAreaQuery: {
        // Read before CancelTool clears the active tool. Pressing the active tool's button again
        // therefore switches it off, and pressing another one changes tools.
        bool same = m_nActiveTool == button;
        CancelTool();
        if (!same)
            m_nActiveTool = button;
        m_pMap->Invalidate();
        return;
    }
    case CMapToolbar::kFullScreen:
        CancelTool();
        m_pMap->FireMapMarker(5, L"", L"", L"");
        return;
    case CMapToolbar::kStartView: {
        double lon = 0, lat = 0;
        int zoom = 0;
        {
            CAutoLock lock(&m_pMap->GetLock());
            m_pMap->Viewport().GetCentre(lon, lat);
            zoom = m_pMap->Viewport().GetZoom();
        }
        CancelTool();
        m_pMap->FireMapMarker(7, FormatDegrees(lon).c_str(), FormatDegrees(lat).c_str(), std::to_wstring(zoom).c_str());
        return;
    }
    case CMapToolbar::kMapType:
        CancelTool();
        m_pMap->FireMapMarker(6, L"", L"", L"");
        return;
    default:
        // The side pane's button only shows the pane's state: the host owns the pane.
        return;
    }
}

void CMapWindow::OnToolClick(int x, int y)
{
    if (m_nActiveTool == CMapToolbar::kFixedPosition) {
        double lon = 0, lat = 0;
        {
            CAutoLock lock(&m_pMap->GetLock());
            m_pMap->Viewport().FromScreen(x, y, lon, lat);
        }
        // The tool is put away before the callback, so the host finds the map without an active
        // tool.
        CancelTool();
        m_pMap->FireMapMarker(1, FormatDegrees(lon).c_str(), FormatDegrees(lat).c_str(), L"");
        return;
    }
    if (m_nActiveTool == CMapToolbar::kPolygon) {
        // The last point follows the pointer; a click fixes it and starts the next.
        if (m_preview.points.empty()) {
            m_preview.tool = CMapToolbar::kPolygon;
            m_preview.points.push_back(POINT{x, y});
        } else {
            m_preview.points.back() = POINT{x, y};
        }
        // After the first click the list holds P1 twice, the second copy being the loose end. A
        // second click turns it into P1, P2, P2.
        m_preview.points.push_back(POINT{x, y});
        m_pMap->Invalidate();
    }
}

// Turns the dragged shape into corners in window pixels and sends them. The tool and the pressed
// point are copied first, because resetting the preview clears both.
void CMapWindow::FinishDrag(int x, int y)
{
    int tool = m_preview.tool;
    POINT a = m_preview.points.front(), b = POINT{x, y};
    m_preview = CToolPreview();
    m_pMap->Invalidate();
    // Both sides must be under 3 pixels to be ignored: 2 by 2 is dropped, 20 by 1 is sent.
    if (std::abs(b.x - a.x) < 3 && std::abs(b.y - a.y) < 3)
        return;  // a click, not an area: the tool stays ready
    std::vector<POINT> corners;
    if (tool == CMapToolbar::kAreaCircle) {
        // The pressed point is the centre and the release lies on the rim. From (100, 100) to
        // (130, 140) the radius is 50; the first corner is the top one, (100, 50), and the sixth
        // is (150, 100), going clockwise.
        double radius = std::hypot(b.x - a.x, b.y - a.y);
        for (int i = 0; i < kCircleRimPoints; ++i) {
            double angle = 2 * 3.14159265358979323846 * i / kCircleRimPoints;
            corners.push_back(POINT{static_cast<LONG>(std::lround(a.x + radius * std::sin(angle))),
                                    static_cast<LONG>(std::lround(a.y - radius * std::cos(angle)))});
        }
    } else {
        LONG left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y),
             bottom = std::max(a.y, b.y);
        corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    }
    m_nActiveTool = 0;
    SendArea(tool == CMapToolbar::kAreaQuery ? 4 : 2, corners);
}

void CMapWindow::FinishPolygon()
{
    // Works on a copy, so that with too few corners the drawing goes on unchanged. With three
    // corners clicked, the last by the double click, the list is P1, P2, P3, P3 and the repeated
    // end is removed.
    std::vector<POINT> corners = m_preview.points;
    // The double click's own points repeat the last corner.
    while (corners.size() >= 2 && corners[corners.size() - 1].x == corners[corners.size() - 2].x &&
           corners[corners.size() - 1].y == corners[corners.size() - 2].y)
        corners.pop_back();
    if (corners.size() < 3)
        return;
    CancelTool();
    SendArea(3, corners);
}

// Converts all corners under one hold of the lock, so that they belong to the same view even if
// another thread moves the map. Corners above or below the world get the latitude of its edge.
void CMapWindow::SendArea(int kind, const std::vector<POINT>& corners)
{
    std::vector<std::pair<double, double>> positions;
    {
        CAutoLock lock(&m_pMap->GetLock());
        for (const POINT& p : corners) {
            double lon = 0, lat = 0;
            m_pMap->Viewport().FromScreen(p.x, p.y, lon, lat);
            positions.push_back(std::make_pair(lon, lat));
        }
    }
    std::wstring lons, lats;
    BuildCornerLists(positions, lons, lats);
    m_pMap->Invalidate();
    m_pMap->FireMapMarker(kind, lons.c_str(), lats.c_str(), ColourText(kToolColour).c_str());
}

// Also drops the unfinished shape, so a caller that still needs its points has to copy them first,
// as FinishPolygon does.
void CMapWindow::CancelTool()
{
    m_nActiveTool = 0;
    m_preview = CToolPreview();
    m_pMap->Invalidate();
}

// The popup object is kept for the next click; OpenPopupAt creates it when first needed.
void CMapWindow::ClosePopup()
{
    if (m_pPopup)
        m_pPopup->Close();
}

// The topmost thing under the pointer opens its popup: a vehicle, a track marker, a pin, then an area.
void CMapWindow::OpenPopupAt(int x, int y)
{
    // Text and title are copied out under the lock, so the popup can be shown after it is
    // released.
    std::wstring html, title;
    bool found = false, vehicle = false;
    {
        CAutoLock lock(&m_pMap->GetLock());
        const CMapViewport& view = m_pMap->Viewport();
        CMapLayers& layers = m_pMap->Layers();
        double best = kHitRadius * kHitRadius;
        // Keeps the nearest candidate within the hit radius; on equal distance the later one wins.
        // dy moves the spot that takes the click up or down from the drawn position.
        auto consider = [&](double lon, double lat, double dy, const std::wstring& popup, const std::wstring& name) {
            double px = 0, py = 0;
            view.ToScreen(lon, lat, px, py);
            py += dy;
            double d = (px - x) * (px - x) + (py - y) * (py - y);
            if (d <= best) {
                best = d;
                html = popup;
                title = name;
                found = true;
            }
        };
        for (const auto& entry : layers.vehicles) {
            if (entry.second.placed)
                consider(entry.second.longitude, entry.second.latitude, 0, entry.second.popupHtml, entry.second.name);
        }
        // Set before the other kinds are tried, so it is true only for a vehicle; the popup is
        // told which it is.
        vehicle = found;
        if (!found) {
            for (const auto& track : layers.tracks) {
                for (const auto& marker : track.second.markers) {
                    if (marker.second.updated)
                        consider(marker.second.longitude, marker.second.latitude, 0, marker.second.popupHtml,
                                 marker.second.name);
                }
            }
        }
        if (!found) {
            for (const auto& entry : layers.markers) {
                // A pin's head stands above its point.
                if (entry.second.updated && entry.second.shapeKind == 1)
                    consider(entry.second.longitudes[0], entry.second.latitudes[0], -18, entry.second.popupHtml,
                             entry.second.name);
            }
        }
        if (!found) {
            for (const auto& entry : layers.markers) {
                const CMapMarker& m = entry.second;
                if (!m.updated || m.shapeKind == 1 || m.longitudes.size() < 3)
                    continue;
                std::vector<POINT> polygon;
                for (size_t i = 0; i < m.longitudes.size(); ++i) {
                    double px = 0, py = 0;
                    view.ToScreen(m.longitudes[i], m.latitudes[i], px, py);
                    polygon.push_back(POINT{static_cast<LONG>(px), static_cast<LONG>(py)});
                }
                // The loop does not stop at the first hit: where areas overlap, the last one in
                // the map's order gives the popup.
                if (InsidePolygon(polygon, x, y)) {
                    html = m.popupHtml;
                    title = m.name;
                    found = true;
                }
            }
        }
    }
    // A click on empty map closes the open popup.
    if (!found) {
        ClosePopup();
        return;
    }
    if (!m_pPopup)
        m_pPopup.reset(new CPopupWnd());
    POINT screen = {x, y};
    ClientToScreen(m_hWnd, &screen);
    m_pPopup->Show(m_hWnd, screen, html, title, vehicle);
}

void CMapWindow::ShowVehicleMenu(void* vehicle, int x, int y)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    {
        CAutoLock lock(&m_pMap->GetLock());
        // The vehicle may have been removed since the click was matched; the menu then stays empty
        // and is not shown.
        auto it = m_pMap->Layers().vehicles.find(vehicle);
        if (it != m_pMap->Layers().vehicles.end()) {
            for (const auto& entry : it->second.menu) {
                const CVehicleMenuEntry& top = entry.second;
                UINT group = static_cast<UINT>(entry.first);
                if (!top.hasItems) {
                    // An entry without a submenu reports item 0 of its group.
                    AppendMenuW(menu, MF_STRING, kMenuBase + group * 256, top.text.c_str());
                    continue;
                }
                HMENU sub = CreatePopupMenu();
                if (!sub)
                    continue;
                for (const auto& item : top.items)
                    AppendMenuW(sub, MF_STRING, kMenuBase + group * 256 + static_cast<UINT>(item.first),
                                item.second.c_str());
                // Attaching the submenu hands it over: DestroyMenu on the main menu frees it too.
                // A submenu without items is shown greyed.
                AppendMenuW(menu, MF_POPUP | (top.items.empty() ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(sub),
                            top.text.c_str());
            }
        }
    }
    if (GetMenuItemCount(menu) <= 0) {
        DestroyMenu(menu);
        return;
    }
    POINT screen = {x, y};
    ClientToScreen(m_hWnd, &screen);
    // The menu runs its own message loop, so the window keeps painting while it is open; the lock
    // must not be held here. The chosen command is returned directly, 0 if the user picked
    // nothing.
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen >= kMenuBase && chosen < kMapTypeBase) {
        // Undoes the numbering: group 2, item 3 was added as 516, and 515 splits into 2 and 3
        // again. This holds while items stay below 256.
        UINT value = chosen - kMenuBase;
        m_pMap->FireClickMenu(vehicle, static_cast<int>(value / 256), static_cast<int>(value % 256));
    }
}

void CMapWindow::UpdateTooltip(int x, int y)
{
    if (!m_hTooltip)
        return;
    // Off the buttons these values stay as they are, and the empty rectangle leaves the tooltip no
    // place to appear.
    int button = 0;
    RECT rect = {0, 0, 0, 0};
    {
        CAutoLock lock(&m_pMap->GetLock());
        for (const auto& placed : CMapToolbar::Layout(*m_pMap, m_pMap->Viewport().GetWidth())) {
            POINT point = {x, y};
            if (PtInRect(&placed.rect, point)) {
                button = placed.button;
                rect = placed.rect;
            }
        }
    }
    // Mouse moves arrive constantly; the tooltip is only updated when the button under the pointer
    // changes.
    if (button == m_nTooltipButton)
        return;
    m_nTooltipButton = button;
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_hWnd;
    tool.uId = 1;
    tool.rect = rect;
    // A local string, because the structure wants a writable pointer that stays valid until both
    // messages have returned.
    std::wstring tip = CMapToolbar::Tooltip(button);
    tool.lpszText = &tip[0];
    SendMessageW(m_hTooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}
