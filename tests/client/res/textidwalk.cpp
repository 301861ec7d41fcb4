/*
 * Finds which text ids the sources and resource scripts ask for, by walking tokens and not by
 * compiling. AddFile tokenizes and stores each file; Run then goes over the stored files in
 * passes, first gathering constants, wrappers, parameter names and structs, then using them to
 * recognise the places where a text id stands. Values found there go through Classify, which
 * records ids with file and line, or notes a problem when the value cannot be told. Alongside, the
 * walk collects dialog template texts and the controls whose text code sets, so that Replaced can
 * match the two. Run needs all files added beforehand, because a file may use names declared in a
 * later one.
 */
#include "textidwalk.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
const char* const kKeywords[] = {"if", "for", "while", "switch", "catch", "return", "sizeof", "else", "case"};

bool IsKeyword(const std::string& s)
{
    for (const char* k : kKeywords) {
        if (s == k)
            return true;
    }
    return false;
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The literal's value, or -1 for anything that is not a whole number.
long long NumberValue(const std::string& text)
{
    // Suffixes go first, so 100UL is read as 100.
    std::string digits = text;
    while (!digits.empty() && strchr("uUlL", digits.back()))
        digits.pop_back();
    if (digits.empty() || digits.find_first_of(".eEpP'") != std::string::npos) {
        // An e is a digit in hex but an exponent in decimal: 0x1E passes and gives 30, while 1e5
        // gives -1. Digit separators give -1 in both.
        const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        if (!hex || digits.find_first_of(".pP'") != std::string::npos)
            return -1;
    }
    char* end = nullptr;
    const long long v = strtoll(digits.c_str(), &end, 0);
    return end && *end == 0 ? v : -1;
}
}

CTextIdWalk::CTextIdWalk(std::vector<ComputedRange> computed) : m_computed(std::move(computed)) {}

bool CTextIdWalk::IsTextIdName(const std::string& name)
{
    // Case is ignored and only the ending counts, so m_titleTextId and TOOLTIPID match but
    // textIdCount does not. The whole walk rests on this naming rule: it decides which variables,
    // parameters, members and functions are taken to carry text ids.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return EndsWith(lower, "textid") || EndsWith(lower, "textids") || EndsWith(lower, "tipid") ||
           EndsWith(lower, "languageid");
}

std::vector<CTextIdWalk::Token> CTextIdWalk::Tokenize(const std::string& src)
{
    // These stay one token so that a test for "=" does not hit "==", and a split at ":" does not
    // cut "::". ">>" is not listed, so nested template brackets close as two single tokens.
    static const char* const kTwo[] = {"::", "->", "==", "!=", "<=", ">=", "&&",
                                       "||", "+=", "-=", "*=", "/=", "++", "--"};
    // Comments and blanks yield no tokens, but their newlines are counted so that reported lines
    // stay right. Preprocessor lines get no special handling: "#", "define" and the name come out
    // as ordinary tokens, which CollectConstants looks for.
    std::vector<Token> toks;
    const size_t n = src.size();
    size_t i = 0;
    int line = 1;
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            const size_t j = src.find('\n', i);
            i = j == std::string::npos ? n : j;
        } else if (src.compare(i, 2, "/*") == 0) {
            size_t j = src.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            line += static_cast<int>(std::count(src.begin() + i, src.begin() + j, '\n'));
            i = j;
        } else if (c == '"' || c == '\'' ||
                   ((c == 'L' || c == 'u' || c == 'U') && i + 1 < n && (src[i + 1] == '"' || src[i + 1] == '\''))) {
            const size_t start = i;
            if (c != '"' && c != '\'')
                ++i;
            const char quote = src[i++];
            while (i < n && src[i] != quote) {
                // Skipping the escaped character keeps \" from ending the literal. The newline
                // test comes after it, so a line continued with a backslash is still counted.
                if (src[i] == '\\')
                    ++i;
                if (i < n && src[i] == '\n')
                    ++line;
                ++i;
            }
            ++i;
            // The token keeps its quotes and prefix, so a literal "(" never compares equal to a
            // bracket. Character literals get the same kind. The min covers a literal that is
            // still open at the end of the text.
            toks.push_back({Token::String, src.substr(start, std::min(i, n) - start), line});
        } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < n && (isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_'))
                ++j;
            toks.push_back({Token::Ident, src.substr(i, j - i), line});
            i = j;
        } else if (isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            // Letters, dots and separators are taken along, so 0x1F, 1.5f and 1'000 are one token
            // each; NumberValue sorts out which are whole numbers.
            while (j < n && (isalnum(static_cast<unsigned char>(src[j])) || src[j] == '.' || src[j] == '\''))
                ++j;
            toks.push_back({Token::Number, src.substr(i, j - i), line});
            i = j;
        } else {
            std::string p(1, c);
            for (const char* two : kTwo) {
                if (src.compare(i, 2, two) == 0)
                    p = two;
            }
            toks.push_back({Token::Punct, p, line});
            i += p.size();
        }
    }
    return toks;
}

std::vector<int> CTextIdWalk::Match(const std::vector<Token>& toks)
{
    // Holds the partner's index for both ends of a pair and -1 for everything else, so callers
    // must test for a negative value before they jump. For "f ( a )" the entries are -1, 3, -1, 1.
    std::vector<int> match(toks.size(), -1);
    std::vector<int> open;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Token::Punct || toks[i].text.size() != 1)
            continue;
        const char c = toks[i].text[0];
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(static_cast<int>(i));
        } else if ((c == ')' || c == ']' || c == '}') && !open.empty()) {
            match[i] = open.back();
            match[open.back()] = static_cast<int>(i);
            open.pop_back();
        }
    }
    return match;
}

