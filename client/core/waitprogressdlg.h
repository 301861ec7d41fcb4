#pragma once
#include <windows.h>
#include <memory>
#include "core/coreres.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "waittask.h"

// The modal wait box around one task: a snapshot (m_pSnapshot, set directly) or a download
// (SetDownloadTask). It ends with IDOK when the task finished, IDCANCEL when it failed (after the
// failure text) or the user cancelled, and IDABORT when the task could not be started (after text
// 24004).
class CWaitProgressDlg : public CSkinDialog {
public:
    enum { IDD = IDD_WAITPROGRESS, kTaskMessage = 5120, kTaskFailed = 1, kTaskDone = 3 };

    explicit CWaitProgressDlg(CWnd* pParent = nullptr);
    ~CWaitProgressDlg() override;

    void SetDownloadTask(CDownloadTask* pDownload, const FileRecord& record, LPCWSTR path);

    CWaitTask* m_pSnapshot;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void StopTasks();

    CSkinButton m_btnCancel;
    CDownloadTask* m_pDownload;
    std::unique_ptr<FileRecord> m_pRecord;
    CString m_strPath;
    bool m_bEnding;
};
