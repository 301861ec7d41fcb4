/*
 * Builds the window from its dialog template; the channel operations here have empty bodies.
 */
#include "singleviewdlg.h"
#include "videopanelsres.h"

CSingleViewDlg::CSingleViewDlg(CWnd* pParent) : CDialog(IDD_SINGLE_VIEW, pParent) {}

void CSingleViewDlg::ShowChannel(int, int, const void*)
{
}

void CSingleViewDlg::CloseChannel(int, int)
{
}

void CSingleViewDlg::RepaintAll()
{
}
