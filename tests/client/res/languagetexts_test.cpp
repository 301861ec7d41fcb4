// The shipped English language file against every text id the program's sources ask for, found by
// CTextIdWalk (its header states the rules). A new window whose text is missing from the file fails
// here instead of showing a blank label.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "langtable.h"
#include "tempfolder.h"
#include "textidwalk.h"

namespace {
// The ids the code computes: base + offset.
const std::vector<CTextIdWalk::ComputedRange> kComputedIds = {
    {16083, 1, 6},   // a device control answer's notice for control codes 1-6, success
    {16089, 1, 6},   // the same, failure
    {20077, 0, 7},   // the compass sector of a heading
    {69418, 1, 10},  // a map marker's type 1-10
};

std::wstring SourceRoot() { return VX_SOURCE_ROOT; }

std::wstring EnglishFile() { return SourceRoot() + L"\\client\\res\\Language\\english"; }

// Libraries with language files of their own (every language each), read through the same table;
// every other library's ids are the client's.
struct OwnLanguage {
    const char* scope;
    std::vector<const wchar_t*> files;
};
const OwnLanguage kOwnLanguages[] = {
    {"vaultkeep", {L"vaultkeep\\lang\\english", L"vaultkeep\\lang\\chinese"}},
    {"plugins/tallybook", {L"plugins\\tallybook\\lang\\english", L"plugins\\tallybook\\lang\\chinese"}},
    {"plugins/cardtrace", {L"plugins\\cardtrace\\lang\\english", L"plugins\\cardtrace\\lang\\chinese"}},
};
// The configuration panel's files, keyed by control and dialog ids (its own form).
const wchar_t* const kPanelFiles[] = {L"plugins\\tunedeck\\lang\\default\\english",
                                      L"plugins\\tunedeck\\lang\\default\\chinese",
                                      L"plugins\\tunedeck\\lang\\5\\english", L"plugins\\tunedeck\\lang\\5\\chinese"};

const OwnLanguage* OwnLanguageOf(const std::string& scope)
{
    for (const OwnLanguage& own : kOwnLanguages) {
        if (scope == own.scope)
            return &own;
    }
    return nullptr;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The numeric keys of a key=text file in UTF-16 with its mark or in ASCII.
std::set<int> KeysOf(const std::wstring& path)
{
    std::string bytes = TempFolder::ReadFile(path);
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(bytes[i + 1] == 0 && static_cast<unsigned char>(bytes[i]) < 0x80 ? bytes[i] : '?');
    } else {
        text = bytes;
    }
    std::set<int> keys;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals + 1 >= line.size())
            continue;
        const int key = atoi(line.c_str());
        if (key > 0)
            keys.insert(key);
    }
    return keys;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool IsSourceFile(const std::string& name)
{
    for (const char* tail : {".cpp", ".h", ".rc", ".rc.in"}) {
        const size_t n = strlen(tail);
        if (name.size() > n && name.compare(name.size() - n, n, tail) == 0)
            return true;
    }
    return false;
}

