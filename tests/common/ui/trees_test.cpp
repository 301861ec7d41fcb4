// Check trees and drag trees on real tree controls: the propagation table, clicks, right clicks
// and the space key; a drag from a drag tree dropped on a CDropTarget window through OLE.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "checktreectrl.h"
#include "coledropsource.h"
#include "dragchecktreectrl.h"
#include "droptarget.h"
#include "listpump.h"

namespace {

// The first four values must stay consecutive, because CTreeParent records them by a range check.
// kBeginDrag lies outside that range and is answered separately.
const UINT kChange = WM_USER + 1, kCheck = WM_USER + 2, kClick = WM_USER + 3, kRight = WM_USER + 4,
           kBeginDrag = WM_USER + 5;

// One message as the parent received it. The tests compare whole vectors of these, so a missing,
// extra or reordered message fails.
struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Notice& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// The trees' parent window. It records their notices in order of arrival and supplies the data
// when a tree asks to begin a drag.
class CTreeParent : public CWnd {
public:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kBeginDrag) {
            TreeDragData* data = reinterpret_cast<TreeDragData*>(lParam);
            // The buffer comes from new[] and is handed over through the struct; this class keeps
            // no pointer to it and does not free it.
            data->pData = new BYTE[dragBytes.size()];
            memcpy(data->pData, dragBytes.data(), dragBytes.size());
            data->nSize = static_cast<UINT32>(dragBytes.size());
            data->nFormat = dragFormat;
            *pResult = refuseDrag;
            return TRUE;
        }
        if (message >= kChange && message <= kRight) {
            notices.push_back({message, wParam, lParam});
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    }
    std::vector<Notice> notices;
    std::string dragBytes;
    UINT dragFormat = 0;
    // Result returned for kBeginDrag: 0 lets the drag go ahead, 1 stops it.
    LRESULT refuseDrag = 0;
};

// Makes four state images for the check indices 0 to 3. A tree control draws no state image for
// index 0, which is how an item has no box. The caller owns the list and must destroy it.
HIMAGELIST MakeStateImages()
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 4; ++i) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        // The list copies the bitmap, so the original can be deleted straight away.
        ImageList_Add(images, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return images;
}

// Items as (parent index or -1, check index); returns the handles in the same order.
template <typename Tree>
std::vector<HTREEITEM> Build(Tree& tree, const std::vector<std::pair<int, int>>& items)
{
    tree.DeleteAllItems();
    std::vector<HTREEITEM> handles;
    for (const auto& item : items) {
        // A parent is looked up among the handles already made, so it has to come before its
        // children in the list.
        HTREEITEM parent = item.first < 0 ? TVI_ROOT : handles[item.first];
        HTREEITEM h = tree.InsertItem(L"item", parent);
        SetTreeCheckIndex(tree, h, item.second);
        handles.push_back(h);
    }
    // Expanding waits until every item exists, since an item without children cannot be expanded.
    for (HTREEITEM h : handles)
        tree.Expand(h, TVE_EXPAND);
    return handles;
}

// One row of the propagation table. The target is a position in items, index is the check index
// given to it, and push says whether its descendants receive it too. The expected indices follow
// the order of items: 0 no box, 1 unchecked, 2 mixed, 3 checked.
struct PropagationCase {
    const char* name;
    std::vector<std::pair<int, int>> items;
    int target;
    int index;
    bool push;
    std::vector<int> expected;
};

