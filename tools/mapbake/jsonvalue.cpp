/*
 * Parses JSON text into a tree of CJsonValue and looks up members in it. Parse hands the text to
 * CJsonParser, whose Value picks a method by the first character; Array and Object call Value
 * again for their contents. The methods share one position that only moves forward, and a false
 * result passes straight up to Document, which reports the byte reached. There is no backtracking,
 * so after a failure the parser and the partly filled tree are not to be used further.
 */
#include "jsonvalue.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

class CJsonParser {
public:
    // Keeps a reference, so the text must outlive the parser.
    CJsonParser(const std::string& text) : m_text(text), m_nPos(0) {}

    bool Document(CJsonValue& root, std::string& error)
    {
        // Blanks after the root are skipped before the end is checked, so a final newline is
        // accepted but a second value is not.
        if (!Value(root, 0) || (SkipBlanks(), m_nPos != m_text.size())) {
            error = "JSON fault at byte " + std::to_string(m_nPos);
            return false;
        }
        return true;
    }

private:
    // Deep enough for any TopoJSON; bounds the recursion on hostile input.
    static constexpr int kMaxDepth = 64;

    void SkipBlanks()
    {
        while (m_nPos < m_text.size()) {
            char c = m_text[m_nPos];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                break;
            ++m_nPos;
        }
    }

    bool Take(char c)
    {
        SkipBlanks();
        if (m_nPos < m_text.size() && m_text[m_nPos] == c) {
            ++m_nPos;
            return true;
        }
        return false;
    }

    // Does not look at what follows the word: in "truex" the word matches, and the caller then
    // fails on the x.
    bool Literal(const char* word)
    {
        size_t n = strlen(word);
        if (m_text.compare(m_nPos, n, word) != 0)
            return false;
        m_nPos += n;
        return true;
    }

    bool Value(CJsonValue& out, int depth)
    {
        // The root has depth 0 and each array or object adds one, so values at depth 64 pass and
        // those at 65 fail.
        if (depth > kMaxDepth)
            return false;
        SkipBlanks();
        if (m_nPos >= m_text.size())
            return false;
        char c = m_text[m_nPos];
        if (c == '{')
            return Object(out, depth);
        if (c == '[')
            return Array(out, depth);
        if (c == '"') {
            out.m_type = CJsonValue::kString;
            return String(out.m_strText);
        }
        if (c == 't' || c == 'f') {
            out.m_type = CJsonValue::kBool;
            // A bool is kept in the number field as 1 or 0.
            out.m_dNumber = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.m_type = CJsonValue::kNull;
            return Literal("null");
        }
        return Number(out);
    }

    bool Number(CJsonValue& out)
    {
        const char* start = m_text.c_str() + m_nPos;
        // The first character is checked because strtod alone would also take leading blanks, a
        // plus sign or words such as nan.
        if (!(*start == '-' || (*start >= '0' && *start <= '9')))
            return false;
        char* end = nullptr;
        out.m_dNumber = strtod(start, &end);
        if (end == start)
            return false;
        out.m_type = CJsonValue::kNumber;
        m_nPos += end - start;
        return true;
    }

    // The lead byte tells the length and each later byte carries six bits: E9 becomes C3 A9, and
    // 1F600 becomes F0 9F 98 80.
    static void AppendUtf8(std::string& s, unsigned code)
    {
        if (code < 0x80) {
            s += static_cast<char>(code);
        } else if (code < 0x800) {
            s += static_cast<char>(0xC0 | (code >> 6));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            s += static_cast<char>(0xE0 | (code >> 12));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (code >> 18));
            s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Hex4(unsigned& code)
    {
        // Checked once up front, so the loop can't run past the end of the text.
        if (m_nPos + 4 > m_text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_nPos++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= c - '0';
            else if (c >= 'a' && c <= 'f')
                code |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                code |= c - 'A' + 10;
            else
                return false;
        }
        return true;
    }

    // Expects the position on the opening quote. Bytes other than escapes are copied as they are,
    // so UTF-8 passes through; text that ends before the closing quote fails.
    bool String(std::string& out)
    {
        ++m_nPos;  // the opening quote
        out.clear();
        while (m_nPos < m_text.size()) {
            char c = m_text[m_nPos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_nPos >= m_text.size())
                return false;
            char e = m_text[m_nPos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code;
                if (!Hex4(code))
                    return false;
                // Characters above FFFF come as two escapes, each carrying ten bits: D83D DE00
                // gives 10000 + F400 + 200 = 1F600, in hex. A high half followed by an escape that
                // isn't a low half is an error.
                if (code >= 0xD800 && code < 0xDC00 && m_text.compare(m_nPos, 2, "\\u") == 0) {
                    m_nPos += 2;
                    unsigned low;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool Array(CJsonValue& out, int depth)
    {
        ++m_nPos;
        out.m_type = CJsonValue::kArray;
        // The empty array is handled first because the loop wants a value after each comma, which
        // also makes "[1,]" an error.
        if (Take(']'))
            return true;
        do {
            out.m_vecItems.emplace_back();
            // The item is filled in place. Deeper calls grow only the item's own vectors, so the
            // reference stays valid.
            if (!Value(out.m_vecItems.back(), depth + 1))
                return false;
        } while (Take(','));
        return Take(']');
    }

    bool Object(CJsonValue& out, int depth)
    {
        ++m_nPos;
        out.m_type = CJsonValue::kObject;
        if (Take('}'))
            return true;
        do {
            SkipBlanks();
            if (m_nPos >= m_text.size() || m_text[m_nPos] != '"')
                return false;
            // Keys and items grow in step: key i belongs to item i, and Find relies on that.
            out.m_vecKeys.emplace_back();
            if (!String(out.m_vecKeys.back()) || !Take(':'))
                return false;
            out.m_vecItems.emplace_back();
            if (!Value(out.m_vecItems.back(), depth + 1))
                return false;
        } while (Take(','));
        return Take('}');
    }

    const std::string& m_text;
    size_t m_nPos;
};

bool CJsonValue::Parse(const std::string& text, CJsonValue& root, std::string& error)
{
    // The parser appends to the value it is given, so old contents must go first.
    root = CJsonValue();
    return CJsonParser(text).Document(root, error);
}

bool CJsonValue::ParseFile(const std::string& path, CJsonValue& root, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    // Streaming an empty file sets the fail bit, so it is reported as unreadable too.
    if (!in || !(buffer << in.rdbuf())) {
        error = "cannot read " + path;
        return false;
    }
    if (!Parse(buffer.str(), root, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// A linear search in file order, so the first of two equal keys wins. The pointer leads into this
// value and holds only while the value lives unchanged.
const CJsonValue* CJsonValue::Find(const char* key) const
{
    if (m_type != kObject)
        return nullptr;
    for (size_t i = 0; i < m_vecKeys.size(); ++i) {
        if (m_vecKeys[i] == key)
            return &m_vecItems[i];
    }
    return nullptr;
}

// A member of another type counts as missing: a number under the key gives the fallback, not its
// digits.
std::string CJsonValue::StringOf(const char* key, const std::string& fallback) const
{
    const CJsonValue* value = Find(key);
    return value && value->m_type == kString ? value->m_strText : fallback;
}
