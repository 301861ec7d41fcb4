// Every dialog template of the client and its plug-ins, laid out under the font the client runs with
// (measured here in a memory DC, whatever the machine substitutes for the template's face): no control
// may cut the English text it shows, nor lie outside its dialog or the column its host gives it.
#include <gtest/gtest.h>
#include <windows.h>
#include <sstream>
#include <string>
#include <vector>
#include "dialoglayout.h"
#include "dialogtexts.h"
#include "admin/dlgdevconfig.h"
#include "map/dlgtrackhost.h"
#include "rcdialogs.h"
#include "tempfolder.h"
#include "tunedeck.h"

namespace {
std::wstring SourceRoot() { return VX_SOURCE_ROOT; }

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

struct Tree {
    std::vector<std::pair<std::string, std::string>> files;  // relative path, content
};

void Collect(const std::string& folder, Tree& tree)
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
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Collect(folder + "/" + name, tree);
        else if (EndsWith(name, ".cpp") || EndsWith(name, ".h") || EndsWith(name, ".rc") || EndsWith(name, ".rc.in"))
            tree.files.push_back({folder + "/" + name, TempFolder::ReadFile(base + L"\\" + wide)});
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

std::string ReadSource(const char* relative)
{
    std::wstring path = SourceRoot() + L"\\" + Widen(relative);
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return TempFolder::ReadFile(path);
}

// The program's templates and the English texts its code gives their controls.
struct Program {
    CRcDialogs dialogs;
    CDialogTexts texts;
};

const Program& TheProgram()
{
    static Program* program = [] {
        Program* p = new Program;
        Tree tree;
        for (const char* folder : {"client", "common", "outside", "plugins", "vaultkeep"})
            Collect(folder, tree);
        for (const auto& [path, text] : tree.files) {
            if (EndsWith(path, ".h"))
                p->dialogs.AddDefines(CRcDialogs::FolderOf(path), text);
        }
        for (const auto& [path, text] : tree.files) {
            if (EndsWith(path, ".rc") || EndsWith(path, ".rc.in"))
                p->dialogs.AddScript(path, text);
            else
                p->texts.AddSource(path, text);
        }
        // The client and the plug-ins that use its table read the client's English file; the disk
        // manager its own; the configuration panel names its controls' texts by control id.
        p->texts.AddLanguage("", ReadSource("client/res/Language/english"), false);
        p->texts.AddLanguage("vaultkeep", ReadSource("vaultkeep/lang/english"), false);
        p->texts.AddLanguage("plugins/tunedeck", ReadSource("plugins/tunedeck/lang/default/english"), true);
        p->texts.Resolve(p->dialogs);
        return p;
    }();
    return *program;
}

// The size a host gives a template instead of its own: the track page's playback column, the report
// page's search column (245 pixels, as the report window moves it), and the configuration panel's
// pages: the dialog of the plug-in's display size less its frame, the panel area's edge and button
// rows, the manager's border, its tree column and its button row.
CDialogLayout::HostSize HostSizeOf(const RcDialog& d)
{
    if (d.name == "IDD_TRACK_PLAYBACK")
        return {CDlgTrackHost::kPanelWidth, 0};
    if (d.file == "plugins/tallybook/tallybook.rc" && d.name == "IDD_SEARCH_OPTION")
        return {245, 0};
    if (d.file == "plugins/tunedeck/tunedeck.rc" && d.name.compare(0, 9, "IDD_PAGE_") == 0) {
        const int frame = 2 * GetSystemMetrics(SM_CXDLGFRAME);
        return {TUNEDECK_DISPLAY_WIDTH - frame - 2 - 2 - 185,
                TUNEDECK_DISPLAY_HEIGHT - frame - 2 * CDlgDevConfig::kPanelTop - 2 - 46};
    }
    return {0, 0};
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

const char kSample[] = R"(#include "sampleres.h"
#define IDC_WIDE 1001
#define IDC_NARROW 1002
#define IDC_OUTSIDE 1003
#define IDC_PICKER 1004
#define IDC_CHECK 1005
#define IDC_GROUP 1006
#define IDC_BUTTON 1007
#define IDC_HIDDEN 1008
IDD_SAMPLE DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_CHILD
FONT 8, "Tahoma"
BEGIN
    LTEXT "Parking interval", IDC_WIDE, 4, 4, 150, 10
    LTEXT "", IDC_NARROW, 4, 16, 20, 10
    PUSHBUTTON "Settings", IDC_BUTTON, 4, 30, 24, 14
    AUTOCHECKBOX "Broadcast", IDC_CHECK, 4, 48, 30, 10,
                 WS_TABSTOP
    GROUPBOX "Vehicle", IDC_GROUP, 4, 60, 20, 30
    CONTROL "", IDC_PICKER, DATETIMEPICK_CLASS, DTS_SHORTDATEFORMAT |
            WS_TABSTOP, 100, 4, 30, 13
    EDITTEXT IDC_OUTSIDE, 150, 80, 60, 13, ES_AUTOHSCROLL
    LTEXT "Hidden and never shown by the code", IDC_HIDDEN, 30, 80, 10, 8, NOT WS_VISIBLE
END
)";

const char kSampleCode[] = R"(#include "sampleres.h"
namespace {
const struct { int id; int textId; } kLabels[] = {{IDC_NARROW, 35025}};
}
void CDlgSample::OnInitDialog()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_PICKER, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyy-MM-dd"));
    SetDlgItemText(IDC_BUTTON, Text(flag ? 10002 : 10001));
}
)";

