#include "rfidhostdlg.h"
#include "resource.h"

CRfidHostDlg::CRfidHostDlg(CWnd* pParent) : CDialog(IDD_RFID_HOST, pParent) {}
