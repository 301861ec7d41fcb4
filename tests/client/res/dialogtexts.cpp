/*
 * Works out, from C++ sources read as bare tokens, what the controls of dialog templates show when
 * the program runs: language-file texts, picker formats, and whether code moves or shows them.
 * AddLanguage and AddSource take the input. Resolve then tokenizes the sources, gathers the
 * constants of each folder, and matches table rows and statements against the templates, filling
 * maps keyed by dialog file and name. The query methods read those maps and, for texts, the
 * language tables again, so languages must be complete before Resolve runs and stay unchanged
 * after it.
 */
#include "dialogtexts.h"
#include <windows.h>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {
struct Token {
    enum Kind { Ident, Number, String, Punct } kind;
    // Numbers keep their source spelling, such as 0x10 or 10u; IsNumber decides later whether one
    // is usable.
    std::string text;  // a string's contents without its quotes
};

// Splits a source into tokens without parsing it. The order of the branches matters: comments must
// be tested before single punctuation, and the L" prefix before identifiers, or the L would become
// a name of its own.
std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> toks;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t e = s.find("*/", i + 2);
            // A comment that is not closed swallows the rest of the text.
            i = e == std::string::npos ? n : e + 2;
        } else if (c == '#') {
            // preprocessor lines: only #define NAME value matters, read as "NAME = value ;"
            size_t e = s.find('\n', i);
            if (e == std::string::npos)
                e = n;
            std::stringstream words(s.substr(i, e - i));
            std::string hash, name, value;
            // A successful read guarantees a non-empty value, so value[0] exists. Values that do
            // not start with a digit, such as another name or a parenthesis, are left out.
            if ((words >> hash >> name >> value) && hash == "#define" && isdigit(static_cast<unsigned char>(value[0]))) {
                toks.push_back({Token::Ident, name});
                toks.push_back({Token::Punct, "="});
                toks.push_back({Token::Number, value});
                // The semicolon ends the made-up assignment, so that Resolve does not join it to
                // the code that follows.
                toks.push_back({Token::Punct, ";"});
            }
            i = e;
        } else if (c == '"' || ((c == 'L' || c == 'u') && i + 1 < n && s[i + 1] == '"')) {
            if (c != '"')
                ++i;
            std::string text;
            ++i;
            while (i < n && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < n) {
                    const char e = s[i + 1];
                    // Escapes other than \n and \t keep just the character after the backslash, so
                    // \" adds a quote instead of ending the literal.
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                    continue;
                }
                text += s[i++];
            }
            // Steps over the closing quote. In an unclosed literal i becomes n + 1, which still
            // ends the outer loop.
            ++i;
            // "a" "b" joins
            if (!toks.empty() && toks.back().kind == Token::String)
                toks.back().text += text;
            else
                toks.push_back({Token::String, text});
        } else if (c == '\'') {
            size_t e = i + 1;
            while (e < n && s[e] != '\'') {
                if (s[e] == '\\')
                    ++e;
                ++e;
            }
            i = e + 1;
            // The character's value is dropped, but a token must remain to hold its place between
            // commas. Zero is harmless as an id, since the checks in Resolve accept ids above
            // zero.
            toks.push_back({Token::Number, "0"});
        } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t e = i;
            while (e < n && (isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_'))
                ++e;
            toks.push_back({Token::Ident, s.substr(i, e - i)});
            i = e;
        } else if (isdigit(static_cast<unsigned char>(c))) {
            size_t e = i;
            // Letters and dots are taken along, so 0x1F, 10u and 1.5 each stay one token; IsNumber
            // then accepts the first and refuses the other two.
            while (e < n && (isalnum(static_cast<unsigned char>(s[e])) || s[e] == '.'))
                ++e;
            toks.push_back({Token::Number, s.substr(i, e - i)});
            i = e;
        } else {
            // Operators come out one character at a time: "==" is two "=" tokens. That is why the
            // search for "NAME = value" in Resolve does not mistake a == 5 for a definition.
            toks.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    return toks;
}

// Succeeds when the whole spelling is an integer; on failure value is left untouched. Base 0
// follows the C prefixes: "0x10" gives 16 and "010" gives 8.
bool IsNumber(const std::string& s, int& value)
{
    char* end = nullptr;
    const long v = strtol(s.c_str(), &end, 0);
    if (!end || *end != 0)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A date or time picture as a picker takes it.
bool IsPicture(const std::string& s)
{
    if (s.empty() || s.size() > 40)
        return false;
    // Case matters, as MM is the month and mm the minute. The test is loose, so "Summary" passes
    // by its mm; addFormats therefore also needs a control in the same range.
    for (const char* part : {"yy", "MM", "dd", "HH", "hh", "mm", "ss"}) {
        if (s.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Looks at the half-open range from b to e and compares whole names, so callers must ask for the
// plain and the W spelling of a function separately.
bool Contains(const std::vector<Token>& toks, size_t b, size_t e, const char* ident)
{
    for (size_t i = b; i < e; ++i) {
        if (toks[i].kind == Token::Ident && toks[i].text == ident)
            return true;
    }
    return false;
}
}  // namespace

std::wstring CDialogTexts::FromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The strict flag makes the call return 0 on bytes that are not valid UTF-8, which is the
    // signal for the fallback below. With an explicit length, no terminator is counted in n.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (n <= 0) {
        // The text is then read in the system's ANSI code page, without the strict flag, and must
        // be measured again because the length can differ.
        page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    }
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

// Dialogs and sources both get their folder key from here, which is what lets Resolve bring them
// together.
std::string CDialogTexts::Folder(const std::string& path) { return CRcDialogs::FolderOf(path); }

std::string CDialogTexts::Stem(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void CDialogTexts::AddLanguage(const std::string& folder, const std::string& text, bool byControlId)
{
    // A second call for the same folder adds to the same table: a repeated key takes the later
    // text, and the last byControlId applies to all of its lines.
    Language& language = m_languages[folder];
    language.byControlId = byControlId;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        // The npos test has to come first: a line with an equals sign has at least one character,
        // so line[0] is then valid.
        if (eq == std::string::npos || line[0] == '[' || line[0] == ';')
            continue;
        std::string value = line.substr(eq + 1);
        // Quotes protect blanks at the ends: 12=" days" gives the text with its leading blank. The
        // size test keeps a single quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
                unescaped += '\n';
                ++i;
            } else {
                unescaped += value[i];
            }
        }
        // Keys stay text and are later looked up by std::to_string(id), so a key written "010" is
        // not found for id 10.
        language.texts[line.substr(0, eq)] = FromUtf8(unescaped);
    }
}

void CDialogTexts::AddSource(const std::string& path, const std::string& text) { m_sources.push_back({path, text}); }

const CDialogTexts::Language* CDialogTexts::LanguageOf(const std::string& path) const
{
    // the longest folder that holds the path
    const Language* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [folder, language] : m_languages) {
        // The slash is part of the comparison, so the folder "plugins/a" does not claim
        // "plugins/ab/x.cpp". An empty folder holds every path.
        const bool holds = folder.empty() || path.compare(0, folder.size() + 1, folder + "/") == 0;
        // The null test lets the empty folder be picked at all, since its length 0 is not greater
        // than the starting 0.
        if (holds && (best == nullptr || folder.size() > bestLength)) {
            best = &language;
            bestLength = folder.size();
        }
    }
    return best;
}

