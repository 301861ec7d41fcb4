#pragma once
#include <string>

// The component's own texts (tool tips) from the host's language file: "Language\<name>" beside the
// component, named by MAP_InitLangague, section STRING, one id=text a line. Any thread.
namespace GeoTexts {
// A name with a path separator, "..", a drive or control characters is refused (the file stays).
bool SetLanguage(const std::wstring& name);
// The file itself (tests); empty: none.
void SetLanguageFile(const std::wstring& path);
// The text of `id` in the file, else `fallback` (no language given or the file lacks it).
std::wstring Text(int id, const wchar_t* fallback);
}  // namespace GeoTexts