void AddFolder(CTextIdWalk& walk, const std::string& folder, int& files)
{
    WIN32_FIND_DATAW found;
    const std::wstring base = SourceRoot() + L"\\" + Widen(folder);
    HANDLE h = FindFirstFileW((base + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring wide(found.cFileName);
        const std::string name(wide.begin(), wide.end());
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            AddFolder(walk, folder + "/" + name, files);
        } else if (IsSourceFile(name)) {
            walk.AddFile(folder + "/" + name, TempFolder::ReadFile(base + L"\\" + wide));
            ++files;
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

// The program's source folders as the build lists them, "|" between them.
std::vector<std::string> SourceFolders()
{
    std::vector<std::string> folders;
    std::stringstream list(VX_TEXT_SOURCE_FOLDERS);
    std::string folder;
    while (std::getline(list, folder, '|')) {
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

// Ids of the walk that the language file at the path has no text for, through the program's own table.
std::vector<int> MissingIn(const CTextIdWalk& walk, const std::wstring& path)
{
    CLangTable table;
    EXPECT_TRUE(table.SetLanguageFile(path.c_str()));
    std::vector<int> missing;
    for (const auto& id : walk.Ids()) {
        bool client = false;
        for (const auto& use : id.second)
            client = client || !OwnLanguageOf(CTextIdWalk::Scope(use.file));
        if (client && table.GetString(id.first).empty())
            missing.push_back(id.first);
    }
    return missing;
}

std::string Where(const CTextIdWalk& walk, int id)
{
    const auto& uses = walk.Ids().at(id);
    return uses[0].file + ":" + std::to_string(uses[0].line);
}

class LanguageTexts : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_walk = new CTextIdWalk(kComputedIds);
        for (const std::string& folder : SourceFolders())
            AddFolder(*s_walk, folder, s_files);
        s_walk->Run();
    }
    static void TearDownTestSuite()
    {
        delete s_walk;
        s_walk = nullptr;
    }
    static CTextIdWalk* s_walk;
    static int s_files;
};
CTextIdWalk* LanguageTexts::s_walk = nullptr;
int LanguageTexts::s_files = 0;
}

TEST_F(LanguageTexts, TheWalkSeesTheProgramsSources)
{
    EXPECT_GT(s_files, 300);
    // One id of each kind of place: a literal lookup, a table row, a menu builder, a computed id.
    for (int id : {10115, 39002, 10006, 20084})
        EXPECT_EQ(1u, s_walk->Ids().count(id)) << id;
    // Control and command ids beside text ids are not taken for texts.
    for (int id : {1042, 32774, 57664, 32818, 32910})
        EXPECT_EQ(0u, s_walk->Ids().count(id)) << id;
}

TEST_F(LanguageTexts, EveryTextIdTheCodeAsksForIsUnderstood)
{
    for (const auto& p : s_walk->Problems())
        ADD_FAILURE() << p.file << ":" << p.line << ": " << p.what;
}

TEST_F(LanguageTexts, TheEnglishFileHasATextForEveryId)
{
    for (int id : MissingIn(*s_walk, EnglishFile()))
        ADD_FAILURE() << "no English text for " << id << " (asked for at " << Where(*s_walk, id) << ")";
}

TEST_F(LanguageTexts, EveryLanguageFileOfALibraryHasATextForItsIds)
{
    for (const OwnLanguage& own : kOwnLanguages) {
        for (const wchar_t* file : own.files) {
            CLangTable table;
            ASSERT_TRUE(table.SetLanguageFile((SourceRoot() + L"\\" + file).c_str())) << Narrow(file);
            int asked = 0;
            for (const auto& id : s_walk->Ids()) {
                for (const auto& use : id.second) {
                    if (CTextIdWalk::Scope(use.file) != own.scope)
                        continue;
                    ++asked;
                    EXPECT_FALSE(table.GetString(id.first).empty())
                        << "no text for " << id.first << " in " << Narrow(file) << " (asked for at " << use.file << ":"
                        << use.line << ")";
                    break;
                }
            }
            EXPECT_GT(asked, 0) << own.scope;
        }
    }
}

// A text a template carries must be replaced from a language file before the window shows: in the
// configuration panel by a line keyed by the control's id (the dialog's id for its caption) in each of
// its files; elsewhere by the dialog's code, which gives the control a language text (a text target),
// while captions are left empty in the template and set by the code. Texts without a letter (empty,
// digits, ">>") are exempt.
TEST_F(LanguageTexts, EveryTemplateTextIsReplacedFromALanguageFile)
{
    std::vector<std::set<int>> panelKeys;
    for (const wchar_t* file : kPanelFiles)
        panelKeys.push_back(KeysOf(SourceRoot() + L"\\" + file));
    int templates = 0;
    std::set<std::string> scopes;
    for (const CTextIdWalk::TemplateText& t : s_walk->Templates()) {
        ++templates;
        scopes.insert(t.scope);
        if (!CTextIdWalk::IsVisibleText(t.text))
            continue;
        const std::string where = t.file + ":" + std::to_string(t.line) + " (" + t.dialog + ") \"" + t.text + "\"";
        if (t.scope == "plugins/tunedeck") {
            const int key = t.caption ? t.dialogId : t.control;
            for (size_t i = 0; i < panelKeys.size(); ++i)
                EXPECT_TRUE(key > 0 && panelKeys[i].count(key))
                    << where << ": no line for " << key << " in " << Narrow(kPanelFiles[i]);
        } else if (t.caption) {
            ADD_FAILURE() << where << ": a fixed caption";
        } else {
            EXPECT_TRUE(s_walk->Replaced(t)) << where << ": control " << t.control << " is given no language text";
        }
    }
    EXPECT_GT(templates, 300);
    for (const char* scope : {"vexra", "vaultkeep", "plugins/tunedeck", "plugins/tallybook", "plugins/cardtrace"})
        EXPECT_TRUE(scopes.count(scope)) << scope;
}

// Every text of the configuration panel's string table has a line in each of its files, so no table
// text of another language shows (the table is only the fallback of a file without the line).
TEST(PanelLanguageFiles, EveryTableTextHasALineInEachFile)
{
    const std::string header = TempFolder::ReadFile(SourceRoot() + L"\\plugins\\tunedeck\\tunedeckres.h");
    std::stringstream lines(header);
    std::string line;
    std::vector<std::pair<std::string, int>> ids;
    while (std::getline(lines, line)) {
        char name[128] = {};
        int id = 0;
        if (sscanf(line.c_str(), "#define IDS_%127s %d", name, &id) == 2)
            ids.push_back({name, id});
    }
    ASSERT_GT(ids.size(), 80u);
    for (const wchar_t* file : kPanelFiles) {
        const std::set<int> keys = KeysOf(SourceRoot() + L"\\" + file);
        for (const auto& id : ids)
            EXPECT_TRUE(keys.count(id.second)) << "IDS_" << id.first << " (" << id.second << ") in " << Narrow(file);
    }
}

TEST_F(LanguageTexts, ALineTakenOutOfTheFileIsFound)
{
    std::string text = TempFolder::ReadFile(EnglishFile());
    const size_t at = text.find("\n10006=");
    ASSERT_NE(std::string::npos, at);
    text.erase(at + 1, text.find('\n', at + 1) - at);
    TempFolder tmp;
    TempFolder::WriteFile(tmp.File(L"english"), text);
    EXPECT_EQ(std::vector<int>{10006}, MissingIn(*s_walk, tmp.File(L"english")));
}

// The file is read with the ANSI profile functions in the target's code page (GBK): plain ASCII
// reads the same everywhere. One "id=text" per line, each id once.
TEST(LanguageFile, AsciiLinesOfIdAndTextEachIdOnce)
{
    const std::string text = TempFolder::ReadFile(EnglishFile());
    ASSERT_FALSE(text.empty());
    std::stringstream lines(text);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ("[STRING]", line);
    std::set<long> ids;
    int number = 1;
    while (std::getline(lines, line)) {
        ++number;
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << number << " holds byte " << static_cast<int>(c);
        const size_t equals = line.find('=');
        ASSERT_NE(std::string::npos, equals) << "line " << number << ": " << line;
        char* end = nullptr;
        const long id = strtol(line.c_str(), &end, 10);
        EXPECT_EQ(line.c_str() + equals, end) << "line " << number << ": " << line;
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
        EXPECT_LT(equals + 1, line.size()) << "id " << id << " has no text";
        // The code fills texts with %d and %s only.
        for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 2))
            EXPECT_TRUE(at + 1 < line.size() && strchr("ds%", line[at + 1])) << "line " << number << ": " << line;
    }
}