// Runs in two passes, because a source may use constants from a file that was added after it. What
// is kept at the end is strings and ids, not pointers to the dialogs.
void CDialogTexts::Resolve(const CRcDialogs& all)
{
    // Per folder: its dialogs, and the named numbers and strings its sources define.
    std::map<std::string, std::vector<const RcDialog*>> dialogsOf;
    for (const RcDialog& d : all.Dialogs())
        dialogsOf[Folder(d.file)].push_back(&d);
    std::map<std::string, std::vector<Token>> tokens;
    // A name can have several values in one folder, say textId = 10 in one file and textId = 12 in
    // another. All are kept as candidates; for strings the last one wins.
    std::map<std::string, std::map<std::string, std::set<int>>> numbers;
    std::map<std::string, std::map<std::string, std::string>> strings;
    for (const Source& s : m_sources) {
        std::vector<Token>& t = tokens[s.path] = Tokenize(s.text);
        const std::string folder = Folder(s.path);
        // Adding to i, rather than subtracting from the unsigned size, keeps files with fewer than
        // three tokens from wrapping round.
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            int v = 0;
            if (t[i].kind == Token::Ident && t[i + 1].text == "=" && t[i + 2].kind == Token::Number &&
                IsNumber(t[i + 2].text, v))
                numbers[folder][t[i].text].insert(v);
            if (t[i].kind == Token::Ident && t[i + 1].text == "=" && t[i + 2].kind == Token::String)
                strings[folder][t[i].text] = t[i + 2].text;
            // The array form, as in kFormat[] = L"HH:mm".
            if (i + 4 < t.size() && t[i].kind == Token::Ident && t[i + 1].text == "[" && t[i + 2].text == "]" &&
                t[i + 3].text == "=" && t[i + 4].kind == Token::String)
                strings[folder][t[i].text] = t[i + 4].text;
        }
    }

    for (const Source& s : m_sources) {
        const std::string folder = Folder(s.path);
        auto df = dialogsOf.find(folder);
        if (df == dialogsOf.end())
            continue;
        const std::vector<Token>& t = tokens[s.path];
        const Language* language = LanguageOf(s.path);
        // The dialogs the file works on: those it or its header names, else every dialog of the folder.
        // (an IDD_ name, or "IDD = number" of a class whose template has a numeric id)
        std::set<std::string> named;
        for (const std::string& path : {s.path, Stem(s.path) + ".h", Stem(s.path) + ".cpp"}) {
            // Uses find because the sibling may not exist, and operator[] would add an empty entry
            // for it.
            auto it = tokens.find(path);
            if (it == tokens.end())
                continue;
            const std::vector<Token>& k = it->second;
            for (size_t i = 0; i < k.size(); ++i) {
                if (k[i].kind == Token::Ident && k[i].text.compare(0, 4, "IDD_") == 0)
                    named.insert(k[i].text);
                if (k[i].kind == Token::Ident && k[i].text == "IDD" && i + 2 < k.size() && k[i + 1].text == "=" &&
                    k[i + 2].kind == Token::Number)
                    named.insert(k[i + 2].text);
            }
        }
        std::vector<const RcDialog*> scope;
        for (const RcDialog* d : df->second) {
            // The number after IDD is compared as text: IDD = 129 matches the dialog whose id
            // prints as "129".
            if (named.empty() || named.count(d->name) || named.count(std::to_string(d->id)))
                scope.push_back(d);
        }
        // A file that names no dialog works on any of its folder's by name; a bare number there is
        // more likely a code or a count than a control.
        const bool scoped = !named.empty() && !scope.empty();
        // This fallback must come after scoped is computed. Otherwise a file whose named dialogs
        // are not in the folder would count as scoped, and its bare numbers would pass for control
        // ids.
        if (scope.empty())
            scope = df->second;

        // Every number a token may stand for: a literal's own value, or for a name its resource id
        // plus all constants of that name in the folder.
        auto values = [&](const Token& k) {
            std::set<int> out;
            int v = 0;
            if (k.kind == Token::Number && IsNumber(k.text, v)) {
                out.insert(v);
            } else if (k.kind == Token::Ident) {
                if (all.Resolve(folder, k.text, v))
                    out.insert(v);
                auto n = numbers[folder].find(k.text);
                if (n != numbers[folder].end())
                    out.insert(n->second.begin(), n->second.end());
            }
            return out;
        };
        // A number counts as a text id when the language file has a line for it. TextsOf relies on
        // this check when it fetches the text. Tables keyed by control id are refused, as their
        // numbers mean something else.
        auto isTextId = [&](int id) {
            return language && !language->byControlId && id > 0 && language->texts.count(std::to_string(id)) != 0;
        };
        // Controls of the scope with the id; nothing when no dialog of the scope has one.
        auto controlsWith = [&](const Token& k) {
            std::vector<std::pair<const RcDialog*, int>> out;
            if (k.kind == Token::Ident && k.text.compare(0, 3, "IDC") != 0 && k.text != "IDOK" && k.text != "IDCANCEL")
                return out;
            int id = 0;
            if (k.kind == Token::Number && !scoped)
                return out;
            if (k.kind == Token::Number ? !IsNumber(k.text, id) : !all.Resolve(folder, k.text, id))
                return out;
            // a name stands for the controls declared with it; a number for any control of that id
            const bool byName = k.kind == Token::Ident && k.text != "IDOK" && k.text != "IDCANCEL";
            for (const RcDialog* d : scope) {
                for (const RcControl& c : d->controls) {
                    // Comparing the name as well tells apart two names defined with the same
                    // number. Ids of zero or below, such as the -1 of plain labels, do not single
                    // out a control.
                    if (c.id == id && id > 0 && (!byName || c.idName == k.text)) {
                        out.push_back({d, id});
                        // One entry per dialog is enough, since results are stored by id.
                        break;
                    }
                }
            }
            return out;
        };
        auto addTexts = [&](const Token& control, size_t b, size_t e) {
            const auto controls = controlsWith(control);
            if (controls.empty())
                return;
            // Every text id in the range is recorded, so Text(on ? 10 : 11) gives the control both
            // texts.
            for (size_t i = b; i < e; ++i) {
                for (int id : values(t[i])) {
                    if (!isTextId(id))
                        continue;
                    for (const auto& [d, c] : controls)
                        m_textIds[d->file + ":" + d->name][c].insert(id);
                }
            }
        };
        auto addFormats = [&](size_t b, size_t e) {
            // Pictures are gathered before controls are looked at, because either may come first.
            // Each picture then goes to each control in the range.
            std::set<std::string> pictures;
            for (size_t i = b; i < e; ++i) {
                if (t[i].kind == Token::String && IsPicture(t[i].text))
                    pictures.insert(t[i].text);
                auto sc = strings[folder].find(t[i].text);
                if (t[i].kind == Token::Ident && sc != strings[folder].end() && IsPicture(sc->second))
                    pictures.insert(sc->second);
            }
            if (pictures.empty())
                return;
            for (size_t i = b; i < e; ++i) {
                for (const auto& [d, c] : controlsWith(t[i])) {
                    for (const std::string& p : pictures)
                        m_formats[d->file + ":" + d->name][c].insert(FromUtf8(p));
                }
            }
        };

        // Statements (between semicolons) and the innermost brace groups.
        size_t statementStart = 0;
        // Positions of the braces still open; the last one belongs to the next closing brace.
        std::vector<size_t> open;
        for (size_t i = 0; i < t.size(); ++i) {
            const std::string& x = t[i].text;
            if (t[i].kind != Token::Punct)
                continue;
            if (x == "{") {
                open.push_back(i);
            } else if (x == "}" && !open.empty()) {
                const size_t b = open.back() + 1;
                open.pop_back();
                // A group without braces or semicolons inside is taken as a table row; this rules
                // out function bodies with statements and the outer braces of a table.
                bool inner = true;
                for (size_t j = b; j < i; ++j)
                    inner = inner && t[j].text != "{" && t[j].text != "}" && t[j].text != ";";
                if (inner && i > b) {
                    // {control, text id, ...}: the text id right after the control; later numbers of
                    // such a row are tips, places and the like
                    size_t second = b + 1;
                    while (second < i && t[second].text != ",")
                        ++second;
                    size_t end = second + 1;
                    while (end < i && t[end].text != ",")
                        ++end;
                    // Holds when exactly one token lies between the commas. In {IDC_A, 10, 11},
                    // counted from 0, second is 1 and end is 3, so 10 is taken and 11 is not. A
                    // row with one field fails the test.
                    if (second + 2 == end)
                        addTexts(t[b], second + 1, end);
                    addFormats(b, i);
                }
            } else if (x == ";") {
                const size_t b = statementStart;
                // Braces do not end a statement here, so the condition of an if belongs to the
                // first statement in its block.
                statementStart = i + 1;
                const bool setsText = Contains(t, b, i, "SetDlgItemText") || Contains(t, b, i, "SetDlgItemTextW") ||
                                      Contains(t, b, i, "SetWindowText") || Contains(t, b, i, "SetWindowTextW");
                if (setsText) {
                    for (size_t j = b; j < i; ++j) {
                        // The 13 letters cover both SetDlgItemText and SetDlgItemTextW.
                        const bool callsSet = t[j].kind == Token::Ident && t[j].text.compare(0, 13, "SetDlgItemTex") == 0;
                        const bool getsItem = t[j].kind == Token::Ident && t[j].text == "GetDlgItem";
                        if (!callsSet && !getsItem)
                            continue;
                        // the control: the first id-like argument of the call
                        for (size_t k = j + 1; k < i && k < j + 8; ++k) {
                            // The search covers seven tokens after the function name. In
                            // SetDlgItemText(hDlg, IDC_A, Text(10)) the control is the fourth, and
                            // text ids are then sought from there to the semicolon.
                            if (!controlsWith(t[k]).empty()) {
                                addTexts(t[k], k + 1, i);
                                break;
                            }
                        }
                    }
                }
                if (Contains(t, b, i, "MoveWindow") || Contains(t, b, i, "SetWindowPos") ||
                    Contains(t, b, i, "DeferWindowPos")) {
                    for (size_t j = b; j < i; ++j) {
                        for (const auto& [d, c] : controlsWith(t[j]))
                            m_placedByCode[d->file + ":" + d->name].insert(c);
                    }
                }
                // SW_SHOW is tested on its own too, so a statement that passes it to some other
                // function also counts.
                if (Contains(t, b, i, "ShowWindow") || Contains(t, b, i, "SW_SHOW")) {
                    for (size_t j = b; j < i; ++j) {
                        for (const auto& [d, c] : controlsWith(t[j]))
                            m_shownByCode[d->file + ":" + d->name].insert(c);
                    }
                }
                if (Contains(t, b, i, "DTM_SETFORMATW") || Contains(t, b, i, "DTM_SETFORMAT") ||
                    Contains(t, b, i, "SetFormat"))
                    addFormats(b, i);
            }
        }
    }
}

