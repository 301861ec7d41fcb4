/*
 * Runs a modal chooser over a device tree with a search box, in one of two modes. With
 * m_nCheckMode set, OnOK collects the checked devices into m_vecDevices; otherwise it stores the
 * selected device or channel in m_nDevId and m_nChannel. The picker links tree and search box from
 * OnInitDialog on and is detached by OnDestroy at the latest.
 */
#include "devices/dlgselectdevices.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devtreeimages.h"
#include "core/langtext.h"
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
    // Tree and combo box are subclassed before the picker receives them. The display flags are
    // handed over here, so a later change would not reach the picker.
    m_picker.Attach(this, &m_tree, &m_cboSearch, {m_nCheckMode != 0, m_nShowChannels, CLR_NONE});
    m_pSearchIcon.reset(CUiImage::Create(1));
    if (m_pSearchIcon)
        m_pSearchIcon->LoadFile(GetSkinPath() + L"search.png");
    return TRUE;
}

void CDlgSelectDevices::DrawExtra(HDC hdc)
{
    // The icon is optional: if it could not be created or loaded, the dialog works without it.
    if (!m_pSearchIcon || !m_pSearchIcon->IsValid() || !m_cboSearch.GetSafeHwnd())
        return;
    RECT rect;
    m_cboSearch.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while the icon is drawn in the dialog's own, 3
    // pixels right of the combo box.
    ScreenToClient(&rect);
    m_pSearchIcon->Draw(hdc, rect.right + 3, rect.top + 3);
}

void CDlgSelectDevices::ShowMessage(int textId) { ShowMessageById(textId, 0); }

BOOL CDlgSelectDevices::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The search gets the combo box's notifications first; what it does not take goes to the base
    // class.
    if (LOWORD(wParam) == IDC_SELECT_SEARCH && m_picker.GetSearch().OnCommand(HIWORD(wParam)))
        return TRUE;
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CDlgSelectDevices::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->hwndFrom == m_tree.GetSafeHwnd() && hdr->code == static_cast<UINT>(NM_DBLCLK)) {
        *pResult = 0;
        HTREEITEM item = m_tree.GetSelectedItem();
        // Double-click stands for OK only in selection mode and on a device or channel. On other
        // items the zero result leaves the tree's own expanding in place.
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
        // Cleared first, so ids from an earlier run of the same object do not remain.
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
        // -1 marks the device as a whole, as opposed to a channel number.
        m_nChannel = -1;
    } else {
        // The dialog stays open, so the operator can select something else.
        ShowMessage(10018);
        return;
    }
    // OnDestroy detaches again after this, so Detach must tolerate a second call.
    m_picker.Detach();
    EndDialog(IDOK);
}

void CDlgSelectDevices::OnCancel()
{
    if (!m_nCheckMode)
        m_picker.Detach();
    EndDialog(IDCANCEL);
}

void CDlgSelectDevices::OnDestroy()
{
    m_picker.Detach();
    m_pSearchIcon.reset();
    CSkinDialog::OnDestroy();
}
