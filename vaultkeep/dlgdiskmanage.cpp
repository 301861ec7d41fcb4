/*
 * Hosts the disk panel in a modal dialog and lets OK end it only after the panel has saved. A
 * static pointer names the running dialog from OnInitDialog until OnDestroy, so a language change
 * can reach it while it is open.
 */
#include "dlgdiskmanage.h"
#include "dlgdiskpanel.h"
#include "langtable.h"
#include "vaultkeepres.h"

namespace {
CDlgDiskManage*& RunningDialog()
{
    static CDlgDiskManage* dialog = nullptr;
    return dialog;
}
}  // namespace

CDlgDiskManage::CDlgDiskManage(HWND* handle) : CDialog(IDD_DISK_MANAGE), m_pHandle(handle), m_pPanel(nullptr) {}

CDlgDiskManage::~CDlgDiskManage()
{
    // Clears the pointer only when it names this object, so another dialog's registration
    // survives.
    if (RunningDialog() == this)
        RunningDialog() = nullptr;
    // The dialog owns the panel, whose auto-delete must therefore stay off, or it would be freed
    // twice.
    delete m_pPanel;
}

CDlgDiskManage* CDlgDiskManage::Running() { return RunningDialog(); }

void CDlgDiskManage::SetTexts()
{
    ::SetWindowTextW(m_hWnd, CLangTable::GetInstance()->GetString(IDS_DISK_MANAGE).c_str());
    ::SetDlgItemTextW(m_hWnd, IDOK, CLangTable::GetInstance()->GetString(IDS_SAVE).c_str());
    if (m_pPanel && m_pPanel->m_hWnd)
        m_pPanel->SetTexts();
}

BOOL CDlgDiskManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    RunningDialog() = this;
    if (m_pHandle)
        *m_pHandle = m_hWnd;
    CWnd* frame = GetDlgItem(IDC_MANAGE_GROUP);
    m_pPanel = new CDlgDiskPanel();
    if (m_pPanel->Create(IDD_DISK_PANEL, frame)) {
        RECT client = {};
        ::GetClientRect(frame->m_hWnd, &client);
        ::MoveWindow(m_pPanel->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
        m_pPanel->ShowWindow(SW_SHOW);
    }
    SetTexts();
    return TRUE;
}

void CDlgDiskManage::OnOK()
{
    // Without a panel window nothing can be saved, so OK leaves the dialog open.
    if (m_pPanel && m_pPanel->m_hWnd && m_pPanel->Save())
        CDialog::OnOK();
}

void CDlgDiskManage::OnDestroy()
{
    if (RunningDialog() == this)
        RunningDialog() = nullptr;
    if (m_pPanel && m_pPanel->m_hWnd)
        m_pPanel->DestroyWindow();
    CDialog::OnDestroy();
}