// In the second row item 3 goes from 3 to 1 while its siblings 2 and 4 stay at 3, so their parent,
// item 1, becomes 2, and so does the root above it. In the fourth row item 1 has no box and keeps
// 0, yet its child, item 3, still receives the pushed 3.
const PropagationCase kPropagation[] = {
    {"checking a parent checks its children and a lone parent's parent",
     {{-1, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 1}},
     1,
     3,
     true,
     {3, 3, 3, 3, 3}},
    {"unchecking one of three makes every ancestor with a box mixed",
     {{-1, 3}, {0, 3}, {1, 3}, {1, 3}, {1, 3}},
     3,
     1,
     false,
     {2, 2, 3, 1, 3}},
    {"a sibling without a box never disagrees",
     {{-1, 1}, {0, 1}, {1, 3}, {1, 0}, {1, 1}},
     4,
     3,
     false,
     {3, 3, 3, 0, 3}},
    {"a first child without a box gets none pushed", {{-1, 1}, {0, 0}, {0, 1}, {1, 1}}, 0, 3, true, {3, 0, 3, 3}},
    {"a parent without a box passes the state on", {{-1, 1}, {0, 0}, {1, 1}}, 2, 3, false, {3, 0, 3}},
    {"a disagreeing earlier sibling makes the parents mixed",
     {{-1, 1}, {0, 1}, {0, 3}, {0, 1}},
     3,
     1,
     false,
     {2, 1, 3, 1}},
    {"index 0 changes only the item", {{-1, 3}, {0, 3}, {0, 3}}, 1, 0, true, {3, 0, 3}},
};

class Trees : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr));
        m_images = MakeStateImages();
    }
    // A tree control does not destroy its state image list, so the fixture does. The trees are
    // locals of the test bodies and are gone by then.
    void TearDown() override { ImageList_Destroy(m_images); }
    template <typename Tree>
    void Make(Tree& tree)
    {
        // The id 8 is repeated in the WM_NOTIFY messages that the tests build by hand.
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(0, 0, 300, 250), &m_parent, 8));
        tree.SetImageList(m_images, TVSIL_STATE);
    }
    CTreeParent m_parent;
    HIMAGELIST m_images = nullptr;
};

TEST_F(Trees, PropagationOnBothTrees)
{
    CCheckTreeCtrl check;
    Make(check);
    check.m_uChangeMessage = kChange;
    CDragCheckTreeCtrl drag;
    Make(drag);
    drag.m_uCheckMessage = kCheck;
    for (const PropagationCase& c : kPropagation) {
        std::vector<HTREEITEM> items = Build(check, c.items);
        // Cleared after Build, so that only notices from the call under test are compared.
        m_parent.notices.clear();
        check.SetItemCheckStateEx(items[c.target], INDEXTOSTATEIMAGEMASK(c.index), TVIS_STATEIMAGEMASK, c.push);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(c.expected[i], GetTreeCheckIndex(check, items[i])) << c.name << " item " << i;
        // This tree sends a single notice for each call, without item or index, even when the new
        // index is 0.
        EXPECT_EQ((std::vector<Notice>{{kChange, 0, 0}}), m_parent.notices) << c.name;

        items = Build(drag, c.items);
        m_parent.notices.clear();
        drag.SetItemCheckState(items[c.target], INDEXTOSTATEIMAGEMASK(c.index), TVIS_STATEIMAGEMASK, c.push);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(c.expected[i], GetTreeCheckIndex(drag, items[i])) << c.name << " item " << i;
        std::vector<Notice> expected;
        // The drag tree names the item and its new index, and sends nothing when the index is 0.
        if (c.index)
            expected.push_back({kCheck, reinterpret_cast<WPARAM>(items[c.target]), c.index});
        EXPECT_EQ(expected, m_parent.notices) << c.name;
    }
    // The last row leaves the root at 3, which counts as checked.
    EXPECT_TRUE(drag.IsItemChecked(drag.GetRootItem()));
}

