/*
 * Lets the operator keep a fixed number of preset texts, with one dialog for the list and a small
 * one for editing a single text. The list shows only the filled slots, and each row carries its
 * slot number as item data, since row and slot drift apart as soon as there is a gap. Add and
 * Change pass through EditText, which runs the editor and gives back its text only after OK. Every
 * accepted change is written to the shared CTtsPresetTexts at once, so closing the list dialog
 * undoes nothing.
 */
#include "alarms/dlgttspresets.h"
#include <string>
#include "alarms/eventpanelres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

namespace {
const int kPresetsCaption = 20900;
const int kEditCaption = 20901;

}  // namespace

CDlgTtsPresetEdit::CDlgTtsPresetEdit(const CString& text, CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_strText(text)
{
}

BOOL CDlgTtsPresetEdit::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kEditCaption));
    SetDlgItemText(IDOK, LangText(10001));
    SetDlgItemText(IDCANCEL, LangText(10003));
    SendDlgItemMessage(IDC_TTSPRESETEDIT_TEXT, EM_LIMITTEXT, kMaxChars, 0);
    SetDlgItemText(IDC_TTSPRESETEDIT_TEXT, m_strText);
    return TRUE;
}

// A break is only remembered when met and written as a blank before the next ordinary character.
// So "a", CR, LF, "b" becomes "a b" with one blank, breaks at the start or end vanish, and no
// second blank follows an existing one. Input of nothing but breaks ends up empty and is refused.
// The dialog stays open after a refusal, and m_strText changes only when the text is accepted.
void CDlgTtsPresetEdit::OnOK()
{
    CString typed;
    GetDlgItemText(IDC_TTSPRESETEDIT_TEXT, typed);
    // A preset is one line (the text window sends it as typed and the store keeps a line per slot):
    // a pasted line break becomes a blank.
    std::wstring line;
    bool lineBreak = false;
    for (const wchar_t* p = typed.GetString(); *p; ++p) {
        if (*p == L'\r' || *p == L'\n') {
            lineBreak = true;
            continue;
        }
        if (lineBreak && !line.empty() && line.back() != L' ')
            line.push_back(L' ');
        lineBreak = false;
        line.push_back(*p);
    }
    CString text(line.c_str());
    if (text.IsEmpty()) {
        Alert(LangText(39714));
        return;
    }
    if (text.GetLength() > kMaxChars) {
        CString message;
        message.Format(LangText(39716), kMaxChars);
        Alert(message);
        return;
    }
    m_strText = text;
    CSkinDialog::OnOK();
}

int CDlgTtsPresetEdit::Alert(const CString& text) { return ShowMessageText(text, 0); }

CDlgTtsPresets::CDlgTtsPresets(CTtsPresetTexts& texts, CWnd* pParent) : CSkinDialog(IDD, pParent), m_texts(texts) {}

BOOL CDlgTtsPresets::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kPresetsCaption));
    SetDlgItemText(IDC_TTSPRESETS_ADD, LangText(10034));
    SetDlgItemText(IDC_TTSPRESETS_CHANGE, LangText(10035));
    SetDlgItemText(IDC_TTSPRESETS_DELETE, LangText(10036));
    SetDlgItemText(IDC_TTSPRESETS_NOTE, LangText(10037));
    m_list.SubclassDlgItem(IDC_TTSPRESETS_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, L"", LVCFMT_LEFT, 200);
    CRect client;
    m_list.GetClientRect(&client);
    if (client.Width() > 200)
        m_list.SetColumnWidth(0, client.Width());
    for (int slot = 0; slot < CTtsPresetTexts::kSlots; ++slot) {
        const CString text = m_texts.Get(slot);
        if (text.IsEmpty())
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), text);
        m_list.SetItemData(row, static_cast<DWORD_PTR>(slot));
    }
    if (m_list.GetItemCount() > 0) {
        SelectRow(0);
        m_list.SetFocus();
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgTtsPresets::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_TTSPRESETS_ADD:
            Add();
            return TRUE;
        case IDC_TTSPRESETS_CHANGE:
            Change();
            return TRUE;
        case IDC_TTSPRESETS_DELETE:
            Delete();
            return TRUE;
        default:
            break;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

// There is one row for each filled slot, so a row count of kSlots means that none is free. The
// text takes the lowest empty slot but the last row: with slots 0 and 2 filled, the new text goes
// to slot 1 and shows as the third row. The next opening lists it second, in slot order.
void CDlgTtsPresets::Add()
{
    if (m_list.GetItemCount() >= CTtsPresetTexts::kSlots) {
        Alert(10037);
        return;
    }
    CString text;
    if (!EditText(text))
        return;
    for (int slot = 0; slot < CTtsPresetTexts::kSlots; ++slot) {
        if (!m_texts.Get(slot).IsEmpty())
            continue;
        m_texts.Set(slot, text);
        const int row = m_list.InsertItem(m_list.GetItemCount(), text);
        m_list.SetItemData(row, static_cast<DWORD_PTR>(slot));
        SelectRow(row);
        return;
    }
}

void CDlgTtsPresets::Change()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A stored text longer than the editor allows is cut before editing, as the limit on the
    // control does not shorten text set by code and OK would refuse it.
    CString text = m_list.GetItemText(row, 0).Left(CDlgTtsPresetEdit::kMaxChars);
    if (!EditText(text))
        return;
    m_texts.Set(static_cast<int>(m_list.GetItemData(row)), text);
    m_list.SetItemText(row, 0, text);
}

// An empty text is what marks a slot as free, so deleting writes one. The slot is read before the
// row goes, because its item data goes with it. The selection then stays at the same position or
// moves to the new last row: of three rows, deleting row 0 selects row 0 and deleting row 2
// selects row 1.
void CDlgTtsPresets::Delete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_texts.Set(static_cast<int>(m_list.GetItemData(row)), L"");
    m_list.DeleteItem(row);
    const int count = m_list.GetItemCount();
    if (count > 0)
        SelectRow(row < count ? row : count - 1);
}

bool CDlgTtsPresets::EditText(CString& text)
{
    CDlgTtsPresetEdit editor(text, this);
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.GetText();
    return true;
}

int CDlgTtsPresets::Alert(int textId) { return ShowMessageById(textId, 0); }

int CDlgTtsPresets::SelectedRow() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

void CDlgTtsPresets::SelectRow(int row)
{
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
}
