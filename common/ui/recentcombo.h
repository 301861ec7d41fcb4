#pragma once
#include "bitmapcombo.h"
#include "cstring.h"

class CRecentFileList;

// A combo box that remembers the texts entered in it, most recent first, in a section of the
// program's profile (entries named by a format with "%d", from 1). Nothing is read or written
// until the section, the format and a maximum above 0 are set.
class CRecentCombo : public CBitmapCombo {
public:
    CRecentCombo();
    // Saves when the save-on-destroy flag is set.
    ~CRecentCombo() override;

    void SetHistorySection(LPCWSTR section);
    // Refused (nothing changes) without "%d".
    void SetHistoryEntryFormat(LPCWSTR format);
    // -1 for a count of 0 or less or a failed rebuild; else the previous maximum when a history
    // existed, else 0.
    int SetMaxHistory(int count);
    BOOL SetAutoSave(BOOL save);
    BOOL SetRefillOnAdd(BOOL refill);
    BOOL LoadHistory();
    BOOL SaveHistory();
    BOOL AddToHistory(LPCWSTR text);
    // The profile changes only at the next save.
    void ClearHistory();
    void RefillFromHistory();
    const CRecentFileList* GetHistory() const { return m_pHistory; }

    CRecentFileList* m_pHistory;
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nMaxHistory;
    BOOL m_bSaveOnDestroy;
    BOOL m_bSaveAfterAdd;
    BOOL m_bRefillAfterAdd;
    BOOL m_bRebuildNeeded;

private:
    bool IsConfigured() const;
    bool RebuildHistory();
};
