#pragma once
#include "shell/parentdrag.h"
#include <windows.h>
#include <cstdint>
#include "cdialog.h"
#include "imagebutton.h"
#include "richtiphost.h"

// The strip along the bottom edge of the main window (template 288): run time and fleet statistics,
// refreshed every second, three buttons that show or hide parts of the preview page, and dragging the
// main window by it. Rounded lower corners. Main thread only.
class CStatBarDlg : public CDialog {
public:
    explicit CStatBarDlg(CWnd* pParent = nullptr);

    // Once after login: 1004 shown only with a lower panel, then RefreshButtons.
    void ShowInitial();
    // Image, tooltip and visibility of 1004, 1014 and 1091; 1089 hidden.
    void RefreshButtons();
    void RefreshEventButton();
    static bool HasLowerPanel();

    // What a button shows for the session's view state: visibility, the normal and hover image file
    // names and the tooltip text id.
    struct ButtonLook {
        bool bVisible;
        LPCWSTR pszNormal;
        LPCWSTR pszOver;
        int nTipId;
    };
    static ButtonLook DescribeButton(int id);

    struct FleetCounts {
        int nOnline;
        int nLongOffline;
        int nFlagged;
        int nService256;
        int nTotal;
    };
    static FleetCounts ReadFleetCounts();
    // Text 39060 and the time as hours (not wrapped), minutes and seconds.
    static CString FormatRunTime(uint32_t seconds);
    static CString FormatFlaggedText(int flagged);
    // The counts and the two rates; a store without devices gives rates of 0.00.
    static CString FormatStatisticsText(const FleetCounts& counts);

    const RECT& GetTextRect() const { return m_rcText; }
    CRichTipHost& GetTipHost() { return m_tipHost; }
    // The whole strip into a DC of its client size.
    void PaintTo(HDC hdc);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void ApplyLook(CImageButton& button, int id);

    CImageButton m_btnLower;   // 1004
    CImageButton m_btnEvent;   // 1014
    CImageButton m_btnRight;   // 1091
    CImageButton m_btnUnused;  // 1089
    CRichTipHost m_tipHost;
    CParentDrag m_drag;
    uint32_t m_dwStartTick;
    RECT m_rcText;
};