bool CTextIdWalk::Is(const File& f, int i, const char* text)
{
    // The bounds test lets callers probe freely around a token, such as i - 6 or i + 3, without
    // checking first; outside the file the answer is false.
    return i >= 0 && i < static_cast<int>(f.toks.size()) && f.toks[i].text == text;
}

bool CTextIdWalk::InScope(const std::set<std::string>& scopes, const File& f)
{
    // "*" stands for a name declared in a header, which holds for every file; otherwise only files
    // with the same stem match.
    return scopes.count("*") || scopes.count(f.stem);
}

// [begin, end) cut at the separators that stand outside every bracket.
std::vector<CTextIdWalk::Range> CTextIdWalk::Split(const File& f, int begin, int end, const char* separators)
{
    // Ranges are token indexes with end not included, and end is the index of the separator that
    // closed the range. At least one range comes back, and ranges may be empty, as between two
    // commas.
    std::vector<Range> out;
    int depth = 0;
    int start = begin;
    for (int i = begin; i < end; ++i) {
        const Token& t = f.toks[i];
        if (t.kind != Token::Punct || t.text.size() != 1)
            continue;
        const char c = t.text[0];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        else if (depth == 0 && strchr(separators, c)) {
            out.push_back({start, i});
            start = i + 1;
        }
    }
    out.push_back({start, end});
    return out;
}

// The values of an expression: the branches of ?: (never a condition), else the whole.
std::vector<CTextIdWalk::Range> CTextIdWalk::Values(const File& f, int begin, int end)
{
    std::vector<Range> parts = Split(f, begin, end, "?:");
    std::vector<Range> values;
    for (const Range& r : parts) {
        // A range closed by "?" is a condition and is dropped. "a ? 10 : b ? 20 : 30" is cut into
        // a, 10, b, 20 and 30, of which 10, 20 and 30 remain.
        if (!Is(f, r.end, "?"))
            values.push_back(r);
    }
    return values;
}

std::vector<CTextIdWalk::Range> CTextIdWalk::Elements(const File& f, int begin, int end)
{
    std::vector<Range> out;
    for (const Range& r : Split(f, begin, end, ",")) {
        // Empty ranges go, so a trailing comma in a table adds no element and "f()" has no
        // arguments.
        if (r.end > r.begin)
            out.push_back(r);
    }
    return out;
}

// The configuration panel plug-in translates its templates by control id from its own language
// files; a caption of digits there is what it shows ("1" to "4" for channels), not a text id.
bool CTextIdWalk::OwnLanguageFile(const std::string& path) { return path.rfind("plugins/tunedeck/", 0) == 0; }

