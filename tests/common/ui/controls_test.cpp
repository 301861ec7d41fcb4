// Skinned controls on real windows: image buttons (state pictures, hover by capture, notices to
// the parent), the flat progress bar's pixels and the bitmap combo's face.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <vector>
#include "bitmapcombo.h"
#include "vxcommctrl.h"
#include "imagebutton.h"
#include "memorydc.h"
#include "tempfolder.h"
#include "uicolorstore.h"
#include "uiservices.h"
#include "testpictures.h"
#include "xprogressctrl.h"

namespace {

// None of the controls is expected to paint kBack, so finding it means the pixel was left
// untouched.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0), kBack = RGB(1, 2, 3);

// A parent that records the skinned buttons' notices and the button's state when each arrived.
class CNoticeParent : public CWnd {
public:
    struct Notice {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool buttonPushed;
    };
    std::vector<Notice> notices;
    int clicks = 0;
    // Must be set before the test sends mouse messages, because each recorded notice asks this
    // window for its state.
    HWND button = nullptr;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_SKIN_BUTTON_PRESS || message == WM_SKIN_BUTTON_ENTER) {
            // Asked while the notice is still being delivered, so it shows whether the button's
            // own handling of the mouse message has already run.
            bool pushed = (::SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            notices.push_back(Notice{message, wParam, lParam, pushed});
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
    // Counts clicks from any child, whatever its identifier.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            ++clicks;
        return TRUE;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiPlus();
        EnsureCommonControls();
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
        m_normal = m_temp.File(L"normal.bmp");
        m_pressed = m_temp.File(L"pressed.bmp");
        // Equal colours on both sides give a plain picture. The sizes differ as well, 30 by 12 and
        // 20 by 10, so a width alone tells which file a state uses.
        TempFolder::WriteFile(m_normal, MakeSplitBmp(30, 12, 30, kRed, kRed));
        TempFolder::WriteFile(m_pressed, MakeSplitBmp(20, 10, 20, kBlue, kBlue));
    }
    // Has the button draw itself into a memory canvas through WM_PRINTCLIENT and returns the
    // middle pixel, so what covers the window on the screen does not matter.
    COLORREF Face(CWnd& button)
    {
        RECT rc;
        button.GetClientRect(&rc);
        MemoryDC m(rc.right + 4, rc.bottom + 4, kBack);
        button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
        return m.Pixel(rc.right / 2, rc.bottom / 2);
    }
    // A white picture of the size, on which a caption is the dark pixels.
    std::wstring White(int width, int height)
    {
        std::wstring white = m_temp.File(L"white.bmp");
        TempFolder::WriteFile(white, MakeSplitBmp(width, height, width, RGB(255, 255, 255), RGB(255, 255, 255)));
        return white;
    }
    // The box the dark pixels of the button's face cover (left > right when there are none).
    RECT Ink(CWnd& button, int width, int height)
    {
        // The canvas starts in kBack, whose red of 1 counts as dark below. The picture must
        // therefore fill the whole width and height asked for, or the bare canvas is taken for
        // text.
        MemoryDC m(width, height, kBack);
        button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
        // Starts inside out, so the first dark pixel sets all four sides. Unlike in a usual RECT,
        // right and bottom are the last dark pixels themselves.
        RECT ink = {width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetRValue(m.Pixel(x, y)) < 128) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x);
                    ink.bottom = std::max<LONG>(ink.bottom, y);
                }
        return ink;
    }
    TempFolder m_temp;
    std::wstring m_normal, m_pressed;
    CNoticeParent m_parent;
};

