#pragma once
#include <windows.h>
#include "cimagelist.h"
#include "cmenu.h"
#include "dragchecktreectrl.h"
#include "imagebutton.h"
#include "skindialog.h"

class CPollGroupStore;

// The poll-group editor (IDD 247), modal: the device tree on the left, the groups on the right;
// ">>" moves the selected device's or channel's entries into the selected group, "<<" takes an
// entry or a whole group out, and new groups are named here. Every change goes to the store (which
// saves its file) and to the windows running the group. Main thread only.
class CDlgPollGroupEdit : public CSkinDialog {
public:
    enum { IDD = 247 };
    // Null store: the process-wide one.
    explicit CDlgPollGroupEdit(CWnd* pParent = nullptr, CPollGroupStore* pStore = nullptr);
    ~CDlgPollGroupEdit() override;

    // Set by every change; the panel refills its tree when it is set.
    int m_nModified;

    void OnAddEntries();
    void OnRemoveEntry();
    void OnAddGroup();
    // The group tree's right-click menu for its selected item.
    void BuildGroupMenu(CMenu& menu);

    CDragCheckTreeCtrl& GetDeviceTree() { return m_treeDev; }
    CDragCheckTreeCtrl& GetGroupTree() { return m_treeGroups; }

    BOOL OnInitDialog() override;

protected:
    virtual void ShowMessage(int textId);
    virtual bool AskQuestion(int textId);
    // The group name dialog, modal; the new group's name, or empty when it was cancelled.
    virtual CString RunGroupNameDialog();

    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The selected group item (the parent of a selected entry), or null.
    HTREEITEM SelectedGroupItem() const;
    bool AddEntryItem(HTREEITEM groupItem, int deviceId, int channel);
    void OnGroupRightClick();

    CPollGroupStore* m_pStore;
    CDragCheckTreeCtrl m_treeDev;
    CDragCheckTreeCtrl m_treeGroups;
    CImageList m_imgDev;
    CImageList m_imgGroups;
    CSkinButton m_btnAdd;
    CSkinButton m_btnRemove;
    CSkinButton m_btnNewGroup;
};
