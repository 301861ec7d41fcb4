// The motion grid's selection and area mask, the image slider's positions and the image-back
// dialog's keys and face, under Xvfb.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "cbutton.h"
#include "cedit.h"
#include "imagebackdlg.h"
#include "imagesliderwnd.h"
#include "listpump.h"
#include "liststestres.h"
#include "memorydc.h"
#include "motiongrid.h"
#include "tempfolder.h"
#include "testpictures.h"
#include "uiimage.h"

namespace {

// The tests send mouse, key and paint messages straight to the control windows and judge the
// outcome by public members and by single pixels. Both fixtures put the control on a visible popup
// parent and paint it once in SetUp, before any input arrives. Painting goes through
// WM_PRINTCLIENT into a memory bitmap, so what else is on the screen does not matter. The dialog
// and tip tests build their dialog from the IDD_LISTSTEST template and destroy its window
// themselves.
const COLORREF kPicture = RGB(40, 40, 40);
const COLORREF kSelected = RGB(0, 0, 255);
const COLORREF kArea = RGB(0, 255, 0);
const COLORREF kLine = RGB(106, 90, 205);

// A 110 x 90 grid: cells of 10 x 10.
class MotionGrid : public ::testing::Test {
protected:
    // The bitmap is as large as the grid and has one colour on both sides of its split, so a pixel
    // of the face that is not kPicture was drawn by the grid itself.
    void SetUp() override
    {
        EnsureGdiPlus();
        std::wstring path = m_folder.File(L"camera.bmp");
        TempFolder::WriteFile(path, MakeSplitBmp(110, 90, 110, kPicture, kPicture));
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr));
        ASSERT_TRUE(m_grid.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 110, 90), &m_parent, 5));
        ASSERT_TRUE(m_grid.SetImage(path.c_str()));
        m_grid.m_bShowGrid = TRUE;
        m_grid.ShowArea();
        Paint();
    }
    // Each call starts from a new bitmap filled with RGB(1, 2, 3), which equals none of the
    // expected colours, so a spot the grid leaves unpainted cannot pass a check. Cell reads the
    // newest bitmap; a reference returned earlier dangles after the next call.
    MemoryDC& Paint()
    {
        m_face.reset(new MemoryDC(110, 90, RGB(1, 2, 3)));
        m_grid.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_face->dc()), PRF_CLIENT);
        return *m_face;
    }
    // SendMessage returns after the handler has run, so the members can be read at once without
    // pumping. Equal points make a click.
    void Drag(POINT from, POINT to)
    {
        m_grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        m_grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        m_grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    // The colour in the middle of cell (column, row).
    COLORREF Cell(int column, int row) { return m_face->Pixel(column * 10 + 5, row * 10 + 5); }
    // Members are destroyed in reverse order: the grid goes before its parent, and the folder with
    // the picture goes last.
    TempFolder m_folder;
    CWnd m_parent;
    CMotionGridStatic m_grid;
    std::unique_ptr<MemoryDC> m_face;
};

TEST_F(MotionGrid, GridLinesAreDrawnOverThePicture)
{
    // Cells of 10 pixels leave columns 1 to 9 and rows 1 to 7 inside the ring. So x = 10 is the
    // left edge of that area and y = 80 its lower edge, each sampled midway between two crossings.
    EXPECT_EQ(kLine, m_face->Pixel(10, 25));
    EXPECT_EQ(kLine, m_face->Pixel(55, 80));
    EXPECT_EQ(kPicture, m_face->Pixel(5, 5)) << "the outer ring has no lines";
    EXPECT_EQ(kPicture, Cell(4, 4));
}

TEST_F(MotionGrid, AClickSelectsOneCellAndDragsStopAtTheActiveArea)
{
    // 35 / 10 is column 3 and 45 / 10 is row 4; the neighbours to the right and below must stay
    // unselected.
    Drag({35, 45}, {35, 45});
    Paint();
    EXPECT_EQ(3, m_grid.m_nFirstColumn);
    EXPECT_EQ(3, m_grid.m_nLastColumn);
    EXPECT_EQ(4, m_grid.m_nFirstRow);
    EXPECT_EQ(4, m_grid.m_nLastRow);
    EXPECT_EQ(kSelected, Cell(3, 4));
    EXPECT_EQ(kPicture, Cell(4, 4));
    EXPECT_EQ(kPicture, Cell(3, 5));

    // The end point (105, 88) lies in column 10, row 8, which belongs to the ring, so the
    // selection is held at column 9, row 7.
    Drag({35, 45}, {105, 88});
    Paint();
    EXPECT_EQ(3, m_grid.m_nFirstColumn);
    EXPECT_EQ(9, m_grid.m_nLastColumn);
    EXPECT_EQ(4, m_grid.m_nFirstRow);
    EXPECT_EQ(7, m_grid.m_nLastRow);
    EXPECT_EQ(kSelected, Cell(9, 7));
    EXPECT_EQ(kPicture, Cell(10, 8));
}

