// The floor of a split click under this Wine: a bare Win32 program with the pane's number of cells
// (16 or 64) over a 1280 x 1024 window, each cell a window with a strip and a frame, the frame holding
// a picture that holds a button (4 windows inside each cell, each parent placing its own children when
// its size changes, each window filling itself when painted). A click lays the grid out from n x n to
// the next smaller grid and back (8 -> 4 -> 8 or 4 -> 2 -> 4), three times, with drawing held: one
// batch that moves the windows whose place changes and hides the others, then one repaint, timed to
// the repainted grid.
//   bench_layoutfloor.exe [cells]
// The last line is "floor <cells> <click-median-ms> <min> <max>" for bench/livecells.sh.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const wchar_t kClass[] = L"vxFloorWindow";

void Place(HWND wnd, int x, int y, int w, int h)
{
    SetWindowPos(wnd, nullptr, x, y, std::max(0, w), std::max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FloorProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        // A cell: strip over frame; a frame: picture inset; a picture: button centred.
        const int w = LOWORD(lParam), h = HIWORD(lParam);
        const int kind = static_cast<int>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        HWND first = GetWindow(wnd, GW_CHILD);
        if (kind == 1 && first) {
            HWND second = GetWindow(first, GW_HWNDNEXT);
            Place(first, 0, 0, w, 24);
            if (second)
                Place(second, 0, 23, w, h - 23);
        } else if (kind == 2 && first) {
            Place(first, 4, 4, w - 8, h - 8);
        } else if (kind == 3 && first) {
            Place(first, (w - 32) / 2, (h - 32) / 2, 32, 32);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT client;
        GetClientRect(wnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
        EndPaint(wnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

HWND Make(HWND parent, int kind, DWORD style)
{
    HWND wnd = CreateWindowExW(0, kClass, L"", style, 0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, kind);
    return wnd;
}

// The grid's rectangles over the area: n x n cells with the pane's gaps.
std::vector<RECT> Grid(const RECT& area, int n)
{
    std::vector<RECT> rects;
    const int cw = (area.right - area.left) / n, ch = (area.bottom - area.top) / n;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col)
            rects.push_back(RECT{col == 0 ? area.left + 8 : area.left + cw * col + 4,
                                 row == 0 ? area.top + 8 : area.top + ch * row + 4,
                                 area.left + cw * (col + 1) - (col == n - 1 ? 8 : 4),
                                 area.top + ch * (row + 1) - (row == n - 1 ? 8 : 4)});
    return rects;
}

void Layout(HWND pane, const std::vector<HWND>& cells, const std::vector<RECT>& rects)
{
    SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
    HDWP batch = BeginDeferWindowPos(static_cast<int>(cells.size()));
    for (size_t i = 0; i < cells.size() && batch; ++i) {
        RECT now;
        GetWindowRect(cells[i], &now);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&now), 2);
        const bool visible = (GetWindowLongW(cells[i], GWL_STYLE) & WS_VISIBLE) != 0;
        const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
        if (i >= rects.size()) {
            if (visible)
                batch = DeferWindowPos(batch, cells[i], nullptr, 0, 0, 0, 0,
                                       keep | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
            continue;
        }
        const RECT& r = rects[i];
        if (EqualRect(&now, &r) && visible)
            continue;
        batch = DeferWindowPos(batch, cells[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               keep | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_SHOWWINDOW);
    }
    if (batch)
        EndDeferWindowPos(batch);
    SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}

int main(int argc, char** argv)
{
    const int cells = argc > 1 && atoi(argv[1]) == 16 ? 16 : 64;
    const int big = cells == 64 ? 8 : 4, small = big / 2;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FloorProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, kClass, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 1024, nullptr,
                               nullptr, wc.hInstance, nullptr);
    HWND pane = Make(top, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    SetWindowPos(pane, nullptr, 0, 0, 1280, 1024, SWP_NOZORDER);
    std::vector<HWND> grid;
    for (int i = 0; i < cells; ++i) {
        HWND cell = Make(pane, 1, WS_CHILD | WS_CLIPCHILDREN);
        Make(cell, 0, WS_CHILD | WS_VISIBLE);
        HWND frame = Make(cell, 2, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
        HWND picture = Make(frame, 3, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
        Make(picture, 0, WS_CHILD | WS_VISIBLE);
        grid.push_back(cell);
    }
    RECT area;
    GetClientRect(pane, &area);
    area.top += 26;
    const std::vector<RECT> bigGrid = Grid(area, big), smallGrid = Grid(area, small);
    Layout(pane, grid, bigGrid);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> clicks;
    for (int round = 0; round < 3; ++round)
        for (const std::vector<RECT>* rects : {&smallGrid, &bigGrid}) {
            LARGE_INTEGER before, after;
            QueryPerformanceCounter(&before);
            Layout(pane, grid, *rects);
            QueryPerformanceCounter(&after);
            clicks.push_back((after.QuadPart - before.QuadPart) * 1000.0 / frequency.QuadPart);
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    printf("a bare program's split click, %d cells of 4 windows, %dx%d to %dx%d and back: min %.1f ms, median %.1f "
           "ms, max %.1f ms\n",
           cells, big, big, small, small, *std::min_element(clicks.begin(), clicks.end()), Median(clicks),
           *std::max_element(clicks.begin(), clicks.end()));
    printf("floor %d %.2f %.2f %.2f\n", cells, Median(clicks), *std::min_element(clicks.begin(), clicks.end()),
           *std::max_element(clicks.begin(), clicks.end()));
    fflush(stdout);
    DestroyWindow(top);
    return 0;
}
