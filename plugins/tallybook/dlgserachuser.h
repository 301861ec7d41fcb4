#pragma once
#include <windows.h>
#include "cdialog.h"
#include "ctreectrl.h"
#include "linkdesk.h"

class CDlgSearchOption;

// The chooser (dialog 5002): a tree with check boxes of the platform's users (mode 0, downloaded
// while the dialog runs) or of the report window's terminals (mode 1); OK fills the search panel's
// list 5021 with the checked ones.
class CDlgSerachUser : public CDialog {
public:
    enum { WM_SEARCH_USER_RECORD = WM_USER + 4102, WM_SEARCH_USER_SPACE = WM_USER + 4103 };

    CDlgSerachUser(CDlgSearchOption* pPanel, int mode);
    ~CDlgSerachUser() override;

    CTreeCtrl& GetTree() { return m_tree; }
    HTREEITEM GetRootItem() const { return m_hRoot; }
    void OnClickTree(HTREEITEM item);
    // Adds one user as a child of the root.
    void AddUser(uint32_t id, const CString& name);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    static void CALLBACK UserListCallback(int kind, intptr_t value, void* user);
    void CloseDownload();

    CDlgSearchOption* m_pPanel;
    int m_nMode;
    CTreeCtrl m_tree;
    HTREEITEM m_hRoot;
    LINKDESK_HANDLE m_hDownload;
};
