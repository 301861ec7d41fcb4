// Image lists, menus and icons from the program's resources.
#include <gtest/gtest.h>
#include <vector>
#include "cbitmap.h"
#include "cimagelist.h"
#include "cmenu.h"
#include "cwinapp.h"
#include "cwnd.h"
#include "iconload.h"
#include "layerres.h"
#include "memorydc.h"

namespace {

const COLORREF kBack = RGB(1, 2, 3);
const COLORREF kMagenta = RGB(255, 0, 255);

TEST(ImageList, CutsABitmapResourceAndDrawsItMasked)
{
    CImageList list;
    ASSERT_TRUE(list.Create(IDB_STRIP, 16, 2, kMagenta));
    EXPECT_EQ(3, list.GetImageCount());
    int cx = 0, cy = 0;
    EXPECT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(16, cy);

    const COLORREF expected[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        MemoryDC m(20, 20, kBack);
        ASSERT_TRUE(list.Draw(m.dc(), i, CPoint(2, 2), ILD_TRANSPARENT));
        EXPECT_EQ(expected[i], m.Pixel(2 + 8, 2 + 8)) << i;
        EXPECT_EQ(expected[i], m.Pixel(2 + 3, 2 + 12)) << i;
        // The masked colour leaves the background as it was.
        EXPECT_EQ(kBack, m.Pixel(2, 2)) << i;
        EXPECT_EQ(kBack, m.Pixel(2 + 15, 2 + 2)) << i;
        EXPECT_EQ(kBack, m.Pixel(1, 10)) << i;
    }

    // The same bitmap added again lands behind the first three; removing one shifts the rest.
    EXPECT_EQ(3, list.AddMasked(IDB_STRIP, kMagenta));
    EXPECT_EQ(6, list.GetImageCount());
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(5, list.GetImageCount());
    MemoryDC m(20, 20, kBack);
    list.Draw(m.dc(), 0, CPoint(0, 0), ILD_TRANSPARENT);
    EXPECT_EQ(RGB(0, 255, 0), m.Pixel(8, 8));

    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(nullptr, list.m_hImageList);
    EXPECT_FALSE(list.DeleteImageList());
}

TEST(ImageList, RefusesMissingResourcesAndTakesIcons)
{
    CImageList missing;
    EXPECT_FALSE(missing.Create(9999, 16, 1, kMagenta));
    EXPECT_EQ(nullptr, missing.m_hImageList);
    CImageList tooWide;
    EXPECT_FALSE(tooWide.Create(IDB_STRIP, 64, 1, kMagenta));

    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
    EXPECT_EQ(-1, list.AddMasked(9999, kMagenta));
    HICON icon = LoadIconResource(IDI_SQUARE, 16, 16);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(0, list.Add(icon));
    DestroyIcon(icon);
    MemoryDC m(16, 16, kBack);
    list.Draw(m.dc(), 0, CPoint(0, 0), ILD_TRANSPARENT);
    EXPECT_EQ(RGB(10, 200, 30), m.Pixel(8, 8));
    EXPECT_EQ(kBack, m.Pixel(0, 0));

    // A detached list outlives its wrapper; a temporary wrapper never destroys it.
    HIMAGELIST handle = list.Detach();
    EXPECT_EQ(handle, CImageList::FromHandle(handle)->m_hImageList);
    CImageList::DeleteTempMap();
    EXPECT_EQ(1, ImageList_GetImageCount(handle));
    ImageList_Destroy(handle);
}

TEST(Icons, LoadAtTheRequestedOrTheResourceSize)
{
    struct Case {
        int cx;
        int expected;
    };
    const Case cases[] = {{0, 16}, {16, 16}, {32, 32}};
    for (const Case& c : cases) {
        HICON icon = LoadIconResource(IDI_SQUARE, c.cx, c.cx);
        ASSERT_NE(nullptr, icon) << c.cx;
        SIZE size = GetIconSizeFromHotSpot(icon);
        EXPECT_EQ(c.expected, size.cx) << c.cx;
        EXPECT_EQ(c.expected, size.cy) << c.cx;
        MemoryDC m(40, 40, kBack);
        DrawIconEx(m.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        EXPECT_EQ(c.expected == 16 ? RGB(10, 200, 30) : RGB(200, 10, 30), m.Pixel(c.expected / 2, c.expected / 2));
        EXPECT_EQ(kBack, m.Pixel(0, 0));
        DestroyIcon(icon);
    }
    HICON fromFile = LoadIconFile(VX_TEST_ICON, 32, 32);
    ASSERT_NE(nullptr, fromFile);
    EXPECT_EQ(32, GetIconSizeFromHotSpot(fromFile).cx);
    DestroyIcon(fromFile);

    EXPECT_EQ(nullptr, LoadIconResource(9999));
    EXPECT_EQ(nullptr, LoadIconFile(L"Z:\\no\\such\\file.ico"));
    EXPECT_EQ(nullptr, LoadIconFile(nullptr));
    EXPECT_EQ(0, GetIconSizeFromHotSpot(nullptr).cx);

    SIZE small = GetIconSizeFromHotSpot(LoadSmallIconResource(IDI_SQUARE));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), small.cx);
}

TEST(Icons, TheApplicationHandsOutSharedIconsAndCursors)
{
    CWinApp app(L"icontest");
    HICON icon = app.LoadIcon(IDI_SQUARE);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(icon, app.LoadIcon(MAKEINTRESOURCEW(IDI_SQUARE)));  // shared: the same handle
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), GetIconSizeFromHotSpot(icon).cx);
    EXPECT_EQ(nullptr, app.LoadIcon(9999));
    EXPECT_EQ(LoadIconW(nullptr, IDI_WARNING), app.LoadStandardIcon(IDI_WARNING));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), app.LoadStandardCursor(IDC_ARROW));
    EXPECT_EQ(nullptr, app.LoadCursor(9999));
}

