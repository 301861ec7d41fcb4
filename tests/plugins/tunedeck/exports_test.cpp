// The panel library as a host sees it: loaded by file name under both installed names, its export
// table exactly the interface's names, and the answers that do not depend on a panel.
#include <gtest/gtest.h>
#include <windows.h>
#include "exportnames.h"
#include "tunedeck.h"

namespace {

// Loads the library under each installed name, compares its export table with a fixed set and
// calls the exports that answer without a window. CLoadedPanel owns the module handle, so
// functions obtained through Bind may be called only while that object lives.
class CLoadedPanel {
public:
    explicit CLoadedPanel(const wchar_t* file) : m_module(::LoadLibraryW(file)) {}
    ~CLoadedPanel()
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }
    HMODULE Get() const { return m_module; }
    template <typename Fn>
    Fn Bind(const char* name) const
    {
        // The step through void* lets the generic pointer become any function type without a
        // compiler warning. A name that is not exported gives null, which callers check before
        // calling.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module;
};

const wchar_t* const kInstalledNames[] = {L"tunedeck_5.dll", L"tunedeck_default.dll"};

TEST(TunedeckExports, BothInstalledNamesLoadWithExactlyTheirExports)
{
    // Compared as a whole set, so an additional export fails the test just as a missing one does.
    const std::set<std::string> expected = {
        "MDVR_DisplayConfig",   "MDVR_SaveLocalCfgFile", "MDVR_DllPreTranslateMessage",
        "MDVR_SetLangPath",     "MDVR_SetLangPathW",     "MDVR_ActivePage",
        "MDVR_SetConfigFunction", "MDVR_GetDisplayWidth", "MDVR_GetDisplayHeight",
        "MDVR_IsLoadConfigFile"};
    for (const wchar_t* file : kInstalledNames) {
        CLoadedPanel panel(file);
        ASSERT_NE(panel.Get(), nullptr) << "load failed: " << ::GetLastError();
        EXPECT_EQ(ReadExportNames(panel.Get()), expected);
    }
}

TEST(TunedeckExports, ConstantAnswers)
{
    for (const wchar_t* file : kInstalledNames) {
        CLoadedPanel panel(file);
        ASSERT_NE(panel.Get(), nullptr);
        // The pointer types must carry the export's own calling convention: on 32-bit x86 it
        // decides who removes the arguments from the stack.
        auto width = panel.Bind<int(TUNEDECK_CDECL*)()>("MDVR_GetDisplayWidth");
        auto height = panel.Bind<int(TUNEDECK_CDECL*)()>("MDVR_GetDisplayHeight");
        auto isFile = panel.Bind<int(TUNEDECK_CDECL*)()>("MDVR_IsLoadConfigFile");
        auto active = panel.Bind<int(TUNEDECK_CDECL*)()>("MDVR_ActivePage");
        auto save = panel.Bind<int(TUNEDECK_API*)(const char*, int)>("MDVR_SaveLocalCfgFile");
        ASSERT_TRUE(width && height && isFile && active && save);
        EXPECT_EQ(width(), 800);
        EXPECT_EQ(height(), 570);
        EXPECT_EQ(isFile(), 0);
        EXPECT_EQ(active(), 1);
        // Answers 1 for a null path as well as for a real one, with no panel created beforehand.
        EXPECT_EQ(save(nullptr, 0), 1);
        EXPECT_EQ(save("C:\\x.cfg", 7), 1);
    }
}

}  // namespace
