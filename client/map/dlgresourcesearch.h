#pragma once
#include <windows.h>
#include <utility>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "imagebutton.h"
#include "map/resourcesearch.h"
#include "statuslistctrl.h"

// The resource search pane beside the main map (template 309): the members (online mobile terminals)
// and the fire-extinguisher points within a radius of a centre, with their totals; the checked members
// go on to the dispatch window. Made by the map host on first need. Main thread.
class CDlgResourceSearch : public CDialog {
public:
    enum { IDD = 309 };
    static constexpr int kTopHeight = 250;
    static constexpr int kMemberIdColumn = 4, kMemberStateColumn = 5;
    static constexpr int kPointIdColumn = 5, kPointStateColumn = 6;
    // The dispatch window's name field holds 32 UTF-16 units with its terminator.
    static constexpr int kDispatchNameChars = 31;

    explicit CDlgResourceSearch(CWnd* pParent = nullptr);
    ~CDlgResourceSearch() override;

    void SetCentre(const CString& longitude, const CString& latitude);
    void Search();
    const ResourceSearchResult& GetLastResult() const { return m_result; }
    CStatusListCtrl& GetMemberList() { return m_members; }
    CStatusListCtrl& GetPointList() { return m_points; }
    // Which list shows: true for the members.
    bool IsMemberListShown() const { return m_bMembersShown; }
    // The (device id, name) of every checked member row, in list order, names cut for the dispatch window.
    std::vector<std::pair<int, CString>> GetCheckedMembers() const;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;

private:
    void ShowList(bool members);
    void Dispatch();
    void EnableButtons(BOOL enable);
    void ToggleClickedRow(const NMITEMACTIVATE* click);
    void Layout();

    CString m_strLongitude;
    CString m_strLatitude;
    bool m_bMembersShown;
    ResourceSearchResult m_result;
    CStatusListCtrl m_members;
    CStatusListCtrl m_points;
    CSkinButton m_btnSearch;
    CSkinButton m_btnDispatch;
    CSkinButton m_btnIdle;
    CSkinButton m_btnPictures;
    CSkinButton m_btnClose;
    CImageButton m_btnShowMembers;
    CImageButton m_btnShowPoints;
};
