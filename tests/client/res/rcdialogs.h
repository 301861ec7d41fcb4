#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// The dialog templates of a resource script, read as the resource compiler reads them: each dialog's
// place, size, styles and font, each control's statement, text, id, class, styles and place, all in
// dialog units. Ids are resolved through the #defines the script's folder declares.
struct RcControl {
    std::string keyword;     // LTEXT, PUSHBUTTON, CONTROL, ...
    std::string text;        // UTF-8, as written (empty for controls without a text)
    std::string idName;      // as written: a name or a number
    int id = -1;             // resolved; -1 when unknown or IDC_STATIC
    std::string className;   // lower case: button, static, edit, combobox, listbox, datetime, ...
    std::set<std::string> styles;     // style names set on the statement (its defaults included)
    std::set<std::string> notStyles;  // style names switched off with NOT
    int x = 0, y = 0, cx = 0, cy = 0;
    int line = 0;

    bool Has(const char* style) const { return styles.count(style) != 0; }
    bool Visible() const { return notStyles.count("WS_VISIBLE") == 0; }
};

struct RcDialog {
    std::string file;    // relative path of the script
    std::string name;    // IDD_... as written
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::set<std::string> styles;
    int fontSize = 8;
    std::string fontFace = "MS Shell Dlg";
    std::string caption;
    std::vector<RcControl> controls;
    int line = 0;
};

class CRcDialogs {
public:
    // Records the #define NAME number lines of a header (or script) of the folder (relative path).
    void AddDefines(const std::string& folder, const std::string& text);
    // Reads the dialog templates of a script; path is kept for messages.
    void AddScript(const std::string& path, const std::string& text);

    const std::vector<RcDialog>& Dialogs() const { return m_dialogs; }
    // The number a name stands for in the folder (a number, a #define, or a Windows id), or false.
    bool Resolve(const std::string& folder, const std::string& name, int& value) const;
    static std::string FolderOf(const std::string& path);

private:
    std::map<std::string, std::map<std::string, int>> m_defines;
    std::vector<RcDialog> m_dialogs;
};
