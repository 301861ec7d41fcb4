#include "basemaploader.h"
#include "geomap.h"
#include "georegistry.h"
#include "mapwindow.h"

namespace {
const wchar_t kBaseMapFile[] = L"geoboard-base.bin";
}

CBaseMapLoader& CBaseMapLoader::Instance()
{
    static CBaseMapLoader loader;
    return loader;
}

CBaseMapLoader::CBaseMapLoader() : m_bStarted(false), m_bComplete(false) {}

std::wstring CBaseMapLoader::DataFolder()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CBaseMapLoader::DataFolder), &module);
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

void CBaseMapLoader::Start()
{
    CAutoLock lock(&m_lock);
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_thread = std::thread([this] { Load(); });
}

void CBaseMapLoader::Wait()
{
    CAutoLock lock(&m_lock);
    if (m_thread.joinable())
        m_thread.join();
}

bool CBaseMapLoader::IsDataFilePresent()
{
    std::wstring path = DataFolder() + kBaseMapFile;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CBaseMapLoader::Load()
{
    m_bComplete.store(true);
    // Maps made before the data was there show it now.
    for (auto& map : CGeoRegistry::Instance().AllMaps()) {
        if (HWND hWnd = map->GetWindow())
            PostMessageW(hWnd, CMapWindow::WM_GB_BASEMAP, 0, 0);
    }
}