TEST_F(ControlsTest, ImageButtonShowsItsStatePicturesAndHoversByCapture)
{
    CImageButton button;
    // Created one pixel large, since SetImages gives the button the size of its normal picture.
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(40, 50, 41, 51), &m_parent, 11));
    button.SetImages(m_normal.c_str(), m_pressed.c_str());
    RECT rc;
    button.GetWindowRect(&rc);
    m_parent.ScreenToClient(&rc);
    EXPECT_EQ(40, rc.left) << "keeps its corner";
    EXPECT_EQ(50, rc.top);
    EXPECT_EQ(30, rc.right - rc.left) << "takes the normal picture's size";
    EXPECT_EQ(12, rc.bottom - rc.top);
    EXPECT_EQ(20u, button.GetImage(CImageButton::kHot)->GetWidth()) << "hot falls back to pressed";
    EXPECT_EQ(30u, button.GetImage(CImageButton::kDisabled)->GetWidth()) << "disabled falls back to normal";

    EXPECT_EQ(kRed, Face(button));
    // Capture is the hover state here: the first move over the button takes it, and it lets the
    // button hear of the later move outside.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(button.m_hWnd, GetCapture());
    EXPECT_EQ(kBlue, Face(button)) << "hot shows the pressed picture";
    // Moves with the left button held change nothing.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(button.m_hWnd, GetCapture());
    // (100, 100) is outside the 30 by 12 button, so without a held mouse button the move ends the
    // hover.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(kRed, Face(button));

    button.SetToggled(TRUE);
    EXPECT_EQ(kBlue, Face(button)) << "toggled shows pressed";
    // Toggled wins over disabled, so it has to be off before the disabled picture can show.
    button.SetToggled(FALSE);
    button.EnableWindow(FALSE);
    EXPECT_EQ(kRed, Face(button)) << "disabled falls back to the normal picture";
}

TEST_F(ControlsTest, CaptionSitsAtTheGivenLeftEdge)
{
    // The picture is as large as the area measured, so only the caption can be dark.
    std::wstring white = White(100, 30);
    CImageButton button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 1, 1), &m_parent, 13));
    button.SetImages(white.c_str(), white.c_str());
    button.SetCaption(L"HHH");
    button.SetTextX(5);
    const RECT ink = Ink(button, 100, 30);
    const int left = ink.left, top = ink.top, bottom = ink.bottom;
    // The two pixels of slack are for the blank space a font leaves to the left of a letter.
    EXPECT_GE(left, 5);
    EXPECT_LE(left, 7) << "the glyph's own bearing only";
    // Vertically centred, one pixel above the centre: the glyphs sit around the middle.
    EXPECT_LE(std::abs((top + bottom) / 2 - 14), 3) << top << ".." << bottom;
}

TEST_F(ControlsTest, AttachedButtonsBecomeOwnerDrawn)
{
    // A plain push button made without the class, as a dialog would hold it, to be attached by its
    // identifier.
    HWND plain = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | BS_PUSHBUTTON, 0, 0, 20, 20, m_parent.m_hWnd,
                                 reinterpret_cast<HMENU>(12), nullptr, nullptr);
    CSkinButton button;
    ASSERT_TRUE(button.SubclassDlgItem(12, &m_parent));
    // The button type is a number in the low four bits, not a set of flags, so the masked value is
    // compared as a whole.
    EXPECT_EQ(static_cast<LONG_PTR>(BS_OWNERDRAW), GetWindowLongPtrW(plain, GWL_STYLE) & BS_TYPEMASK);
    // A skin button without a caption takes its window text when first drawn.
    Face(button);
    EXPECT_STREQ(L"x", button.GetCaption());
}

// The login button changes its text while a login runs: the new text is what it shows.
TEST_F(ControlsTest, ASkinButtonRedrawsAChangedWindowText)
{
    std::wstring white = White(120, 30);
    CSkinButton button;
    ASSERT_TRUE(button.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 1, 1), &m_parent, 14));
    button.SetImages(white.c_str(), white.c_str());
    // The width the dark glyphs cover.
    auto inked = [this, &button]() {
        // Both ends of the box are dark pixels, hence the + 1: ink from 10 to 19 is 10 wide. The
        // reversed box of a blank face counts as 0.
        const RECT ink = Ink(button, 120, 30);
        return ink.right < ink.left ? 0 : static_cast<int>(ink.right - ink.left + 1);
    };
    const int shortText = inked();
    EXPECT_STREQ(L"Go", button.GetCaption());
    EXPECT_GT(shortText, 0);

    button.SetWindowText(L"WWWWWWWW");
    // Paints at once if the text change invalidated the window, so the caption is read after the
    // redraw and not before it.
    button.UpdateWindow();
    EXPECT_STREQ(L"WWWWWWWW", button.GetCaption()) << "repainted with the new text";
    // The margin of 20 pixels keeps a small shift of the glyphs from passing as the longer text.
    EXPECT_GT(inked(), shortText + 20);

    // A caption that was set stays whatever the window text says.
    button.SetCaption(L"Go");
    button.SetWindowText(L"WWWWWWWW");
    button.UpdateWindow();
    EXPECT_STREQ(L"Go", button.GetCaption());
    // An equal width shows that the set caption is also what gets drawn, not just what GetCaption
    // returns.
    EXPECT_EQ(shortText, inked());
}

