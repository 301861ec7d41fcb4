// The tip dialect's tables of tags and entities and its token walks.
#include "htmltokenizer.h"
#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {
const std::wstring::size_type npos = std::wstring::npos;
}  // namespace

CHtmlTokenizer::CHtmlTokenizer()
{
    SetTableOfTags();
    SetTableOfEntities();
}

// A null registeredName is stored as an empty one, the mark of a tag that draws something. Adding
// a name twice replaces the earlier entry.
void CHtmlTokenizer::AddTag(LPCWSTR name, int nId, LPCWSTR registeredName)
{
    m_tags[name] = TagInfo{nId, registeredName ? registeredName : L""};
}

void CHtmlTokenizer::SetTableOfTags()
{
    AddTag(L"b", TagBold, L"bold");
    // Aliases share both id and saved name, so a style opened with one can be closed with the
    // other.
    AddTag(L"i", TagItalic, L"italic");
    AddTag(L"em", TagItalic, L"italic");
    AddTag(L"u", TagUnderline, L"underline");
    AddTag(L"s", TagStrikeout, L"strikeout");
    AddTag(L"strike", TagStrikeout, L"strikeout");
    AddTag(L"font", TagFont, L"font");
    AddTag(L"hr", TagHr, nullptr);
    AddTag(L"br", TagBr, nullptr);
    AddTag(L"t", TagTab, nullptr);
    AddTag(L"left", TagLeft, L"left");
    AddTag(L"center", TagCenter, L"center");
    AddTag(L"right", TagRight, L"right");
    AddTag(L"justify", TagJustify, L"justify");
    AddTag(L"baseline", TagBaseline, L"baseline");
    AddTag(L"top", TagTop, L"top");
    AddTag(L"vcenter", TagVCenter, L"vcenter");
    AddTag(L"middle", TagVCenter, L"vcenter");
    AddTag(L"bottom", TagBottom, L"vcenter");
    AddTag(L"bmp", TagBmp, nullptr);
    AddTag(L"icon", TagIcon, nullptr);
    AddTag(L"ilst", TagImageList, nullptr);
    AddTag(L"string", TagString, nullptr);
    // These tags share one id and are told apart by their registered name, which is the tag's own
    // name.
    for (LPCWSTR rule :
         {L"body", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"code", L"pre", L"big", L"small", L"sub", L"sup"})
        AddTag(rule, TagSheetRule, rule);
    AddTag(L"span", TagSpan, L"span");
    AddTag(L"a", TagLink, L"link");
}

void CHtmlTokenizer::AddEntity(LPCWSTR name, LPCWSTR replacement) { m_entities.emplace_back(name, replacement); }

void CHtmlTokenizer::SetTableOfEntities()
{
    AddEntity(L"&amp;", L"&");
    AddEntity(L"&bull;", L"\x2022");
    AddEntity(L"&copy;", L"\x00A9");
    AddEntity(L"&euro;", L"\x20AC");
    AddEntity(L"&gt;", L">");
    AddEntity(L"&iquest;", L"\x00BF");
    // Doubled on purpose: GetNextToken reads "<<" as one literal "<" and FindTag passes over it.
    // "&lt;b&gt;" thus becomes "<<b>" and shows as "<b>" instead of turning on bold.
    AddEntity(L"&lt;", L"<<");
    AddEntity(L"&nbsp;", L" ");
    AddEntity(L"&para;", L"\x00B6");
    AddEntity(L"&pound;", L"\x00A3");
    AddEntity(L"&quot;", L"\"");
    AddEntity(L"&reg;", L"\x00AE");
    AddEntity(L"&trade;", L"\x2122");
}

// Changes tag itself by taking off the slash, so the caller is left with the bare name. The lookup
// is exact, case included; an unknown name clears registeredName, so no name from an earlier call
// lingers.
int CHtmlTokenizer::GetTagId(std::wstring& tag, std::wstring& registeredName, BOOL& bClosing) const
{
    bClosing = FALSE;
    if (!tag.empty() && tag[0] == L'/') {
        bClosing = TRUE;
        tag.erase(0, 1);
    }
    auto it = m_tags.find(tag);
    if (it == m_tags.end()) {
        registeredName.clear();
        return 0;
    }
    registeredName = it->second.strName;
    return it->second.nId;
}

void CHtmlTokenizer::ReplaceSpecialChars(std::wstring& text, BOOL bNewLine) const
{
    for (const auto& entity : m_entities) {
        size_t pos = 0;
        while ((pos = text.find(entity.first, pos)) != npos) {
            text.replace(pos, entity.first.size(), entity.second);
            // Steps over the replacement so that the search for the same entity does not read its
            // own output again.
            pos += entity.second.size();
        }
    }
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Dropping the carriage return makes a CR LF pair one break. Without bNewLine, line feeds
        // and tabs vanish too, with no space in their place.
        if (c == L'\r')
            continue;
        if (c == L'\n') {
            if (bNewLine)
                out += L"<br>";
        } else if (c == L'\t') {
            if (bNewLine)
                out += L"<t>";
        } else {
            out += c;
        }
    }
    text.swap(out);
}

