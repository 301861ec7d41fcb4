#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The tags of the tip dialect the drawer acts on.
enum HtmlTagId {
    TagBold = 1,
    TagItalic = 2,
    TagUnderline = 3,
    TagStrikeout = 4,
    TagFont = 5,
    TagHr = 6,
    TagBr = 7,
    TagTab = 8,
    TagLeft = 9,
    TagCenter = 10,
    TagRight = 11,
    TagJustify = 12,
    TagBaseline = 13,
    TagTop = 14,
    TagVCenter = 15,
    TagBottom = 16,
    TagBmp = 17,
    TagIcon = 18,
    TagImageList = 19,
    TagString = 20,
    TagSheetRule = 21,
    TagSpan = 22,
    TagLink = 23,
};

// The tip dialect's words: its tags by name, its character entities, and the walk over a text's
// tokens, attributes and nested elements. Built once per drawer; the walks hold no state.
class CHtmlTokenizer {
public:
    CHtmlTokenizer();

    // The tag's id (0: not a tag of the dialect) and the name its style is saved under (empty: a
    // tag that draws rather than styles); a leading "/" is taken off tag and sets bClosing.
    int GetTagId(std::wstring& tag, std::wstring& registeredName, BOOL& bClosing) const;
    // Replaces the entities; with bNewLine line breaks and tabs become br and t tags; carriage
    // returns go.
    void ReplaceSpecialChars(std::wstring& text, BOOL bNewLine) const;

    // From pos, the text run before the next tag (a doubled "<" gives one literal "<"), the tag's
    // name and its attribute text; returns where the next token starts.
    static size_t GetNextToken(const std::wstring& text, size_t pos, std::wstring& run, std::wstring& tag,
                               std::wstring& attributes);
    // The next attribute of an attribute text from pos; returns where the one after starts, or npos
    // when there is none.
    static size_t GetNextAttribute(const std::wstring& text, size_t pos, std::wstring& name, std::wstring& value);
    // The next tag at or after from that is not written as literal text ("<<tag").
    static size_t FindTag(const std::wstring& text, LPCWSTR tag, size_t from);
    // Where the element that began before from ends: a table at its matching "</table", anything
    // else at its first close tag outside nested tables; the text's end when none follows.
    static size_t FindMatchingEnd(const std::wstring& text, LPCWSTR open, LPCWSTR close, size_t from);

private:
    struct TagInfo {
        int nId;
        std::wstring strName;
    };

    void AddTag(LPCWSTR name, int nId, LPCWSTR registeredName);
    void AddEntity(LPCWSTR name, LPCWSTR replacement);
    void SetTableOfTags();
    void SetTableOfEntities();

    std::map<std::wstring, TagInfo> m_tags;
    std::vector<std::pair<std::wstring, std::wstring>> m_entities;
};
