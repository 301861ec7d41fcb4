/*
 * Runs one background task behind a modal box and turns its notices into the dialog's result. The
 * caller hands over the task before the box opens; OnInitDialog connects it to the window and
 * starts it. Notices then arrive through OnAppMessage, and each way out stops the task. The dialog
 * does not delete the task, so the caller must keep it alive until the box has closed.
 */
#include "core/waitprogressdlg.h"
#include "filerecord.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"

namespace {
const int kStatusText = 1110;
}  // namespace

CWaitProgressDlg::CWaitProgressDlg(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_pSnapshot(nullptr), m_pDownload(nullptr), m_bEnding(false)
{
}

// Defined where filerecord.h is included, because unique_ptr needs the complete FileRecord to
// delete it.
CWaitProgressDlg::~CWaitProgressDlg() {}

void CWaitProgressDlg::SetDownloadTask(CDownloadTask* pDownload, const FileRecord& record, LPCWSTR path)
{
    m_pDownload = pDownload;
    // The download starts only in OnInitDialog, so the record is copied and need not outlive this
    // call.
    m_pRecord.reset(new FileRecord(record));
    m_strPath = path ? path : L"";
}

BOOL CWaitProgressDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (m_pSnapshot) {
        // The window is registered before Start, so even a notice sent at once has somewhere to
        // go. When both tasks are set, only the snapshot is started.
        m_pSnapshot->SetNotify(m_hWnd, kTaskMessage);
        SetWindowText(m_pSnapshot->GetTitle());
    }
    if (m_pDownload)
        m_pDownload->SetOwner(m_hWnd, kTaskMessage);
    SetDlgItemText(kStatusText, LangText(24005));
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(26008));
    }

    int started = 0;
    if (m_pSnapshot)
        started = m_pSnapshot->Start();
    else if (m_pDownload && m_pRecord)
        started = m_pDownload->Start(*m_pRecord, m_strPath);
    if (!started) {
        ShowMessageById(24004, 0);
        // Not a success: the caller must not go on as if the task had finished.
        EndDialog(IDABORT);
    }
    return TRUE;
}

// Runs again from OnDestroy after a cancel or a finished task, so Stop must tolerate repeated
// calls.
void CWaitProgressDlg::StopTasks()
{
    if (m_pSnapshot)
        m_pSnapshot->Stop();
    if (m_pDownload)
        m_pDownload->Stop();
}

// Enter does not end the wait; only the task or the user does.
void CWaitProgressDlg::OnOK() {}

void CWaitProgressDlg::OnCancel()
{
    StopTasks();
    EndDialog(IDCANCEL);
}

void CWaitProgressDlg::OnDestroy()
{
    StopTasks();
    CSkinDialog::OnDestroy();
}

BOOL CWaitProgressDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != kTaskMessage)
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    *pResult = 0;
    // A notice that arrives while the failure text is up finds the box already ending.
    if (m_bEnding)
        return TRUE;
    // For a failure lParam carries the result code. Notices other than failed and done are
    // swallowed and the wait goes on.
    if (wParam == kTaskFailed) {
        m_bEnding = true;
        ShowMessageText(FormatResultMessage(static_cast<int>(lParam)), 0);
        StopTasks();
        EndDialog(IDCANCEL);
    } else if (wParam == kTaskDone) {
        m_bEnding = true;
        StopTasks();
        EndDialog(IDOK);
    }
    return TRUE;
}