struct Sample {
    CRcDialogs dialogs;
    CDialogTexts texts;
    Sample()
    {
        dialogs.AddScript("client/x/sample.rc", kSample);
        texts.AddSource("client/x/dlgsample.cpp", kSampleCode);
        texts.AddLanguage("", "35025=Start date of the period\n10001=OK\n10002=Cancel the whole thing\n", false);
        texts.Resolve(dialogs);
    }
    const RcDialog& Dialog() const { return dialogs.Dialogs().at(0); }
    const RcControl& Control(const char* name) const
    {
        for (const RcControl& c : Dialog().controls) {
            if (c.idName == name)
                return c;
        }
        throw std::runtime_error(name);
    }
};

bool Mentions(const std::vector<std::string>& faults, const char* control, const char* what)
{
    for (const std::string& f : faults) {
        if (f.find(std::string(" ") + control + ":") != std::string::npos && f.find(what) != std::string::npos)
            return true;
    }
    return false;
}
}  // namespace

TEST(DialogLayout, ReadsTemplatesAndTheTextsTheCodeGivesTheirControls)
{
    Sample s;
    const RcDialog& d = s.Dialog();
    EXPECT_EQ(d.name, "IDD_SAMPLE");
    EXPECT_EQ(d.cx, 200);
    EXPECT_EQ(d.fontFace, "Tahoma");
    ASSERT_EQ(d.controls.size(), 8u);
    const RcControl& picker = s.Control("IDC_PICKER");
    EXPECT_EQ(picker.className, "datetime");
    EXPECT_TRUE(picker.Has("DTS_SHORTDATEFORMAT"));
    EXPECT_EQ(picker.x, 100);
    EXPECT_EQ(picker.cx, 30);
    EXPECT_EQ(picker.id, 1004);
    EXPECT_TRUE(s.Control("IDC_OUTSIDE").Visible());
    EXPECT_FALSE(s.Control("IDC_HIDDEN").Visible());
    EXPECT_TRUE(s.Control("IDC_CHECK").Has("BS_AUTOCHECKBOX"));

    // the table row's text; the template's own where the code sets none; both texts of a ?:
    EXPECT_EQ(s.texts.TextsOf(d, s.Control("IDC_NARROW")), std::vector<std::wstring>{L"Start date of the period"});
    EXPECT_EQ(s.texts.TextsOf(d, s.Control("IDC_WIDE")), std::vector<std::wstring>{L"Parking interval"});
    EXPECT_EQ(s.texts.TextsOf(d, s.Control("IDC_BUTTON")),
              (std::vector<std::wstring>{L"OK", L"Cancel the whole thing"}));
    EXPECT_EQ(s.texts.FormatsOf(d, picker), std::vector<std::wstring>{L"yyy-MM-dd"});
    EXPECT_EQ(CDialogLayout::PickerText(picker, L"yyy-MM-dd"), L"2026-09-30");
    EXPECT_EQ(CDialogLayout::PickerText(picker, L"HH':'mm':'ss"), L"23:58:58");
}