// No text stands in for a name it lacks ("Alarm type 39"): the operator sees every text.
TEST(LanguageFile, NoTextIsAPlaceholderOfANumber)
{
    std::stringstream lines(TempFolder::ReadFile(EnglishFile()));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string text = line.substr(equals + 1);
        const std::string prefix = "Alarm type ";
        const bool placeholder = text.compare(0, prefix.size(), prefix) == 0 && text.size() > prefix.size() &&
                                 text.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
        EXPECT_FALSE(placeholder) << line;
    }
}

// A text that starts or ends with a blank (it is joined to another) is written in double quotes: the
// profile functions drop the blanks around a value and the quotes around it.
TEST(LanguageFile, QuotedTextsKeepTheirBlanks)
{
    const std::string text = TempFolder::ReadFile(EnglishFile());
    CLangTable table;
    ASSERT_TRUE(table.SetLanguageFile(EnglishFile().c_str()));
    std::stringstream lines(text);
    std::string line;
    int quoted = 0;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.size() < equals + 3 || line[equals + 1] != '"' || line.back() != '"')
            continue;
        ++quoted;
        const std::string inner = line.substr(equals + 2, line.size() - equals - 3);
        EXPECT_EQ(Widen(inner), table.GetString(atoi(line.c_str()))) << line;
    }
    EXPECT_GT(quoted, 0);
}

