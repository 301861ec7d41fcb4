/*
 * Finds the module through the address of one of its own functions and cuts that module's file
 * path after the last slash to get the folder.
 */
#include "geomodule.h"

HINSTANCE GeoboardModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&GeoboardModule), &module);
    return module;
}

std::wstring GeoboardFolder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(GeoboardModule(), path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so it counts as not found.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}
