#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "pluginhost/configpluginmanager.h"
#include "cwinapp.h"
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "core/langconfig.h"
#include "paths.h"
#include "pluginhost/pluginhostdlg.h"
#include "pluginhost/pluginhostres.h"
#include "pluginhost/pluginwrappers.h"
#include "shell/resource.h"
#include "tempfolder.h"
#include "core/useroptions.h"
#include "programresources.h"

namespace {
// The templates come from the program itself, loaded as data.
std::string Log()
{
    char text[16384] = {};
    GetEnvironmentVariableA("VX_PLUGIN_LOG", text, sizeof(text));
    return text;
}

// Steps on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string Narrow(const std::wstring& text)
{
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

// The stand-in libraries are built beside the tests under names of their own; each test copies them
// into its own plug-in folder under the names the hosts look for.
class PluginFolder : public testing::Test {
protected:
    // The log is set to empty and the failure switch is removed, so neither carries over from an
    // earlier test. The folder must be set before a test creates its first host or plug-in.
    void SetUp() override
    {
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        SetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", nullptr);
        SetPluginFolder(folder.Path().c_str());
    }
    void TearDown() override
    {
        // Releasing comes first because Windows keeps the file of a loaded library locked, and the
        // temporary folder is destroyed only after TearDown. This also runs when a test has
        // released the manager itself or has not used it.
        CConfigPluginManager::ReleaseInstance();
        SetPluginFolder(nullptr);
        CFeatureBits::GetInstance().SetMask(0);
    }
    // FALSE lets the copy replace an existing file, so a test can swap the library behind one
    // name, provided the previous one is unloaded by then. A failed assertion here leaves only
    // this function; the calling test goes on.
    void Put(const wchar_t* built, const std::wstring& name)
    {
        ASSERT_TRUE(CopyFileW((std::wstring(GetProgramFolder()) + built).c_str(), folder.File(name).c_str(), FALSE));
    }
    void PutGarbage(const std::wstring& name) { TempFolder::WriteFile(folder.File(name), "not a library"); }
    // Asks by full path, so a library of the same name loaded from elsewhere does not count.
    // GetModuleHandleW adds no reference, so asking does not keep the library loaded.
    bool Loaded(const std::wstring& name) { return GetModuleHandleW(folder.File(name).c_str()) != nullptr; }

    // A new fixture object is made for each test, so this folder starts without the files of other
    // tests.
    TempFolder folder;
};

// A parent for the hosts, as the main window is.
class HostParent {
public:
    HostParent()
    {
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    // Destroying a window destroys its children as well, so a host has to go through DestroyHost
    // before its parent leaves scope.
    ~HostParent() { DestroyWindow(m_hWnd); }
    CWnd* Get() { return CWnd::FromHandle(m_hWnd); }

private:
    HWND m_hWnd;
};

// The caller owns the result and gives it back to DestroyHost; a host whose window could not be
// created is deleted here and gives null. The dialog templates must be available, which is why
// tests declare ProgramResources before calling this. Loading and opening the plug-in is over on
// return, so the log can be compared straight away.
template <class T>
T* MakeHost(HostParent& parent, UINT templateId)
{
    T* host = new T(parent.Get());
    if (!host->Create(templateId, parent.Get())) {
        delete host;
        return nullptr;
    }
    return host;
}

// The window is destroyed while its object still exists to receive the closing messages. After
// both steps the log holds the complete closing sequence.
template <class T>
void DestroyHost(T* host)
{
    host->DestroyWindow();
    delete host;
}
}  // namespace

TEST_F(PluginFolder, ConfigPluginsOnePerFileDefaultSharedRejectedNeverReloaded)
{
    Put(L"vxtest_config.dll", L"tunedeck_default.dll");
    Put(L"vxtest_config.dll", L"tunedeck_0.dll");
    Put(L"vxtest_config.dll", L"tunedeck_5.dll");
    Put(L"vxtest_config_noreq.dll", L"tunedeck_7.dll");
    PutGarbage(L"tunedeck_9.dll");
    CConfigPluginManager& manager = CConfigPluginManager::Instance();

    // Sub-type 0 takes the default library even though a library of its own number exists.
    CConfigPlugin* shared = manager.LoadForDeviceType(0);
    // The same pointer, not just an equal library: sub-types 0, 3 and 4 share one wrapper.
    EXPECT_EQ(manager.LoadForDeviceType(3), shared);
    EXPECT_EQ(manager.LoadForDeviceType(4), shared);
    EXPECT_EQ(std::wstring(shared->GetPath()), folder.File(L"tunedeck_default.dll"));
    EXPECT_FALSE(Loaded(L"tunedeck_0.dll"));
    const std::string language = Narrow(std::wstring(CLangConfig::GetInstance().GetLanguageName()));
    const std::string defaultLang = "tunedeck_default.dll:SetLangPath(" + Narrow(folder.Path()) +
                                    "MDVRConfig\\default\\" + language + ")";
    // The first count checks the exact path and the second that no other was sent: three requests
    // for the shared library give one SetLangPath.
    EXPECT_EQ(Count(Log(), defaultLang), 1u) << Log();
    EXPECT_EQ(Count(Log(), "tunedeck_default.dll:SetLangPath"), 1u);

    CConfigPlugin* own = manager.LoadForDeviceType(5);
    EXPECT_NE(own, shared);
    EXPECT_EQ(Count(Log(), "tunedeck_5.dll:SetLangPath(" + Narrow(folder.Path()) + "MDVRConfig\\5\\" + language + ")"),
              1u);
    EXPECT_EQ(own->GetDisplayWidth(), 640);

    // Without its required export the library is unloaded at once and its empty wrapper kept.
    CConfigPlugin* rejected = manager.LoadForDeviceType(7);
    // Asking again gives the same empty wrapper. The single "attach" below shows that the second
    // request did not try the file again.
    EXPECT_EQ(manager.LoadForDeviceType(7), rejected);
    EXPECT_FALSE(Loaded(L"tunedeck_7.dll"));
    EXPECT_EQ(Count(Log(), "tunedeck_7.dll:attach"), 1u) << "never loaded again";
    EXPECT_EQ(Count(Log(), "tunedeck_7.dll:SetLangPath"), 0u);
    // A file that is no library at all: an empty wrapper as well.
    CConfigPlugin* broken = manager.LoadForDeviceType(9);
    EXPECT_EQ(manager.LoadForDeviceType(9), broken);
    // With no module behind it, a wrapper answers 0 or null itself, so callers can use it without
    // checking.
    for (CConfigPlugin* empty : {rejected, broken}) {
        EXPECT_EQ(empty->GetModule(), nullptr);
        EXPECT_EQ(empty->GetDisplayWidth(), 0);
        EXPECT_EQ(empty->IsLoadConfigFile(), 0);
        EXPECT_EQ(empty->SetConfigFunction(nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(empty->DisplayConfig(nullptr, L"x"), nullptr);
        EXPECT_EQ(empty->SaveLocalCfgFile(L"x", 1), 0);
    }
    // The default library, 5, 7 and 9. The requests for 0, 3 and 4 count once, and the two empty
    // wrappers count too.
    EXPECT_EQ(manager.GetCount(), 4u);

    // Optional exports the library lacks give 0; paths reach it in the ANSI code page, null as null.
    EXPECT_EQ(shared->GetDisplayHeight(), 0);
    EXPECT_EQ(shared->ActivePage(), 0);
    EXPECT_EQ(shared->SaveLocalCfgFile(L"C:\\cfg\\a.conf", 3), 5);
    EXPECT_EQ(shared->SaveLocalCfgFile(nullptr, 4), 5);
    EXPECT_NE(Log().find("SaveLocalCfgFile(C:\\cfg\\a.conf,3)"), std::string::npos);
    EXPECT_NE(Log().find("SaveLocalCfgFile(null,4)"), std::string::npos);

    // At exit every library is unloaded in key order ('5' before 'd') without a call into it.
    SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
    CConfigPluginManager::ReleaseInstance();
    EXPECT_FALSE(Loaded(L"tunedeck_default.dll"));
    EXPECT_FALSE(Loaded(L"tunedeck_5.dll"));
    // The empty wrappers add nothing: 7 was detached when it was rejected and 9 was never
    // attached.
    EXPECT_EQ(Log(), "tunedeck_5.dll:detach;tunedeck_default.dll:detach;");
}

TEST_F(PluginFolder, PreTranslationGoesToTheShownPanelOnly)
{
    Put(L"vxtest_config.dll", L"tunedeck_default.dll");
    CConfigPluginManager& manager = CConfigPluginManager::Instance();
    MSG tab = {};
    tab.message = WM_KEYDOWN;
    tab.wParam = VK_TAB;
    MSG other = tab;
    other.wParam = 'A';
    EXPECT_EQ(manager.PreTranslate(&tab), 0);
    EXPECT_EQ(Count(Log(), "PreTranslate"), 0u);
    manager.SetCurrent(manager.LoadForDeviceType(2));
    EXPECT_EQ(manager.PreTranslate(&tab), 1);
    EXPECT_EQ(manager.PreTranslate(&other), 0);
    manager.SetCurrent(nullptr);
    EXPECT_EQ(manager.PreTranslate(&tab), 0);
    // Tab and 'A' while the panel was current. The Tab messages before and after it left no entry.
    EXPECT_EQ(Count(Log(), "PreTranslate"), 2u);
}

TEST_F(PluginFolder, ReportVariantByFeatureBits)
{
    ProgramResources resources;
    ASSERT_NE(resources.module, nullptr);
    for (const wchar_t* name : {L"tallybook.dll", L"tallybook_station.dll", L"tallybook_seaship.dll"})
        Put(L"vxtest_report.dll", name);
    // All three libraries are in the folder, so the bits alone decide. 0x01 wins over 0x10, and
    // 0x10 over 0x40: 0x10 | 0x40 gives the station library, 0x40 alone the seaship one. The bits
    // of the last case select none.
    struct Case {
        uint32_t bits;
        const char* file;  // null: none
        const char* data;
    } cases[] = {
        {0x01 | 0x10, "tallybook.dll", "plugin/Report/"},
        {0x10 | 0x40, "tallybook_station.dll", "plugin/Report_station/"},
        {0x40, "tallybook_seaship.dll", "plugin/Report_seaship/"},
        {0x02 | 0x20 | 0x80, nullptr, nullptr},
    };
    const std::string language = Narrow(std::wstring(CLangConfig::GetInstance().GetLanguageName()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        // Set before the host is made, because the library is chosen and loaded during its
        // creation.
        CFeatureBits::GetInstance().SetMask(c.bits);
        HostParent parent;
        CReportHostDlg* host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
        ASSERT_NE(host, nullptr);
        // With no variant selected the log stays empty, so no library was even attached and then
        // dropped.
        if (!c.file) {
            EXPECT_EQ(host->GetPlugin(), nullptr);
            EXPECT_EQ(Log(), "");
            DestroyHost(host);
            continue;
        }
        const std::string f = c.file;
        // The language path is sent after Initialize and before the window is opened, and the
        // first MoveWnd comes from creation itself, without any resize by the test.
        EXPECT_EQ(Log(), f + ":attach;" + f + ":Initialize;" + f + ":SetLangPath(" + Narrow(folder.Path()) + c.data +
                             language + ");" + f + ":OpenHandle;" + f + ":MoveWnd;");
        // The plug-in's window fills the host.
        RECT hostRect = {}, pluginRect = {};
        host->GetClientRect(&hostRect);
        // The host has a frame control of its own among its children, so that one is passed over
        // by its id to reach the plug-in's window.
        HWND pluginWnd = GetWindow(host->m_hWnd, GW_CHILD);
        while (pluginWnd && GetDlgCtrlID(pluginWnd) == IDC_REPORT_HOST_FRAME)
            pluginWnd = GetWindow(pluginWnd, GW_HWNDNEXT);
        ASSERT_NE(pluginWnd, nullptr);
        GetClientRect(pluginWnd, &pluginRect);
        EXPECT_EQ(pluginRect.right, hostRect.right);
        EXPECT_EQ(pluginRect.bottom, hostRect.bottom);
        DestroyHost(host);
    }
}

TEST_F(PluginFolder, ReportDeviceListAndClosingOnDestroy)
{
    ProgramResources resources;
    Put(L"vxtest_report.dll", L"tallybook.dll");
    CFeatureBits::GetInstance().SetMask(1);
    CDevStore& store = CDevStore::GetInstance();
    // The store is a singleton, so devices left by another test would change the count in the log.
    // It is emptied again at the end.
    store.DeleteAll();
    HostParent parent;
    CReportHostDlg* host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->GetHandle(), nullptr);

    // No device: the handle, a null array and count 0.
    SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
    host->RefreshDevices();
    EXPECT_EQ(Log(), "tallybook.dll:SetDevList(h,null,0);");

    // Texts converted from UTF-8 to the ANSI code page only when the server's flag says they are UTF-8.
    DevTest::MergeRecords(store, {DevTest::MakeRecord(1, "D1", "\xc3\xa9t\xc3\xa9", 1, 4, 1),
                                  DevTest::MakeRecord(2, "D2", "ab", 2, 1, 0)});
    // The expected bytes are made with the code page of the running system, so the test does not
    // depend on one. With code page 1252 the name becomes e974e9, while its UTF-8 bytes are
    // c3a974c3a9.
    char ansi[16] = {};
    WideCharToMultiByte(CP_ACP, 0, L"\u00e9t\u00e9", -1, ansi, sizeof(ansi), nullptr, nullptr);
    std::string ansiHex;
    for (const char* c = ansi; *c; ++c) {
        char hex[3];
        // Without the cast a byte such as e9 would be sign-extended where char is signed and print
        // as ffffffe9, which does not fit the two digits and terminator.
        _snprintf(hex, sizeof(hex), "%02x", static_cast<unsigned char>(*c));
        ansiHex += hex;
    }
    struct Case {
        bool utf8;
        std::string name1;
    } cases[] = {{true, ansiHex}, {false, "c3a974c3a9"}};
    // The records stay the same and only the flag changes. "ab" is 6162 in both cases, as ASCII is
    // not altered by the conversion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        SetDeviceTextUtf8(c.utf8);
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        host->RefreshDevices();
        EXPECT_EQ(Log(), "tallybook.dll:SetDevList(h,a,2,D1=" + c.name1 + ",D2=6162);");
    }
    SetDeviceTextUtf8(false);
    store.DeleteAll();

    // Destroying the panel closes the window, uninitialises and unloads.
    SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
    // The order matters: the handle belongs to the library, so it is closed before UnInitialize,
    // and both calls need the library still loaded.
    DestroyHost(host);
    EXPECT_EQ(Log(), "tallybook.dll:CloseHandle;tallybook.dll:UnInitialize;tallybook.dll:detach;");
    EXPECT_FALSE(Loaded(L"tallybook.dll"));
}

// A plug-in that takes the session's text encoding is told it before every device list, and then gets
// the records' texts as the device store keeps them: a UTF-8 name whole, whatever the ANSI code page
// could spell.
TEST_F(PluginFolder, ReportToldTheTextEncodingTakesTheRecordsAsKept)
{
    ProgramResources resources;
    Put(L"vxtest_report_charset.dll", L"tallybook.dll");
    CFeatureBits::GetInstance().SetMask(1);
    CDevStore& store = CDevStore::GetInstance();
    store.DeleteAll();
    HostParent parent;
    CReportHostDlg* host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->GetHandle(), nullptr);
    // "粤A·00031" in UTF-8.
    DevTest::MergeRecords(store, {DevTest::MakeRecord(1, "D1",
                                                      "\xe7\xb2\xa4"
                                                      "A\xc2\xb7"
                                                      "00031",
                                                      1, 4, 1),
                                  DevTest::MakeRecord(2, "D2", "ab", 2, 1, 0)});
    // The name's bytes are the same for both values of the flag: e7b2a4, 41, c2b7, then 3030303331
    // for "00031". Only the SetCharSet argument differs, so nothing is converted even when the
    // flag says the texts are not UTF-8.
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        SetDeviceTextUtf8(utf8);
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        host->RefreshDevices();
        EXPECT_EQ(Log(), std::string("tallybook.dll:SetCharSet(") + (utf8 ? "1" : "0") +
                             ");tallybook.dll:SetDevList(h,a,2,D1=e7b2a441c2b73030303331,D2=6162);");
    }
    SetDeviceTextUtf8(false);
    store.DeleteAll();
    DestroyHost(host);
}

TEST_F(PluginFolder, ReportWithoutWindowRejectedOrBroken)
{
    ProgramResources resources;
    CFeatureBits::GetInstance().SetMask(1);
    HostParent parent;

    // Opening fails: no device list is ever handed to a null handle.
    Put(L"vxtest_report.dll", L"tallybook.dll");
    // Only OpenHandle fails. The library still loads and initialises, so the host has a plug-in
    // but no handle.
    SetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", "1");
    CReportHostDlg* host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->GetPlugin(), nullptr);
    EXPECT_EQ(host->GetHandle(), nullptr);
    host->RefreshDevices();
    EXPECT_EQ(Count(Log(), "SetDevList"), 0u);
    EXPECT_EQ(Count(Log(), "MoveWnd"), 0u);
    SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
    DestroyHost(host);
    // No CloseHandle, since nothing was opened, but the successful Initialize is still matched by
    // UnInitialize.
    EXPECT_EQ(Log(), "tallybook.dll:UnInitialize;tallybook.dll:detach;");
    SetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", nullptr);

