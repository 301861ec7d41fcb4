// The flat check box's clicks and face, and the parent snapshot the transparent sliders composite
// over, under Xvfb.
#include <gtest/gtest.h>
#include <memory>
#include "cpaintdc.h"
#include "flatbutton.h"
#include "listpump.h"
#include "memorydc.h"
#include "parentsnapshot.h"

namespace {

// Exercises a check box that draws itself and a helper that mixes a parent's picture into a
// bitmap. Both are judged by pixels in a memory DC: the button prints its face into one, while the
// snapshot changes one that the test has painted. This colour is the check mark's, and finding it
// or not tells whether the box is drawn as checked.
const COLORREF kMark = RGB(0, 170, 170);

bool HasColour(const MemoryDC& m, int w, int h, COLORREF c)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (m.Pixel(x, y) == c)
                return true;
    return false;
}

TEST(FlatButton, ClickTogglesAndAReleaseOutsideDoesNot)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
    CFlatButton button;
    ASSERT_TRUE(
        button.Create(L"Remember", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 130, 30), &parent, 3));
    // The button is asked for as an auto check box but ends up owner-drawn, a type for which
    // Windows keeps no check state, so m_bChecked has to hold it.
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), button.GetStyle() & BS_TYPEMASK);
    auto face = [&]() {
        MemoryDC* m = new MemoryDC(120, 20, RGB(1, 2, 3));
        button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m->dc()), PRF_CLIENT);
        return std::unique_ptr<MemoryDC>(m);
    };
    EXPECT_FALSE(HasColour(*face(), 13, 20, kMark));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(button.m_bChecked);
    std::unique_ptr<MemoryDC> checked = face();
    EXPECT_TRUE(HasColour(*checked, 13, 20, kMark));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), checked->Pixel(0, 10)) << "the box's frame";
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The button is 120 pixels wide, so x = 300 is a release outside it, and the check from the
    // first click must survive.
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    EXPECT_TRUE(button.m_bChecked) << "released outside";
    button.SetCheck(0);
    button.EnableWindow(FALSE);
    button.SetCheck(1);
    EXPECT_TRUE(HasColour(*face(), 13, 20, kMark)) << "a disabled box keeps its mark";
    PumpFor(150);
}

class CPaintedParent : public CWnd {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(rc, RGB(10, 200, 30));
    }
};

TEST(ParentSnapshot, WhitePixelsStayAndOthersShowTheParent)
{
    CPaintedParent parent;
    ASSERT_TRUE(
        parent.CreateEx(WS_EX_TOPMOST, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 40, 40, 200, 100, nullptr, nullptr));
    CWnd control;
    ASSERT_TRUE(control.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 60, 40), &parent, 4));
    // The parent paints only in answer to WM_PAINT, so that is forced before the snapshot is
    // taken.
    parent.UpdateWindow();
    PumpFor(50);
    MemoryDC m(40, 20, RGB(255, 255, 255));
    RECT red = {0, 0, 20, 20};
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(m.dc(), &red, brush);
    DeleteObject(brush);
    CParentSnapshot snapshot;
    // The bitmap has the control's size, 40 by 20, and is red on its left half only, so one call
    // shows both outcomes.
    snapshot.Composite(&control, m.dc());
    EXPECT_TRUE(snapshot.HasSnapshot());
    EXPECT_EQ(RGB(10, 200, 30), m.Pixel(5, 5)) << "a drawn pixel shows the parent";
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(30, 5)) << "white stays";
}

}  // namespace