void CTextIdWalk::AddFile(const std::string& path, const std::string& text)
{
    File f;
    f.path = path;
    // The search starts at the last slash so that a dot in a folder name is not taken.
    // "ui/login.h", "ui/login.cpp" and "ui/login.rc.in" all get the stem "ui/login", which is how
    // a header and its source are treated as one unit.
    const size_t dot = path.find('.', path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    f.stem = path.substr(0, dot);
    f.header = EndsWith(path, ".h");
    f.script = EndsWith(path, ".rc") || EndsWith(path, ".rc.in");
    f.toks = Tokenize(text);
    f.match = Match(f.toks);
    m_files.push_back(std::move(f));
}

// The order of the passes matters: Walk needs the wrappers, parameters and structs of all files,
// and ReadTemplates needs the constants of all headers. Merging the loops would make the result
// depend on the order in which files were added.
void CTextIdWalk::Run()
{
    for (File& f : m_files) {
        if (!f.script) {
            for (size_t k = 0; k < f.toks.size(); ++k) {
                const Token& t = f.toks[k];
                // Any mention of a template's name makes the file's stem a user of that dialog.
                // Replaced later looks only at what the users set.
                if (t.kind == Token::Ident && t.text.rfind("IDD_", 0) == 0)
                    m_templateUsers[t.text].insert(f.stem);
                // Catches a dialog class that gives its template by number, as in "enum { IDD =
                // 105 };", which has no IDD_ name to go by.
                if (t.kind == Token::Ident && t.text == "IDD" && k + 2 < f.toks.size() && f.toks[k + 1].text == "=" &&
                    f.toks[k + 2].kind == Token::Number)
                    m_templateNumberUsers[static_cast<int>(NumberValue(f.toks[k + 2].text))].insert(f.stem);
            }
        }
        if (!f.script)
            CollectConstants(f);
        if (f.header) {
            for (const auto& c : f.constants) {
                // A name with two values in one header, for example under different #if branches,
                // is left out because it has no single answer. Constant still returns both values.
                if (c.second.size() == 1)
                    m_scopeConstants[Scope(f.path)][c.first] = *c.second.begin();
            }
        }
    }
    for (File& f : m_files) {
        if (!f.script)
            CollectFunctions(f);
    }
    for (size_t k = 0; k < m_files.size(); ++k) {
        File& f = m_files[k];
        if (f.script)
            continue;
        for (size_t i = 0; i + 1 < f.toks.size(); ++i) {
            // An "enum class" has no data members and is passed over.
            if ((f.toks[i].text != "struct" && f.toks[i].text != "class") || (i > 0 && Is(f, i - 1, "enum")))
                continue;
            size_t j = i + 1;
            const std::string name = f.toks[j].kind == Token::Ident ? f.toks[j].text : std::string();
            // Runs over a name and a base class to the opening brace. Stopping at the other marks
            // rejects forward declarations, "template <class T>" and "struct S" used as a
            // parameter type.
            while (j < f.toks.size() && !Is(f, j, "{") && !Is(f, j, ";") && !Is(f, j, "(") && !Is(f, j, ")") &&
                   !Is(f, j, ">") && !Is(f, j, ","))
                ++j;
            if (j >= f.toks.size() || !Is(f, j, "{") || f.match[j] < 0)
                continue;
            const std::set<int> fields = StructFields(f, static_cast<int>(j) + 1, f.match[j]);
            if (fields.empty())
                continue;
            // Named structs are known to all files by bare name, so a later struct with text-id
            // members and the same name replaces the earlier one.
            if (!name.empty())
                m_structs[name] = fields;
            // The key is the file and the closing brace, so Walk can find the fields of an unnamed
            // struct when it reaches "} rows[] = {".
            m_structAt[{k, f.match[j]}] = fields;
        }
    }
    for (File& f : m_files) {
        if (f.script && !OwnLanguageFile(f.path))
            WalkScript(f);
        else if (!f.script)
            Walk(f);
        // Unlike WalkScript, this also runs for scripts with their own language files, so their
        // templates are collected too.
        if (f.script)
            ReadTemplates(f);
    }
}

void CTextIdWalk::CollectConstants(File& f)
{
    const int n = static_cast<int>(f.toks.size());
    for (int i = 0; i + 3 < n; ++i) {
        const Token& name = f.toks[i];
        if (name.kind == Token::Ident && Is(f, i + 1, "=") && f.toks[i + 2].kind == Token::Number &&
            (Is(f, i + 3, ";") || Is(f, i + 3, ",") || Is(f, i + 3, "}"))) {
            // Looks two and three tokens back: "const int kA = 5;" has const two before the name,
            // "const unsigned int kA = 5;" three. Plain assignments have neither and are ignored,
            // since their value can change.
            const bool constant = (i >= 2 && (Is(f, i - 2, "const") || Is(f, i - 2, "constexpr"))) ||
                                  (i >= 3 && (Is(f, i - 3, "const") || Is(f, i - 3, "constexpr")));
            const long long v = NumberValue(f.toks[i + 2].text);
            if (constant && v >= 0) {
                f.constants[name.text].insert(static_cast<int>(v));
                m_constants[name.text].insert(static_cast<int>(v));
            }
        }
        // Both tokens must be on one line, otherwise an empty define followed by a line that
        // starts with a number would be given that number.
        if (Is(f, i, "#") && Is(f, i + 1, "define") && f.toks[i + 2].kind == Token::Ident &&
            f.toks[i + 3].kind == Token::Number && f.toks[i + 3].line == f.toks[i + 2].line) {
            const long long v = NumberValue(f.toks[i + 3].text);
            if (v >= 0) {
                // Values gather in a set and do not replace each other, so a name defined
                // differently in two places keeps both.
                f.constants[f.toks[i + 2].text].insert(static_cast<int>(v));
                m_constants[f.toks[i + 2].text].insert(static_cast<int>(v));
            }
        }
    }
    for (int i = 0; i + 2 < n; ++i) {
        // Remembered so that Walk can take "table->GetString(5)" as a lookup when table was
        // declared as a CLangTable pointer in this file.
        if (Is(f, i, "CLangTable") && Is(f, i + 1, "*") && f.toks[i + 2].kind == Token::Ident)
            f.langTablePointers.insert(f.toks[i + 2].text);
        if (Is(f, i, "#") && Is(f, i + 1, "include") && f.toks[i + 2].kind == Token::String) {
            const std::string& quoted = f.toks[i + 2].text;
            const std::string name = quoted.substr(1, quoted.size() - 2);
            // Only the file name is kept: "ui/texts.h" becomes "texts.h", the form IsWrapperIn
            // compares with. Includes in angle brackets are not string tokens and do not get here.
            f.includes.insert(name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1));
        }
    }
}

bool CTextIdWalk::IsWrapperIn(const std::string& name, const File& f) const
{
    auto wrapper = m_wrappers.find(name);
    if (wrapper == m_wrappers.end())
        return false;
    // A wrapper counts in files with the stem of its definition. Elsewhere the file must itself
    // include a header that declares the name with a single int parameter; headers reached through
    // other headers are not followed.
    if (InScope(wrapper->second, f))
        return true;
    for (const File& header : m_files) {
        if (!header.header || !header.oneIntDeclarations.count(name))
            continue;
        const std::string file = header.path.substr(
            header.path.rfind('/') == std::string::npos ? 0 : header.path.rfind('/') + 1);
        if (f.includes.count(file))
            return true;
    }
    return false;
}

