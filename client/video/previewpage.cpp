#include "previewpage.h"
#include "videopanelsres.h"

CPreviewPage::CPreviewPage(CWnd* pParent) : CDialog(IDD_PREVIEW_PAGE, pParent) {}

void CPreviewPage::RefreshChildren()
{
}

void CPreviewPage::RecalcLayout()
{
}

namespace {
const int kLeftPaneWidth = 245;
}

void CPreviewPage::SetLeftPanel(CWnd* panel)
{
    m_pLeftPanel = panel;
    PlaceLeftPanel();
}

void CPreviewPage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    PlaceLeftPanel();
}

void CPreviewPage::PlaceLeftPanel()
{
    if (!m_pLeftPanel || !m_pLeftPanel->GetSafeHwnd() || !GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_pLeftPanel->MoveWindow(0, 0, kLeftPaneWidth, client.Height(), TRUE);
}
