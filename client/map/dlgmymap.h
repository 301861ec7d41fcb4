#pragma once
#include <windows.h>
#include "cdialog.h"
#include "cstring.h"
#include "imagebutton.h"
#include "map/mapcommands.h"
#include "map/mapmarkerrecords.h"
#include "statuslistctrl.h"

struct _tagMCAnswer;
class CDlgMapView;

// The my-map page's delete: one at a time, and its answer acts on the list it was sent from,
// whichever list is shown when the answer comes.
class CMyMapPendingDelete {
public:
    bool IsPending() const { return m_hCommand != nullptr; }
    void* Command() const { return m_hCommand; }
    // False, and nothing kept, while another delete is pending or without a command.
    bool Begin(void* command, int list, int id);
    // The pending delete ends: its command (the caller releases it), list and id. False when none.
    bool End(void*& command, int& list, int& id);

private:
    void* m_hCommand = nullptr;
    int m_nList = -1;
    int m_nId = 0;
};

// The operator's map lists (IDD 257), the third page of the left tab bar: points, routes and areas
// of the marker store, each row ticked while its object is on the maps. A click on the name shows or
// hides the object on both map views and selects it on the main one; the menu deletes it on the
// server. Main thread.
class CDlgMyMap : public CDialog {
public:
    enum { IDD = 257 };
    enum { kListPoints = 0, kListRoutes = 1, kListAreas = 2 };
    enum { IDC_POINTS = 1259, IDC_ROUTES = 1258, IDC_AREAS = 1257 };
    enum { IDC_SHOW_POINTS = 1006, IDC_SHOW_ROUTES = 1005, IDC_SHOW_AREAS = 1004 };
    enum { kCmdDelete = ID_MYMAP_DELETE, kButtonBarHeight = 31 };
    static constexpr UINT kDeleteAnswerMessage = WM_USER + 4096;  // 5120: wParam the answer

    explicit CDlgMyMap(CWnd* pParent = nullptr);
    ~CDlgMyMap() override;

    // The lists anew from the store, every row ticked; after login.
    void RefreshLists();
    // A new point or area (after the marker editor) and a new route (after saving a track).
    void AddMarker(const MapMarkerRecord& record);
    void AddRoute(const MapRouteRecord& route);

    // Which list is shown (kList*), and its control.
    int GetVisibleList() const { return m_nVisible; }
    void ShowList(int list);
    CStatusListCtrl& GetList(int list) { return m_lists[list]; }
    bool IsDeletePending() const { return m_delete.IsPending(); }
    // The delete of the visible list's selected row.
    void DeleteSelected();
    void OnDeleteAnswer(_tagMCAnswer* answer);
    // A click on a row of a list (NM_CLICK): the hit row and column.
    void OnListClick(int list, int row, int column);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    virtual void TellUser(const CString& text);
    // Tracks the menu at the cursor; the chosen command or 0.
    virtual UINT TrackMenu(HMENU menu);
    virtual int SendDelete(int id, void** command);

    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    int ListOfControl(UINT id) const;
    void AppendRow(int list, int id, const CString& name, int type);
    int FindRow(int list, int id);
    void ShowMenu(int list);
    void Layout();
    // The object of a row on or off both map views.
    void PutOnMaps(int list, int id);
    void TakeOffMaps(int list, int id);

    CStatusListCtrl m_lists[3];
    CImageButton m_buttons[3];
    int m_nVisible;
    CMyMapPendingDelete m_delete;
};
