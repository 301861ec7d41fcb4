// The file-mode panel reads the configuration it is shown and writes what is to be sent at any path:
// a profile or temporary folder may hold letters no ANSI code page has.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tempfolder.h"
#include "tunedeck.h"
#include "windowtext.h"

namespace {

// Loads the DLL, binds its two wide-character entry points and gives the panel a parent that is
// never shown.
class CfgFilePanelHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = ::LoadLibraryW(L"tunedeck_106.dll");
        ASSERT_NE(m_module, nullptr);
        m_display = Bind<HWND(TUNEDECK_API*)(HWND, const wchar_t*)>("MDVR_DisplayConfigW");
        m_save = Bind<int(TUNEDECK_API*)(const wchar_t*, int)>("MDVR_SaveLocalCfgFileW");
        ASSERT_TRUE(m_display && m_save);
        m_parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    // Runs even when SetUp stopped halfway, hence the null checks. The window goes before the
    // library because a panel still under it is destroyed with it and may need the DLL's code.
    void TearDown() override
    {
        if (m_parent)
            ::DestroyWindow(m_parent);
        if (m_module)
            ::FreeLibrary(m_module);
    }
    template <typename Fn>
    Fn Bind(const char* name) const
    {
        // A missing export gives null here and is caught by the assertion in SetUp. The pointer
        // type has to carry TUNEDECK_API so that the calling convention matches.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }

    HMODULE m_module = nullptr;
    HWND m_parent = nullptr;
    HWND(TUNEDECK_API* m_display)(HWND, const wchar_t*) = nullptr;
    int(TUNEDECK_API* m_save)(const wchar_t*, int) = nullptr;
};

TEST_F(CfgFilePanelHost, AConfigurationUnderAFolderOfAnyLettersIsShownAndSaved)
{
    TempFolder folder;
    const std::wstring where = folder.Path() + L"\u00fcn\u00ef \u7ca4\u03a9\\";
    ASSERT_TRUE(::CreateDirectoryW(where.c_str(), nullptr));
    const std::wstring shown = where + L"device \u7ca4.cfg";
    // The third line is no field. It shows whether a save carries the file over whole (flag 1) or
    // writes only the device and the changed field (flag 0).
    TempFolder::WriteFile(shown, "device=12345\nname=Bus 7\n# kept as it came\n");
    const struct {
        const char* name;
        int flag;
        const wchar_t* nameValue;  // typed into the name field first
        std::string written;
    } cases[] = {
        {"all parameters, for several devices", 1, L"Bus 7", "device=*\nname=Bus 7\n# kept as it came\n"},
        {"changes of the shown device", 0, L"Bus 8", "device=12345\nname=Bus 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own panel on the same file. Saves go to another path, so the second
        // case finds "Bus 7" again and not what the first one left.
        HWND panel = m_display(m_parent, shown.c_str());
        ASSERT_NE(panel, nullptr);
        HWND nameEdit = ::GetDlgItem(panel, 2001);
        ASSERT_NE(nameEdit, nullptr) << "the file's second field is not listed";
        EXPECT_EQ(WindowText(nameEdit), L"Bus 7");
        ::SetWindowTextW(nameEdit, c.nameValue);
        const std::wstring saved = where + L"saved \u03a9.cfg";
        // The call names only a path and a flag, so it runs while the panel with the edited field
        // is still up.
        ASSERT_EQ(m_save(saved.c_str(), c.flag), 1);
        EXPECT_EQ(TempFolder::ReadFile(saved), c.written);
        ::DestroyWindow(panel);
        ::DeleteFileW(saved.c_str());
    }
}

}  // namespace
