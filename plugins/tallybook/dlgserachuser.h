#pragma once
#include <windows.h>
#include <vector>
#include "ccombobox.h"
#include "cdialog.h"
#include "ctreectrl.h"
#include "linkdesk.h"
#include "reportrecords.h"

// What the chooser needs of the panel that runs it.
class ISearchChooserOwner {
public:
    virtual ~ISearchChooserOwner() = default;
    // The terminals offered in mode 1.
    virtual const std::vector<GPSDevInfo>& GetChooserDevices() const = 0;
    // The list (5021) that OK fills with the checked entries.
    virtual CComboBox& GetChosenList() = 0;
};

// The chooser (dialog 5002): a tree with check boxes of the platform's users (mode 0, downloaded
// while the dialog runs) or of the report window's terminals (mode 1); OK fills the search panel's
// list 5021 with the checked ones.
class CDlgSerachUser : public CDialog {
public:
    enum { WM_SEARCH_USER_RECORD = WM_USER + 4102, WM_SEARCH_USER_SPACE = WM_USER + 4103 };

    CDlgSerachUser(ISearchChooserOwner* pOwner, CWnd* pParent, int mode);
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

    ISearchChooserOwner* m_pOwner;
    int m_nMode;
    CTreeCtrl m_tree;
    HTREEITEM m_hRoot;
    LINKDESK_HANDLE m_hDownload;
};
