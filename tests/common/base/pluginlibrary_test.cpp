/*
 * Loads two small sample libraries from the program folder through a derived CPluginLibrary and
 * checks binding, unloading and reloading. Load calls ResolveExports for its result, and unloading
 * calls ClearExports, which SamplePlugin counts.
 */
#include <gtest/gtest.h>
#include <string>
#include "paths.h"
#include "pluginlibrary.h"

namespace {
class SamplePlugin : public CPluginLibrary {
public:
    using OpenFn = int (*)(int);
    using CloseFn = int (*)();
    OpenFn m_pOpen = nullptr;
    CloseFn m_pClose = nullptr;
    int m_nClears = 0;

    // Unload has to run here: in the base destructor a virtual call no longer reaches this class's
    // ClearExports.
    ~SamplePlugin() override { Unload(); }
    int ResolveExports() override
    {
        // The single & makes both Bind calls run even if the first fails, so each pointer is
        // tried.
        bool ok = Bind(m_pOpen, "SAMPLE_Open") & Bind(m_pClose, "SAMPLE_Close");
        return ok ? 1 : 0;
    }
    int ClearExports() override
    {
        ++m_nClears;
        m_pOpen = nullptr;
        m_pClose = nullptr;
        return 0;
    }
};

std::wstring InProgramFolder(const wchar_t* name) { return std::wstring(GetProgramFolder()) + name; }
}

TEST(PluginLibrary, LoadsAndBindsByName)
{
    SamplePlugin p;
    ASSERT_EQ(1, p.Load(InProgramFolder(L"vx_sample_plugin.dll").c_str()));
    ASSERT_NE(nullptr, p.m_pOpen);
    ASSERT_NE(nullptr, p.m_pClose);
    EXPECT_EQ(5, p.m_pOpen(4));
    EXPECT_EQ(77, p.m_pClose());
    EXPECT_NE(nullptr, GetModuleHandleW(L"vx_sample_plugin.dll"));
    p.Unload();
    EXPECT_EQ(nullptr, p.GetModule());
    EXPECT_EQ(nullptr, p.m_pOpen);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vx_sample_plugin.dll"));
    EXPECT_EQ(InProgramFolder(L"vx_sample_plugin.dll"), p.GetPath()) << "the path stays after unloading";
}

TEST(PluginLibrary, MissingEntryPointMakesTheLibraryUnusable)
{
    SamplePlugin p;
    // This build lacks SAMPLE_Close, so the result is 0 although the first pointer was bound.
    // Callers must go by the result, not by one pointer.
    EXPECT_EQ(0, p.Load(InProgramFolder(L"vx_sample_plugin_partial.dll").c_str()));
    EXPECT_NE(nullptr, p.m_pOpen);
    EXPECT_EQ(nullptr, p.m_pClose);
}

TEST(PluginLibrary, MissingFileLeavesItUnloadedWithThePathStored)
{
    SamplePlugin p;
    ASSERT_EQ(1, p.Load(InProgramFolder(L"vx_sample_plugin.dll").c_str()));
    EXPECT_EQ(0, p.Load(InProgramFolder(L"no_such_plugin.dll").c_str()));
    EXPECT_EQ(nullptr, p.GetModule());
    EXPECT_EQ(nullptr, p.m_pOpen) << "the previous library was unloaded first";
    EXPECT_EQ(InProgramFolder(L"no_such_plugin.dll"), p.GetPath());
}

TEST(PluginLibrary, LoadingTheSamePathAgainReloads)
{
    SamplePlugin p;
    ASSERT_EQ(1, p.Load(InProgramFolder(L"vx_sample_plugin.dll").c_str()));
    int clears = p.m_nClears;
    ASSERT_EQ(1, p.Load(InProgramFolder(L"vx_sample_plugin.dll").c_str()));
    // The second Load unloads first, which clears the pointers exactly once more.
    EXPECT_EQ(clears + 1, p.m_nClears);
    EXPECT_EQ(5, p.m_pOpen(4));
}

TEST(PluginLibrary, BaseBindsNothingAndDestructorUnloads)
{
    {
        CPluginLibrary base;
        // The base class resolves no exports, so 0 does not tell whether a module is loaded;
        // GetModule does.
        EXPECT_EQ(0, base.Load(InProgramFolder(L"vx_sample_plugin.dll").c_str())) << "0 even when loaded";
        EXPECT_NE(nullptr, base.GetModule());
    }
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vx_sample_plugin.dll"));
}