TEST(DialogLayout, FindsEveryCutTextAndEveryControlOutsideItsDialog)
{
    Sample s;
    CDialogLayout layout;
    const std::vector<std::string> faults = layout.Check(s.Dialog(), s.texts);
    const std::string all = Joined(faults);
    EXPECT_FALSE(Mentions(faults, "IDC_WIDE", "")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_NARROW", "Start date of the period")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_BUTTON", "Cancel the whole thing")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_CHECK", "Broadcast")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_GROUP", "Vehicle")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_PICKER", "2026-09-30")) << all;
    EXPECT_TRUE(Mentions(faults, "IDC_OUTSIDE", "outside")) << all;
    EXPECT_FALSE(Mentions(faults, "IDC_HIDDEN", "")) << all;
    EXPECT_EQ(faults.size(), 6u) << all;

    // A host that gives the dialog a narrower column puts the wide label outside it.
    const std::vector<std::string> narrow = layout.Check(s.Dialog(), s.texts, {60, 0});
    EXPECT_TRUE(Mentions(narrow, "IDC_WIDE", "outside")) << Joined(narrow);
}

TEST(DialogLayout, MeasuresInTheFontTheDialogsRunWith)
{
    Sample s;
    CDialogLayout layout;
    const RcDialog& d = s.Dialog();
    // The dialog manager's own conversion for a dialog of that font.
    const int width = layout.TextWidth(d, L"Parking interval");
    EXPECT_GT(width, 40);
    EXPECT_EQ(layout.TextWidth(d, L"&Save"), layout.TextWidth(d, L"Save"));
    HWND probe = nullptr;
    {
        // a template in memory: DIALOGEX header, the font, no controls
        std::vector<WORD> t(64, 0);
        auto* h = reinterpret_cast<DLGTEMPLATE*>(t.data());
        h->style = DS_SETFONT | WS_POPUP;
        h->cx = 200;
        h->cy = 100;
        WORD* p = reinterpret_cast<WORD*>(h + 1);
        *p++ = 0;  // menu
        *p++ = 0;  // class
        *p++ = 0;  // title
        *p++ = 8;  // point size
        for (const wchar_t* f = L"Tahoma"; *f; ++f)
            *p++ = *f;
        *p++ = 0;
        probe = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), h, nullptr,
                                           [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    }
    ASSERT_NE(probe, nullptr);
    RECT r = {0, 0, 200, 100};
    MapDialogRect(probe, &r);
    DestroyWindow(probe);
    EXPECT_EQ(layout.ToPixelsX(d, 200), r.right);
    EXPECT_EQ(layout.ToPixelsY(d, 100), r.bottom);
}

TEST(DialogLayout, NoControlOfTheProgramCutsItsTextOrLeavesItsDialog)
{
    const Program& program = TheProgram();
    ASSERT_GT(program.dialogs.Dialogs().size(), 100u);
    CDialogLayout layout;
    std::vector<std::string> faults;
    for (const RcDialog& d : program.dialogs.Dialogs()) {
        for (const std::string& f : layout.Check(d, program.texts, HostSizeOf(d)))
            faults.push_back(f);
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Joined(faults);
}
