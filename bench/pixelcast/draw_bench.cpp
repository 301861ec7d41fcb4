// DWDrawYUV420 throughput per draw mode: CIF, D1 and 720p pictures into a window of the picture's
// size, and in the GDI mode also into a cell of an 8x8 grid on 1280x1024 (160x128), beside the YV12
// to RGB24 conversion alone into memory (the GDI mode's own conversion) as the reference, measured in
// the same runs. Each draw is counted when it answered 0 and, in the GDI mode, left a picture of the
// size it is shown at; a row whose count falls short of the frames asked is marked SHORT and the
// program ends with 1. The object, its surfaces and a first picture are made before
// the timed window. Prints frames per second as min / median / max over the runs, the median's
// ratio to the reference, and process CPU time per frame (DirectDraw's own threads included).
// Usage: bench_pixelcast [runs]
#include <windows.h>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "directdraw.h"
#include "pixelcast.h"
#include "benchutil.h"

namespace {
struct Size {
    const char* name;
    int width, height, frames;
};

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& f) {
        return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    return value(kernel) + value(user);
}

// A moving gradient, so no frame is the same as the one before.
void FillFrame(std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v, int width, int height,
               int frame)
{
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            y[static_cast<size_t>(row) * width + col] = static_cast<uint8_t>(col + row + frame * 4);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int row = 0; row < ch; ++row)
        for (int col = 0; col < cw; ++col) {
            u[static_cast<size_t>(row) * cw + col] = static_cast<uint8_t>(col + frame);
            v[static_cast<size_t>(row) * cw + col] = static_cast<uint8_t>(row - frame);
        }
}

struct Figures {
    std::vector<double> fps;
    double cpuMs = 0;  // summed over the runs, per frame
    long long asked = 0;
    long long done = 0;  // drawn, and at the size shown where that can be read
};

// The GDI mode's drawing area is 2 pixels short of the window on each axis; smaller than the
// picture, the picture is converted to that size, else it is kept whole.
bool DrawnAtShownSize(CDirectDraw* draw, int windowWidth, int windowHeight)
{
    if (draw->GetDrawMode() != PIXELCAST_MODE_GDI)
        return true;
    BITMAP bitmap = {};
    if (!GetObjectW(GetCurrentObject(draw->GetGdiPictureDC(), OBJ_BITMAP), sizeof(bitmap), &bitmap))
        return false;
    const bool smaller = windowWidth < draw->GetPictureWidth() || windowHeight < draw->GetPictureHeight();
    return smaller ? bitmap.bmWidth == windowWidth - 2 && bitmap.bmHeight == windowHeight - 2
                   : bitmap.bmWidth == draw->GetPictureWidth() && bitmap.bmHeight == draw->GetPictureHeight();
}

bool g_short = false;

template <typename Draw>
void Measure(Figures& figures, int frames, Draw draw)
{
    const double cpu0 = CpuSeconds();
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    for (int f = 0; f < frames; ++f)
        draw(f);
    QueryPerformanceCounter(&t1);
    const double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart;
    figures.fps.push_back(frames / seconds);
    figures.cpuMs += (CpuSeconds() - cpu0) * 1000.0 / frames;
}

void PrintRow(const char* size, const char* mode, int frames, const Figures& f, double reference)
{
    const auto [low, high] = std::minmax_element(f.fps.begin(), f.fps.end());
    const bool shortRow = f.asked > 0 && f.done < f.asked;
    g_short = g_short || shortRow;
    printf("%-5s %-8s %7d %9.1f %9.1f %9.1f %7.2f %9.2f", size, mode, frames, *low, Median(f.fps), *high,
           Median(f.fps) / reference, f.cpuMs / f.fps.size());
    if (f.asked > 0)
        printf("  drawn %lld of %lld%s", f.done, f.asked, shortRow ? " SHORT" : "");
    printf("\n");
}

