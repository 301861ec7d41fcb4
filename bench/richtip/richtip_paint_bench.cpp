// Repainting a shown tip of about 400 x 300 pixels with the default shadow (blur 7 x 7, darkness 50):
// on a hyperlink hover change (text drawn again) and on a fade step (background shaded again), each
// the median of 5, beside a plain copy of the same size to the same window as the reference. Run
// bench_richtip_paint.exe under Xvfb.
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "cbutton.h"
#include "richtipwnd.h"
#include "benchutil.h"

namespace {
using Clock = std::chrono::steady_clock;
const int kRuns = 5;
const double kLimitMs = 10.0;

std::wstring TipText(int columns, int rows)
{
    std::wstring text = L"<b>Vehicle 1042</b>";
    for (int r = 1; r < rows; ++r) {
        text += L"<br>";
        text += std::wstring(static_cast<size_t>(columns), L'x');
    }
    return text;
}
}  // namespace

int main()
{
    CWnd owner;
    if (!owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr))
        return 1;
    CButton button;
    if (!button.Create(L"tool", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 50), &owner, 1))
        return 1;
    CRichTipWnd tip;
    if (!tip.Create(&owner, FALSE))
        return 1;
    tip.SetDefaultDirection(0);
    tip.SetDefaultBehaviour(CRichTipWnd::kBehaviourForgetOnHide);

    // Grow the text until the body reaches 400 x 300.
    int columns = 10, rows = 5;
    const POINT pt = {80, 80};
    MSG move = {};
    move.hwnd = owner.m_hWnd;
    move.message = WM_MOUSEMOVE;
    for (int attempt = 0; attempt < 40; ++attempt) {
        tip.AddTool(&button, TipText(columns, rows).c_str());
        SetCursorPos(pt.x + attempt % 2, pt.y);
        GetCursorPos(&move.pt);
        tip.RelayEvent(&move);
        tip.SendMessage(WM_TIMER, CRichTipWnd::kShowTimer);
        tip.UpdateWindow();
        const CRect body = tip.GetBodyRect();
        if (body.Width() >= 400 && body.Height() >= 300)
            break;
        if (body.Width() < 400)
            columns += std::max(1, (400 - body.Width()) / 12);
        if (body.Height() < 300)
            rows += std::max(1, (300 - body.Height()) / 20);
        tip.HideTooltip();
    }
    if (!tip.IsWindowVisible()) {
        printf("the tip did not show (does the display move the pointer?)\n");
        return 1;
    }
    const CRect window = tip.GetTipRect();
    printf("Tip body %d x %d, window %d x %d with its anchor strip and shadow\n", tip.GetBodyRect().Width(),
           tip.GetBodyRect().Height(), window.Width(), window.Height());

    // A repaint at the shown transparency (a hovered link, an animation frame, WM_PAINT); a repaint
    // at a new transparency each time (a fade step), which shades the background anew; a plain copy.
    std::vector<double> paints, fades, copies;
    HDC dc = GetDC(tip.m_hWnd);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, window.Width(), window.Height());
    HGDIOBJ old = SelectObject(mem, bitmap);
    tip.PaintTip(nullptr, 0);
    for (int i = 0; i < kRuns; ++i) {
        Clock::time_point a = Clock::now();
        tip.SendMessage(CRichTipWnd::kRepaintMessage, static_cast<WPARAM>(-2), 0);
        GdiFlush();
        Clock::time_point b = Clock::now();
        tip.PaintTip(nullptr, 20 * (1 + i % 4));
        GdiFlush();
        Clock::time_point c = Clock::now();
        BitBlt(dc, 0, 0, window.Width(), window.Height(), mem, 0, 0, SRCCOPY);
        GdiFlush();
        Clock::time_point d = Clock::now();
        paints.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        fades.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        copies.push_back(std::chrono::duration<double, std::milli>(d - c).count());
        tip.PaintTip(nullptr, 0);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(tip.m_hWnd, dc);
    const double paint = Median(paints);
    PrintFigure("richtip", "repaint on a hover change, default shadow", "ms", paints, BenchGoal::Under(kLimitMs));
    PrintFigure("richtip", "fade step: repaint at a new transparency", "ms", fades);
    PrintFigure("richtip", "reference: one copy of the same size", "ms", copies);
    tip.DestroyWindow();
    owner.DestroyWindow();
    return paint < kLimitMs ? 0 : 2;
}