// Wrappers of the table, parameter names of every declaration, and the text-id parameters.
void CTextIdWalk::CollectFunctions(File& f)
{
    const int n = static_cast<int>(f.toks.size());
    const std::string scope = f.header ? "*" : f.stem;
    for (int i = 0; i + 1 < n; ++i) {
        if (!Is(f, i + 1, "("))
            continue;
        std::string name;
        // For a lambda the token before the parameter list is "]", and its partner "[" leads back
        // to "=" and the name.
        const int open = f.match[i];
        if (Is(f, i, "]") && open >= 2 && Is(f, open - 1, "=") && f.toks[open - 2].kind == Token::Ident)
            name = f.toks[open - 2].text;  // auto name = [captures](parameters) {...}
        else if (f.toks[i].kind == Token::Ident && !IsKeyword(f.toks[i].text) && !Is(f, i - 1, ".") &&
                 !Is(f, i - 1, "->"))
            name = f.toks[i].text;
        const int close = f.match[i + 1];
        if (name.empty() || close < 0)
            continue;
        const std::vector<Range> params = Elements(f, i + 2, close);

        // The five tokens "name ( int id )" are matched exactly, so a default value or a second
        // parameter rules a function out as a wrapper.
        if (params.size() == 1 && close == i + 4 && Is(f, i + 2, "int") && f.toks[i + 3].kind == Token::Ident) {
            int body = close + 1;
            if (Is(f, body, "const"))
                ++body;
            if (Is(f, body, "{") && f.match[body] > body) {
                const std::string& param = f.toks[i + 3].text;
                // A wrapper must both name CLangTable and pass its parameter on unchanged as the
                // only argument. A body that calls GetString(id + 100) does not qualify, because
                // the caller's number would then not be the text id.
                bool table = false, hands = false;
                for (int x = body; x < f.match[body]; ++x) {
                    table = table || Is(f, x, "CLangTable");
                    hands = hands || ((Is(f, x, "GetString") || Is(f, x, "Lookup")) && Is(f, x + 1, "(") &&
                                      Is(f, x + 2, param.c_str()) && Is(f, x + 3, ")"));
                }
                if (table && hands) {
                    m_wrappers[name].insert(f.stem);
                    // Walk skips lookups between these two tokens: the argument there is only the
                    // parameter, and the real ids are checked at the wrapper's callers.
                    f.wrapperBodies.push_back({body, f.match[body]});
                }
            }
        }

        // A declaration: every entry is "type name" (with "= default" allowed).
        std::vector<std::string> names;
        bool declaration = !params.empty();
        for (const Range& p : params) {
            int end = p.end;
            for (int x = p.begin; x < p.end; ++x) {
                if (Is(f, x, "=")) {
                    end = x;
                    break;
                }
            }
            // In "int tipId = 0" the default is cut off first, leaving a type followed by a name.
            // A call such as Show(5, x) has arguments of one token and fails this test.
            const bool entry = end - p.begin >= 2 && f.toks[end - 1].kind == Token::Ident &&
                               (f.toks[end - 2].kind == Token::Ident || Is(f, end - 2, "*") || Is(f, end - 2, "&") ||
                                Is(f, end - 2, ">")) &&
                               !Is(f, end - 2, "return");
            // names.size() is the index of this parameter, because one entry, perhaps empty, is
            // added for each. "void F(int, int tipId)" records index 1 although its first
            // parameter has no name.
            if (entry && IsTextIdName(f.toks[end - 1].text))
                m_params[name][names.size()].insert(scope);
            declaration = declaration && entry;
            names.push_back(entry ? f.toks[end - 1].text : std::string());
        }
        // Only lists where every parameter has a name are kept; Walk uses them to see whether
        // overloads agree that a position is a text id.
        if (declaration)
            m_decls[name].push_back({scope, names});
        if (f.header && params.size() == 1 && Is(f, params[0].begin, "int"))
            f.oneIntDeclarations.insert(name);
    }
}

// The text-id members' indexes among a struct's data members (static members and functions skipped).
std::set<int> CTextIdWalk::StructFields(const File& f, int begin, int end) const
{
    std::set<int> out;
    // Counts data members in declaration order, which is the order of values in a brace
    // initializer. "struct Row { int control; int textId; };" gives {1}, so WalkTable reads the
    // second item of each row.
    int index = 0;
    std::vector<int> member;
    for (int i = begin; i < end; ++i) {
        if (Is(f, i, "{")) {
            // A brace initializer keeps the member; a member function's body ends it.
            bool initializer = !member.empty() && f.toks[member.back()].kind == Token::Ident;
            for (int x : member)
                initializer = initializer && !Is(f, x, "(");
            if (!initializer)
                member.clear();
            // Jumps to the closing brace so that semicolons inside a body do not end members. The
            // max keeps i in place when the brace has no partner, where the entry is -1.
            i = std::max(i, f.match[i]);
            continue;
        }
        // The label and its colon are dropped here, otherwise they would become the start of the
        // next member.
        if ((Is(f, i, "public") || Is(f, i, "private") || Is(f, i, "protected")) && Is(f, i + 1, ":")) {
            ++i;
            continue;
        }
        if (!Is(f, i, ";")) {
            member.push_back(i);
            continue;
        }
        bool data = !member.empty();
        for (int x : member)
            data = data && !Is(f, x, "(");
        if (data) {
            const std::string& first = f.toks[member[0]].text;
            data = first != "static" && first != "using" && first != "typedef" && first != "friend" &&
                   first != "enum" && !(member.size() == 2 && Is(f, member[1], ":"));
        }
        if (data) {
            // Declarators of one member line: "int a, b;".
            std::vector<std::vector<int>> declarators(1);
            int depth = 0;
            for (int x : member) {
                const std::string& t = f.toks[x].text;
                // Angle brackets count as nesting too, so the comma in "std::map<int, int> a" does
                // not start a second declarator.
                depth += (t == "(" || t == "[" || t == "{" || t == "<") -
                         (t == ")" || t == "]" || t == "}" || t == ">");
                if (depth == 0 && t == ",")
                    declarators.emplace_back();
                else
                    declarators.back().push_back(x);
            }
            for (std::vector<int>& d : declarators) {
                for (size_t y = 0; y < d.size(); ++y) {
                    // Cuts off a default, an array size or a bit width, so that the last token
                    // left is the member's name: "int textIds[4]" ends at textIds. An array counts
                    // as one member.
                    if (Is(f, d[y], "=") || Is(f, d[y], "[") || Is(f, d[y], ":")) {
                        d.resize(y);
                        break;
                    }
                }
                if (d.empty() || f.toks[d.back()].kind != Token::Ident)
                    continue;
                if (IsTextIdName(f.toks[d.back()].text))
                    out.insert(index);
                // Advances for every named member, text id or not; otherwise the indexes after it
                // would point at the wrong item of a row.
                ++index;
            }
        }
        member.clear();
    }
    return out;
}

