// The small administration dialogs as the screen shows them under Xvfb: where they open and what the
// window itself holds inside their group boxes, read from the window's own pixels, not from a print.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <memory>
#include <vector>
#include <commctrl.h>
#include "admin/dlgdevextinfo.h"
#include "admin/dlgdevinfo.h"
#include "admin/dlggpsinterval.h"
#include "admin/dlgnetflowconfig.h"
#include "langfile.h"
#include "langtable.h"
#include "paths.h"
#include "ownerwindow.h"
#include "pump.h"

namespace {
struct OwnedDialog {
    const char* name;
    size_t groupBoxes;  // insides clear of other controls
    std::function<std::unique_ptr<CDialog>(CWnd* owner)> open;  // made, not yet shown
};

template <class Dialog>
std::unique_ptr<CDialog> Made(CWnd* owner)
{
    auto dlg = std::make_unique<Dialog>();
    if (!dlg->Create(Dialog::IDD, owner))
        return nullptr;
    return dlg;
}

std::unique_ptr<CDialog> MadeFeeLists(CWnd* owner)
{
    auto dlg = std::make_unique<CDlgDevExtInfo>();
    dlg->SetDevices({});
    if (!dlg->Create(CDlgDevExtInfo::IDD, owner))
        return nullptr;
    return dlg;
}

bool HasGroupBoxStyle(HWND child)
{
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    return lstrcmpiW(cls, L"Button") == 0 && (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Client points of the dialog just inside each group box's lower right corner, clear of every other
// child, where only the dialog's body can show.
std::vector<POINT> InsideGroupBoxes(HWND dlg)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c))
            children.push_back(c);
    std::vector<POINT> points;
    for (HWND box : children) {
        if (!HasGroupBoxStyle(box))
            continue;
        RECT rc;
        GetWindowRect(box, &rc);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
        POINT p = {rc.right - 6, rc.bottom - 6};
        bool covered = false;
        for (HWND other : children) {
            if (other == box)
                continue;
            RECT o;
            GetWindowRect(other, &o);
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&o), 2);
            covered = covered || PtInRect(&o, p);
        }
        if (!covered)
            points.push_back(p);
    }
    return points;
}
}  // namespace

// Each dialog opened over its owner is centred on it, and shown and painted on screen, the inside of
// every group box holds the dialog's white body.
TEST(AdminDialogLook, OpenCentredOnTheOwnerWithTheBodyInsideGroupBoxesOnScreen)
{
    TestLanguage language{10001, 10002, 10003, 68001, 68007, 68008, 68041, 64004};
    const OwnedDialog dialogs[] = {
        {"traffic", 3, &Made<CDlgNetFlowConfig>},
        {"position interval", 0, &Made<CDlgGpsInterval>},
        {"fee lists", 0, &MadeFeeLists},
    };
    for (const OwnedDialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        COwnerWindow owner;
        std::unique_ptr<CDialog> dlg = d.open(CWnd::FromHandle(owner.Handle()));
        ASSERT_TRUE(dlg);
        owner.ExpectCentres(dlg->m_hWnd);
        dlg->ShowWindow(SW_SHOWNOACTIVATE);
        RedrawWindow(dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        // The window's own surface, children included: what the screen is given to show.
        HDC dc = GetDCEx(dlg->m_hWnd, nullptr, DCX_CACHE | DCX_WINDOW);
        const std::vector<POINT> inside = InsideGroupBoxes(dlg->m_hWnd);
        EXPECT_EQ(inside.size(), d.groupBoxes);
        for (const POINT& p : inside)
            EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(255, 255, 255)) << "at " << p.x << "," << p.y;
        ReleaseDC(dlg->m_hWnd, dc);
        dlg->DestroyWindow();
    }
}

// The vehicle information's lists in the English client: every header shows its title whole.
TEST(AdminDialogLook, TheInformationListsShowTheirTitlesWhole)
{
    CLangTable::ReleaseInstance();
    ASSERT_TRUE(
        CLangTable::GetInstance()->SetLanguageFile((std::wstring(GetProgramFolder()) + L"Language\\english").c_str()));
    CDlgDevInfo info;
    ASSERT_TRUE(info.Create(CDlgDevInfo::IDD, nullptr));
    for (int id : {CDlgDevInfo::kDiskList, CDlgDevInfo::kChannelList}) {
        HWND header = ListView_GetHeader(::GetDlgItem(info.m_hWnd, id));
        ASSERT_NE(nullptr, header);
        HDC dc = GetDC(header);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
        ASSERT_EQ(3, Header_GetItemCount(header));
        for (int column = 0; column < 3; ++column) {
            wchar_t title[128] = {};
            HDITEMW item = {};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.pszText = title;
            item.cchTextMax = 128;
            ASSERT_TRUE(Header_GetItem(header, column, &item));
            SIZE extent = {};
            GetTextExtentPoint32W(dc, title, lstrlenW(title), &extent);
            EXPECT_GT(lstrlenW(title), 2) << "an English title";
            EXPECT_LE(extent.cx + 12, item.cxy) << "list " << id << " column " << column << " cuts its title";
        }
        SelectObject(dc, old);
        ReleaseDC(header, dc);
    }
    info.DestroyWindow();
    CLangTable::ReleaseInstance();
}
