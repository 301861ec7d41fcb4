#pragma once
#include "cdialog.h"

class CDlgEventList;
class CDlgLeftPane;
class CDlgMapHost;
class CDlgMapView;
class CQuadViewDlg;

// The preview page (template 197): the main working page with the left pane, the map host, the
// four-pane video grid and the event list. Until those children exist the page is an empty child:
// its operations do nothing and its accessors return none.
class CPreviewPage : public CDialog {
public:
    explicit CPreviewPage(CWnd* pParent = nullptr);

    // After login: the children re-apply the user's settings.
    void RefreshChildren();
    // Lays the page out for the client's layout mode and the event panel switch.
    void RecalcLayout();

    CDlgEventList* GetEventList() const { return nullptr; }
    CDlgLeftPane* GetLeftPane() const { return nullptr; }
    CDlgMapHost* GetMapHost() const { return nullptr; }
    CDlgMapView* GetMapView() const { return nullptr; }
    CQuadViewDlg* GetVideoGrid() const { return nullptr; }

    // Until the left pane with its tab bar exists, the device tree panel stands in its place: the
    // page's left strip, full height. The page does not own it.
    void SetLeftPanel(CWnd* panel);

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    void PlaceLeftPanel();

    CWnd* m_pLeftPanel = nullptr;
};
