#pragma once
#include <windows.h>
#include "cdialog.h"

class CDlgEventList;
class CDlgLeftPane;
class CDlgMapHost;
class CDlgMapView;
class CQuadViewDlg;

// Where the preview page's children go for a layout mode (0 grid, 1 map, 2 grid and map column,
// 3 map and grid column), the event-list flag and full screen; kept apart from the windows. The event
// list takes the height the user dragged it to (eventHeight), else a share of the page.
struct PreviewLayout {
    RECT left, grid, map, events;
    bool showLeft, showGrid, showMap, showEvents;
    int gridColumnMode;  // 1 on, 0 off, -1 unchanged
    static PreviewLayout Compute(const RECT& client, int mode, bool eventList, bool fullScreen, int eventHeight = 0);
};

// The preview page (template 197): the main working page with the left pane, the map host, the
// four-pane video grid and the event list, all made with the page.
class CPreviewPage : public CDialog {
public:
    explicit CPreviewPage(CWnd* pParent = nullptr);
    ~CPreviewPage() override;

    // After login: the children re-apply the user's settings.
    void RefreshChildren();
    // Lays the page out for the client's layout mode and the event panel switch.
    void RecalcLayout();

    CDlgEventList* GetEventList() const { return m_pEventList; }
    CDlgLeftPane* GetLeftPane() const { return m_pLeftPane; }
    CDlgMapHost* GetMapHost() const { return m_pMapHost; }
    CDlgMapView* GetMapView() const;
    CQuadViewDlg* GetVideoGrid() const { return m_pGrid; }

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnShowWindow(BOOL show, UINT status) override;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CDlgLeftPane* m_pLeftPane = nullptr;
    CDlgMapHost* m_pMapHost = nullptr;
    CQuadViewDlg* m_pGrid = nullptr;
    CDlgEventList* m_pEventList = nullptr;
};
