// The panel library carries its own copy of the window layer. Loaded into a host built on the layer,
// it must leave the host's copy alone: the host's application, resource handle, window map, creation
// hook and pre-translation stay the host's while the panel is made, exchanges and takes keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include "cwinapp.h"
#include "cwnd.h"
#include "tunedeck.h"

namespace {

class CHostWnd : public CWnd {
public:
    int m_nPreTranslated = 0;
    BOOL PreTranslateMessage(MSG*) override
    {
        ++m_nPreTranslated;
        return FALSE;
    }
};

// A window the host makes while an exchange runs, as its wait dialog does.
class CWaitWnd : public CWnd {
public:
    int m_nCreated = 0;
    int OnCreate(LPCREATESTRUCTW create) override
    {
        ++m_nCreated;
        return CWnd::OnCreate(create);
    }
};

struct HostSide {
    CWaitWnd* pWait = nullptr;
    int nExchanges = 0;
};

int __stdcall HostExchange(int mode, TransparentData*, TransparentData*, void* user)
{
    HostSide& side = *static_cast<HostSide*>(user);
    ++side.nExchanges;
    if (side.pWait && !side.pWait->m_hWnd)
        side.pWait->CreateEx(0, nullptr, L"wait", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    return 0;
}

TEST(TunedeckHostLayer, TheHostsCopyOfTheLayerIsLeftAlone)
{
    CWinApp hostApp(L"host");
    const HINSTANCE hostResources = AfxGetResourceHandle();
    HMODULE module = LoadLibraryW(L"tunedeck_5.dll");
    ASSERT_NE(module, nullptr);
    auto display = reinterpret_cast<HWND(__stdcall*)(HWND, const char*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MDVR_DisplayConfig")));
    auto setConfig = reinterpret_cast<int(__stdcall*)(ConfigExchangeCallback, ConfigFileCallback, void*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MDVR_SetConfigFunction")));
    auto preTranslate = reinterpret_cast<int(__stdcall*)(MSG*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "MDVR_DllPreTranslateMessage")));
    ASSERT_TRUE(display && setConfig && preTranslate);
    EXPECT_EQ(AfxGetApp(), &hostApp);

    CHostWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 820, 610, nullptr, nullptr));
    CWaitWnd wait;
    HostSide side;
    side.pWait = &wait;
    setConfig(HostExchange, nullptr, &side);
    HWND panel = display(host.m_hWnd, "");
    ASSERT_NE(panel, nullptr);

    // The wait window made by the host during the panel's first read is the host's object.
    EXPECT_GE(side.nExchanges, 1);
    ASSERT_NE(wait.m_hWnd, nullptr);
    EXPECT_EQ(wait.m_nCreated, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(wait.m_hWnd), &wait);
    // The panel's windows are not in the host's map; the host's are still there.
    EXPECT_EQ(CWnd::FromHandlePermanent(panel), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(host.m_hWnd), &host);
    EXPECT_EQ(AfxGetApp(), &hostApp);
    EXPECT_EQ(CWinThread::GetCurrent(), &hostApp);
    EXPECT_EQ(AfxGetResourceHandle(), hostResources);

    // Keys: the panel's filter never walks the host's windows; the host's walk still reaches them.
    MSG tab = {host.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(preTranslate(&tab), 0);
    EXPECT_EQ(host.m_nPreTranslated, 0);
    HWND tree = GetDlgItem(panel, 2000);
    ASSERT_NE(tree, nullptr);
    MSG toPanel = {tree, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(&toPanel));
    EXPECT_EQ(host.m_nPreTranslated, 1);
    EXPECT_EQ(CWinThread::GetCurrent(), &hostApp);

    wait.DestroyWindow();
    host.DestroyWindow();
    EXPECT_FALSE(IsWindow(panel));
    FreeLibrary(module);
    EXPECT_EQ(AfxGetApp(), &hostApp);
}

}  // namespace
