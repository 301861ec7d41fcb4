#pragma once
// Where the colour bars of bars-cif.h264 are and what colour they decode to (measured once with
// Debian's native ffmpeg: `ffmpeg -i bars-cif.h264 -frames:v 1 -pix_fmt rgb24`).
struct BarSample {
    int x, y;
    int rgb[3];
};
constexpr int kBarsWidth = 352;
constexpr int kBarsHeight = 288;
constexpr BarSample kBarSamples[] = {
    {25, 40, {190, 190, 190}}, {75, 40, {192, 190, 0}},    {125, 40, {0, 190, 189}},
    {175, 40, {0, 188, 0}},    {225, 40, {190, 0, 191}},   {275, 40, {191, 0, 0}},
    {325, 40, {0, 0, 191}},    {75, 260, {255, 255, 255}}, {275, 260, {0, 0, 0}},
};
// Conversion differences (range, rounding, filtering) stay well inside this.
constexpr int kColourTolerance = 20;
