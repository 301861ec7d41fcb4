// The report library as a host sees it: loaded by file name, exactly its exports, their null rules,
// and one window made, fitted and closed.
#include <gtest/gtest.h>
#include <windows.h>
#include "exportnames.h"
#include "pump.h"
#include "tallybook.h"

namespace {

// Holds the library loaded for one scope. Each test makes its own, so the library is let go again
// when the test ends, even after a failed assertion. Whether the load worked is for the test to
// check through Get.
class CLoadedReport {
public:
    CLoadedReport() : m_module(::LoadLibraryW(L"tallybook.dll")) {}
    ~CLoadedReport()
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }
    HMODULE Get() const { return m_module; }
    // The cast goes through void* because a direct one between unlike function types draws
    // compiler warnings. The caller must name the right signature, as nothing checks it.
    template <typename Fn>
    Fn Bind(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module;
};

typedef int(WINAPI* VoidFn)();
typedef int(WINAPI* TextFn)(const char*);
typedef int(WINAPI* OpenFn)(HWND, void**);
typedef int(WINAPI* HandleFn)(void*);
typedef int(WINAPI* DevListFn)(void*, const GPSDevInfo*, int);

// A popup without border or caption, so its client area is exactly the width and height given; the
// sizes checked later depend on that.
HWND MakeParent(int width, int height)
{
    return ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                             nullptr, nullptr, nullptr, nullptr);
}

TEST(TallybookExports, ExactlyTheElevenNames)
{
    CLoadedReport report;
    ASSERT_NE(report.Get(), nullptr) << ::GetLastError();
    const std::set<std::string> expected = {"REPORT_Initialize",  "REPORT_UnInitialize", "REPORT_SetCompetence",
                                            "REPORT_SetLangPath", "REPORT_SetLangPathW", "REPORT_SetThemePath",
                                            "REPORT_SetCharSet",  "REPORT_OpenHandle",   "REPORT_CloseHandle",
                                            "REPORT_SetDevList",  "REPORT_MoveWnd"};
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(ReadExportNames(report.Get()), expected);
}

TEST(TallybookExports, NullRulesAndOneWindow)
{
    CLoadedReport report;
    ASSERT_NE(report.Get(), nullptr);
    auto initialize = report.Bind<VoidFn>("REPORT_Initialize");
    auto uninitialize = report.Bind<VoidFn>("REPORT_UnInitialize");
    auto open = report.Bind<OpenFn>("REPORT_OpenHandle");
    auto close = report.Bind<HandleFn>("REPORT_CloseHandle");
    auto move = report.Bind<HandleFn>("REPORT_MoveWnd");
    auto devices = report.Bind<DevListFn>("REPORT_SetDevList");
    EXPECT_EQ(initialize(), 0);
    // These three return 0 for null and for a path alike, unlike the window exports below, which
    // refuse null with 1.
    for (const char* name : {"REPORT_SetCompetence", "REPORT_SetLangPath", "REPORT_SetThemePath"}) {
        EXPECT_EQ(report.Bind<TextFn>(name)(nullptr), 0) << name;
        EXPECT_EQ(report.Bind<TextFn>(name)("C:\\x"), 0) << name;
    }
    auto wideLanguage = report.Bind<int(WINAPI*)(const wchar_t*)>("REPORT_SetLangPathW");
    EXPECT_EQ(wideLanguage(nullptr), 0);
    EXPECT_EQ(wideLanguage(L"C:\\x"), 0);
    // The session's text encoding, any value: 0.
    auto charSet = report.Bind<int(WINAPI*)(int)>("REPORT_SetCharSet");
    ASSERT_NE(charSet, nullptr);
    for (int value : {1, 0, -1, 0})
        EXPECT_EQ(charSet(value), 0) << value;

    HWND parent = MakeParent(1000, 600);
    ASSERT_NE(parent, nullptr);
    void* handle = nullptr;
    // Either null argument is enough for a refusal, and no child window may be left behind in the
    // parent.
    EXPECT_EQ(open(nullptr, &handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(::GetWindow(parent, GW_CHILD), nullptr) << "no window for a null parent";
    EXPECT_EQ(open(parent, nullptr), 1);
    EXPECT_EQ(::GetWindow(parent, GW_CHILD), nullptr);
    for (HandleFn fn : {close, move})
        EXPECT_EQ(fn(nullptr), 1);
    EXPECT_EQ(devices(nullptr, nullptr, 0), 1);

    ASSERT_EQ(open(parent, &handle), 0);
    ASSERT_NE(handle, nullptr);
    // The handle given out is the window's own HWND, which lets the test look into it with plain
    // Win32 calls.
    HWND window = static_cast<HWND>(handle);
    EXPECT_EQ(::GetParent(window), parent);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(::GetDlgCtrlID(window), 0);
    // A value the library never handed out is refused, not used.
    EXPECT_EQ(move(parent), 1);
    EXPECT_EQ(devices(parent, nullptr, 0), 1);

    // Zeroed first, so every field not filled in below is empty.
    GPSDevInfo device = {};
    strcpy(device.szIDNO, "10001");
    strcpy(device.szName, "bus");
    EXPECT_EQ(devices(handle, &device, 1), 0);
    // A null list is accepted for a valid handle, even with a count of 5.
    EXPECT_EQ(devices(handle, nullptr, 5), 0);
    EXPECT_EQ(move(handle), 0);
    Pump();
    RECT rect = {};
    ::GetClientRect(window, &rect);
    // The report fills the parent's whole client area; the positions that follow are worked out
    // from this 1000 by 600.
    EXPECT_EQ(rect.right, 1000);
    EXPECT_EQ(rect.bottom, 600);
    HWND list = ::GetDlgItem(window, 5009);
    ASSERT_NE(list, nullptr);
    ::GetWindowRect(list, &rect);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    // The list starts 5 to the right of the 245-wide search panel and ends 5 before the right
    // edge: 1000 - 250 - 5 = 745. From 5 down, a height of 555 ends at 560 and leaves 40 for the
    // paging row.
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right - rect.left, 745);
    EXPECT_EQ(rect.bottom - rect.top, 555) << "down to the paging row";
    EXPECT_TRUE(::IsWindowVisible(list)) << "the user log is the first kind";
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, 5010)));
    HWND panel = nullptr;
    // The panel is recognised by holding both controls, as the report has other children as well.
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, 5006) && ::GetDlgItem(child, 5023))
            panel = child;
    ASSERT_NE(panel, nullptr) << "the search panel";
    ::GetWindowRect(panel, &rect);
    EXPECT_EQ(rect.right - rect.left, 245);
    EXPECT_EQ(rect.bottom - rect.top, 600);

    EXPECT_EQ(close(handle), 0);
    EXPECT_FALSE(::IsWindow(window));
    // The handle is checked again after the window is gone: closing or moving it a second time
    // gives 1.
    EXPECT_EQ(close(handle), 1) << "a closed handle is refused";
    EXPECT_EQ(move(handle), 1);
    EXPECT_EQ(uninitialize(), 0);
    ::DestroyWindow(parent);
}
}  // namespace
