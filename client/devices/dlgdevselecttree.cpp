/*
 * Lets the user tick devices in a tree and passes their ids on. OnOK adds them to m_pOutsideList
 * when one is set, and otherwise starts a batch run through m_pPlugin. That run needs the
 * temporary file from PrepareParamFile, which must therefore be called beforehand; the file is
 * deleted after that branch, on cancel and when a new one replaces it.
 */
#include "devices/dlgdevselecttree.h"
#include <algorithm>
#include "devices/devres.h"
#include "devices/devtreeimages.h"
#include "core/langtext.h"

namespace {
const int kDeviceTextChars = 260;
}

CDlgDevSelectTree::CDlgDevSelectTree(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_pPlugin(nullptr), m_pOutsideList(nullptr), m_nCheckedCount(0)
{
}

CDlgDevSelectTree::~CDlgDevSelectTree() = default;

void CDlgDevSelectTree::PrepareParamFile(LPCWSTR fileName, LPCWSTR deviceText)
{
    if (!fileName || !fileName[0] || !deviceText || !deviceText[0])
        return;
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns the size it needs when the buffer is too small, hence the upper test.
    // GetTempFileNameW with 0 picks a free name and creates the file.
    if (n == 0 || n >= MAX_PATH || !::GetTempFileNameW(folder, L"qevclientbmp", 0, path))
        return;
    // The earlier file goes only now that its successor exists; a failure above leaves the old
    // file and text in place.
    DeleteParamFile();
    m_strParamFile = path;
    ::CopyFileW(path, fileName, TRUE);
    m_strDeviceText = CString(deviceText).Left(kDeviceTextChars - 1);
}

void CDlgDevSelectTree::DeleteParamFile()
{
    if (!m_strParamFile.IsEmpty())
        ::DeleteFileW(m_strParamFile);
    m_strParamFile.Empty();
}

BOOL CDlgDevSelectTree::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(11001));
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(10003));
    }
    m_tree.SubclassDlgItem(IDC_SELECT_TREE, this);
    m_picker.Attach(this, &m_tree, nullptr, {true, 0, RGB(255, 255, 255)});
    return TRUE;
}

void CDlgDevSelectTree::OnOK()
{
    std::vector<int> checked;
    CollectCheckedDevices(m_tree, checked);
    m_nCheckedCount = static_cast<int>(checked.size());
    // Example: a list of 4 and 7 with 7 and 9 ticked becomes 4, 7, 9. The parent is told whenever
    // something is ticked, even if each id was in the list already.
    if (m_pOutsideList) {
        for (int id : checked)
            if (std::find(m_pOutsideList->begin(), m_pOutsideList->end(), id) == m_pOutsideList->end())
                m_pOutsideList->push_back(id);
        if (m_nCheckedCount > 0 && m_pParentWnd && m_pParentWnd->GetSafeHwnd())
            m_pParentWnd->SendMessage(WM_DEVSELECT_DEVICES_ADDED, reinterpret_cast<WPARAM>(m_pOutsideList), 0);
        EndDialog(IDOK);
        return;
    }
    m_vecDevices = checked;
    EndDialog(IDOK);
    // The tests stop at the first that fails: the page is asked about only after the file was
    // written, and the batch window opens only when both gave non-zero.
    if (!m_vecDevices.empty() && m_pPlugin && !m_strParamFile.IsEmpty() &&
        m_pPlugin->SaveLocalCfgFile(m_strParamFile, 1) && m_pPlugin->ActivePage())
        m_pPlugin->RunBatchConfig(m_vecDevices, m_strParamFile, m_strDeviceText);
    // The parameters were the batch window's to send; the file is the dialog's own.
    DeleteParamFile();
}

void CDlgDevSelectTree::OnCancel()
{
    DeleteParamFile();
    EndDialog(IDCANCEL);
}

void CDlgDevSelectTree::OnDestroy()
{
    // The picker lets go while the tree window still exists, since child windows are destroyed
    // after their parent gets this message.
    m_picker.Detach();
    CSkinDialog::OnDestroy();
}
