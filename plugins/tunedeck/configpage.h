#pragma once
#include <stdint.h>
#include <string>
#include "cdialog.h"
#include "langtext.h"

class IConfigPageHost;

// A page of the panel: a borderless child dialog of the panel that keeps its own parameter blocks.
// The panel reads into and writes from the blocks the page names for each command of its table row;
// the first time the page is shown it refreshes itself through its host.
class CConfigPage : public CDialog {
public:
    CConfigPage(UINT idd, int index);

    void SetHost(IConfigPageHost* host) { m_pHost = host; }
    int GetIndex() const { return m_nIndex; }
    // The title from the language file (the line keyed by the dialog id), ANSI, maybe empty.
    const char* GetTitle() const { return m_szTitle; }

    // The block a command of the page's table row reads into or writes from.
    virtual void* GetBlock(uint32_t command) = 0;
    // Shows the blocks in the controls.
    virtual void ShowParams() {}
    // Runs once, when the page is first shown, before its first read (a page lists its channels here).
    virtual void OnFirstShow() {}
    // Takes the controls into the blocks; false stops the page's Set.
    virtual bool SaveParams() { return true; }
    // The channel a read of the page's row asks for: 0 none, 1 on a channel, -1 skips the read.
    virtual int ReadChannel(uint32_t) const { return 0; }
    // After SaveParams: whether a SET command of the page's row goes out (a page may check its blocks
    // each on its own).
    virtual bool SaveSet(uint32_t) { return true; }
    // Before a refresh's reads (a search page builds its criteria; a new search starts its list again),
    // and after them: true when the page wants its reads once more, prepared (a search's next batch).
    virtual void BeginRefresh(int) {}
    virtual bool NextBatch() { return false; }
    // The device changed under the page (an import, a reset): it reads again when next shown.
    void ForgetRead() { m_bRead = false; }

    // A device text of a fixed field: read within the field, whether or not it ends inside it.
    static std::string FieldText(const char* field, size_t size);
    // Writes text into a field as its bytes and one zero, cut so that both fit (no double-byte character
    // split); the field's bytes after the zero stay as they were.
    static void PutFieldText(char* field, size_t size, const char* text);
    // A dotted address read within its field, in host order (first number highest); false when the
    // field holds anything else.
    static bool AddressFromText(const char* field, size_t size, DWORD* address);
    static std::string AddressText(DWORD address);
    // A text of the plug-in's string table, or empty.
    static std::wstring TableTextW(int id);
    static std::wstring WideFromAnsi(const std::string& text);
    // A decimal number of 0 to highest (an empty text is 0).
    static bool ReadNumber(const std::string& text, long highest, int* value);
    // A decimal port of 0 to 65535.
    static bool ReadPort(const std::string& text, int* port) { return ReadNumber(text, 65535, port); }

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    // Control texts in the ANSI code page.
    void SetItemTextA(int id, const std::string& text);
    std::string GetItemTextA(int id) const;
    // Fills a drop-down list with texts of the string table or language file, in order.
    void FillList(int id, const std::string* texts, int count);
    // Fills a drop-down list with "<text> 1" to "<text> count" and selects the first.
    void FillNumberedList(int id, int langKey, int count);
    // The selection of a numbered list that holds at most limit entries: -1 when the list is empty, 0
    // when nothing is picked.
    int SelectedEntry(int id, int limit) const;
    // Lists channels 1 to count by the language file's word for a channel and selects the first.
    void FillChannels(int id, int count);
    // Selects an entry of a drop-down list; a value the list has no entry for leaves none selected.
    void SelectEntry(int id, long long index);
    // The selected entry of a drop-down list (-1 for none) and its text.
    int Selection(int id) const;
    std::string SelectedText(int id) const;
    // Translates the page's controls and takes its title.
    void Translate();

    // A text field shown in an edit; what the edit showed is kept so that an untouched text goes back
    // with its field's bytes as read.
    struct TextField {
        int id;
        char* field;
        size_t size;
        std::string shown;
    };
    void ShowText(TextField& text);
    void TakeText(const TextField& text);
    // An address field in an IP address control: a field that is no dotted address shows an empty
    // control, and an empty control leaves the field as read.
    void ShowAddress(int id, const char* field, size_t size);
    void TakeAddress(int id, char* field, size_t size);
    // The panel's message box (caption "提示", OK) with a text of the language file, or of the string table.
    void ShowPrompt(int langKey);
    void ShowTablePrompt(int tableId);

    IConfigPageHost* m_pHost;
    char m_szTitle[kLangTitleSize];

private:
    int m_nIndex;
    bool m_bShownOnce;
    bool m_bRead;
};
