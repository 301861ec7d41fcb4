// DWDrawYUV420 throughput per draw mode: D1 and 720p pictures into a window of the picture's size,
// frames per second and process CPU time per frame (DirectDraw's own threads included), beside the
// YV12 to RGB24 conversion alone as the reference.
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <vector>
#include "directdraw.h"
#include "pixelcast.h"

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

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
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
}

int main()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VxPixelcastBench";
    RegisterClassW(&wc);
    const Size sizes[] = {{"D1", 720, 576, 300}, {"720p", 1280, 720, 200}};
    const char* modes[] = {"YV12", "UYVY", "RGB565", "GDI"};
    printf("%-5s %-7s %8s %12s %14s\n", "size", "mode", "frames", "frames/s", "CPU ms/frame");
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
        // The reference: the GDI mode's conversion alone, into memory, with no window.
        {
            const int stride = (s.width * 3 + 3) & ~3;
            std::vector<uint8_t> rgb(static_cast<size_t>(stride) * s.height);
            double cpu0 = CpuSeconds();
            LARGE_INTEGER frequency, t0, t1;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&t0);
            for (int f = 0; f < s.frames; ++f) {
                int i = f % 8;
                PIXELCAST_yv12_to_rgb24_c(rgb.data(), stride, ys[i].data(), us[i].data(), vs[i].data(), s.width, cw,
                                          s.width, -s.height);
            }
            QueryPerformanceCounter(&t1);
            double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart;
            printf("%-5s %-7s %8d %12.1f %14.2f   (conversion only)\n", s.name, "yv12rgb", s.frames, s.frames / seconds,
                   (CpuSeconds() - cpu0) * 1000.0 / s.frames);
        }
        for (int mode = 0; mode < 4; ++mode) {
            HWND window = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, s.width, s.height,
                                          nullptr, nullptr, wc.hInstance, nullptr);
            Pump();
            CDirectDraw* draw = nullptr;
            PIXELCAST_DWOpenDraw(&draw);
            draw->TestHook().nForceMode = mode;
            PIXELCAST_DWSetHwnd(draw, window);
            PIXELCAST_DWInitDraw(draw, s.width, s.height);
            if (draw->GetDrawMode() != mode) {
                printf("%-5s %-7s (mode not available here)\n", s.name, modes[mode]);
            } else {
                PIXELCAST_DWDrawYUV420(draw, ys[0].data(), s.width, us[0].data(), vs[0].data(), cw, 0, 0, 0);
                double cpu0 = CpuSeconds();
                LARGE_INTEGER frequency, t0, t1;
                QueryPerformanceFrequency(&frequency);
                QueryPerformanceCounter(&t0);
                for (int f = 0; f < s.frames; ++f) {
                    int i = f % 8;
                    PIXELCAST_DWDrawYUV420(draw, ys[i].data(), s.width, us[i].data(), vs[i].data(), cw, 0, f, 0);
                    if (f % 16 == 0)
                        Pump();
                }
                QueryPerformanceCounter(&t1);
                double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart;
                double cpu = CpuSeconds() - cpu0;
                printf("%-5s %-7s %8d %12.1f %14.2f\n", s.name, modes[mode], s.frames, s.frames / seconds,
                       cpu * 1000.0 / s.frames);
            }
            PIXELCAST_DWCloseDraw(draw);
            DestroyWindow(window);
            Pump();
        }
    }
    return 0;
}