    // Without its required export: dropped and unloaded, the panel stays empty.
    Put(L"vxtest_report_noreq.dll", L"tallybook.dll");
    SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
    host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    // Unlike the configuration manager, which keeps an empty wrapper for such a library, the
    // report host drops it and has no plug-in at all.
    EXPECT_EQ(host->GetPlugin(), nullptr);
    EXPECT_FALSE(Loaded(L"tallybook.dll"));
    EXPECT_EQ(Log(), "tallybook.dll:attach;tallybook.dll:detach;");
    DestroyHost(host);

    // Not a library: the empty wrapper stays, every call-through gives 1 and nothing is opened.
    PutGarbage(L"tallybook.dll");
    host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    ASSERT_NE(host->GetPlugin(), nullptr);
    EXPECT_EQ(host->GetHandle(), nullptr);
    CReportPlugin* empty = host->GetPlugin();
    void* handle = nullptr;
    EXPECT_EQ(empty->Initialize(), 1);
    EXPECT_EQ(empty->OpenHandle(parent.Get()->m_hWnd, &handle), 1);
    EXPECT_EQ(empty->SetDevList(nullptr, nullptr, 0), 1);
    EXPECT_EQ(empty->MoveWnd(nullptr), 1);
    EXPECT_EQ(empty->CloseHandle(nullptr), 1);
    EXPECT_EQ(empty->UnInitialize(), 1);
    DestroyHost(host);

