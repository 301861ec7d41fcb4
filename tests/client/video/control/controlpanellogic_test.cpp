// The control panel's pages without windows: which tabs and page the panel shows, where its button
// row starts, the PTZ page's commands and preset numbers, the colour page's values and record.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstddef>
#include <string>
#include "video/control/controlpagesres.h"
#include "video/control/controlpanel.h"
#include "video/control/ptzdlg.h"
#include "video/control/videocolordlg.h"
#include "video/control/videocolorrecord.h"

namespace {
// Tables of inputs and expected results are run through static functions of the control panel and
// its two dialogs, so no window has to be created. The tab cases turn text flags into an offers
// array, ask for a plan and compare its buttons, page and count. The PTZ cases check the press
// commands, the control table and the preset parser. The colour cases tie the record's layout and
// defaults to the slider rows. Bits writes the button flags as text, so a failed comparison shows
// the whole row at once.
std::string Bits(const bool (&b)[CControlPanel::kTabCount])
{
    std::string s;
    for (bool v : b)
        s += v ? '1' : '0';
    return s;
}

// Offers in tab order (status, PTZ, colour, voice), the area, the current tab; the buttons shown, the
// page shown and the number offered.
struct TabCase {
    // One character for each tab, '1' meaning offered; the loop reads kTabCount characters, so a
    // shorter string would be read past its end.
    const char* offers;
    bool area;
    int current;
    const char* buttons;
    // The page is a tab index, and -1 stands for no page.
    int page;
    int offered;
    const char* why;
};
// The current tab is only a wish. In "0110" with current 3, tab 3 is not offered, so the first
// offered one, page 1, is shown. A lone tab loses its button while the area is open but keeps it
// when collapsed, as the two "0001" rows show.
const TabCase kTabCases[] = {
    {"1111", true, 0, "1111", 0, 4, "everything offered: the status page"},
    {"1111", false, 0, "1111", -1, 4, "collapsed: the buttons alone"},
    {"1111", true, 2, "1111", 2, 4, "the current tab's page stays"},
    {"0001", true, 0, "0000", 3, 1, "only the voice right: the talk page alone, no button"},
    {"0001", false, 0, "0001", -1, 1, "one tab collapsed keeps its button"},
    {"0111", true, 0, "0111", 1, 3, "no status tab: the first offered page while status stays current"},
    {"0110", true, 3, "0110", 1, 2, "the current tab not offered: the first offered page"},
    {"1010", true, 2, "1010", 2, 2, "status and colour"},
    {"0000", true, 0, "0000", -1, 0, "nothing offered"},
    {"0100", true, 1, "0000", 1, 1, "PTZ alone"},
};

TEST(ControlPanelLogic, TabsOverOffersAreaAndCurrentTab)
{
    for (const TabCase& c : kTabCases) {
        bool offers[CControlPanel::kTabCount];
        for (int i = 0; i < CControlPanel::kTabCount; ++i)
            offers[i] = c.offers[i] == '1';
        const CControlPanel::TabPlan plan = CControlPanel::PlanTabs(offers, c.area, c.current);
        EXPECT_EQ(c.buttons, Bits(plan.buttons)) << c.why;
        EXPECT_EQ(c.page, plan.page) << c.why;
        EXPECT_EQ(c.offered, plan.offered) << c.why;
    }
}

TEST(ControlPanelLogic, TheButtonRowStartsWhereFourCentredButtonsWould)
{
    const struct {
        // The start is half of what four buttons leave over: (240 - 4 * 52) / 2 = 16. The odd 241
        // leaves 33 and rounds down to 16, and a panel too narrow at 200 leaves -8 and starts at
        // -4 rather than being clamped to 0.
        int panel, button, x;
    } cases[] = {{240, 52, 16}, {208, 52, 0}, {241, 52, 16}, {200, 52, -4}, {300, 60, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(c.x, CControlPanel::RowStart(c.panel, c.button)) << c.panel << " " << c.button;
}

// The PTZ table: each press button's command on press and 19 on release; the click buttons none.
TEST(ControlPanelLogic, PressButtonsSendTheirCommandOnPressAndStopOnRelease)
{
    const struct {
        int id, command;
    } press[] = {{1024, 0}, {1016, 1}, {1082, 2}, {1014, 3},  {1025, 4},  {1017, 5},  {1029, 6},
                 {1030, 7}, {1018, 8}, {1019, 9}, {1020, 10}, {1021, 11}, {1022, 12}, {1023, 13}};
    for (const auto& p : press) {
        EXPECT_EQ(p.command, CPtzDlg::PressCommand(p.id, WM_LBUTTONDOWN)) << p.id;
        EXPECT_EQ(19, CPtzDlg::PressCommand(p.id, WM_LBUTTONUP)) << p.id;
        EXPECT_EQ(-1, CPtzDlg::PressCommand(p.id, WM_MOUSEMOVE)) << p.id;
    }
    // A click button has a command in the control table, such as 18 for id 1015, yet PressCommand
    // must answer -1 for it, or it would act on the press as well.
    for (int click : {1090, 1091, 1015, 1089, 1095, 1096, 1000})
        EXPECT_EQ(-1, CPtzDlg::PressCommand(click, WM_LBUTTONDOWN)) << click;
    int count = 0;
    const CPtzDlg::Control* controls = CPtzDlg::GetControls(&count);
    // The 14 press buttons and the 6 click buttons make 20. This is an ASSERT because the loop
    // below indexes the table, which a shorter one would not bear.
    ASSERT_EQ(20, count);
    const struct {
        int id, command, x, y, tip;
    } clicks[] = {{1015, 18, 49, 36, 37021},  {1090, 14, 134, 101, 37008}, {1091, 16, 204, 101, 37010},
                  {1089, 21, 98, 145, 37025}, {1095, 22, 140, 145, 37026}, {1096, 23, 182, 145, 37027}};
    for (int i = 0; i < 6; ++i) {
        // The click buttons follow the press buttons in the table, so their entries start at
        // kPressCount.
        const CPtzDlg::Control& c = controls[CPtzDlg::kPressCount + i];
        EXPECT_EQ(clicks[i].id, c.id);
        EXPECT_FALSE(c.press);
        EXPECT_EQ(clicks[i].command, c.command);
        EXPECT_EQ(clicks[i].x, c.x);
        EXPECT_EQ(clicks[i].y, c.y);
        EXPECT_EQ(clicks[i].tip, c.tipTextId);
    }
}

TEST(ControlPanelLogic, PresetNumbersAreWholeNumbersFromOneTo128)
{
    // The result 0 means no usable preset, whether the text is null, empty, out of range or
    // followed by other characters. A leading space is accepted, but "1 2" is refused because text
    // remains after the number.
    const struct {
        const wchar_t* text;
        int number;
    } cases[] = {{L"1", 1},   {L"128", 128}, {L"5", 5},  {L"0", 0},   {L"129", 0},         {L"", 0},
                 {L"12a", 0}, {L"-3", 0},    {L" 7", 7}, {L"1 2", 0}, {L"99999999999", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.number, CPtzDlg::ParsePreset(c.text)) << (c.text ? c.text : L"(null)");
}

TEST(ControlPanelLogic, ColourRecordDefaultsAndSliderValues)
{
    // Five 4-byte fields without padding give 20 bytes; the offsets pin the field order that the
    // row indexes below rely on.
    EXPECT_EQ(20u, sizeof(VideoColorRecord));
    EXPECT_EQ(0u, offsetof(VideoColorRecord, nExposure));
    EXPECT_EQ(4u, offsetof(VideoColorRecord, nBrightness));
    EXPECT_EQ(8u, offsetof(VideoColorRecord, nContrast));
    EXPECT_EQ(12u, offsetof(VideoColorRecord, nHue));
    EXPECT_EQ(16u, offsetof(VideoColorRecord, nSaturation));
    const VideoColorRecord d = CVideoColorDlg::Defaults();
    EXPECT_EQ(128, d.nExposure);
    EXPECT_EQ(128, d.nBrightness);
    EXPECT_EQ(0, d.nContrast);
    EXPECT_EQ(0, d.nHue);
    EXPECT_EQ(128, d.nSaturation);
    // Slider, value edit, record index, value at position 0, last position, default position.
    const struct {
        // A value is the position plus the value at position 0. For slider 1094 position 127 gives
        // -127 + 127 = 0, the default contrast, and the last position 254 gives 127. The index
        // counts record fields, so 1 is nBrightness at offset 4.
        int slider, edit, index, atZero, last, position;
    } rows[] = {{1025, 1000, 1, 0, 255, 128},
                {1094, 1001, 2, -127, 254, 127},
                {1095, 1002, 3, -127, 254, 127},
                {1096, 1003, 4, 0, 255, 128},
                {1097, 1005, 0, 0, 255, 128}};
    const CVideoColorDlg::Row* table = CVideoColorDlg::GetRows();
    for (int i = 0; i < CVideoColorDlg::kRowCount; ++i) {
        const CVideoColorDlg::Row& r = table[i];
        EXPECT_EQ(rows[i].slider, r.sliderId) << i;
        EXPECT_EQ(rows[i].edit, r.editId) << i;
        EXPECT_EQ(rows[i].index, r.index) << i;
        EXPECT_EQ(rows[i].atZero, r.offset) << i;
        EXPECT_EQ(rows[i].last, r.maxPosition) << i;
        EXPECT_EQ(rows[i].position, r.defaultPosition) << i;
        // Comparing addresses shows that FindRow returns the table's own entry and not a copy.
        EXPECT_EQ(&r, CVideoColorDlg::FindRow(r.sliderId));
    }
    // 1004 is no slider in the table, so the lookup has to end in null.
    EXPECT_EQ(nullptr, CVideoColorDlg::FindRow(1004));
}
}  // namespace
