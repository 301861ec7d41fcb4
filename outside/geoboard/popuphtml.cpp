/*
 * Turns popup text into lines of styled runs. Parse walks the string once, gathers characters in a
 * buffer and flushes them as a run before a mark changes the style, so each run carries the bold
 * state and colour its text was read under. Marks are recognised in lower case with white space
 * removed, while attribute values come from the original text. Lines calls Parse and then decides
 * whether the title goes above the result, replaces it or is left out.
 */
#include "popuphtml.h"
#include <windows.h>
#include <cwctype>

namespace {
// Converts character by character, so the length stays the same. Attribute depends on this: it
// finds a position in the lower-case copy and reads the value at that position in the original.
std::wstring Lower(const std::wstring& text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    return lower;
}

// Lets Parse compare a mark however it is spaced: "<span class ='b'>" becomes "<spanclass='b'>".
std::wstring Squeeze(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (!iswspace(c))
            out += c;
    }
    return out;
}

// The value of attribute `name` in a mark, quoted or not.
bool Attribute(const std::wstring& tag, const wchar_t* name, std::wstring& value)
{
    std::wstring lower = Lower(tag);
    // The leading space keeps "width" from matching inside "maxwidth". `name` must be given in
    // lower case.
    std::wstring key = std::wstring(L" ") + name;
    size_t at = lower.find(key);
    if (at == std::wstring::npos)
        return false;
    at += key.size();
    while (at < tag.size() && iswspace(tag[at]))
        ++at;
    if (at >= tag.size() || tag[at] != L'=')
        return false;
    ++at;
    while (at < tag.size() && iswspace(tag[at]))
        ++at;
    if (at >= tag.size())
        return false;
    wchar_t quote = tag[at];
    size_t end;
    if (quote == L'"' || quote == L'\'') {
        end = tag.find(quote, at + 1);
        if (end == std::wstring::npos)
            return false;
        value = tag.substr(at + 1, end - at - 1);
    } else {
        end = at;
        // Stopping at "/" keeps the end of "<img src=a.png/>" out of the value.
        while (end < tag.size() && !iswspace(tag[end]) && tag[end] != L'>' && tag[end] != L'/')
            ++end;
        value = tag.substr(at, end - at);
    }
    return true;
}

// Accepts exactly six hex digits with or without "#", and leaves `colour` untouched on failure.
// "#FF8000" gives 0xFF8000.
bool HexColour(const std::wstring& text, uint32_t& colour)
{
    std::wstring digits = text;
    if (!digits.empty() && digits[0] == L'#')
        digits.erase(0, 1);
    if (digits.size() != 6)
        return false;
    uint32_t value = 0;
    for (wchar_t c : digits) {
        if (!iswxdigit(c))
            return false;
        c = static_cast<wchar_t>(towlower(c));
        value = value * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : c - L'a' + 10);
    }
    colour = value;
    return true;
}

int Number(const std::wstring& tag, const wchar_t* name)
{
    std::wstring value;
    if (!Attribute(tag, name, value))
        return 0;
    int n = _wtoi(value.c_str());
    // 0 stands for a missing, unreadable or out-of-range number. _wtoi stops at the first
    // non-digit, so "120px" gives 120.
    return n > 0 && n <= 1024 ? n : 0;
}

struct CEntity {
    const wchar_t* name;
    wchar_t character;
};
const CEntity kEntities[] = {{L"&lt;", L'<'},   {L"&gt;", L'>'},    {L"&amp;", L'&'},  {L"&quot;", L'"'},
                             {L"&#39;", L'\''}, {L"&apos;", L'\''}, {L"&nbsp;", L' '}, {L"&#34;", L'"'}};
}  // namespace

