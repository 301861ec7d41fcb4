// The control wrappers pack their messages right: what goes in comes back out.
#include <gtest/gtest.h>
#include "ccombobox.h"
#include "clistctrl.h"
#include "cprogressctrl.h"
#include "csliderctrl.h"
#include "ctreectrl.h"

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    // Fixture members outlive the test body, so the controls declared there are destroyed before
    // the object of their parent window.
    CWnd m_parent;
};

TEST_F(Controls, ListKeepsTextsDataAndChecks)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &m_parent, 1));
    // The check boxes have to be switched on before SetCheck, since this style is what gives the
    // rows their checked and unchecked state images.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(0, list.InsertColumn(0, L"Device", LVCFMT_LEFT, 100));
    EXPECT_EQ(1, list.InsertColumn(1, L"State", LVCFMT_LEFT, 100));
    // Far longer than a buffer of MAX_PATH (260) characters, so a getter that read once into one
    // of that size would return a cut text.
    CString longText(L'z', 1000);
    ASSERT_EQ(0, list.InsertItem(0, L"bus 12"));
    ASSERT_EQ(1, list.InsertItem(1, L"bus 13"));
    EXPECT_TRUE(list.SetItemText(1, 1, longText));
    EXPECT_TRUE(list.SetItemData(1, 0xABCDEF));
    EXPECT_TRUE(list.SetCheck(1, TRUE));
    EXPECT_EQ(2, list.GetItemCount());
    EXPECT_EQ(CString(L"bus 12"), list.GetItemText(0, 0));
    EXPECT_EQ(longText, list.GetItemText(1, 1));
    EXPECT_EQ(static_cast<DWORD_PTR>(0xABCDEF), list.GetItemData(1));
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(0));
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Starting from -1 makes the search include row 0; starting from 0 would skip it.
    EXPECT_EQ(0, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_NE(nullptr, list.GetHeaderCtrl());
    EXPECT_TRUE(list.DeleteItem(0));
    // Deleting row 0 moves the later rows up, so an index kept from before now names another item.
    EXPECT_EQ(CString(L"bus 13"), list.GetItemText(0, 0));
}

TEST_F(Controls, TreeKeepsTheHierarchyAndItemData)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASLINES | TVS_CHECKBOXES, CRect(0, 0, 200, 200), &m_parent, 2));
    HTREEITEM group = tree.InsertItem(L"group");
    HTREEITEM bus = tree.InsertItem(L"bus 7", group);
    HTREEITEM cam = tree.InsertItem(L"CH1", bus);
    ASSERT_NE(nullptr, cam);
    EXPECT_TRUE(tree.SetItemData(bus, 77));
    EXPECT_EQ(group, tree.GetRootItem());
    EXPECT_EQ(bus, tree.GetChildItem(group));
    EXPECT_EQ(group, tree.GetParentItem(bus));
    // bus is the only child of group, and its own child cam is not a sibling.
    EXPECT_EQ(nullptr, tree.GetNextSiblingItem(bus));
    EXPECT_EQ(CString(L"CH1"), tree.GetItemText(cam));
    EXPECT_EQ(static_cast<DWORD_PTR>(77), tree.GetItemData(bus));
    EXPECT_TRUE(tree.SetItemText(cam, L"CH2"));
    EXPECT_EQ(CString(L"CH2"), tree.GetItemText(cam));
    EXPECT_TRUE(tree.ItemHasChildren(group));
    EXPECT_FALSE(tree.ItemHasChildren(cam));
    // The count covers all levels, not only the root items.
    EXPECT_EQ(3, tree.GetCount());
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(0, tree.GetCount());
}

// A list of four state images, as the client's three-state trees and lists set.
HIMAGELIST MakeStateImages()
{
    // The caller owns the list and must destroy it after the controls that use it.
    HIMAGELIST images = ::ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
    HDC screen = ::GetDC(nullptr);
    // The strip is 64 pixels wide, so adding it yields four 16 pixel images. Its pixels are left
    // undrawn because only the number of images matters. ImageList_Add copies the bitmap, so the
    // strip can be deleted afterwards.
    HBITMAP strip = ::CreateCompatibleBitmap(screen, 64, 16);
    ::ReleaseDC(nullptr, screen);
    ::ImageList_Add(images, strip, nullptr);
    ::DeleteObject(strip);
    return images;
}

