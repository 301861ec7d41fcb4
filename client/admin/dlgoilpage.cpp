#include "admin/dlgoilpage.h"
#include "core/langtext.h"

CDlgOilPage::CDlgOilPage(CWnd* pParent) : CSkinDialog(IDD, pParent) {}

CDlgOilPage::~CDlgOilPage() = default;

CDlgOilStat* CDlgOilPage::MakeStatPanel() { return new CDlgOilStat; }

BOOL CDlgOilPage::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(27086));
    m_pStat.reset(MakeStatPanel());
    m_pStat->SetPage(this);
    m_tree.Create(CDlgVehiclePicker::IDD, this);
    m_pStat->Create(CDlgOilStat::IDD, this);
    m_tree.SetOwner(m_pStat.get());
    RECT stat;
    m_pStat->GetClientRect(&stat);
    const int width = stat.right + 150, height = stat.bottom + 50;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The tree takes 200 pixels of the 150 the page adds, so the panel gives up the other 50 of its
    // width; it lays its list and buttons out to the size it gets.
    const int panelHeight = stat.bottom;
    m_tree.SetWindowPos(nullptr, 0, 30, 200, panelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_pStat->SetWindowPos(nullptr, 200, 30, width - 200, panelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_tree.ShowWindow(SW_SHOW);
    m_pStat->ShowWindow(SW_SHOW);
    CenterWindow();
    return TRUE;
}

// Enter sends nothing and closes nothing: OK is the panel's button.
void CDlgOilPage::OnOK() {}

void CDlgOilPage::OnCancel() { ClosePage(IDCANCEL); }

void CDlgOilPage::ClosePage(int result) { EndDialog(result); }