    // No library at all.
    DeleteFileW(folder.File(L"tallybook.dll").c_str());
    host = MakeHost<CReportHostDlg>(parent, IDD_REPORT_HOST);
    // A missing file gives no plug-in, whereas a file that cannot be loaded leaves an empty
    // wrapper.
    EXPECT_EQ(host->GetPlugin(), nullptr);
    DestroyHost(host);
}

// The real RFID library in the host: its red panel over the host's client area, gone with the host.
TEST_F(PluginFolder, RfidHostShowsTheRedPanel)
{
    ProgramResources resources;
    HostParent parent;
    Put(L"cardtrace.dll", L"cardtrace.dll");
    CRfidHostDlg* host = MakeHost<CRfidHostDlg>(parent, IDD_RFID_HOST);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->GetPlugin(), nullptr);
    // Resized after the plug-in has opened, so the comparison below also shows that the panel
    // follows its host.
    host->MoveWindow(0, 0, 420, 300, TRUE);
    HWND panel = nullptr;
    // #32770 is the window class Windows gives to dialogs. It singles out the library's panel
    // among the host's children.
    for (HWND child = GetWindow(host->m_hWnd, GW_CHILD); child && !panel; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"#32770")
            panel = child;
    }
    ASSERT_NE(panel, nullptr);
    // Shown by the library itself (the host page is shown by the main window).
    EXPECT_TRUE(GetWindowLongW(panel, GWL_STYLE) & WS_VISIBLE);
    RECT client = {}, covered = {};
    GetClientRect(host->m_hWnd, &client);
    GetClientRect(panel, &covered);
    EXPECT_EQ(covered.right, client.right);
    EXPECT_EQ(covered.bottom, client.bottom);
    // The panel paints into a memory bitmap, so windows covering it on the screen cannot change
    // the result. The bitmap is made from the screen's context because a new memory context holds
    // a monochrome one, and a bitmap compatible with that would lose the red.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, covered.right, covered.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // A point near the bottom right corner, to show that the red reaches the far edges of the
    // panel.
    EXPECT_EQ(GetPixel(dc, covered.right - 4, covered.bottom - 4), RGB(255, 0, 0));
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyHost(host);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_FALSE(Loaded(L"cardtrace.dll"));
}