// Texts the code joins to a number and a unit keep the blank between them.
TEST(LanguageFile, JoinedTextsReadAsWords)
{
    CLangTable table;
    ASSERT_TRUE(table.SetLanguageFile(EnglishFile().c_str()));
    const struct {
        int before;
        const wchar_t* number;
        int after;
        const wchar_t* shown;
    } rows[] = {{10082, L"5", 68029, L"Expired 5 days"}, {10085, L"3", 68029, L"Ending in 3 days"}};
    for (const auto& r : rows)
        EXPECT_EQ(table.GetString(r.before) + r.number + table.GetString(r.after), r.shown);
}

// A text that tells the operator which button to press names it by the caption it shows then: after
// a configuration or a send is stopped, the button reads "Config" again.
TEST(LanguageFile, StoppedTextsNameTheButtonByTheCaptionItShows)
{
    CLangTable table;
    ASSERT_TRUE(table.SetLanguageFile(EnglishFile().c_str()));
    const std::wstring press = L"Press " + table.GetString(60007) + L" ";
    for (int id : {60010, 60011}) {
        const std::wstring text = table.GetString(id);
        EXPECT_NE(std::wstring::npos, text.find(press)) << id << ": " << std::string(text.begin(), text.end());
    }
}

// The rules on small sources: what each place gives, and what must never be taken for a text id.
TEST(TextIdWalk, RulesFindTextIdsAndNothingElse)
{
    const std::string kWrapper = "CString Text(int id) { return CLangTable::GetInstance()->GetString(id); }\n";
    struct Case {
        const char* name;
        std::string source;
        std::set<int> ids;
        size_t problems;
    } cases[] = {
        {"literal", kWrapper + "void f() { Text(10001); SetDlgItemText(1042, Text(10003)); }", {10001, 10003}, 0},
        {"table method", "void f() { CLangTable::GetInstance()->GetString(10115); }", {10115}, 0},
        {"pointer", "void f() { CLangTable* t = CLangTable::GetInstance(); t->GetString(10138); }", {10138}, 0},
        {"both branches, no condition", kWrapper + "void f() { Text(a == 32941 ? 10103 : 10003); }", {10103, 10003}, 0},
        {"constant", kWrapper + "const int kTitle = 39690;\nvoid f() { Text(kTitle); }", {39690}, 0},
        {"computed",
         kWrapper + "void f(int s) { Text(20077 + s); }",
         {20077, 20078, 20079, 20080, 20081, 20082, 20083, 20084},
         0},
        {"unknown computed base", kWrapper + "void f(int s) { Text(12000 + s); }", {}, 1},
        {"unclear argument", kWrapper + "void f(int n) { Text(n); }", {}, 1},
        {"named argument", kWrapper + "void f(int nTextId) { Text(nTextId); }", {}, 0},
        {"parameter",
         kWrapper + "#define ID_DEV_PREVIEW 32818\nvoid Add(int& pos, int textId, UINT command) { Text(textId); }\n"
                    "void f() { int pos = 0; Add(pos, 16007, ID_DEV_PREVIEW); }",
         {16007},
         0},
        {"overload with a text",
         kWrapper + "void Add(int textId, UINT command);\nvoid Add(const CString& text, UINT "
                    "command);\nvoid f(CString s) { Add(s, ID_CHAT_PRESET_FIRST); Add(16008, ID_DEV_PREVIEW_STOP); }",
         {16008},
         0},
        {"lambda parameter",
         kWrapper + "void f() { auto add = [&](int textId, UINT c) { Text(textId); };\n"
                    "add(10024, ID_TOP_PAGE_TRACK); }",
         {10024},
         0},
        {"struct table",
         kWrapper + "struct Look { int id; int tipTextId; };\nconst Look kLooks[] = {{1004, 19986}, "
                    "{1005, 19991}};\nvoid f(int i) { Text(kLooks[i].tipTextId); }",
         {19986, 19991},
         0},
        {"anonymous table",
         kWrapper + "void f() { static const struct { int control; int textId; } kTexts[] = {{1042, "
                    "39002}, {1047, 39003}}; for (auto& t : kTexts) Text(t.textId); }",
         {39002, 39003},
         0},
        {"returned struct",
         "struct Look { bool shown; int tipTextId; };\nLook Get(bool a) { if (a) return {true, "
         "19987}; return {false, 19986}; }",
         {19986, 19987},
         0},
        {"array, push_back, range-for",
         kWrapper + "void f() { static const int kTextIds[] = {16070, 16071};\n"
                    "std::vector<int> textIds; textIds.push_back(39781);\n"
                    "for (int textId : {39783, 39789}) Text(textId); }",
         {16070, 16071, 39781, 39783, 39789},
         0},
        {"text-id function",
         "int FailureTextId(int code) { switch (code) { case ID_DEV_PREVIEW: return 10118; default: "
         "return 10120; } }",
         {10118, 10120},
         0},
        {"not text ids",
         kWrapper + "const int kTimeoutMs = 30000;\n#define ID_DEV_PREVIEW 32818\n#define ID_APP_ABOUT 57664\n"
                    "void f(int c) { switch (c) { case ID_DEV_PREVIEW: break; } SetTimer(10000, 0);\n"
                    "AppendMenuW(m, 0, ID_APP_ABOUT, Text(33020)); }",
         {33020},
         0},
        {"comments and strings",
         kWrapper + "// Text(11111)\nvoid f() { /* Text(22222) */ Print(\"Text(33333)\"); }",
         {},
         0},
    };
    for (const Case& c : cases) {
        CTextIdWalk walk(kComputedIds);
        walk.AddFile("client/x/sample.cpp", c.source);
        walk.Run();
        std::set<int> found;
        for (const auto& id : walk.Ids())
            found.insert(id.first);
        EXPECT_EQ(c.ids, found) << c.name;
        EXPECT_EQ(c.problems, walk.Problems().size()) << c.name;
    }
}

