#include "safename.h"
#include <cwctype>

namespace {
bool IsReservedDeviceName(const std::wstring& name)
{
    // The device name counts with any extension ("NUL.txt" is NUL).
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (auto& c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* n : kNames)
        if (stem == n)
            return true;
    if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) && stem[3] >= L'0' &&
        stem[3] <= L'9')
        return true;
    return false;
}
}

std::wstring MakeSafeFolderName(const std::wstring& name)
{
    std::wstring result;
    result.reserve(name.size());
    for (wchar_t c : name) {
        bool bad = c < 32 || c == 127 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
                   c == L'<' || c == L'>' || c == L'|';
        result.push_back(bad ? L'_' : c);
    }
    // Windows drops trailing dots and spaces, so "a." and "a" would be one folder and ".." the parent.
    for (size_t i = result.size(); i > 0 && (result[i - 1] == L'.' || result[i - 1] == L' '); --i)
        result[i - 1] = L'_';
    if (result.empty())
        result = L"_";
    if (IsReservedDeviceName(result))
        result.insert(result.begin(), L'_');
    return result;
}
