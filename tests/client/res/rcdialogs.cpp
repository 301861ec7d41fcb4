/*
 * Turns the text of resource scripts into a list of dialogs with their controls, using small text
 * helpers instead of a full parser. A script is first cut into statements, then one pass over
 * these keeps a current dialog and a flag for being inside its body, so what a statement means
 * depends on those before it. The numbers behind id names come from a table kept per folder, which
 * a script also feeds with its own defines. Header defines must be added before the script that
 * uses them, since ids are resolved while the script is read.
 */
#include "rcdialogs.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {
// The casts matter because a plain char can be negative for UTF-8 bytes, which isspace does not
// accept. A text of blanks gives an empty string, since b then reaches e.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The line without a // comment outside quotes.
std::string StripComment(const std::string& line)
{
    // A doubled quote flips the flag twice and leaves it as it was, so the slashes in "a ""b"" //
    // c" stay part of the text.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')
            return line.substr(0, i);
    }
    return line;
}

// Splits a statement's arguments at commas outside quotes and parentheses.
std::vector<std::string> SplitArgs(const std::string& s)
{
    // Example: "a, b",IDC_X,(1, 2) gives three arguments, because the first comma is quoted and
    // the last stands at depth 1. Quotes stay in the arguments, so IsQuoted can still tell a text
    // from a name.
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // "" inside a quoted text is one quote
            if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                // Both quotes are kept and the flag stays on; Unquote folds them into one later.
                cur += "\"\"";
                ++i;
                continue;
            }
            quoted = !quoted;
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')') {
            --depth;
        } else if (!quoted && depth == 0 && c == ',') {
            args.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Empty input gives no arguments, but after a comma the last piece is added even if empty, so
    // "a," gives two. Callers tell statement forms apart by this count.
    if (!Trim(cur).empty() || !args.empty())
        args.push_back(Trim(cur));
    return args;
}

bool IsQuoted(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

std::string Unquote(const std::string& s)
{
    // Unquoted text comes back unchanged, so ClassOf can pass both WC_LISTVIEW and "SysListView32"
    // through here.
    if (!IsQuoted(s))
        return s;
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '"' && s[i + 1] == '"')
            ++i;
        else if (s[i] == '\\' && i + 2 < s.size()) {
            // The i + 2 test above keeps the closing quote from being taken as the escaped
            // character. Characters other than n and t stand for themselves.
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            continue;
        }
        out += s[i];
    }
    return out;
}

// Style words of an expression "A | B | NOT C": the set ones and the ones switched off.
void AddStyles(const std::string& expr, std::set<std::string>& on, std::set<std::string>& off)
{
    std::stringstream words(expr);
    std::string w;
    // NOT holds for the next style only: "WS_CHILD | NOT WS_VISIBLE | WS_TABSTOP" puts WS_VISIBLE
    // in off and the other two in on.
    bool negate = false;
    while (words >> w) {
        if (w == "|")
            continue;
        if (w == "NOT") {
            negate = true;
            continue;
        }
        // "A|B" written without blanks
        std::stringstream parts(w);
        std::string p;
        while (std::getline(parts, p, '|')) {
            if (p.empty())
                continue;
            if (negate) {
                off.insert(p);
                // The set may already hold the keyword's default style, so LTEXT with "NOT
                // SS_LEFT" must lose SS_LEFT here.
                on.erase(p);
            } else {
                on.insert(p);
            }
            negate = false;
        }
    }
}

// A class can be written as a macro name or as the quoted window class name; both map to one short
// word. Names not listed come back in lower case, so "Button" gives button.
std::string ClassOf(const std::string& written)
{
    const std::string c = Lower(Unquote(written));
    if (c == "datetimepick_class" || c == "datetimepick_classa" || c == "sysdatetimepick32")
        return "datetime";
    if (c == "wc_listview" || c == "wc_listviewa" || c == "syslistview32")
        return "listview";
    if (c == "wc_treeview" || c == "wc_treeviewa" || c == "systreeview32")
        return "treeview";
    if (c == "trackbar_class" || c == "trackbar_classa" || c == "msctls_trackbar32")
        return "trackbar";
    if (c == "progress_class" || c == "msctls_progress32")
        return "progress";
    if (c == "updown_class" || c == "msctls_updown32")
        return "updown";
    if (c == "wc_ipaddress" || c == "sysipaddress32")
        return "ipaddress";
    return c;
}
}  // namespace