TEST_F(Trees, ClicksOnTheBoxToggleAndRightClicksOnNothingSendNullThenRightClick)
{
    CDragCheckTreeCtrl tree;
    Make(tree);
    tree.m_uCheckMessage = kCheck;
    tree.m_uClickMessage = kClick;
    tree.m_uRightClickMessage = kRight;
    std::vector<HTREEITEM> items = Build(tree, {{-1, 3}, {0, 0}});
    RECT text = {};
    *reinterpret_cast<HTREEITEM*>(&text) = items[0];
    // The message reads the item handle from the start of the rectangle and then overwrites it
    // with the result. TRUE asks for the bounds of the text alone, so the box lies to the left of
    // it.
    ASSERT_TRUE(tree.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
    const int y = (text.top + text.bottom) / 2;
    POINT box = {-1, y};
    // Walks right from the edge to the first pixel that hits the state image, so the test depends
    // on no fixed indent or box size. If none is found, x stays -1 and the assertion below stops
    // the test.
    for (int x = 0; x < text.left; ++x) {
        UINT flags = 0;
        if (tree.HitTest(CPoint(x, y), &flags) && (flags & TVHT_ONITEMSTATEICON)) {
            box.x = x;
            break;
        }
    }
    ASSERT_GE(box.x, 0);
    // The tree follows a press in a loop of its own until a button message arrives: queue the
    // release first.
    tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    PumpPending();
    EXPECT_EQ(1, GetTreeCheckIndex(tree, items[0]));
    // The item started at 3, so the click unchecks it to 1. The check notice comes before the
    // click notice, whose last value is 1 for a click on the box and 0 for one on the label.
    std::vector<Notice> expected = {{kCheck, reinterpret_cast<WPARAM>(items[0]), 1},
                                    {kClick, reinterpret_cast<WPARAM>(items[0]), 1}};
    EXPECT_EQ(expected, m_parent.notices);

    // A click on the label, then a right click below the items.
    m_parent.notices.clear();
    tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(text.left + 3, y));
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(text.left + 3, y));
    PumpPending();
    POINT empty = {150, 200};
    tree.ClientToScreen(&empty);
    // NM_RCLICK carries no position, so the cursor itself is put on the empty area below the two
    // items.
    SetCursorPos(empty.x, empty.y);
    NMHDR hdr = {tree.m_hWnd, 8, static_cast<UINT>(NM_RCLICK)};
    m_parent.SendMessage(WM_NOTIFY, 8, reinterpret_cast<LPARAM>(&hdr));
    // The first entry is the label click. The right click on nothing then sends a click with a
    // null item, followed by the right click notice, also null.
    expected = {{kClick, reinterpret_cast<WPARAM>(items[0]), 0}, {kClick, 0, 0}, {kRight, 0, 0}};
    EXPECT_EQ(expected, m_parent.notices);
}

TEST_F(Trees, SpaceOnAnItemWithoutACheckBoxDoesNothing)
{
    CCheckTreeCtrl tree;
    Make(tree);
    tree.m_uChangeMessage = kChange;
    std::vector<HTREEITEM> items = Build(tree, {{-1, 0}, {-1, 1}});
    tree.SelectItem(items[0]);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(0, GetTreeCheckIndex(tree, items[0]));
    EXPECT_TRUE(m_parent.notices.empty());
    EXPECT_EQ(items[0], tree.GetSelectedItem());
    // The second item has a box, so the same key takes it from 1 to 3 and sends one notice. This
    // shows that the silence before came from the missing box, not from the key.
    tree.SelectItem(items[1]);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(3, GetTreeCheckIndex(tree, items[1]));
    EXPECT_EQ((std::vector<Notice>{{kChange, 0, 0}}), m_parent.notices);
}