TEST(TextIdWalk, AWrapperDeclaredInAHeaderIsALookupWhereTheHeaderIsIncluded)
{
    CTextIdWalk walk(kComputedIds);
    walk.AddFile("common/x/uitext.h", "CString UiText(int id);\n");
    walk.AddFile("common/x/uitext.cpp",
                 "#include \"uitext.h\"\nCString UiText(int id) { return CLangTable::GetInstance()->GetString(id); }");
    walk.AddFile("client/y/user.cpp", "#include \"uitext.h\"\nvoid f(int n) { UiText(10138); UiText(n); }");
    walk.AddFile("client/y/other.cpp", "int UiText(int a, int b);\nvoid g() { UiText(12345, 5); }");
    walk.Run();
    ASSERT_EQ(1u, walk.Ids().size());
    EXPECT_EQ(10138, walk.Ids().begin()->first);
    ASSERT_EQ(1u, walk.Problems().size()) << "UiText(n)";
    EXPECT_EQ("client/y/user.cpp", walk.Problems()[0].file);
}

TEST(TextIdWalk, DigitCaptionsInTemplatesAreTextIds)
{
    CTextIdWalk walk(kComputedIds);
    walk.AddFile("client/x/x.rc",
                 "IDD_X DIALOGEX 0, 0, 10, 10\nCAPTION \"39001\"\nBEGIN\n"
                 "LTEXT \"\", 1042, 1, 1, 5, 5\nPUSHBUTTON \">>\", 1004, 1, 1, 5, 5\nEND\n");
    walk.Run();
    ASSERT_EQ(1u, walk.Ids().size());
    EXPECT_EQ(39001, walk.Ids().begin()->first);
}

