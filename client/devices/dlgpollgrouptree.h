#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "cdialog.h"
#include "cimagelist.h"
#include "cmenu.h"
#include "dragchecktreectrl.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupitems.h"

class CDlgDevTree;
class CPollGroupStore;

// The operator's poll groups (IDD 248), the second page of the left tab bar: groups and their
// channels from the poll-group store, dragged onto video windows or started by menu or double-click.
// Main thread only.
class CDlgPollGroupTree : public CDialog {
public:
    enum { IDD = 248, kRightPreview = 621 };
    // Null store: the process-wide one.
    explicit CDlgPollGroupTree(CWnd* pParent = nullptr, CPollGroupStore* pStore = nullptr);
    ~CDlgPollGroupTree() override;

    // After login: the store reads its file and fills the tree.
    void LoadAndFill();
    void Refill();
    void ListGroupNames(std::vector<CString>& names) const;
    PollEntry GetEntryOfItem(HTREEITEM groupItem, HTREEITEM entryItem) const;
    // Channels open through the device tree panel's rules.
    void SetDeviceTreePanel(CDlgDevTree* panel) { m_pDevTree = panel; }
    CDlgDevTree* GetDeviceTreePanel() const { return m_pDevTree; }
    // The container of the right-click menu, filled for the selected item.
    void BuildMenu(CMenu& menu);

    CDragCheckTreeCtrl& GetTree() { return m_tree; }

    BOOL OnInitDialog() override;

protected:
    virtual void ShowMessage(int textId);
    virtual bool AskQuestion(int textId);
    // The editor, modal; non-zero when it changed the groups.
    virtual int RunEditor();

    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void OnToggleGroup();
    void OnDeleteGroup();
    void OnEditGroups();
    void OnDoubleClick();
    LRESULT OnBeginDrag(HTREEITEM item, TreeDragData* drag);
    void OnRightClick();

    CPollGroupStore* m_pStore;
    CDlgDevTree* m_pDevTree;
    CDragCheckTreeCtrl m_tree;
    CImageList m_imgNormal;
};