// A drop target window that records each drop message, accepts the drag as a copy and keeps the
// bytes, the point and the offered effects for the test to compare.
class CDropWindow : public CWnd {
public:
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message < WM_DROP_DRAGENTER || message > WM_DROP_DRAGLEAVE)
            return CWnd::OnAppMessage(message, wParam, lParam, pResult);
        messages.push_back(message);
        COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
        if (message == WM_DROP_DRAGLEAVE) {
            // Leaving carries no drop info, so this case has to return before info is dereferenced
            // below.
            EXPECT_EQ(nullptr, info);
            *pResult = 0;
            return TRUE;
        }
        EXPECT_TRUE(info->IsKindOf(RUNTIME_CLASS(COleDropInfo)));
        switch (message) {
        case WM_DROP_DRAGENTER:
        case WM_DROP_DRAGOVER:
            *pResult = DROPEFFECT_COPY;
            break;
        case WM_DROP_DROPEX:
            effectList = info->m_dropEffectList;
            *pResult = static_cast<DWORD>(-1);  // let the plain drop handle it
            break;
        case WM_DROP_DROP: {
            HGLOBAL h = info->m_pDataObject->GetGlobalData(format);
            if (h) {
                // The length is passed explicitly because the data contains a zero byte, at which
                // a plain C string would end.
                received.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
                GlobalUnlock(h);
                GlobalFree(h);
            }
            point = CPoint(info->m_x, info->m_y);
            *pResult = TRUE;
            break;
        }
        }
        return TRUE;
    }
    CLIPFORMAT format = 0;
    std::vector<UINT> messages;
    DWORD effectList = 0;
    std::string received;
    CPoint point;
};

// Replaces the mouse button in the OLE drag loop. Calls 1 to 3 continue, giving the target time to
// see the drag, and the fourth drops. Past 200 calls it cancels, so a drag that does not end
// cannot hang the test.
class CScriptedSource : public COleDropSource {
public:
    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        if (++calls > 200)
            return DRAGDROP_S_CANCEL;
        return calls < 4 ? S_OK : DRAGDROP_S_DROP;
    }
    int calls = 0;
};

TEST_F(Trees, DragFromTheTreeDropsTheParentsBytesOnTheTarget)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        // The inner block destroys the tree, the target and the drop registration before
        // OleUninitialize runs.
        CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"));
        CDragCheckTreeCtrl tree;
        Make(tree);
        tree.m_uBeginDragMessage = kBeginDrag;
        CScriptedSource source;
        tree.m_pDropSource = &source;
        std::vector<HTREEITEM> items = Build(tree, {{-1, 1}});
        // The explicit length of 8, four raw bytes and four letters, keeps the zero byte and what
        // follows it.
        m_parent.dragBytes = std::string("\x01\x00\x02\xFFnode", 8);
        m_parent.dragFormat = format;

        CDropWindow target;
        target.format = format;
        // Topmost, so that no ordinary window covers the point where the cursor is placed and
        // takes the drop instead.
        ASSERT_TRUE(target.CreateEx(WS_EX_TOPMOST, nullptr, L"target", WS_POPUP | WS_VISIBLE, 500, 300, 200, 200,
                                    nullptr, nullptr));
        CDropTarget drop;
        ASSERT_TRUE(drop.Register(&target));
        SetCursorPos(560, 340);

        NMTREEVIEWW nm = {};
        nm.hdr = {tree.m_hWnd, 8, static_cast<UINT>(TVN_BEGINDRAGW)};
        nm.itemNew.hItem = items[0];
        // The OLE drag loop runs inside this call, so the drop has already happened when it
        // returns.
        m_parent.SendMessage(WM_NOTIFY, 8, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(m_parent.dragBytes, target.received);
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE), target.effectList);
        // The cursor at (560, 340) minus the window origin (500, 300) gives client coordinates.
        EXPECT_EQ(CPoint(60, 40), target.point);
        ASSERT_FALSE(target.messages.empty());
        EXPECT_EQ(WM_DROP_DRAGENTER, target.messages.front());
        EXPECT_EQ(WM_DROP_DROP, target.messages.back());
        // The end of the drag does not reset the flag; the button release sent next does.
        EXPECT_EQ(1, tree.m_bDragging);
        tree.SendMessage(WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(0, tree.m_bDragging);

        // A parent that refuses gets no drag.
        target.messages.clear();
        m_parent.refuseDrag = 1;
        m_parent.SendMessage(WM_NOTIFY, 8, reinterpret_cast<LPARAM>(&nm));
        EXPECT_TRUE(target.messages.empty());
        // Revoked while the target window still exists, since the registration is tied to its
        // handle.
        drop.Revoke();
    }
    OleUninitialize();
}

}  // namespace