bool CPopupHtml::IsLocalFile(const std::wstring& path)
{
    // These text checks come before the file system is asked, so a URL or a share path never
    // reaches GetFileAttributesW.
    if (path.empty() || path.size() >= MAX_PATH || path.find(L"://") != std::wstring::npos)
        return false;
    if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/'))
        return false;  // a share on another machine
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<CPopupLine> CPopupHtml::Parse(const std::wstring& html)
{
    // One line exists from the start, so lines.back() is valid throughout. The colour stack
    // likewise keeps its first entry.
    std::vector<CPopupLine> lines(1);
    bool bold = false;
    std::vector<uint32_t> colours{0x202020};
    std::wstring text;
    // Must run before `bold`, `colours` or the current line changes, or the gathered text would
    // take the new style or land on the wrong line. The swap leaves `text` empty for the next run.
    auto flush = [&] {
        if (text.empty())
            return;
        CPopupRun run;
        run.text.swap(text);
        run.bold = bold;
        run.colour = colours.back();
        lines.back().runs.push_back(std::move(run));
    };
    size_t i = 0;
    while (i < html.size()) {
        wchar_t c = html[i];
        if (c == L'&') {
            bool matched = false;
            for (const CEntity& e : kEntities) {
                size_t n = wcslen(e.name);
                // The decoded character goes straight into the text and is not read again, so
                // "&lt;br&gt;" shows as "<br>" and starts no new line.
                if (html.compare(i, n, e.name) == 0) {
                    text += e.character;
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                text += c;
                ++i;
            }
            continue;
        }
        if (c != L'<') {
            // Line breaks in the source are dropped; only a br mark starts a line.
            if (c != L'\r' && c != L'\n')
                text += c;
            ++i;
            continue;
        }
        size_t close = html.find(L'>', i);
        // With no ">" left there can be no further mark, so the rest is taken as it stands,
        // entities included.
        if (close == std::wstring::npos) {
            text += html.substr(i);
            break;
        }
        std::wstring tag = html.substr(i, close - i + 1);
        std::wstring squeezed = Lower(Squeeze(tag));
        bool known = true;
        uint32_t colour = 0;
        std::wstring value;
        if (squeezed == L"<spanclass='b'>" || squeezed == L"<spanclass=\"b\">") {
            flush();
            bold = true;
        } else if (squeezed == L"</span>") {
            flush();
            // Bold is a flag, not a stack: one closing span ends it however many were opened.
            bold = false;
        } else if (squeezed == L"<br/>" || squeezed == L"<br>") {
            flush();
            lines.emplace_back();
        } else if (squeezed.compare(0, 5, L"<font") == 0 && Attribute(tag, L"color", value) &&
                   HexColour(value, colour)) {
            flush();
            colours.push_back(colour);
        } else if (squeezed == L"</font>") {
            flush();
            // A surplus closing font mark is swallowed without removing the default colour.
            if (colours.size() > 1)
                colours.pop_back();
        } else if (squeezed.compare(0, 4, L"<img") == 0 && Attribute(tag, L"src", value) && IsLocalFile(value)) {
            flush();
            CPopupRun run;
            run.image = value;
            run.imageWidth = Number(tag, L"width");
            run.imageHeight = Number(tag, L"height");
            lines.back().runs.push_back(std::move(run));
        } else {
            known = false;
        }
        if (known) {
            i = close + 1;
        } else {
            // Shown as written: a "<" that starts no mark of ours is text.
            text += c;
            // Only the "<" is consumed, so scanning resumes right behind it. In "a < b<br>" the
            // first "<" pairs with the final ">" and is no known mark, yet the "<br>" inside is
            // still found.
            ++i;
        }
    }
    flush();
    // Trailing blank lines go, blank lines in between stay, and one line remains even for empty
    // input.
    while (lines.size() > 1 && lines.back().runs.empty())
        lines.pop_back();
    return lines;
}

std::vector<CPopupLine> CPopupHtml::Lines(const std::wstring& html, const std::wstring& title, bool titleFirst)
{
    std::vector<CPopupLine> lines = Parse(html);
    const bool empty = lines.empty() || (lines.size() == 1 && lines[0].runs.empty());
    if (title.empty() || (!titleFirst && !empty))
        return lines;
    CPopupRun run;
    run.text = title;
    run.bold = true;
    // Replacing the blank line rather than inserting above it avoids an empty row under the title.
    if (empty)
        lines.assign(1, CPopupLine());
    else
        lines.insert(lines.begin(), CPopupLine());
    lines[0].runs.push_back(run);
    return lines;
}