TEST(Menus, LoadFromTheResourceHandleAndEditByPosition)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_POPUP));
    ASSERT_EQ(2, menu.GetMenuItemCount());
    CMenu* pTree = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, pTree);
    ASSERT_EQ(4, pTree->GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(ID_PREVIEW), pTree->GetMenuItemID(0));
    EXPECT_EQ(0u, pTree->GetMenuItemID(1));  // separator
    EXPECT_EQ(static_cast<UINT>(-1), pTree->GetMenuItemID(2));
    EXPECT_EQ(static_cast<UINT>(ID_TALK), pTree->GetSubMenu(2)->GetMenuItemID(0));
    CString text;
    EXPECT_EQ(6, pTree->GetMenuString(ID_RECORD, text, MF_BYCOMMAND));
    EXPECT_EQ(CString(L"Record"), text);
    EXPECT_EQ(0, pTree->GetMenuString(4242, text, MF_BYCOMMAND));
    EXPECT_TRUE(text.IsEmpty());

    // Emptied and refilled by position, the way the context menus are built.
    pTree->DeleteAllItems();
    EXPECT_EQ(0, pTree->GetMenuItemCount());
    EXPECT_TRUE(pTree->InsertMenu(0, MF_BYPOSITION, ID_RECORD, L"Record"));
    EXPECT_TRUE(pTree->InsertMenu(0, MF_BYPOSITION | MF_CHECKED, ID_PREVIEW, L"Preview"));
    EXPECT_TRUE(pTree->InsertMenu(1, MF_SEPARATOR | MF_BYPOSITION));
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, ID_TALK, L"Talk");
    EXPECT_TRUE(pTree->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"More"));
    ASSERT_EQ(4, pTree->GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(ID_PREVIEW), pTree->GetMenuItemID(0));
    EXPECT_EQ(static_cast<UINT>(ID_RECORD), pTree->GetMenuItemID(2));
    EXPECT_TRUE(pTree->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_FALSE(pTree->GetMenuState(2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(static_cast<UINT>(MF_UNCHECKED), pTree->CheckMenuItem(ID_RECORD, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_TRUE(pTree->GetMenuState(ID_RECORD, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(pTree->DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(3, pTree->GetMenuItemCount());
    EXPECT_TRUE(pTree->DeleteMenu(ID_PREVIEW, MF_BYCOMMAND));
    EXPECT_EQ(static_cast<UINT>(ID_RECORD), pTree->GetMenuItemID(0));

    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(nullptr, menu.m_hMenu);
    CMenu::DeleteTempMap();
}

TEST(Menus, LoadFollowsTheResourceHandle)
{
    // A module without the menu: loading fails until the handle points back at the program.
    AfxSetResourceHandle(GetModuleHandleW(L"comctl32.dll"));
    CMenu menu;
    EXPECT_FALSE(menu.LoadMenu(IDR_POPUP));
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(menu.LoadMenu(IDR_POPUP));
}

// Records WM_INITMENUPOPUP and the commands it receives; picks a menu item with the keyboard.
class MenuOwner : public CWnd {
public:
    std::vector<UINT> opened;
    std::vector<int> counts;
    std::vector<WPARAM> commands;
    bool choose = true;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT index, BOOL sysMenu) override
    {
        opened.push_back(index);
        counts.push_back(pPopupMenu ? pPopupMenu->GetMenuItemCount() : -1);
        EXPECT_FALSE(sysMenu);
        SetTimer(1, 20);
    }
    // Once the menu shows, its loop reads the keys: down to the first item, then Enter (or Esc).
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        // This thread's own menu window: other programs on the display may have menus open too.
        HWND hMenu = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM found) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(w, name, 16);
                if (wcscmp(name, L"#32768") != 0 || !::IsWindowVisible(w))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&hMenu));
        if (!hMenu) {
            ADD_FAILURE() << "no menu window";
            EndMenu();
            return;
        }
        ::PostMessageW(hMenu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(hMenu, WM_KEYDOWN, choose ? VK_RETURN : VK_ESCAPE, 0);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(wParam);
        return TRUE;
    }
};

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(Menus, TrackPopupMenuReportsInitAndTheChoice)
{
    MenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr));
    SetForegroundWindow(owner.m_hWnd);
    // The pointer away from where the menus open: left over the menu by an earlier program, it would
    // select the item under it before the keys come.
    SetCursorPos(2, 2);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_POPUP));
    CMenu* pTree = menu.GetSubMenu(0);
    // Should WM_INITMENUPOPUP never arrive, nothing would pick an item: end the menus then. The bound
    // is generous: on a loaded machine the three menus together were seen to take over 3 s.
    UINT_PTR guard = SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });

    BOOL chosen = pTree->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, 120, 120, &owner);
    EXPECT_EQ(ID_PREVIEW, chosen);
    ASSERT_EQ(1u, owner.opened.size());
    EXPECT_EQ(4, owner.counts[0]);

    // Without TPM_RETURNCMD the choice arrives as a command of the owner.
    EXPECT_TRUE(pTree->TrackPopupMenu(TPM_LEFTALIGN, 120, 120, &owner));
    PumpMessages();
    ASSERT_EQ(1u, owner.commands.size());
    EXPECT_EQ(static_cast<WPARAM>(ID_PREVIEW), owner.commands[0]);

    owner.choose = false;
    EXPECT_EQ(0, pTree->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, 120, 120, &owner));
    PumpMessages();
    EXPECT_EQ(1u, owner.commands.size());
    EXPECT_EQ(3u, owner.opened.size());
    KillTimer(nullptr, guard);
}

}  // namespace