std::set<int> CTextIdWalk::Constant(const File& f, const std::string& name) const
{
    // The nearest definition wins: the file itself, then a header with the same stem, then all
    // files together. The last step may return several values from unrelated files, and Classify
    // records each of them.
    auto here = f.constants.find(name);
    if (here != f.constants.end())
        return here->second;
    for (const File& other : m_files) {
        if (other.header && other.stem == f.stem) {
            auto it = other.constants.find(name);
            if (it != other.constants.end())
                return it->second;
        }
    }
    auto all = m_constants.find(name);
    return all == m_constants.end() ? std::set<int>() : all->second;
}

void CTextIdWalk::Add(int id, const File& f, int line)
{
    // Zero and negative values are dropped silently, so "textId = 0" for no text leaves no entry.
    if (id > 0)
        m_ids[id].push_back({f.path, line});
}

// One value in a text-id position.
void CTextIdWalk::Classify(File& f, int begin, int end, bool strict)
{
    if (end <= begin)
        return;
    // Parentheses around the whole value are taken off, and a choice inside them is split: "(on ?
    // 10 : 20)" is classified as 10 and as 20.
    if (Is(f, begin, "(") && f.match[begin] == end - 1) {
        for (const Range& r : Values(f, begin + 1, end - 1))
            Classify(f, r.begin, r.end, strict);
        return;
    }
    const int line = f.toks[begin].line;
    if (end - begin == 1 && f.toks[begin].kind == Token::Number) {
        const long long v = NumberValue(f.toks[begin].text);
        // The upper bound keeps the cast to int exact. Other numbers are ignored without a problem
        // being noted.
        if (v > 0 && v <= 0x7FFFFFFF)
            Add(static_cast<int>(v), f, line);
        return;
    }
    std::string text;
    for (int i = begin; i < end; ++i)
        text += (i > begin ? " " : "") + f.toks[i].text;
    // For "100 + i" the number 100 is looked up among the known ranges. With base 100, first 0 and
    // last 3, the ids 100 to 103 are all recorded at this line. A number with no such range is
    // noted as a problem even when strict is false, while a sum without a plain number goes on to
    // the name tests.
    const std::vector<Range> terms = Split(f, begin, end, "+-");
    if (terms.size() > 1) {
        for (const Range& t : terms) {
            if (t.end - t.begin != 1 || f.toks[t.begin].kind != Token::Number)
                continue;
            const long long base = NumberValue(f.toks[t.begin].text);
            for (const ComputedRange& c : m_computed) {
                if (c.base == base) {
                    for (int offset = c.first; offset <= c.last; ++offset)
                        Add(c.base + offset, f, line);
                    return;
                }
            }
            m_problems.push_back({f.path, line, "a computed text id with no known range: " + text});
            return;
        }
    }
    // The name that gives the value: the last one before trailing calls and subscripts.
    int last = end - 1;
    // Steps back over call and subscript brackets: "row.titles[i]" ends at titles and
    // "GetTextId(x)" at GetTextId.
    while (last >= begin && (Is(f, last, ")") || Is(f, last, "]")) && f.match[last] >= begin)
        last = f.match[last] - 1;
    if (last >= begin && f.toks[last].kind == Token::Ident) {
        const std::string& name = f.toks[last].text;
        // Nothing is recorded for such a name, because Walk collects its values where it is set or
        // returned.
        if (IsTextIdName(name))
            return;
        // Three tokens allow one qualifier, as in "Ids::kTitle"; longer expressions are not looked
        // up as constants.
        if (end - begin <= 3) {
            const std::set<int> values = Constant(f, name);
            for (int v : values)
                Add(v, f, line);
            if (!values.empty())
                return;
        }
    }
    // strict is set where the argument surely is a text id. Elsewhere, as in tables, an unclear
    // value is normal and passes without a message.
    if (strict)
        m_problems.push_back({f.path, line, "cannot tell which text this asks for: " + text});
}

// The struct's text-id members of each brace (or of the one brace when not an array).
void CTextIdWalk::WalkTable(File& f, int brace, const std::set<int>& fields, bool array)
{
    const int close = f.match[brace];
    if (close < 0)
        return;
    // A single struct is treated as a list with one row, the brace itself, so both forms share the
    // loop below.
    std::vector<Range> elements = array ? Elements(f, brace + 1, close) : std::vector<Range>{{brace, close + 1}};
    for (const Range& e : elements) {
        if (!Is(f, e.begin, "{") || f.match[e.begin] != e.end - 1)
            continue;
        const std::vector<Range> items = Elements(f, e.begin + 1, e.end - 1);
        // When the first member is not a text id, it is taken as the control that the row's text
        // is meant for. AddTarget ignores it unless it resolves to a positive number.
        if (items.size() > 1 && !fields.count(0))
            AddTarget(f, items[0].begin, items[0].end);
        for (int k : fields) {
            // A row may give fewer values than the struct has members; the missing ones are
            // skipped.
            if (k < static_cast<int>(items.size())) {
                for (const Range& v : Values(f, items[k].begin, items[k].end))
                    Classify(f, v.begin, v.end, false);
            }
        }
    }
}

