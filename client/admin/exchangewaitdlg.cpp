#include "admin/exchangewaitdlg.h"

BOOL CExchangeWaitDlg::OnInitDialog()
{
    const BOOL result = CLoadingDlg::OnInitDialog();
    if (m_bEnded)
        EndDialog(IDOK);
    else
        SetTimer(kCheckTimer, kCheckMs, nullptr);
    return result;
}

void CExchangeWaitDlg::OnTimer(UINT_PTR id)
{
    if (id != kCheckTimer) {
        CLoadingDlg::OnTimer(id);
        return;
    }
    if (m_bEnded) {
        KillTimer(kCheckTimer);
        EndDialog(IDOK);
    } else if (PastDeadline()) {
        KillTimer(kCheckTimer);
        Cancel();
    }
}

void CExchangeWaitDlg::OnCancel()
{
    // Escape stops only a wait its owner can undo; an exchange's own wait ignores it, as the animation does.
    if (m_bCancellable && !m_bEnded)
        Cancel();
}

void CExchangeWaitDlg::Cancel()
{
    m_bCancelled = true;
    MarkEnded();
    EndDialog(IDCANCEL);
}