// OK may come before the grid paints again (input goes ahead of a paint): the cells are known as the
// drag ends.
TEST_F(MotionGrid, TheDraggedCellsAreKnownBeforeTheNextPaint)
{
    Drag({35, 45}, {55, 65});
    EXPECT_EQ(3, m_grid.m_nFirstColumn);
    EXPECT_EQ(5, m_grid.m_nLastColumn);
    EXPECT_EQ(4, m_grid.m_nFirstRow);
    EXPECT_EQ(6, m_grid.m_nLastRow);
}

TEST_F(MotionGrid, ADragOnlyInTheRingIsRefused)
{
    // Both ends are in row 0: the drag crosses every column but touches no row of the active area,
    // and the release neither selects nor ends it.
    Drag({5, 5}, {105, 5});
    EXPECT_FALSE(m_grid.m_bSelectionMade);
    EXPECT_TRUE(m_grid.m_bButtonDown) << "the drag goes on";
    // There is no new press here. The move and the release carry on the drag begun at (5, 5),
    // which now reaches into the active area and is accepted.
    m_grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    m_grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_TRUE(m_grid.m_bSelectionMade);
}

TEST_F(MotionGrid, ClearAreaLastsOnePaint)
{
    Drag({55, 55}, {55, 55});
    Paint();
    EXPECT_EQ(kSelected, Cell(5, 5));
    m_grid.ClearArea();
    Paint();
    EXPECT_EQ(kPicture, Cell(5, 5));
    EXPECT_EQ(kLine, m_face->Pixel(10, 25)) << "the grid stays";
    // The selection itself was kept; only the paint right after ClearArea left it out.
    Paint();
    EXPECT_EQ(kSelected, Cell(5, 5));
}

TEST_F(MotionGrid, AnAreaThatIsNoRectangleIsShownRowByRow)
{
    // Row 2: columns 2 and 3; row 3: column 5; column c is bit 10 - c.
    m_grid.m_dwArea[2] = (1u << 8) | (1u << 7);
    m_grid.m_dwArea[3] = 1u << 5;
    Paint();
    EXPECT_EQ(kArea, Cell(2, 2));
    EXPECT_EQ(kArea, Cell(3, 2));
    EXPECT_EQ(kArea, Cell(5, 3));
    // These three cells lie in the rectangle around the marked ones, columns 2 to 5 and rows 2 to
    // 3. They would be coloured if the mask were shown as its bounding box instead of bit by bit.
    EXPECT_EQ(kPicture, Cell(5, 2));
    EXPECT_EQ(kPicture, Cell(2, 3));
    EXPECT_EQ(kPicture, Cell(4, 2));
}

TEST_F(MotionGrid, ControlWithoutRoomForACellDrawsAndSelectsNothing)
{
    // 8 pixels shared among 11 columns give a cell width of 0 in whole pixels, so a point cannot
    // be divided into a cell. The picture still shows at (3, 3), with no line or selection over
    // it.
    m_grid.MoveWindow(0, 0, 8, 6);
    MemoryDC small(8, 6, RGB(1, 2, 3));
    m_grid.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(small.dc()), PRF_CLIENT);
    EXPECT_EQ(0, m_grid.m_nCellWidth);
    Drag({3, 3}, {4, 4});
    m_grid.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(small.dc()), PRF_CLIENT);
    EXPECT_EQ(kPicture, small.Pixel(3, 3));
}

class ImageSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(m_slider.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 16), &m_parent, 3));
        m_slider.m_nRange = 10;
        Paint();
    }
    // The picture is dropped unread. A paint follows a change of m_nRange or of the starting
    // position, so that the input after it meets a slider that has painted with the new value.
    void Paint()
    {
        MemoryDC m(100, 16, RGB(1, 2, 3));
        m_slider.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    }
    CWnd m_parent;
    CImageSliderWnd m_slider;
};

TEST_F(ImageSlider, ReleaseOnTheTrackRoundsByTheFirstDecimal)
{
    // 100 pixels for a range of 10 make 10 pixels a step: x = 44 is 4.4 and gives 4, x = 45 is 4.5
    // and gives 5, x = 99 is 9.9 and gives 10.
    struct Case {
        int x, pos;
    } const cases[] = {{40, 4}, {44, 4}, {45, 5}, {46, 5}, {99, 10}};
    for (const Case& c : cases) {
        // No press comes first, so the release alone sets the position.
        m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, 7));
        EXPECT_EQ(c.pos, m_slider.GetPos()) << c.x;
    }
    m_slider.SetPosFromPoint(150);
    EXPECT_EQ(10, m_slider.GetPos()) << "past the end";
    m_slider.SetPosFromPoint(-20);
    EXPECT_EQ(0, m_slider.GetPos());
    m_slider.m_nRange = 0;
    Paint();
    m_slider.SetPosFromPoint(50);
    EXPECT_EQ(0, m_slider.GetPos()) << "an empty range has no scale";
}

