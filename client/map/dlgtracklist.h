#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "statuslistctrl.h"

class CGpsDataFiles;

// The stored tracks of the login (template 329), modal: OK or a double click on a row hands that
// row's name back, Delete removes the selected file at once. A name is the file's path relative to
// the GPS data folder, so a same-named file of another sub-folder is never the one opened or deleted.
// Main thread.
class CDlgTrackList : public CSkinDialog {
public:
    enum { IDD = 329 };

    // Null: the process-wide stored files.
    explicit CDlgTrackList(CWnd* pParent = nullptr, CGpsDataFiles* pFiles = nullptr);
    ~CDlgTrackList() override;

    // After IDOK: the chosen name, relative to the folder; empty otherwise.
    CString GetFileName() const { return m_strFileName; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The selected row, or -1.
    int GetSelectedRow() const;
    void ChooseRow(int row);
    void DeleteSelected();

    CGpsDataFiles& m_files;
    CString m_strFileName;
    CStatusListCtrl m_list;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    CSkinButton m_btnDelete;
};
