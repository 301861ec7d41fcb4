#pragma once
#include <map>
#include <set>
#include <string>
#include "lock.h"

// Every visible text by numeric id from the current language file (section "STRING"), cached.
// Any thread may look up; the first GetInstance happens on the main thread during start-up.
class CLangTable {
public:
    // The log level of the missing-text line (the writer's default level writes it).
    static constexpr int kMissingLogLevel = 2;

    static CLangTable* GetInstance();
    static void ReleaseInstance();

    CLangTable() = default;
    virtual ~CLangTable() = default;

    // False when the path is the current one or the file cannot be opened (the old file stays).
    bool SetLanguageFile(const wchar_t* path);
    // The text of the id, empty when the file has none.
    std::wstring GetString(int id);
    // True and the text when found; false leaves `text` unchanged. Empty values are not cached.
    // An id the current file has no text for is logged once per file, naming the id: a blank
    // label in the window is then traceable to the missing line.
    bool Lookup(int id, std::wstring& text);

    std::wstring GetLanguageFile();

private:
    CLock m_lock;
    std::wstring m_path;
    std::map<int, std::wstring> m_cache;
    std::set<int> m_missing;
};
