#pragma once
#include "cfiledialog.h"
#include "historycombo.h"

// The system's open or save dialog with a list of the folders files were chosen in before, below
// the file type box ("IDD_XFILEDIALOG"). Picking a folder there makes the dialog go to it;
// confirming a file puts its folder on top of the list, which is kept in the application's profile
// (section "FolderHistory", keys "Folder0000"... and "Folder").
class CXFileDialog : public CFileDialog {
public:
    // OS-style modes: decide by the system version, always the older layout, always the newer.
    enum { kOsAuto = 0, kOsOld = 1, kOsNew = 2 };

    CXFileDialog(BOOL openDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                 DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                 CWnd* pParent = nullptr, DWORD structSize = 0, BOOL vistaStyle = TRUE);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnFileNameOK() override;

    void SetTitle(LPCWSTR title) { m_strTitle = title; }
    void SetOsVersion(int mode) { m_nOsVersion = mode; }
    bool IsWin2000OrLater() const;
    // The folder of a path: up to its last backslash, the whole path without one.
    static CString FolderOf(const CString& path);
    // The history's store (null: the application's profile), before the dialog runs.
    void SetProfile(CHistoryProfile* profile) { m_recentFolders.SetProfile(profile); }
    CHistoryCombo& GetRecentFolders() { return m_recentFolders; }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void LayoutControls();
    void OnRecentFolderChosen();
    int FileNameBoxId() const;

    CHistoryCombo m_recentFolders;
    CString m_strTitle;
    DWORD m_dwFlags;
    int m_nOsVersion;
    int m_nFileNameX;
};
