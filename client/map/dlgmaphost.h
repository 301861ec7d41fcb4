#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cstring.h"

class CDlgMapView;
class CDlgResourceSearch;

// The map area of the preview page (template 310): the main map view and, once an alarm marker's menu
// asked for it, the resource search pane beside it; the map view's requests go on to the main window.
// Main thread.
class CDlgMapHost : public CDialog {
public:
    enum { IDD = 310 };
    static const int kPaneWidth = 284;

    explicit CDlgMapHost(CWnd* pParent = nullptr);
    ~CDlgMapHost() override;

    CDlgMapView* GetMapView() const { return m_pMapView; }
    CDlgResourceSearch* GetResourcePane() const { return m_pPane; }
    // After login: the map view's timers and toolbars.
    void ReloadMap();
    void Layout();
    BOOL IsPaneShown() const { return m_bPaneShown; }
    // The position of the alarm marker whose menu was used last; the search pane's centre.
    const CString& GetSearchLongitude() const { return m_strSearchLongitude; }
    const CString& GetSearchLatitude() const { return m_strSearchLatitude; }

    BOOL OnInitDialog() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }

private:
    void OnAlarmMarkerMenu(void* key);
    void OnAreaQuery();

    CDlgMapView* m_pMapView;
    // The resource search pane: none until an alarm marker's menu first asks for it.
    CDlgResourceSearch* m_pPane;
    BOOL m_bPaneShown;
    CString m_strSearchLongitude;
    CString m_strSearchLatitude;
};