TEST_F(ControlsTest, PressAndHoverButtonsNotifyTheParentFirst)
{
    CSkinPressButton press;
    ASSERT_TRUE(press.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 30, 20), &m_parent, 21));
    // The parent asks this button for its state on every notice, so the handle is needed before
    // the first message.
    m_parent.button = press.m_hWnd;
    press.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    press.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // A fatal check, because the lines below index both notices.
    ASSERT_EQ(2u, m_parent.notices.size());
    EXPECT_EQ(static_cast<UINT>(WM_SKIN_BUTTON_PRESS), m_parent.notices[0].message);
    EXPECT_EQ(21u, m_parent.notices[0].wParam);
    EXPECT_EQ(WM_LBUTTONDOWN, m_parent.notices[0].lParam);
    EXPECT_FALSE(m_parent.notices[0].buttonPushed) << "before the button's own handling";
    EXPECT_EQ(WM_LBUTTONUP, m_parent.notices[1].lParam);
    // On release the notice still finds the button pushed; letting go and the click come from the
    // handling that follows.
    EXPECT_TRUE(m_parent.notices[1].buttonPushed) << "before the button's own handling";
    EXPECT_EQ(1, m_parent.clicks);

    // Drops the press notices, so the count below is the hover button's alone.
    m_parent.notices.clear();
    CSkinHoverButton hover;
    ASSERT_TRUE(hover.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(50, 0, 80, 20), &m_parent, 22));
    m_parent.button = hover.m_hWnd;
    hover.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // The button already has the capture from the first move, so this one sends no second notice.
    hover.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
    ASSERT_EQ(1u, m_parent.notices.size()) << "once per entry";
    EXPECT_EQ(static_cast<UINT>(WM_SKIN_BUTTON_ENTER), m_parent.notices[0].message);
    EXPECT_EQ(22u, m_parent.notices[0].wParam);
    EXPECT_EQ(0, m_parent.notices[0].lParam);
    // The button is 30 wide, so x = 300 is outside and gives the capture back.
    hover.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 4));
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ControlsTest, ProgressBarPaintsBarAndBackground)
{
    CXProgressCtrl bar;
    // An edge of two pixels on each side of 104 leaves 100 for the bar, x 2 to 101, so one percent
    // is one pixel.
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 104, 24), &m_parent, 31));
    auto paint = [&](MemoryDC& m) { bar.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT); };
    bar.SetRange32(0, 100);
    bar.SetPos(0);
    MemoryDC empty(104, 24, kBack);
    paint(empty);
    EXPECT_EQ(RGB(235, 235, 235), empty.Pixel(4, 4)) << "background";
    EXPECT_NE(kBack, empty.Pixel(0, 0)) << "the edge";

    bar.SetPos(100);
    MemoryDC full(104, 24, kBack);
    paint(full);
    EXPECT_EQ(RGB(128, 128, 255), full.Pixel(4, 4));
    EXPECT_EQ(RGB(128, 128, 255), full.Pixel(100, 19));

    bar.SetRange32(0, 1000);
    // 337 of 1000 over 100 pixels is 33.7, cut to 33. The bar then covers x 2 to 34, and x = 35 is
    // background again.
    bar.SetPos(337);
    MemoryDC third(104, 24, kBack);
    paint(third);
    EXPECT_EQ(RGB(128, 128, 255), third.Pixel(34, 3)) << "33 pixels of bar from x = 2";
    EXPECT_EQ(RGB(235, 235, 235), third.Pixel(35, 3));

    // An empty range has no share to work out. The control then leaves even its edge undrawn, so
    // both points keep the canvas colour.
    bar.SetRange32(5, 5);
    MemoryDC none(104, 24, kBack);
    paint(none);
    EXPECT_EQ(kBack, none.Pixel(4, 4)) << "equal bounds draw nothing";
    EXPECT_EQ(kBack, none.Pixel(0, 0));
}

