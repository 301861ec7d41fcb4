#pragma once
#include "cdialog.h"

class CDlgEventList;
class CDlgLeftPane;
class CDlgMapHost;
class CDlgMapView;
class CQuadViewDlg;

// The preview page (template 197): the main working page with the left pane, the map host, the
// four-pane video grid and the event list. The left pane is made with the page; until the other
// children exist their accessors return none.
class CPreviewPage : public CDialog {
public:
    explicit CPreviewPage(CWnd* pParent = nullptr);
    ~CPreviewPage() override;

    // After login: the children re-apply the user's settings.
    void RefreshChildren();
    // Lays the page out for the client's layout mode and the event panel switch.
    void RecalcLayout();

    CDlgEventList* GetEventList() const { return nullptr; }
    CDlgLeftPane* GetLeftPane() const { return m_pLeftPane; }
    CDlgMapHost* GetMapHost() const { return nullptr; }
    CDlgMapView* GetMapView() const { return nullptr; }
    CQuadViewDlg* GetVideoGrid() const { return nullptr; }

    BOOL OnInitDialog() override;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void PlaceLeftPane();

    CDlgLeftPane* m_pLeftPane = nullptr;
};
