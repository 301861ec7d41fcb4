#include "exchangewaitdlg.h"

BOOL CExchangeWaitDlg::OnInitDialog()
{
    const BOOL result = CLoadingDlg::OnInitDialog();
    if (m_bEnded)
        EndDialog(IDOK);
    return result;
}