TEST_F(ControlsTest, ComboFaceFollowsTheEnabledState)
{
    CBitmapCombo combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, CRect(10, 10, 160, 200), &m_parent, 41));
    DWORD style = combo.GetStyle();
    // The combo type sits in the low two bits as a number. The control was asked for CBS_DROPDOWN,
    // 2, and must have turned it into CBS_DROPDOWNLIST, 3.
    EXPECT_EQ(static_cast<DWORD>(CBS_DROPDOWNLIST), style & 3);
    EXPECT_NE(0u, style & CBS_OWNERDRAWVARIABLE);
    EXPECT_NE(0u, style & CBS_HASSTRINGS);
    // 0x223 is CBS_HASSTRINGS 0x200, CBS_OWNERDRAWVARIABLE 0x20 and CBS_DROPDOWNLIST 3 together.
    // The two bits of 0x0C must be gone from the result.
    EXPECT_EQ(0x223ul, CBitmapCombo::AdjustStyle(0x0C) & 0xFFF);
    combo.AddString(L"first");
    combo.SetCurSel(0);
    RECT rc;
    combo.GetClientRect(&rc);
    MemoryDC on(rc.right, rc.bottom, kBack);
    combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(on.dc()), PRF_CLIENT);
    // Three pixels from the right edge at half height, well clear of the item's text at the left.
    EXPECT_EQ(RGB(251, 250, 251), on.Pixel(rc.right - 3, rc.bottom / 2));
    combo.EnableWindow(FALSE);
    MemoryDC off(rc.right, rc.bottom, kBack);
    combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(off.dc()), PRF_CLIENT);
    EXPECT_EQ(RGB(212, 208, 200), off.Pixel(rc.right - 3, rc.bottom / 2));

    // The list's items are drawn in the face font: the item's text is there, not a blank.
    combo.EnableWindow(TRUE);
    // The zeroed state means neither selected nor focused, so the item is expected on the plain
    // window colour.
    DRAWITEMSTRUCT item = {};
    MemoryDC list(150, 18, kBack);
    item.CtlType = ODT_COMBOBOX;
    item.itemID = 0;
    item.hDC = list.dc();
    item.rcItem = RECT{0, 0, 150, 18};
    combo.DrawItem(&item);
    // Each dark pixel adds 1. The bare canvas would count as dark too, so the window colour at
    // (140, 9), right of the short text, shows that the background was painted.
    int dark = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 18; ++y)
            dark += GetRValue(list.Pixel(x, y)) < 128;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), list.Pixel(140, 9));
}

TEST_F(ControlsTest, StyleListNamesComeInTheCurrentLanguage)
{
    struct Language : CUiServices {
        int index = 0;
        int GetLanguageIndex() const override { return index; }
    } services;
    CUiServices::Install(&services);
    // The number in a name's key is the language index plus one: index 0 reads NAME1 and index 2
    // reads NAME3. The third style has no NAME3, so it stays in the list with an empty name and
    // the later entries keep their positions.
    TempFolder::WriteFile(m_temp.File(L"UIStyle.ini"),
                          "[CONFIG]\r\nUI_COUNT=3\r\n[STYLE1]\r\nNAME1=Classic\r\nNAME3=Klassisch\r\n"
                          "[STYLE2]\r\nNAME1=Blue\r\nNAME3=Blau\r\n[STYLE3]\r\nNAME1=Night\r\n");
    struct Case {
        int language;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {{0, {L"Classic", L"Blue", L"Night"}}, {2, {L"Klassisch", L"Blau", L""}}};
    for (const Case& c : cases) {
        services.index = c.language;
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &m_parent, 51));
        CUiColorStore::FillStyleList(combo.m_hWnd, m_temp.Path().c_str());
        std::vector<std::wstring> names;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            names.push_back(text.GetString());
        }
        EXPECT_EQ(c.names, names) << "language " << c.language;
        // Each language gets a new combo, so names from the pass before cannot add to the list.
        combo.DestroyWindow();
    }
    // Takes the pointer back before the local services object goes away.
    CUiServices::Install(nullptr);

    // Without UIStyle.ini: one style with an empty name.
    TempFolder empty;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &m_parent, 52));
    CUiColorStore::FillStyleList(combo.m_hWnd, empty.Path().c_str());
    // The one entry must exist before its text is read, so this check ends the test when it fails.
    ASSERT_EQ(1, combo.GetCount());
    CString text;
    combo.GetLBText(0, text);
    EXPECT_STREQ(L"", text);
}

}  // namespace