struct CheckCase {
    // The index is one-based: 0 means that the item has no state image.
    UINT stateImage;
    BOOL check;
};
// GetCheck is the state image index less one: -1 for an item without a check box.
const CheckCase kCheckCases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}};

TEST_F(Controls, GetCheckGivesTheStateImageIndexLessOne)
{
    HIMAGELIST images = MakeStateImages();
    ASSERT_EQ(4, ::ImageList_GetImageCount(images));
    CListCtrl list;
    // Without LVS_SHAREIMAGELISTS the list view would destroy the images along with itself, though
    // the tree uses them too and the test destroys them at the end.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, CRect(0, 0, 200, 100), &m_parent, 1));
    list.InsertColumn(0, L"Device", LVCFMT_LEFT, 100);
    list.SetImageList(images, LVSIL_STATE);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 100, 200, 200), &m_parent, 2));
    tree.SetImageList(images, TVSIL_STATE);
    for (const CheckCase& c : kCheckCases) {
        ASSERT_EQ(0, list.InsertItem(0, L"bus"));
        // The macro shifts the index into bits 12 to 15: state image 2 becomes 0x2000, for which
        // GetCheck has to give 1. The mask limits the change to those bits.
        ASSERT_TRUE(list.SetItemState(0, INDEXTOSTATEIMAGEMASK(c.stateImage), LVIS_STATEIMAGEMASK));
        EXPECT_EQ(c.check, list.GetCheck(0)) << "list, state image " << c.stateImage;
        HTREEITEM item = tree.InsertItem(L"bus");
        ASSERT_TRUE(tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(c.stateImage), TVIS_STATEIMAGEMASK));
        EXPECT_EQ(c.check, tree.GetCheck(item)) << "tree, state image " << c.stateImage;
        // Both controls are emptied so that each case looks at a fresh item with no state left
        // from the one before.
        list.DeleteAllItems();
        tree.DeleteAllItems();
    }
    // The windows go first, so neither still refers to the image list when it is destroyed.
    tree.DestroyWindow();
    list.DestroyWindow();
    ::ImageList_Destroy(images);
}

TEST_F(Controls, ComboSliderAndProgressRoundTrip)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 150, 200), &m_parent, 3));
    combo.AddString(L"1 x 1");
    combo.AddString(L"2 x 2");
    // Index 1 means "2 x 2" because the box has no sort style and keeps the order of insertion.
    combo.SetItemData(1, 4);
    EXPECT_EQ(2, combo.GetCount());
    // Starting after -1 searches from the first entry.
    EXPECT_EQ(1, combo.FindStringExact(-1, L"2 x 2"));
    combo.SetCurSel(1);
    EXPECT_EQ(1, combo.GetCurSel());
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(CString(L"2 x 2"), text);
    EXPECT_EQ(static_cast<DWORD_PTR>(4), combo.GetItemData(1));

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, CRect(0, 0, 150, 30), &m_parent, 4));
    // The negative low end checks that the sign survives the way in and out.
    slider.SetRange(-10, 90);
    slider.SetPos(42);
    EXPECT_EQ(-10, slider.GetRangeMin());
    EXPECT_EQ(90, slider.GetRangeMax());
    EXPECT_EQ(42, slider.GetPos());
    slider.SetPos(500);
    // The control limits a position to its range, so 500 comes back as 90.
    EXPECT_EQ(90, slider.GetPos());

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(0, 0, 150, 20), &m_parent, 5));
    // Both values are above 65535, the most a 16-bit word can hold, so a range or position packed
    // into words would come back wrong.
    progress.SetRange32(0, 200000);
    progress.SetPos(150000);
    EXPECT_EQ(150000, progress.GetPos());
}

}  // namespace