TEST_F(ImageSlider, AHeldThumbDragsAndAShortClickDoesNot)
{
    m_slider.SetPos(5);
    Paint();
    // At position 5 of 10 the thumb is around x = 50, so the press lands on it.
    m_slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 8));
    m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 8));
    // The wait comes after the release: a press that has ended must not turn into a drag later.
    PumpFor(400);
    EXPECT_FALSE(m_slider.m_bDragging);
    m_slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 8));
    // Here the button is still down while messages run, and holding it that long starts the drag.
    PumpFor(400);
    EXPECT_TRUE(m_slider.m_bDragging);
    m_slider.SetPos(1);
    EXPECT_EQ(5, m_slider.GetPos()) << "SetPos waits while dragging";
    // x = 300 is far outside the 100 pixel control and is held at the end of the range.
    m_slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 8));
    EXPECT_EQ(10, m_slider.GetPos());
    m_slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 8));
    EXPECT_FALSE(m_slider.m_bDragging);
    // A capture left behind would keep sending the mouse to the slider.
    EXPECT_EQ(nullptr, GetCapture());
}

// Notes Enter and Esc in the order they arrive and then lets the edit handle them as usual.
class CKeyEdit : public CEdit {
public:
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override
    {
        if (ch == VK_RETURN || ch == VK_ESCAPE)
            keys.push_back(ch);
        CEdit::OnKeyDown(ch, repeat, flags);
    }
    std::vector<UINT> keys;
};

TEST(ImageBackDialog, EnterAndEscReachTheFocusedEditAndTheDialogStays)
{
    CImageBackDlg dlg(IDD_LISTSTEST);
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    CKeyEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_LISTS_EDIT, &dlg));
    edit.SetFocus();
    // The keys are posted, not sent: a dialog treats Enter as OK and Esc as Cancel when a message
    // is taken from the queue, and a sent message would bypass that step.
    edit.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    edit.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    PumpFor(50);
    EXPECT_EQ((std::vector<UINT>{VK_RETURN, VK_ESCAPE}), edit.keys);
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

TEST(ImageBackDialog, FaceIsThePictureOrClearedWithout)
{
    EnsureGdiPlus();
    TempFolder folder;
    std::wstring path = folder.File(L"back.bmp");
    TempFolder::WriteFile(path, MakeSplitBmp(40, 40, 20, RGB(200, 0, 0), RGB(0, 200, 0)));
    CImageBackDlg dlg(IDD_LISTSTEST);
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    CRect rc;
    dlg.GetClientRect(&rc);
    MemoryDC bare(rc.Width(), rc.Height(), RGB(1, 2, 3));
    dlg.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bare.dc()), PRF_CLIENT);
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), bare.Pixel(rc.Width() / 2, rc.Height() / 2));

    std::unique_ptr<CUiImage> picture(CUiImage::Create(1));
    ASSERT_TRUE(picture->LoadFile(path.c_str()));
    // The unique_ptr keeps ownership and the dialog gets a bare pointer, so the picture stays
    // alive until after DestroyWindow.
    dlg.SetBackgroundImage(picture.get());
    MemoryDC face(rc.Width(), rc.Height(), RGB(1, 2, 3));
    dlg.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(face.dc()), PRF_CLIENT);
    // The split at 20 of 40 falls in the middle of the face when the picture fills it. A quarter
    // and three quarters of the width are well away from the blended edge.
    EXPECT_TRUE(ColourNear(face.Pixel(rc.Width() / 4, rc.Height() / 2), RGB(200, 0, 0), 8));
    EXPECT_TRUE(ColourNear(face.Pixel(rc.Width() * 3 / 4, rc.Height() / 2), RGB(0, 200, 0), 8));
    dlg.DestroyWindow();
}

TEST(RichTipHost, ButtonsGetTheirTextAndAddToolReplacesIt)
{
    CImageBackDlg dlg(IDD_LISTSTEST);
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    // The dialog's button as the client's dialogs hold theirs: through a button object.
    CButton ok;
    ASSERT_TRUE(ok.SubclassDlgItem(IDC_LISTS_OK, &dlg));
    CRichTipHost host;
    // Attach comes after the subclassing, because it takes up only buttons that already have an
    // object.
    host.Attach(&dlg);
    CRichTipWnd& tip = host.GetTipWnd();
    ASSERT_TRUE(tip.IsWindow());
    auto tipText = [&]() {
        CString text;
        EXPECT_TRUE(tip.GetToolText(ok.m_hWnd, nullptr, text));
        return std::wstring(text.GetString());
    };
    EXPECT_EQ(L"OK", tipText());
    host.AddTool(&ok, L"Log in");
    EXPECT_EQ(L"Log in", tipText());
    EXPECT_EQ(1, tip.GetToolCount()) << "the edit, list and static are no buttons";
    dlg.DestroyWindow();
}

// A template's button that no button object holds is no tool.
TEST(RichTipHost, ABareTemplateButtonIsNoTool)
{
    CImageBackDlg dlg(IDD_LISTSTEST);
    ASSERT_TRUE(dlg.Create(IDD_LISTSTEST));
    CRichTipHost host;
    host.Attach(&dlg);
    EXPECT_EQ(0, host.GetTipWnd().GetToolCount());
    CString text;
    EXPECT_FALSE(host.GetTipWnd().GetToolText(dlg.GetDlgItem(IDC_LISTS_OK)->m_hWnd, nullptr, text));
    dlg.DestroyWindow();
}

}  // namespace