TEST(TextIdWalk, TemplateTextsAndTheControlsTheCodeGivesTexts)
{
    CTextIdWalk walk(kComputedIds);
    walk.AddFile("plugins/x/xres.h", "#define IDD_X 100\n#define IDC_A 1001\n#define IDC_B 1002\n#define IDC_C 1003\n");
    walk.AddFile(
        "plugins/x/x.rc",
        "#include \"xres.h\"\nIDD_X DIALOGEX 0, 0, 10, 10\nCAPTION \"Title\"\nBEGIN\n"
        "LTEXT \"Name\", IDC_A, 1, 1, 5, 5\nCONTROL \"\xE5\x90\x8D\", IDC_B, \"Button\", BS_AUTORADIOBUTTON, 1, 1, 5, "
        "5\n"
        "EDITTEXT IDC_C, 1, 1, 5, 5\nLTEXT \"MB\", -1, 1, 1, 5, 5\nPUSHBUTTON \">>\", IDOK, 1, 1, 5, 5\nEND\n");
    walk.AddFile("plugins/x/x.cpp",
                 "#include \"xres.h\"\nCString Text(int id) { return CLangTable::GetInstance()->GetString(id); }\n"
                 "struct Pair { int control; int textId; };\nconst Pair kTexts[] = {{IDC_A, 10}};\n"
                 "void f(HWND h, int n) { CDialog d(IDD_X); SetDlgItemText(h, IDC_B, Text(11)); SetDlgItemText(h, "
                 "IDC_C, L\"x\"); }\n");
    walk.AddFile("plugins/x/other.cpp",
                 "#include \"xres.h\"\nstruct P { int c; int textId; };\nconst P kOther[] = {{IDC_C, 12}};\n");
    walk.Run();
    std::vector<std::string> seen;
    for (const auto& t : walk.Templates())
        seen.push_back(std::to_string(t.dialogId) + (t.caption ? " caption " : " ") + std::to_string(t.control) + " " +
                       t.text);
    const std::vector<std::string> expected = {"100 caption -1 Title", "100 1001 Name", "100 1002 \xE5\x90\x8D",
                                               "100 -1 MB", "100 1 >>"};
    EXPECT_EQ(expected, seen);
    ASSERT_EQ(1u, walk.Targets().count("plugins/x"));
    EXPECT_EQ((std::set<int>{1001, 1002, 1003}), walk.Targets().at("plugins/x"));
    // Only the code that names the template counts: IDC_C is given a text in another file.
    std::vector<bool> replaced;
    for (const auto& t : walk.Templates())
        replaced.push_back(walk.Replaced(t));
    EXPECT_EQ((std::vector<bool>{false, true, true, false, false}), replaced);
    EXPECT_TRUE(CTextIdWalk::IsVisibleText("MB"));
    EXPECT_TRUE(CTextIdWalk::IsVisibleText("\xE5\x90\x8D"));
    for (const char* exempt : {"", ">>", "10041", "(5 - 30)", "-"})
        EXPECT_FALSE(CTextIdWalk::IsVisibleText(exempt)) << exempt;
}