void CRcDialogs::AddDefines(const std::string& folder, const std::string& text)
{
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream words(StripComment(line));
        std::string hash, name, value;
        if (!(words >> hash >> name >> value) || hash != "#define")
            continue;
        char* end = nullptr;
        // Base 0 reads 0x10 as 16 and 010 as 8. The whole word must be used up, so a value such as
        // (100+1) or another name is left out. A later define of the same name in the folder
        // replaces the earlier one.
        const long v = strtol(value.c_str(), &end, 0);
        if (end && *end == 0)
            m_defines[folder][name] = static_cast<int>(v);
    }
}

std::string CRcDialogs::FolderOf(const std::string& path)
{
    // "a/b/c.rc" gives "a/b", and a path without a slash gives the empty folder name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool CRcDialogs::Resolve(const std::string& folder, const std::string& written, int& value) const
{
    // Tries a plain number, then the Windows ids, then the folder's defines, so a define cannot
    // change what IDOK means. value is written only on success, so a caller's default survives a
    // failure.
    const std::string name = Trim(written);
    if (name.empty())
        return false;
    char* end = nullptr;
    const long v = strtol(name.c_str(), &end, 0);
    if (end && *end == 0) {
        value = static_cast<int>(v);
        return true;
    }
    static const std::map<std::string, int> windowsIds = {
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
        {"IDYES", 6}, {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1}};
    auto w = windowsIds.find(name);
    if (w != windowsIds.end()) {
        value = w->second;
        return true;
    }
    auto f = m_defines.find(folder);
    if (f == m_defines.end())
        return false;
    auto d = f->second.find(name);
    if (d == f->second.end())
        return false;
    value = d->second;
    return true;
}

void CRcDialogs::AddScript(const std::string& path, const std::string& text)
{
    const std::string folder = FolderOf(path);
    AddDefines(folder, text);
    // Statements: a line that ends in ',' or '|' (or whose next line starts with '|') goes on.
    std::vector<std::pair<std::string, int>> statements;
    {
        std::stringstream lines(text);
        std::string line;
        int number = 0;
        std::string pending;
        int pendingLine = 0;
        while (std::getline(lines, line)) {
            ++number;
            std::string t = Trim(StripComment(line));
            if (!pending.empty()) {
                pending += " " + t;
            } else {
                pending = t;
                pendingLine = number;
            }
            // Trimmed again because a blank or comment-only line inside a continued statement adds
            // a space, which would hide the trailing comma. The statement keeps the number of its
            // first line.
            const std::string p = Trim(pending);
            if (!p.empty() && (p.back() == ',' || p.back() == '|'))
                continue;
            statements.push_back({p, pendingLine});
            pending.clear();
        }
        if (!pending.empty())
            statements.push_back({pending, pendingLine});
    }

    RcDialog* dialog = nullptr;
    bool inBody = false;
    for (const auto& [statement, lineNumber] : statements) {
        if (statement.empty() || statement[0] == '#')
            continue;
        std::stringstream words(statement);
        std::string first, second;
        words >> first >> second;
        if (second == "DIALOGEX" || second == "DIALOG") {
            m_dialogs.emplace_back();
            // The pointer holds only until the next emplace_back, which may move the list; it is
            // set anew right after each one.
            dialog = &m_dialogs.back();
            dialog->file = path;
            dialog->name = first;
            dialog->line = lineNumber;
            // The result is not checked: a name without a known number leaves the id at 0.
            Resolve(folder, first, dialog->id);
            std::string rest = statement.substr(statement.find(second) + second.size());
            std::vector<std::string> a = SplitArgs(rest);
            if (a.size() >= 4) {
                dialog->x = atoi(a[0].c_str());
                dialog->y = atoi(a[1].c_str());
                dialog->cx = atoi(a[2].c_str());
                dialog->cy = atoi(a[3].c_str());
            }
            inBody = false;
            continue;
        }
        // Statements between dialogs, such as menus or string tables, are dropped here.
        if (!dialog)
            continue;
        if (!inBody) {
            if (first == "STYLE") {
                std::set<std::string> off;
                // The number skips the keyword itself. Styles after NOT go to a local set and are
                // not kept for the dialog.
                AddStyles(statement.substr(5), dialog->styles, off);
            } else if (first == "CAPTION") {
                dialog->caption = Unquote(Trim(statement.substr(7)));
            } else if (first == "FONT") {
                std::vector<std::string> a = SplitArgs(statement.substr(4));
                if (a.size() >= 2) {
                    dialog->fontSize = atoi(a[0].c_str());
                    dialog->fontFace = Unquote(a[1]);
                }
            } else if (first == "BEGIN" || first == "{") {
                inBody = true;
            }
            continue;
        }
        if (first == "END" || first == "}") {
            dialog = nullptr;
            inBody = false;
            continue;
        }

        RcControl c;
        c.keyword = first;
        c.line = lineNumber;
        std::vector<std::string> a = SplitArgs(Trim(statement.substr(first.size())));
        static const std::map<std::string, std::pair<std::string, std::string>> textControls = {
            // keyword: class, default styles
            {"LTEXT", {"static", "SS_LEFT"}},
            {"RTEXT", {"static", "SS_RIGHT"}},
            {"CTEXT", {"static", "SS_CENTER"}},
            {"PUSHBUTTON", {"button", "BS_PUSHBUTTON"}},
            {"DEFPUSHBUTTON", {"button", "BS_DEFPUSHBUTTON"}},
            {"GROUPBOX", {"button", "BS_GROUPBOX"}},
            {"CHECKBOX", {"button", "BS_CHECKBOX"}},
            {"AUTOCHECKBOX", {"button", "BS_AUTOCHECKBOX"}},
            {"RADIOBUTTON", {"button", "BS_RADIOBUTTON"}},
            {"AUTORADIOBUTTON", {"button", "BS_AUTORADIOBUTTON"}},
            {"STATE3", {"button", "BS_3STATE"}},
            {"AUTO3STATE", {"button", "BS_AUTO3STATE"}},
            {"ICON", {"static", "SS_ICON"}},
        };
        static const std::map<std::string, std::string> plainControls = {
            {"EDITTEXT", "edit"}, {"COMBOBOX", "combobox"}, {"LISTBOX", "listbox"}, {"SCROLLBAR", "scrollbar"}};
        // Index of the x argument; y, cx and cy follow it. LTEXT "Name",IDC_A,7,9,50,8 has text
        // and id first, so place is 2 and x is 7.
        size_t place = 0;
        auto tc = textControls.find(first);
        auto pc = plainControls.find(first);
        if (tc != textControls.end() && a.size() >= 6) {
            c.text = IsQuoted(a[0]) ? Unquote(a[0]) : std::string();
            c.idName = a[1];
            c.className = tc->second.first;
            c.styles.insert(tc->second.second);
            place = 2;
            if (a.size() > 6)
                AddStyles(a[6], c.styles, c.notStyles);
        } else if (pc != plainControls.end() && a.size() >= 5) {
            c.idName = a[0];
            c.className = pc->second;
            place = 1;
            if (a.size() > 5)
                AddStyles(a[5], c.styles, c.notStyles);
        } else if (first == "CONTROL" && a.size() >= 8) {
            c.text = IsQuoted(a[0]) ? Unquote(a[0]) : std::string();
            c.idName = a[1];
            c.className = ClassOf(a[2]);
            AddStyles(a[3], c.styles, c.notStyles);
            place = 4;
        } else {
            // Unknown keywords and statements with too few arguments add no control, so the
            // a[place + 3] read below stays in range.
            continue;
        }
        if (!Resolve(folder, c.idName, c.id))
            c.id = -1;
        c.x = atoi(a[place].c_str());
        c.y = atoi(a[place + 1].c_str());
        c.cx = atoi(a[place + 2].c_str());
        c.cy = atoi(a[place + 3].c_str());
        dialog->controls.push_back(c);
    }
}