void CTextIdWalk::Walk(File& f)
{
    const int n = static_cast<int>(f.toks.size());
    // Works only while f is an element of m_files itself and not a copy. The index must agree with
    // the one Run used as key for m_structAt.
    const size_t fileIndex = static_cast<size_t>(&f - &m_files[0]);

    // Function bodies: returns of text-id functions and of functions that return a table struct.
    for (int i = 0; i + 1 < n; ++i) {
        if (f.toks[i].kind != Token::Ident || IsKeyword(f.toks[i].text) || !Is(f, i + 1, "(") || f.match[i + 1] < 0)
            continue;
        int body = f.match[i + 1] + 1;
        // The words that may stand between the parameter list and the body are passed over. A call
        // has no brace there, so only definitions get through.
        while (Is(f, body, "const") || Is(f, body, "noexcept") || Is(f, body, "override") || Is(f, body, "final"))
            ++body;
        if (!Is(f, body, "{") || f.match[body] < 0)
            continue;
        // Finds the return type: in "Row CDlg::MakeRow()" the token before the name is "::", and
        // two further back is Row.
        int ret = i - 1;
        if (Is(f, ret, "::"))
            ret -= 2;
        while (Is(f, ret, "&") || Is(f, ret, "*"))
            --ret;
        const std::string returns = ret >= 0 ? f.toks[ret].text : std::string();
        const bool textIdFunction = IsTextIdName(f.toks[i].text);
        auto table = m_structs.find(returns);
        if (!textIdFunction && table == m_structs.end())
            continue;
        for (int x = body; x < f.match[body]; ++x) {
            if (!Is(f, x, "return"))
                continue;
            int y = x + 1;
            // Jumps over bracketed parts, so a semicolon inside a lambda does not end the return
            // statement early.
            while (y < n && !Is(f, y, ";"))
                y = (Is(f, y, "(") || Is(f, y, "[") || Is(f, y, "{")) && f.match[y] > y ? f.match[y] + 1 : y + 1;
            if (textIdFunction) {
                for (const Range& v : Values(f, x + 1, y))
                    Classify(f, v.begin, v.end, false);
            } else if (Is(f, x + 1, "{")) {
                // "return {IDC_NAME, 120};" is one row of the returned struct, hence no array.
                WalkTable(f, x + 1, table->second, false);
            }
        }
    }

    for (int i = 0; i < n; ++i) {
        const Token& t = f.toks[i];

        // Tables: "S name[] = {", "S name = {", "std::vector<S> name = {", "struct ... {...} name[] = {".
        const std::set<int>* fields = nullptr;
        int declarator = -1;
        if (t.kind == Token::Ident && m_structs.count(t.text) && i + 1 < n && f.toks[i + 1].kind == Token::Ident) {
            fields = &m_structs[t.text];
            declarator = i + 1;
        } else if (t.kind == Token::Ident && m_structs.count(t.text) && Is(f, i - 1, "<") && Is(f, i + 1, ">") &&
                   i + 2 < n && f.toks[i + 2].kind == Token::Ident) {
            fields = &m_structs[t.text];
            declarator = i + 2;
        } else if (Is(f, i, "}") && m_structAt.count({fileIndex, i}) && i + 1 < n &&
                   f.toks[i + 1].kind == Token::Ident) {
            fields = &m_structAt[{fileIndex, i}];
            declarator = i + 1;
        }
        if (fields) {
            int j = declarator + 1;
            // A type inside angle brackets, as in "std::vector<Row> rows", makes the braces a list
            // of rows. Without it or a "[" they are a single row.
            bool array = Is(f, i - 1, "<");
            if (Is(f, j, "[") && f.match[j] > j) {
                array = true;
                j = f.match[j] + 1;
            }
            if (Is(f, j, "="))
                ++j;
            if (Is(f, j, "{"))
                WalkTable(f, j, *fields, array);
        }

        // Names that hold text ids.
        if (t.kind == Token::Ident && IsTextIdName(t.text)) {
            // "==" is a token of its own, so a comparison does not match any of the forms below.
            // The first step moves past the subscript of "textIds[] = {", after which it reads
            // like a list without one.
            int j = i + 1;
            if (Is(f, j, "[") && f.match[j] > j && Is(f, f.match[j] + 1, "=") && Is(f, f.match[j] + 2, "{"))
                j = f.match[j] + 1;
            if (Is(f, j, "=") && Is(f, j + 1, "{")) {
                for (const Range& e : Elements(f, j + 2, f.match[j + 1]))
                    for (const Range& v : Values(f, e.begin, e.end))
                        Classify(f, v.begin, v.end, false);
            } else if (Is(f, j, "=")) {
                int y = j + 1;
                // The value ends at the first of these marks outside brackets, which also fits a
                // default argument: in "int tipId = 7, int x" it is 7.
                while (y < n && !Is(f, y, ";") && !Is(f, y, ",") && !Is(f, y, ")") && !Is(f, y, "}"))
                    y = (Is(f, y, "(") || Is(f, y, "[") || Is(f, y, "{")) && f.match[y] > y ? f.match[y] + 1 : y + 1;
                for (const Range& v : Values(f, j + 1, y))
                    Classify(f, v.begin, v.end, false);
            } else if (Is(f, j, "{") && f.match[j] > j && i > 0 && f.toks[i - 1].kind == Token::Ident &&
                       !Is(f, i - 1, "return") && !Is(f, i - 1, "else")) {
                for (const Range& e : Elements(f, j + 1, f.match[j]))
                    for (const Range& v : Values(f, e.begin, e.end))
                        Classify(f, v.begin, v.end, false);
            } else if ((Is(f, j, ".") || Is(f, j, "->")) &&
                       (Is(f, j + 1, "push_back") || Is(f, j + 1, "emplace_back") || Is(f, j + 1, "push_front") ||
                        Is(f, j + 1, "insert")) &&
                       Is(f, j + 2, "(") && f.match[j + 2] > j + 2) {
                for (const Range& v : Values(f, j + 3, f.match[j + 2]))
                    Classify(f, v.begin, v.end, false);
            } else if (Is(f, j, ":") && Is(f, j + 1, "{") && f.match[j + 1] > j + 1 && i > 0 &&
                       f.toks[i - 1].kind == Token::Ident) {
                for (const Range& e : Elements(f, j + 2, f.match[j + 1]))
                    for (const Range& v : Values(f, e.begin, e.end))
                        Classify(f, v.begin, v.end, false);
            }
        }

        // Calls.
        if (t.kind != Token::Ident || !Is(f, i + 1, "(") || f.match[i + 1] <= i + 2)
            continue;
        const std::vector<Range> args = Elements(f, i + 2, f.match[i + 1]);
        if (args.empty())
            continue;
        // The call comes with two arguments, or with three when a window handle leads. The control
        // is next to last in both, so it is taken from the end.
        if ((t.text == "SetDlgItemText" || t.text == "SetDlgItemTextW") && (args.size() == 2 || args.size() == 3)) {
            const Range& text = args.back();
            bool given = false;
            for (int x = text.begin; x < text.end && !given; ++x) {
                const std::string& name = f.toks[x].text;
                given = f.toks[x].kind == Token::Ident &&
                        (IsTextIdName(name) || IsWrapperIn(name, f) || name == "GetString" || name == "GetLangText");
            }
            // Recorded only when the text comes from the language table or a text-id name, so a
            // control filled with other text does not count as translated.
            if (given)
                AddTarget(f, args[args.size() - 2].begin, args[args.size() - 2].end);
        }
        const bool member = Is(f, i - 1, ".") || Is(f, i - 1, "->");
        bool lookup = false;
        if (member && (t.text == "GetString" || t.text == "Lookup")) {
            // CLangTable::GetInstance()->GetString(...) or pointer->GetString(...) of a CLangTable*.
            lookup = (Is(f, i - 1, "->") && Is(f, i - 2, ")") && Is(f, i - 4, "GetInstance") &&
                      Is(f, i - 6, "CLangTable")) ||
                     (i >= 2 && f.toks[i - 2].kind == Token::Ident && f.langTablePointers.count(f.toks[i - 2].text));
        } else if (member) {
            // Other calls through an object are not checked against parameter names, since the
            // class of the object is not known here.
            continue;
        } else if (IsWrapperIn(t.text, f)) {
            if (args.size() == 1 && Is(f, args[0].begin, "int"))
                continue;  // the wrapper's own definition
            lookup = true;
        }
        bool insideWrapper = false;
        for (const auto& body : f.wrapperBodies)
            insideWrapper = insideWrapper || (i > body.first && i < body.second);
        if (lookup) {
            if (!insideWrapper) {
                // The first argument of a lookup must be a text id, so values that cannot be told
                // are reported.
                for (const Range& v : Values(f, args[0].begin, args[0].end))
                    Classify(f, v.begin, v.end, true);
            }
            continue;
        }
        auto positions = m_params.find(t.text);
        if (positions == m_params.end())
            continue;
        for (const auto& position : positions->second) {
            // A call may leave out trailing arguments that have defaults, so the position can lie
            // beyond the list.
            if (!InScope(position.second, f) || position.first >= args.size())
                continue;
            const Range& a = args[position.first];
            // A declaration of the function, not a call.
            if (a.end - a.begin >= 2 && f.toks[a.end - 1].kind == Token::Ident &&
                (f.toks[a.end - 2].kind == Token::Ident || Is(f, a.end - 2, "*") || Is(f, a.end - 2, "&")))
                continue;
            // Stays true only if every declaration seen from this file names this position as a
            // text id. With Show(int textId) and Show(int count) both known, Show(n) may mean
            // either, so it is not reported.
            bool strict = true;
            for (const auto& decl : m_decls[t.text]) {
                if ((decl.first == "*" || decl.first == f.stem) && decl.second.size() > position.first)
                    strict = strict && IsTextIdName(decl.second[position.first]);
            }
            for (const Range& v : Values(f, a.begin, a.end))
                Classify(f, v.begin, v.end, strict);
        }
    }
}

