#pragma once
#include <windows.h>
#include <set>
#include <vector>
#include "clistctrl.h"
#include "cstring.h"
#include "droptarget.h"
#include "skindialog.h"

// What the text, dispatch and SMS windows share: the record pane (1001), the input (1000), the vehicle
// list (1104) with its menu, vehicles dropped from the device tree, and closing by hiding. Main thread.
class CVehicleTextDlg : public CSkinDialog {
public:
    static constexpr int kRecordPane = 1001;
    static constexpr int kInput = 1000;
    static constexpr int kVehicleList = 1104;
    static constexpr int kMaxInputChars = 255;
    static constexpr int kMaxPaneLines = 500;
    // The pane is emptied past this many characters too (long entries wrap into few counted lines).
    static constexpr size_t kMaxPaneChars = 100000;

    CVehicleTextDlg(UINT templateId, CWnd* pParent);
    // What 1 every vehicle, 2 the family of group `id`, 3 device `id`, as a drop or the main window asks.
    virtual void AddVehicles(int what, int id) = 0;
    // The device ids of what 1 and 2 (one filter for all the windows), ascending; 3 gives `id` alone.
    static std::vector<int> CollectVehicleIds(int what, int id);
    // One entry "time\r\ntext" at the pane's end; a pane of more than 500 lines is emptied first.
    static void AppendRecord(HWND pane, const CString& text);

    CListCtrl& GetVehicleList() { return *m_pList; }
    // The device ids of the rows (item data), for adding many without a scan of the list each.
    std::set<int> ListedIds() const;
    bool AcceptsDrops() const { return m_bDropsRegistered; }
    // Pane, input and rows emptied, the window hidden; it stays for the next opening.
    void CloseWindow();
    // The list menu (ID_LIST_DELETE_SELECTED, ID_LIST_DELETE_ALL) at a point on the screen.
    void ShowListMenu(CPoint at);
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // The list control the window uses (set before OnInitDialog returns).
    void SetList(CListCtrl* list) { m_pList = list; }
    void RegisterDrops();
    void RevokeDrops();
    void OnListCommand(UINT command);
    // What a drop from the device tree adds; a window that asks a device login first takes it over.
    virtual void DropVehicles(int what, int id) { AddVehicles(what, id); }
    // The command a popup menu returned (0: none). A test chooses itself.
    virtual UINT TrackMenu(HMENU menu, CPoint at);
    // A popup of the device tree's menu container (submenu `index`) emptied; null when none.
    static HMENU EmptyPopup(CMenu& container, int index);
    // The window's message boxes; a test keeps them instead.
    virtual int Alert(int textId);
    virtual int AlertText(const CString& text);

private:
    BOOL OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult);
    CListCtrl* m_pList;
    CDropTarget m_dropTarget;
    bool m_bDropsRegistered;
};