// Tries the language file first, by control id or by the text ids Resolve found, and the
// template's own text last. The result is empty when none of these gives a text.
std::vector<std::wstring> CDialogTexts::TextsOf(const RcDialog& dialog, const RcControl& control) const
{
    std::vector<std::wstring> out;
    const Language* language = LanguageOf(dialog.file);
    if (language && language->byControlId) {
        const std::string key = control.id == IDOK       ? "Ok"
                                : control.id == IDCANCEL ? "Cancel"
                                                         : std::to_string(control.id);
        auto it = language->texts.find(key);
        if (control.id > 0 && it != language->texts.end())
            out.push_back(it->second);
    }
    auto d = m_textIds.find(dialog.file + ":" + dialog.name);
    if (d != m_textIds.end() && language && !language->byControlId) {
        auto c = d->second.find(control.id);
        if (c != d->second.end()) {
            // at() throws on a missing key. It holds here because Resolve recorded ids present in
            // this same table; adding a language for a deeper folder afterwards could break that.
            for (int id : c->second)
                out.push_back(language->texts.at(std::to_string(id)));
        }
    }
    // A control that gets a language text does not report its template text as well.
    if (out.empty() && !control.text.empty())
        out.push_back(FromUtf8(control.text));
    return out;
}

std::vector<std::wstring> CDialogTexts::FormatsOf(const RcDialog& dialog, const RcControl& control) const
{
    std::vector<std::wstring> out;
    auto d = m_formats.find(dialog.file + ":" + dialog.name);
    if (d == m_formats.end())
        return out;
    auto c = d->second.find(control.id);
    // Copied from a set, so the formats come out sorted and without duplicates.
    if (c != d->second.end())
        out.assign(c->second.begin(), c->second.end());
    return out;
}

bool CDialogTexts::PlacedByCode(const RcDialog& dialog, const RcControl& control) const
{
    // Uses find because operator[] would insert and cannot be called in a const method; a dialog
    // without an entry gives false.
    auto d = m_placedByCode.find(dialog.file + ":" + dialog.name);
    return d != m_placedByCode.end() && d->second.count(control.id) != 0;
}

bool CDialogTexts::Shown(const RcDialog& dialog, const RcControl& control) const
{
    // A control visible in the template needs no evidence from the code.
    if (control.Visible())
        return true;
    auto d = m_shownByCode.find(dialog.file + ":" + dialog.name);
    return d != m_shownByCode.end() && d->second.count(control.id) != 0;
}
