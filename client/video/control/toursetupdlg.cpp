/*
 * Fills a modal dialog for one video window's polling setup and handles its input. The caller
 * passes the window through SetWindow before the dialog opens, because OnInitDialog builds the
 * window list from those two numbers. OnInitDialog attaches the member controls to the template's
 * items and skips the setup of a control that fails to attach. The device tree is filled once and
 * then registered with the shared listener registry, a link that lasts until OnDestroy. After
 * that, only a change of the chosen window alters the dialog's own state.
 */
#include "video/control/toursetupdlg.h"
#include <commctrl.h>
#include "video/control/controlpagesres.h"
#include "devices/devlistenerregistry.h"
#include "devices/devtreeimages.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"

namespace {
const int kTitleTextId = 16118;
const int kWindowItemTextId = 16102;
const int kRootTextId = 11003;
const int kFirstStreamTextId = 16107;
const int kSecondStreamTextId = 16108;
const DlgText kLabels[] = {{IDC_TOUR_WINDOW_LABEL, 16101},
                           {IDC_TOUR_TREE_LABEL, 16103},
                           {IDC_TOUR_TIME_LABEL, 16104},
                           {IDC_TOUR_LIST_LABEL, 16105},
                           {IDC_TOUR_STREAM_LABEL, 16106}};
const struct {
    int textId;
    int width;
} kColumns[] = {{16109, 60}, {16110, 80}, {16111, 50}, {16112, 50}};
// The position here ties three arrays together: button i takes its caption from captions[i] and
// its object from m_buttons[i], so reorder them together.
const int kButtonIds[4] = {IDC_TOUR_ADD, IDC_TOUR_REMOVE, IDC_TOUR_UP, IDC_TOUR_DOWN};
const int kUpTextId = 16116;
const int kDownTextId = 16117;
}  // namespace

CTourSetupDlg::CTourSetupDlg(CWnd* pParent) : CSkinDialog(IDD, pParent), m_nWindowIndex(0), m_nWindowCount(16) {}

void CTourSetupDlg::SetWindow(int windowIndex, int windowCount)
{
    // The count is settled first because the index is checked against it. SetWindow(3, 0) gives 16
    // windows and index 3, while SetWindow(20, 16) falls back to index 0.
    m_nWindowCount = windowCount > 0 ? windowCount : 16;
    m_nWindowIndex = windowIndex >= 0 && windowIndex < m_nWindowCount ? windowIndex : 0;
}

BOOL CTourSetupDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kTitleTextId));
    ApplyDlgTexts(m_hWnd, kLabels);
    if (m_windows.SubclassDlgItem(IDC_TOUR_WINDOW, this)) {
        const CString prefix = LangText(kWindowItemTextId);
        // Labels count from 1 but list positions from 0, so index 3 selects the item ending in 4.
        for (int i = 1; i <= m_nWindowCount; ++i) {
            CString item;
            item.Format(L"%s%d", prefix.GetString(), i);
            m_windows.AddString(item);
        }
        m_windows.SetCurSel(m_nWindowIndex);
    }
    if (m_list.SubclassDlgItem(IDC_TOUR_LIST, this)) {
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (int i = 0; i < 4; ++i)
            m_list.InsertColumn(i, LangText(kColumns[i].textId), LVCFMT_CENTER, kColumns[i].width);
    }
    if (m_streams.SubclassDlgItem(IDC_TOUR_STREAM, this)) {
        m_streams.AddString(LangText(kFirstStreamTextId));
        m_streams.AddString(LangText(kSecondStreamTextId));
        m_streams.SetCurSel(1);
    }
    const CString captions[4] = {L"<<", L">>", LangText(kUpTextId), LangText(kDownTextId)};
    for (int i = 0; i < 4; ++i) {
        if (!m_buttons[i].SubclassDlgItem(kButtonIds[i], this))
            continue;
        m_buttons[i].SetImages(nullptr, nullptr);
        m_buttons[i].SetCaption(captions[i]);
    }
    if (HWND spin = ::GetDlgItem(m_hWnd, IDC_TOUR_TIME_SPIN)) {
        ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_TOUR_TIME)), 0);
        ::SendMessageW(spin, UDM_SETRANGE32, kMinSeconds, kMaxSeconds);
        ::SendMessageW(spin, UDM_SETPOS32, 0, kDefaultSeconds);
    }
    // Written directly as well, so the field shows the default even when the template has no spin
    // control.
    SetDlgItemInt(IDC_TOUR_TIME, kDefaultSeconds, FALSE);
    if (m_tree.SubclassDlgItem(IDC_TOUR_TREE, this)) {
        m_tree.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        if (LoadDeviceIcons(m_images))
            m_tree.SetImageList(m_images.GetSafeHandle(), TVSIL_NORMAL);
        CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
        registry.RebuildTree(&m_tree, LangText(kRootTextId), 1, 0, 0);
        // The registry is given the address of a member tree, so OnDestroy has to unregister that
        // same address.
        registry.RegisterTree(&m_tree, LangText(kRootTextId), 1, 0, this, 0);
    }
    return TRUE;
}

BOOL CTourSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_TOUR_WINDOW && HIWORD(wParam) == CBN_SELCHANGE) {
        m_list.DeleteAllItems();
        const int chosen = m_windows.GetCurSel();
        // GetCurSel returns -1 when nothing is selected; the previous index then stays.
        if (chosen >= 0)
            m_nWindowIndex = chosen;
        return TRUE;
    }
    // Without a polling cell behind the window the list buttons have nothing to change.
    for (int buttonId : kButtonIds)
        if (id == buttonId)
            return TRUE;
    return CSkinDialog::OnCommand(wParam, lParam);
}

BOOL CTourSetupDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TOUR_TREE && header->code == NM_DBLCLK) {
        *pResult = 0;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, pResult);
}

void CTourSetupDlg::OnDestroy()
{
    // Done while the tree member still exists, so the registry does not keep its address beyond
    // the dialog.
    CDevListenerRegistry::GetInstance().Unregister(&m_tree);
    CSkinDialog::OnDestroy();
}