// pos must not be past the end of text, or substr throws. The returned position can be one past
// the end, after a final "<", so callers test it against the size before calling again.
size_t CHtmlTokenizer::GetNextToken(const std::wstring& text, size_t pos, std::wstring& run, std::wstring& tag,
                                    std::wstring& attributes)
{
    run.clear();
    tag.clear();
    attributes.clear();
    size_t lt = text.find(L'<', pos);
    if (lt == npos) {
        run = text.substr(pos);
        return text.size();
    }
    run = text.substr(pos, lt - pos);
    // A doubled "<", or one that ends the text, is literal. The run ends there with an empty tag,
    // and the text after it comes with the next call.
    if (lt + 1 >= text.size() || text[lt + 1] == L'<') {
        run += L'<';
        return lt + 2;
    }
    size_t gt = text.find(L'>', lt + 1);
    // An unclosed "<" or an empty "<>" is no tag: the "<" is dropped and what follows is read as
    // text. "5<6" gives the runs "5" and "6".
    if (gt == npos || gt == lt + 1)
        return lt + 1;
    std::wstring tagText = text.substr(lt + 1, gt - lt - 1);
    // An equals sign ends the name too, so "<t=3>" gives the tag "t" and the attribute text "=3",
    // from which GetNextAttribute reads "3" as a name without a value.
    size_t split = tagText.find_first_of(L" =");
    if (split == npos) {
        tag = tagText;
    } else {
        tag = tagText.substr(0, split);
        size_t start = tagText.find_first_not_of(L' ', split);
        if (start != npos)
            attributes = tagText.substr(start);
    }
    return gt + 1;
}

// From "width=50 align=center" the first call gives width and 50 and returns 9, where align
// starts. A name without "=" leaves value empty. Only a text with no further name gives npos; the
// last attribute returns the text's size or one more.
size_t CHtmlTokenizer::GetNextAttribute(const std::wstring& text, size_t pos, std::wstring& name, std::wstring& value)
{
    name.clear();
    value.clear();
    while (pos < text.size() && !(iswalnum(text[pos]) || text[pos] == L'.'))
        ++pos;
    if (pos >= text.size())
        return npos;
    size_t end = text.find_first_of(L" =", pos);
    if (end == npos)
        end = text.size();
    name = text.substr(pos, end - pos);
    pos = end;
    while (pos < text.size() && text[pos] == L' ')
        ++pos;
    if (pos < text.size() && text[pos] == L'=') {
        while (pos < text.size() && (text[pos] == L' ' || text[pos] == L'='))
            ++pos;
        if (pos >= text.size())
            return pos;
        if (text[pos] == L'"' || text[pos] == L'\'') {
            // The closing quote must be of the same kind as the opening one, so the other kind may
            // stand inside the value. A quote left open takes the rest of the text.
            size_t close = text.find(text[pos], pos + 1);
            if (close == npos)
                close = text.size();
            value = text.substr(pos + 1, close - pos - 1);
            pos = close;
        } else {
            size_t close = text.find(L' ', pos);
            if (close == npos)
                close = text.size();
            value = text.substr(pos, close - pos);
            pos = close;
        }
        return pos + 1;
    }
    return pos;
}

// Matches by prefix, so tags are passed without ">" and are found with or without attributes.
size_t CHtmlTokenizer::FindTag(const std::wstring& text, LPCWSTR tag, size_t from)
{
    for (size_t p = text.find(tag, from); p != npos; p = text.find(tag, p + 1))
        if (p == 0 || text[p - 1] != L'<')
            return p;
    return npos;
}

size_t CHtmlTokenizer::FindMatchingEnd(const std::wstring& text, LPCWSTR open, LPCWSTR close, size_t from)
{
    const bool tables = wcscmp(open, L"<table") == 0;
    const size_t closeLen = wcslen(close);
    // The caller starts behind the opening tag, so for a table that tag already counts as one open
    // level. For other elements the depth counts only tables nested inside them.
    int depth = tables ? 1 : 0;
    size_t pos = from;
    // Each search is redone only once the walk has passed what it found.
    size_t t = FindTag(text, L"<table", pos);
    size_t c = FindTag(text, L"</table", pos);
    size_t e = tables ? npos : FindTag(text, close, pos);
    while (pos < text.size()) {
        if (t != npos && t < pos)
            t = FindTag(text, L"<table", pos);
        if (c != npos && c < pos)
            c = FindTag(text, L"</table", pos);
        if (e != npos && e < pos)
            e = FindTag(text, close, pos);
        const size_t next = std::min(t, std::min(c, e));
        // Has to come before the comparison with e: for tables e is npos throughout and would
        // match an empty search.
        if (next == npos)
            break;
        if (next == e) {
            // A close tag inside a nested table belongs to that table's own rows or cells and is
            // passed over.
            if (depth == 0)
                return e;
            pos = e + closeLen;
        } else if (next == t) {
            ++depth;
            pos = t + 6;
        } else {
            // A stray "</table" outside any nested table leaves the depth at 0, so the element's
            // own close tag is still recognised after it.
            if (depth > 0)
                --depth;
            if (tables && depth == 0)
                return c;
            pos = c + 7;
        }
    }
    return text.size();
}