// Captions of digits only in dialog and menu templates.
void CTextIdWalk::WalkScript(File& f)
{
    for (const Token& t : f.toks) {
        if (t.kind != Token::String || t.text.size() < 3 || t.text[0] != '"')
            continue;
        // "12" in quotes gives id 12, while "12 px" is an ordinary caption and is skipped.
        const std::string inner = t.text.substr(1, t.text.size() - 2);
        if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string::npos)
            Add(atoi(inner.c_str()), f, t.line);
    }
}

std::string CTextIdWalk::Scope(const std::string& path)
{
    // "plugins/eq/dlg.cpp" gives "plugins/eq", so each folder below these two has its own ids.
    // This keeps equal names or numbers in separate modules apart.
    for (const char* top : {"plugins/", "outside/"}) {
        if (path.rfind(top, 0) == 0) {
            const size_t slash = path.find('/', strlen(top));
            return path.substr(0, slash);
        }
    }
    if (path.rfind("vaultkeep/", 0) == 0)
        return "vaultkeep";
    return "vexra";
}

bool CTextIdWalk::IsVisibleText(const std::string& text)
{
    for (unsigned char c : text) {
        // Any byte from 0x80 up counts as a letter, so text in other scripts is visible text.
        // Digits and punctuation alone, such as "..." or "10 %", are not.
        if (c >= 0x80 || isalpha(c))
            return true;
    }
    return false;
}

