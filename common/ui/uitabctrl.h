#pragma once
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "crect.h"
#include "cstring.h"
#include "cwnd.h"

// Excel-style tabs (the video grid's pane tabs): a child window with a strip of slanted tabs
// along its bottom (kStyleBottom) or top edge, above or below a page area. A tab may hold a
// window (its page, a child of this control or of its parent): the page of the selected tab is
// laid over the page area and shown, every other page is hidden.
//
// A click on another tab sends the parent WM_NOTIFY with TCN_SELCHANGING (a non-zero result
// keeps the old tab) and then TCN_SELCHANGE, from this control's id, like the common tab control.
// SetCurSel selects without a notice. Drawn in the theme's colours unless SetColors says other.
class CUiTabCtrl : public CWnd {
public:
    // Low style bits (the rest of the low word is reserved).
    static const DWORD kStyleBottom = 0x0001;
    static const int kStripHeight = 20;
    static const int kTabHeight = 18;
    static const int kSlant = 9;        // the horizontal run of each slanted side
    static const int kTextPadding = 6;  // between the slants and the caption
    static const int kStripIndent = 4;  // before the first tab

    struct Colors {
        COLORREF back;  // strip and empty page area
        COLORREF tab;   // tabs not selected
        COLORREF selectedTab;
        COLORREF border;
        COLORREF text;
    };
    // From the current theme (CUiTheme): base colour behind, title colours for the tabs.
    static Colors GetThemeColors();

    CUiTabCtrl();
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    using CWnd::Create;

    // The index of the new tab, -1 on failure. The first tab is selected at once.
    int InsertItem(int index, LPCWSTR text, CWnd* pPage = nullptr);
    int AddItem(LPCWSTR text, CWnd* pPage = nullptr) { return InsertItem(GetItemCount(), text, pPage); }
    // Removing the selected tab selects the tab that takes its place (or the one before it).
    // A removed tab's page is hidden and left to its owner.
    BOOL DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nCurSel; }
    // The previous selection; -1 when the index is not a tab.
    int SetCurSel(int index);
    CString GetItemText(int index) const;
    BOOL SetItemText(int index, LPCWSTR text);
    CWnd* GetItemPage(int index) const;
    // The tab's bounding box in client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;
    // The client area without the strip.
    void GetPageRect(LPRECT rect) const;
    // The tab under a client point (the selected tab is on top), -1 for none.
    int HitTest(POINT point) const;

    void SetColors(const Colors& colors);
    const Colors& GetColors() const { return m_colors; }
    // Paints the whole control at the DC's origin.
    void Paint(HDC hdc) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    struct Item {
        CString text;
        CWnd* pPage;
        int width;  // caption width
    };
    void Layout();
    void ShowPages();
    CRect GetStripRect() const;
    void GetTabPolygon(int index, POINT points[4]) const;
    void DrawTab(HDC hdc, int index) const;
    int MeasureText(const CString& text) const;
    LRESULT Notify(UINT code);

    std::vector<Item> m_items;
    std::vector<int> m_left;  // each tab's left edge
    int m_nCurSel;
    Colors m_colors;
};
