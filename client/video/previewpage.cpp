/*
 * Hosts the left pane of the preview page, keeping it at a fixed width and the full client height.
 * The pane is created with the dialog and its window destroyed with it, but the object lives until
 * the page's destructor.
 */
#include "previewpage.h"
#include "dlgleftpane.h"
#include "videopanelsres.h"

CPreviewPage::CPreviewPage(CWnd* pParent) : CDialog(IDD_PREVIEW_PAGE, pParent) {}

CPreviewPage::~CPreviewPage() { delete m_pLeftPane; }

BOOL CPreviewPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pLeftPane = new CDlgLeftPane(this);
    if (m_pLeftPane->Create(CDlgLeftPane::IDD, this))
        m_pLeftPane->ShowWindow(SW_SHOW);
    PlaceLeftPane();
    return TRUE;
}

void CPreviewPage::OnDestroy()
{
    // The pages leave the listener registry and the stores before the page goes.
    if (m_pLeftPane && m_pLeftPane->IsWindow())
        m_pLeftPane->DestroyWindow();
    CDialog::OnDestroy();
}

void CPreviewPage::RefreshChildren()
{
    if (m_pLeftPane && m_pLeftPane->GetSafeHwnd())
        m_pLeftPane->UpdateTabs();
}

void CPreviewPage::RecalcLayout()
{
}

namespace {
const int kLeftPaneWidth = 245;
}

void CPreviewPage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    PlaceLeftPane();
}

void CPreviewPage::PlaceLeftPane()
{
    // A size message can arrive before the pane exists; OnInitDialog places the pane itself once
    // it has been created.
    if (!m_pLeftPane || !m_pLeftPane->GetSafeHwnd() || !GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_pLeftPane->MoveWindow(client.left, client.top, kLeftPaneWidth, client.Height(), TRUE);
}