void PrintFigures(const char* size, const char* mode, const Figures& f)
{
    char what[64];
    snprintf(what, sizeof(what), "%s %s", size, mode);
    PrintFigure("pixelcast", what, "frames/s", f.fps);
}
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxPixelcastBench";
    RegisterClassW(&wc);
    const Size sizes[] = {{"CIF", 352, 288, 600}, {"D1", 720, 576, 300}, {"720p", 1280, 720, 200}};
    const char* modes[] = {"YV12", "UYVY", "RGB565", "GDI", "GDI cell"};
    const int kCellWidth = 160, kCellHeight = 128;
    printf("%d runs; frames/s min / median / max, the median's ratio to the conversion alone, CPU ms per frame\n",
           runs);
    printf("%-5s %-8s %7s %9s %9s %9s %7s %9s\n", "size", "mode", "frames", "min", "median", "max", "ratio", "CPU ms");
    for (const Size& s : sizes) {
        const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
        std::vector<uint8_t> y(static_cast<size_t>(s.width) * s.height), u(static_cast<size_t>(cw) * ch),
            v(static_cast<size_t>(cw) * ch);
        // A few pictures made up front, so the bench measures drawing rather than filling.
        std::vector<std::vector<uint8_t>> ys, us, vs;
        for (int f = 0; f < 8; ++f) {
            FillFrame(y, u, v, s.width, s.height, f);
            ys.push_back(y);
            us.push_back(u);
            vs.push_back(v);
        }
        const int stride = (s.width * 3 + 3) & ~3;
        std::vector<uint8_t> rgb(static_cast<size_t>(stride) * s.height);
        // Every mode's object made first, each with its own window, and drawn once; the last is the
        // GDI mode in a grid cell.
        HWND windows[5] = {};
        CDirectDraw* draws[5] = {};
        int windowWidths[5], windowHeights[5];
        for (int mode = 0; mode < 5; ++mode) {
            const bool cell = mode == 4;
            windowWidths[mode] = cell ? kCellWidth : s.width;
            windowHeights[mode] = cell ? kCellHeight : s.height;
            windows[mode] = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                            windowWidths[mode], windowHeights[mode], nullptr, nullptr, wc.hInstance,
                                            nullptr);
            Pump();
            PIXELCAST_DWOpenDraw(&draws[mode]);
            draws[mode]->TestHook().nForceMode = cell ? PIXELCAST_MODE_GDI : mode;
            PIXELCAST_DWSetHwnd(draws[mode], windows[mode]);
            PIXELCAST_DWInitDraw(draws[mode], s.width, s.height);
            PIXELCAST_DWDrawYUV420(draws[mode], ys[0].data(), s.width, us[0].data(), vs[0].data(), cw, 0, 0, 0);
        }
        auto modeOf = [](int row) { return row == 4 ? PIXELCAST_MODE_GDI : row; };
        Figures reference, drawn[5];
        for (int run = 0; run < runs; ++run) {
            Measure(reference, s.frames, [&](int f) {
                const int i = f % 8;
                PIXELCAST_yv12_to_rgb24_c(rgb.data(), stride, ys[i].data(), us[i].data(), vs[i].data(), s.width, cw,
                                          s.width, -s.height);
            });
            for (int mode = 0; mode < 5; ++mode) {
                if (draws[mode]->GetDrawMode() != modeOf(mode))
                    continue;
                Measure(drawn[mode], s.frames, [&](int f) {
                    const int i = f % 8;
                    ++drawn[mode].asked;
                    if (PIXELCAST_DWDrawYUV420(draws[mode], ys[i].data(), s.width, us[i].data(), vs[i].data(), cw, 0, f,
                                               0) == 0 &&
                        DrawnAtShownSize(draws[mode], windowWidths[mode], windowHeights[mode]))
                        ++drawn[mode].done;
                    if (f % 16 == 0)
                        Pump();
                });
            }
        }
        const double base = Median(reference.fps);
        PrintRow(s.name, "convert", s.frames, reference, base);
        for (int mode = 0; mode < 5; ++mode) {
            if (draws[mode]->GetDrawMode() != modeOf(mode))
                printf("%-5s %-8s (mode not available here)\n", s.name, modes[mode]);
            else
                PrintRow(s.name, modes[mode], s.frames, drawn[mode], base);
            PIXELCAST_DWCloseDraw(draws[mode]);
            DestroyWindow(windows[mode]);
        }
        Pump();
        PrintFigures(s.name, "convert (reference)", reference);
        for (int mode = 0; mode < 5; ++mode)
            if (!drawn[mode].fps.empty())
                PrintFigures(s.name, modes[mode], drawn[mode]);
    }
    if (g_short)
        printf("SHORT: a row drew fewer pictures at the size shown than it was given\n");
    return g_short ? 1 : 0;
}
