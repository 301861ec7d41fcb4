#include "exchangewaitdlg.h"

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
    }
}
