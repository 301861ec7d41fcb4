#include "previewpage.h"
#include "videopanelsres.h"

CPreviewPage::CPreviewPage(CWnd* pParent) : CDialog(IDD_PREVIEW_PAGE, pParent) {}

void CPreviewPage::RefreshChildren()
{
}

void CPreviewPage::RecalcLayout()
{
}