// Goes through loading and closing twice, once with a window and once with OpenHandle failing. In
// the failing case MoveWnd and CloseHandle are absent, while UnInitialize and the unloading still
// take place.
TEST_F(PluginFolder, RfidLifecycle)
{
    ProgramResources resources;
    HostParent parent;
    Put(L"vxtest_rfid.dll", L"cardtrace.dll");
    const std::string language = Narrow(std::wstring(CLangConfig::GetInstance().GetLanguageName()));
    struct Case {
        bool failOpen;
        const char* load;
        const char* destroy;
    } cases[] = {
        {false,
         "cardtrace.dll:attach;cardtrace.dll:Initialize;cardtrace.dll:SetLangPath(@StudentMgr/#);"
         "cardtrace.dll:OpenHandle;cardtrace.dll:MoveWnd;",
         "cardtrace.dll:CloseHandle;cardtrace.dll:UnInitialize;cardtrace.dll:detach;"},
        {true,
         "cardtrace.dll:attach;cardtrace.dll:Initialize;cardtrace.dll:SetLangPath(@StudentMgr/#);"
         "cardtrace.dll:OpenHandle;",
         "cardtrace.dll:UnInitialize;cardtrace.dll:detach;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failOpen);
        SetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", c.failOpen ? "1" : nullptr);
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        CRfidHostDlg* host = MakeHost<CRfidHostDlg>(parent, IDD_RFID_HOST);
        ASSERT_NE(host, nullptr);
        std::string load = c.load;
        // The expected text holds '@' for the plug-in folder and '#' for the language name, which
        // are known only at run time.
        load.replace(load.find('@'), 1, Narrow(folder.Path()));
        load.replace(load.find('#'), 1, language);
        EXPECT_EQ(Log(), load);
        SetEnvironmentVariableA("VX_PLUGIN_LOG", "");
        DestroyHost(host);
        EXPECT_EQ(Log(), c.destroy);
        EXPECT_FALSE(Loaded(L"cardtrace.dll"));
    }
    SetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", nullptr);

    // The copy can replace the file because the last host has already unloaded it. Lacking the
    // required export, the library is dropped and unloaded, as in the report host.
    Put(L"vxtest_rfid_noreq.dll", L"cardtrace.dll");
    CRfidHostDlg* host = MakeHost<CRfidHostDlg>(parent, IDD_RFID_HOST);
    EXPECT_EQ(host->GetPlugin(), nullptr);
    EXPECT_FALSE(Loaded(L"cardtrace.dll"));
    DestroyHost(host);
}
