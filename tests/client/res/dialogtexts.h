#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>
#include "rcdialogs.h"

// What a control of a dialog template shows at run time, as far as the sources tell it.
class IDialogTextSource {
public:
    virtual ~IDialogTextSource() = default;
    // Every text the control can show (the widest is the one that must fit); empty when none is known.
    virtual std::vector<std::wstring> TextsOf(const RcDialog& dialog, const RcControl& control) const = 0;
    // The display formats (date/time pictures) the code gives a date or time picker; empty: its style's.
    virtual std::vector<std::wstring> FormatsOf(const RcDialog& dialog, const RcControl& control) const = 0;
    // True when the code moves or sizes the control itself: its template place says nothing.
    virtual bool PlacedByCode(const RcDialog& dialog, const RcControl& control) const = 0;
    // False for a control the template hides and the code never shows.
    virtual bool Shown(const RcDialog& dialog, const RcControl& control) const = 0;
};

// The English client's texts: where the code of the template's folder gives a control a text from the
// language file (a table row {control, text id}, SetDlgItemText(control, ...(text id)),
// GetDlgItem(control)->SetWindowText(...(text id))), that text; where a plug-in translates its dialogs
// by control id from its own file, that file's line; else the template's own text.
class CDialogTexts : public IDialogTextSource {
public:
    // A language file ("id=text" lines) for the templates of a folder and the folders below it.
    // byControlId: the file's numeric keys are control ids ("Ok" and "Cancel" name IDOK and IDCANCEL).
    void AddLanguage(const std::string& folder, const std::string& text, bool byControlId);
    // A C++ source or header of the program (path relative, forward slashes).
    void AddSource(const std::string& path, const std::string& text);
    // Reads the sources against the templates; call once, after every Add.
    void Resolve(const CRcDialogs& dialogs);

    std::vector<std::wstring> TextsOf(const RcDialog& dialog, const RcControl& control) const override;
    std::vector<std::wstring> FormatsOf(const RcDialog& dialog, const RcControl& control) const override;
    bool PlacedByCode(const RcDialog& dialog, const RcControl& control) const override;
    bool Shown(const RcDialog& dialog, const RcControl& control) const override;

    static std::wstring FromUtf8(const std::string& text);

private:
    struct Language {
        std::map<std::string, std::wstring> texts;
        bool byControlId = false;
    };
    struct Source {
        std::string path;
        std::string text;
    };
    const Language* LanguageOf(const std::string& path) const;
    static std::string Folder(const std::string& path);
    static std::string Stem(const std::string& path);

    std::map<std::string, Language> m_languages;
    std::vector<Source> m_sources;
    // dialog file + name -> control id -> text ids / formats
    std::map<std::string, std::map<int, std::set<int>>> m_textIds;
    std::map<std::string, std::map<int, std::set<std::wstring>>> m_formats;
    std::map<std::string, std::set<int>> m_placedByCode;
    std::map<std::string, std::set<int>> m_shownByCode;
};
