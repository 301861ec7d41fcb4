#pragma once
#include <windows.h>
#include "clistctrl.h"
#include "cstring.h"
#include "skindialog.h"

// Where the five preset texts live (the configuration store's TTS tts0..tts4): an empty text is a
// free slot. The program gives its configuration; a test gives a table.
class CTtsPresetTexts {
public:
    static constexpr int kSlots = 5;
    virtual ~CTtsPresetTexts() = default;
    virtual CString Get(int slot) = 0;
    virtual void Set(int slot, LPCWSTR text) = 0;
};

// One preset text edited (template 350): OK refuses an empty text (39714) and one of more than 255
// characters (39716 with 255).
class CDlgTtsPresetEdit : public CSkinDialog {
public:
    enum { IDD = 350 };
    static constexpr int kMaxChars = 255;

    explicit CDlgTtsPresetEdit(const CString& text, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const CString& GetText() const { return m_strText; }

protected:
    virtual int Alert(const CString& text);

private:
    CString m_strText;
};

// The operator's preset texts for the text message window (template 349): listed by slot, added into
// the first free slot, changed and deleted in their own slots.
class CDlgTtsPresets : public CSkinDialog {
public:
    enum { IDD = 349 };

    CDlgTtsPresets(CTtsPresetTexts& texts, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CListCtrl& GetList() { return m_list; }
    void Add();
    void Change();
    void Delete();

protected:
    // The editor run modally; false unless it ended with OK. A test answers it itself.
    virtual bool EditText(CString& text);
    virtual int Alert(int textId);

private:
    int SelectedRow() const;
    void SelectRow(int row);

    CTtsPresetTexts& m_texts;
    CListCtrl m_list;
};
