#include "dlgselectdevices.h"
#include "devbase.h"
#include "devlistenerregistry.h"
#include "devres.h"
#include "devstore.h"
#include "devtreeimages.h"
#include "langtext.h"
#include "messageboxdlg.h"
#include "uiimage.h"
#include "uitheme.h"

CDlgSelectDevices::CDlgSelectDevices(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nCheckMode(1), m_nShowChannels(1), m_nDevId(0), m_nChannel(-1)
{
}

CDlgSelectDevices::~CDlgSelectDevices() = default;

BOOL CDlgSelectDevices::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(10015));
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(10003));
    }
    m_cboSearch.SubclassDlgItem(IDC_SELECT_SEARCH, this);
    m_tree.SubclassDlgItem(IDC_SELECT_TREE, this);
    LoadDeviceIcons(m_imgNormal);
    m_tree.SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    COLORREF back = static_cast<COLORREF>(m_tree.SendMessage(TVM_GETBKCOLOR));
    if (back == CLR_NONE)
        back = ::GetSysColor(COLOR_WINDOW);
    if (m_nCheckMode && LoadCheckStates(m_imgState, back))
        SetTreeCheckBoxes(m_tree, &m_imgState);
    else
        SetTreeCheckBoxes(m_tree, nullptr);
    CString root = LangText(11003);
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    registry.RebuildTree(&m_tree, root, m_nShowChannels, 0, 0);
    registry.RegisterTree(&m_tree, root, m_nShowChannels, 0, this, 0);
    m_pSearchIcon.reset(CUiImage::Create(1));
    if (m_pSearchIcon)
        m_pSearchIcon->LoadFile(GetSkinPath() + L"search.png");
    return TRUE;
}

void CDlgSelectDevices::DrawExtra(HDC hdc)
{
    if (!m_pSearchIcon || !m_pSearchIcon->IsValid() || !m_cboSearch.GetSafeHwnd())
        return;
    RECT rect;
    m_cboSearch.GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_pSearchIcon->Draw(hdc, rect.right + 3, rect.top + 3);
}

void CDlgSelectDevices::ShowMessage(int textId) { ShowMessageById(textId, 0); }

BOOL CDlgSelectDevices::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SELECT_SEARCH) {
        switch (HIWORD(wParam)) {
        case CBN_EDITCHANGE:
            OnSearchEditChange();
            return TRUE;
        case CBN_SELCHANGE:
            OnSearchSelChange();
            return TRUE;
        case CBN_KILLFOCUS:
            ClearComboList(m_cboSearch.GetSafeHwnd());
            return TRUE;
        default:
            break;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgSelectDevices::OnSearchEditChange()
{
    CString text;
    m_cboSearch.GetWindowText(text);
    text.Trim();
    ClearComboList(m_cboSearch.GetSafeHwnd());
    if (text.IsEmpty()) {
        m_cboSearch.ShowDropDown(FALSE);
        return;
    }
    CDevStore& store = CDevStore::GetInstance();
    DevRecordMap found;
    store.SearchDevices(text, found);
    for (const auto& entry : found) {
        // The name as the device decodes it (the record's bytes are UTF-8 in that mode).
        CDevBase* device = store.FindById(entry.first);
        if (!device)
            continue;
        int index = m_cboSearch.AddString(device->GetName());
        if (index >= 0)
            m_cboSearch.SetItemData(index, static_cast<DWORD_PTR>(entry.first));
    }
    m_cboSearch.ShowDropDown(m_cboSearch.GetCount() > 0);
}

void CDlgSelectDevices::OnSearchSelChange()
{
    int index = m_cboSearch.GetCurSel();
    if (index < 0)
        return;
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(
        &m_tree, static_cast<int>(m_cboSearch.GetItemData(index)));
    if (!item)
        return;
    m_tree.SelectItem(item);
    m_tree.EnsureVisible(item);
}

BOOL CDlgSelectDevices::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->hwndFrom == m_tree.GetSafeHwnd() && hdr->code == static_cast<UINT>(NM_DBLCLK)) {
        *pResult = 0;
        HTREEITEM item = m_tree.GetSelectedItem();
        if (!m_nCheckMode && (CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item) ||
                              CDevListenerRegistry::IsChannelItem(&m_tree, item)))
            OnOK();
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgSelectDevices::OnOK()
{
    if (m_nCheckMode) {
        m_vecDevices.clear();
        CollectCheckedDevices(m_tree, m_vecDevices);
        EndDialog(IDOK);
        return;
    }
    HTREEITEM item = m_tree.GetSelectedItem();
    if (CDevListenerRegistry::IsChannelItem(&m_tree, item)) {
        auto* device = reinterpret_cast<CDevBase*>(m_tree.GetItemData(m_tree.GetParentItem(item)));
        m_nDevId = device ? device->GetId() : 0;
        m_nChannel = static_cast<int>(m_tree.GetItemData(item));
    } else if (CDevListenerRegistry::IsDeviceTreeItem(&m_tree, item)) {
        m_nDevId = reinterpret_cast<CDevBase*>(m_tree.GetItemData(item))->GetId();
        m_nChannel = -1;
    } else {
        ShowMessage(10018);
        return;
    }
    CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    EndDialog(IDOK);
}

void CDlgSelectDevices::OnCancel()
{
    if (!m_nCheckMode)
        CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    EndDialog(IDCANCEL);
}

void CDlgSelectDevices::OnDestroy()
{
    CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    m_pSearchIcon.reset();
    CSkinDialog::OnDestroy();
}
