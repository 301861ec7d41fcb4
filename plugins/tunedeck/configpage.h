#pragma once
#include <stdint.h>
#include <string>
#include "cdialog.h"
#include "langtext.h"

class CConfigManage;

// A page of the panel: a borderless child dialog of the manager that keeps its own parameter blocks.
// The manager reads into and writes from the blocks the page names for each command of its table row;
// the first time the page is shown it refreshes itself.
class CConfigPage : public CDialog {
public:
    CConfigPage(UINT idd, int index);

    void SetManage(CConfigManage* manage) { m_pManage = manage; }
    int GetIndex() const { return m_nIndex; }
    // The title from the language file (the line keyed by the dialog id), ANSI, maybe empty.
    const char* GetTitle() const { return m_szTitle; }

    // The block a command of the page's table row reads into or writes from.
    virtual void* GetBlock(uint32_t command) = 0;
    // Shows the blocks in the controls.
    virtual void ShowParams() {}
    // Takes the controls into the blocks; false stops the page's Set.
    virtual bool SaveParams() { return true; }
    // After SaveParams: whether a SET command of the page's row goes out (a page may check its blocks
    // each on its own).
    virtual bool SaveSet(uint32_t) { return true; }
    // Before a refresh's reads (a search page builds its criteria; a new search starts its list again),
    // and after them: true when the page wants its reads once more, prepared (a search's next batch).
    virtual void BeginRefresh(int) {}
    virtual bool NextBatch() { return false; }

    // A device text of a fixed field: read within the field, whether or not it ends inside it.
    static std::string FieldText(const char* field, size_t size);
    // Writes text into a field as its bytes and one zero, cut so that both fit (no double-byte character
    // split); the field's bytes after the zero stay as they were.
    static void PutFieldText(char* field, size_t size, const char* text);

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    // Control texts in the ANSI code page.
    void SetItemTextA(int id, const std::string& text);
    std::string GetItemTextA(int id) const;
    // Fills a drop-down list with texts of the string table or language file, in order.
    void FillList(int id, const std::string* texts, int count);
    // Translates the page's controls and takes its title.
    void Translate();
    CConfigManage* m_pManage;
    char m_szTitle[kLangTitleSize];

private:
    int m_nIndex;
    bool m_bShownOnce;
};
