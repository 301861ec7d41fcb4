#include "dlgtrackhost.h"
#include "mappanelsres.h"

CDlgTrackHost::CDlgTrackHost(CWnd* pParent) : CDialog(IDD_TRACK_HOST, pParent) {}

void CDlgTrackHost::SetSpeedUnit(int) {}
