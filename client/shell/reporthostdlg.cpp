/*
 * Builds the report page's dialog from its IDD_REPORT_HOST template.
 */
#include "reporthostdlg.h"
#include "resource.h"

CReportHostDlg::CReportHostDlg(CWnd* pParent) : CDialog(IDD_REPORT_HOST, pParent) {}

void CReportHostDlg::LoadPlugin()
{
}

void CReportHostDlg::RefreshDevices()
{
}
