// Every text id the library's sources ask for has a text in both of its language files.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "langtable.h"
#include "tempfolder.h"
#include "textidwalk.h"

namespace {

// Collects the text ids from the library's source folder and looks each one up in the English and
// the Chinese file. AddSources feeds the .cpp, .h and .rc files to the walk, Run gathers the ids,
// and a missing text is reported with the first place that asks for it.
const std::wstring kRoot = VX_SOURCE_ROOT;

// Returns void because ASSERT_NE needs it; if the folder is not found, files stays 0 and the
// caller's check fails.
void AddSources(CTextIdWalk& walk, int& files)
{
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW((kRoot + L"\\vaultkeep\\*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        const std::wstring wide(found.cFileName);
        const std::string name(wide.begin(), wide.end());
        const size_t dot = name.rfind('.');
        const std::string tail = dot == std::string::npos ? "" : name.substr(dot);
        if (tail == ".cpp" || tail == ".h" || tail == ".rc") {
            walk.AddFile("vaultkeep/" + name, TempFolder::ReadFile(kRoot + L"\\vaultkeep\\" + wide));
            ++files;
        }
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
}

TEST(VaultkeepTexts, EveryIdHasATextInEachLanguageFile)
{
    CTextIdWalk walk({});
    int files = 0;
    AddSources(walk, files);
    walk.Run();
    EXPECT_GT(files, 10);
    for (const auto& p : walk.Problems())
        ADD_FAILURE() << p.file << ":" << p.line << ": " << p.what;
    // One id that must be found and one that must not, so a walk that collects too little or too
    // much is noticed.
    EXPECT_EQ(walk.Ids().count(10041), 1u);
    EXPECT_EQ(walk.Ids().count(1019), 0u);
    for (const wchar_t* language : {L"english", L"chinese"}) {
        CLangTable table;
        ASSERT_TRUE(table.SetLanguageFile((kRoot + L"\\vaultkeep\\lang\\" + language).c_str()));
        for (const auto& id : walk.Ids())
            EXPECT_FALSE(table.GetString(id.first).empty())
                << "no text for " << id.first << " in " << std::string(language, language + wcslen(language))
                << " (asked for at " << id.second[0].file << ":" << id.second[0].line << ")";
    }
}

}  // namespace
