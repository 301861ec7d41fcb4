#pragma once
#include <vector>
#include "ccombobox.h"
#include "historyprofile.h"

// A drop-down list of texts used before, newest first and each once, read from and written back to a
// section of a profile under numbered keys (prefix + four digits, from 0), with the text shown when it
// was saved under a key of its own. The list is kept by the object and mirrored into its window
// while it has one, so the history works the same without a window.
class CHistoryCombo : public CComboBox {
public:
    explicit CHistoryCombo(BOOL allowSort = FALSE);

    // Null: the application's profile. The store outlives the combo.
    void SetProfile(CHistoryProfile* profile) { m_pProfile = profile; }

    // Appends the entries the section holds; with saveCurrent, selects (or shows) the text saved
    // last and returns it. Empty when the section or prefix is missing or nothing was saved.
    CString LoadHistory(LPCWSTR section, LPCWSTR keyPrefix, BOOL saveCurrent = TRUE, LPCWSTR currentKey = nullptr);
    // Puts the text on top and selects it; the entry's index, or -1 for an empty text.
    int AddToHistory(const CString& text);
    // Writes the list (and, with saveCurrent, the shown text); addShown adds the shown text first.
    void SaveHistory(BOOL addShown = TRUE);

    void SetMaxHistoryItems(int count) { m_nMaxHistoryItems = count; }
    void SetCheckExists(BOOL check) { m_bCheckExists = check; }
    int GetHistoryCount() const { return static_cast<int>(m_entries.size()); }
    CString GetHistoryItem(int index) const;
    // The box's text: the window's, else the selected entry or the text put into the box.
    CString GetShownText() const;

    BOOL m_bSaveCurrent;
    BOOL m_bAllowSort;
    BOOL m_bCheckExists;
    int m_nMaxHistoryItems;
    int m_nDroppedItems;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CString KeyOf(int index) const;
    CString CurrentKey() const;
    void Append(const CString& text);
    void Insert(int index, const CString& text);
    void Remove(int index);
    void Select(int index);
    void ShowText(const CString& text);
    CHistoryProfile& Profile();

    CString m_strSection;
    CString m_strKeyPrefix;
    CString m_strKeyCurValue;
    std::vector<CString> m_entries;
    CString m_strShown;
    CHistoryProfile* m_pProfile;
    CAppHistoryProfile m_appProfile;
};
