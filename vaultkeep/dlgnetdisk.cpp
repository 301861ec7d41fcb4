/*
 * Collects the letter, account and share of one network drive and stores them through
 * NetDiskEntry. OnInitDialog sets the labels, the letter list and the length limits; OnOK reads
 * the fields back and closes the dialog only when the entry was written. No connection is made
 * here.
 */
#include "dlgnetdisk.h"
#include <string>
#include "langtable.h"
#include "netdiskentry.h"
#include "vaultkeepres.h"
#include "vaultmessage.h"

namespace {
std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[64] = {};
    ::GetDlgItemTextW(dialog, id, text, 63);
    return text;
}
}  // namespace

CDlgNetDisk::CDlgNetDisk(CWnd* parent) : CDialog(IDD_NET_DISK, parent) {}

BOOL CDlgNetDisk::OnInitDialog()
{
    CDialog::OnInitDialog();
    const struct {
        int id;
        int textId;
    } labels[] = {{IDC_NET_LETTER_LABEL, IDS_NET_LETTER},
                  {IDC_NET_USER_LABEL, IDS_NET_USER},
                  {IDC_NET_PASSWORD_LABEL, IDS_NET_PASSWORD},
                  {IDC_NET_ADDRESS_LABEL, IDS_NET_ADDRESS},
                  {IDC_NET_SHARE_LABEL, IDS_NET_SHARE},
                  {IDOK, IDS_OK},
                  {IDCANCEL, IDS_CANCEL}};
    for (const auto& label : labels)
        ::SetDlgItemTextW(m_hWnd, label.id, CLangTable::GetInstance()->GetString(label.textId).c_str());
    HWND letters = ::GetDlgItem(m_hWnd, IDC_NET_LETTER);
    // The letters go in from C upwards, and OnOK depends on that order to turn an index back into
    // a letter: index 3 is F.
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        const wchar_t text[] = {letter, L':', 0};
        ::SendMessageW(letters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    const int limits[][2] = {{IDC_NET_USER, 31}, {IDC_NET_PASSWORD, 31}, {IDC_NET_ADDRESS, 15}, {IDC_NET_SHARE, 31}};
    for (auto& limit : limits)
        ::SendDlgItemMessageW(m_hWnd, limit[0], EM_LIMITTEXT, limit[1], 0);
    return TRUE;
}

void CDlgNetDisk::OnOK()
{
    int index = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_NET_LETTER, CB_GETCURSEL, 0, 0));
    NetDiskEntry entry;
    entry.user = ItemText(m_hWnd, IDC_NET_USER);
    entry.password = ItemText(m_hWnd, IDC_NET_PASSWORD);
    entry.address = ItemText(m_hWnd, IDC_NET_ADDRESS);
    entry.share = ItemText(m_hWnd, IDC_NET_SHARE);
    // The tests run left to right with Write last, so nothing is stored unless the others passed.
    // An index of -1 means no letter was selected. A failed write shows the same message as
    // incomplete input.
    if (index < 0 || entry.user.empty() || entry.password.empty() || !entry.IsSafe() ||
        !entry.Write(static_cast<wchar_t>(L'C' + index))) {
        VaultMessage(m_hWnd, IDS_NET_DISK_INCOMPLETE);
        return;
    }
    CDialog::OnOK();
}
