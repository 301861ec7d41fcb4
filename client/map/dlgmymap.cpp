#include "dlgmymap.h"

CDlgMyMap::CDlgMyMap(CWnd* pParent) : CDialog(IDD, pParent) {}