bool CTextIdWalk::ResolveId(const File& f, int begin, int end, int& id) const
{
    static const std::map<std::string, int> kWindows = {
        {"IDOK", 1},  {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
        {"IDYES", 6}, {"IDNO", 7},     {"IDCLOSE", 8}, {"IDHELP", 9},  {"IDC_STATIC", -1}};
    bool negative = false;
    // The tokenizer splits "-1" into two tokens, so the sign is taken here. It is accepted before
    // a number only.
    if (end - begin == 2 && Is(f, begin, "-")) {
        negative = true;
        ++begin;
    }
    if (end - begin != 1)
        return false;
    const Token& t = f.toks[begin];
    if (t.kind == Token::Number) {
        const long long v = NumberValue(t.text);
        id = static_cast<int>(negative ? -v : v);
        return true;
    }
    if (t.kind != Token::Ident || negative)
        return false;
    auto windows = kWindows.find(t.text);
    if (windows != kWindows.end()) {
        id = windows->second;
        return true;
    }
    // The headers of the file's own scope come before the general search, since the same control
    // name may have another number elsewhere. id is not written when nothing matches.
    auto scope = m_scopeConstants.find(Scope(f.path));
    if (scope != m_scopeConstants.end()) {
        auto it = scope->second.find(t.text);
        if (it != scope->second.end()) {
            id = it->second;
            return true;
        }
    }
    const std::set<int> values = Constant(f, t.text);
    // With several candidate values there is no telling which one holds, so the name counts as
    // unresolved.
    if (values.size() == 1) {
        id = *values.begin();
        return true;
    }
    return false;
}

void CTextIdWalk::AddTarget(const File& f, int begin, int end)
{
    int id = 0;
    if (ResolveId(f, begin, end, id) && id > 0) {
        // Kept twice: by stem for dialogs whose users are known, and by scope as the fallback in
        // Replaced.
        m_targets[Scope(f.path)].insert(id);
        m_stemTargets[f.stem].insert(id);
    }
}

bool CTextIdWalk::Replaced(const TemplateText& t) const
{
    // Captions have no control id, and controls with -1 cannot be told apart, so neither can be
    // matched to a call.
    if (t.caption || t.control <= 0)
        return false;
    std::set<std::string> users;
    auto named = m_templateUsers.find(t.dialog);
    if (named != m_templateUsers.end())
        users = named->second;
    auto numbered = m_templateNumberUsers.find(t.dialogId);
    if (t.dialogId > 0 && numbered != m_templateNumberUsers.end())
        users.insert(numbered->second.begin(), numbered->second.end());
    // Once any user of the dialog is known, only controls set by those files count. Control
    // numbers repeat between dialogs, so 1001 set by another dialog's code must not count for this
    // one. The scope is asked only when no user was found.
    if (!users.empty()) {
        for (const std::string& stem : users) {
            auto targets = m_stemTargets.find(stem);
            if (targets != m_stemTargets.end() && targets->second.count(t.control))
                return true;
        }
        return false;
    }
    auto targets = m_targets.find(t.scope);
    return targets != m_targets.end() && targets->second.count(t.control) > 0;
}

// Dialog templates: "NAME DIALOG[EX] x, y, cx, cy" ... "CAPTION" ... BEGIN controls END.
void CTextIdWalk::ReadTemplates(File& f)
{
    // Statements whose first argument is the text. EDITTEXT and its like start with the id and
    // carry no text, so they are not listed.
    static const std::set<std::string> kTextFirst = {
        "LTEXT",    "RTEXT",        "CTEXT",       "PUSHBUTTON",      "DEFPUSHBUTTON", "PUSHBOX",    "GROUPBOX",
        "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON", "STATE3",        "AUTO3STATE", "CONTROL"};
    const int n = static_cast<int>(f.toks.size());
    const std::string scope = Scope(f.path);
    auto inner = [](const std::string& quoted) {
        return quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    };
    for (int i = 0; i + 1 < n; ++i) {
        if (!Is(f, i + 1, "DIALOG") && !Is(f, i + 1, "DIALOGEX"))
            continue;
        if (f.toks[i].kind != Token::Ident && f.toks[i].kind != Token::Number)
            continue;
        TemplateText base = {f.path, f.toks[i].line, scope, f.toks[i].text, 0, false, -1, std::string()};
        // On failure the dialog id stays 0, which Replaced treats as no number.
        ResolveId(f, i, i + 1, base.dialogId);
        int j = i + 2;
        while (j < n && !Is(f, j, "BEGIN") && !Is(f, j, "{")) {
            if (Is(f, j, "CAPTION") && j + 1 < n && f.toks[j + 1].kind == Token::String) {
                TemplateText caption = base;
                caption.line = f.toks[j].line;
                caption.caption = true;
                caption.text = inner(f.toks[j + 1].text);
                m_templates.push_back(caption);
            }
            ++j;
        }
        for (++j; j < n && !Is(f, j, "END") && !Is(f, j, "}"); ++j) {
            if (f.toks[j].kind != Token::Ident || !kTextFirst.count(f.toks[j].text) || j + 2 >= n ||
                f.toks[j + 1].kind != Token::String || !Is(f, j + 2, ","))
                continue;
            TemplateText control = base;
            control.line = f.toks[j].line;
            control.text = inner(f.toks[j + 1].text);
            int k = j + 3;
            // The id runs to the next comma, which allows the two tokens of "-1". The line test
            // stops the scan from running into the next statement.
            while (k < n && !Is(f, k, ",") && f.toks[k].line == f.toks[j].line)
                ++k;
            if (!ResolveId(f, j + 3, k, control.control))
                control.control = -1;
            m_templates.push_back(control);
            // The loop's own step then lands on the token at k, so the rest of the statement is
            // scanned but not the id.
            j = k - 1;
        }
        // Resumes the outer search after this dialog, so its body is not searched for another
        // DIALOG.
        i = j;
    }
}
