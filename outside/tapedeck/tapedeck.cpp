#include "tapedeck.h"
#include <string>
#include "exportguard.h"
#include "lock.h"
#include "logwriter.h"
#include "recordmanager.h"

// The component's state for the current login. Recording and search of record files come with the
// live sessions and the record search; until then those calls fail cleanly.
namespace {
CLock g_lock;
bool g_bInitialised = false;
intptr_t g_decoder = 0;
std::wstring g_folder;    // absolute, ends with a backslash
std::wstring g_language;

CLogWriter* Log()
{
    static CLogWriter* log = [] {
        CLogWriter* writer = CLogWriter::GetInstance();
        writer->SetModuleName("tapedeck");
        return writer;
    }();
    return log;
}

// The drive recordings go to. The disk manager chooses it once it exists; until then the system drive.
std::wstring ChooseRecordDrive()
{
    wchar_t windows[MAX_PATH] = {};
    if (GetWindowsDirectoryW(windows, MAX_PATH) >= 2 && windows[1] == L':')
        return std::wstring(windows, 2);
    return L"C:";
}

// "\a\b\" with no empty, "." or ".." step and no drive or stream colon.
bool IsSafeRelativeFolder(const std::wstring& folder)
{
    if (folder.empty() || folder.size() > 200 || folder[0] != L'\\' || folder.find(L':') != std::wstring::npos ||
        folder.find(L'/') != std::wstring::npos)
        return false;
    size_t start = 1;
    while (start < folder.size()) {
        size_t end = folder.find(L'\\', start);
        if (end == std::wstring::npos)
            end = folder.size();
        std::wstring step = folder.substr(start, end - start);
        if (step.empty() || step == L"." || step == L"..")
            return false;
        for (wchar_t c : step)
            if (c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
                return false;
        start = end + 1;
    }
    return true;
}

void CreateChain(const std::wstring& folder)
{
    for (size_t i = 3; i < folder.size(); ++i)
        if (folder[i] == L'\\')
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
}

std::string Narrow(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &s[0], bytes, nullptr, nullptr);
    s.resize(strlen(s.c_str()));
    return s;
}
}

extern "C" int __stdcall TAPEDECK_Initialize(intptr_t decoder, const wchar_t* folder, int, int, int)
try {
    std::wstring relative = folder ? folder : L"";
    if (!relative.empty() && relative.back() != L'\\')
        relative += L'\\';
    if (!IsSafeRelativeFolder(relative)) {
        Log()->Write(3, "TAPEDECK_Initialize refused a folder outside the recording drive");
        return 1;
    }
    std::wstring absolute = ChooseRecordDrive() + relative;
    CreateChain(absolute);
    {
        CAutoLock guard(&g_lock);
        bool again = g_bInitialised;
        g_bInitialised = true;
        g_decoder = decoder;
        g_folder = absolute;
        Log()->Write(2, "TAPEDECK_Initialize%s %s", again ? " (again)" : "", Narrow(absolute).c_str());
    }
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_UnInitialize(void)
try {
    CRecordManagerWnd::Close();
    CAutoLock guard(&g_lock);
    Log()->Write(2, g_bInitialised ? "TAPEDECK_UnInitialize" : "TAPEDECK_UnInitialize (not initialised)");
    g_bInitialised = false;
    g_decoder = 0;
    g_folder.clear();
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetLanguage(const wchar_t* language)
try {
    CAutoLock guard(&g_lock);
    g_language = language ? std::wstring(language).substr(0, 64) : std::wstring();
    Log()->Write(2, "TAPEDECK_SetLanguage %s", Narrow(g_language).c_str());
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_ManageRec(HWND parent, int*)
try {
    std::wstring folder, language;
    {
        CAutoLock guard(&g_lock);
        if (!g_bInitialised)
            return 1;
        folder = g_folder;
        language = g_language;
    }
    return CRecordManagerWnd::Show(parent, folder, language) ? 0 : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_OpenRecHandle(const wchar_t*, int, int, int, void** handle)
try {
    if (handle)
        *handle = nullptr;
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetRecMsgCB(void*, void*, TapedeckRecMsgCB)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_InputRecData(void*, const void*, int, int, uint32_t, uint32_t)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_GetFileName(void*, wchar_t* name)
try {
    if (name)
        name[0] = 0;
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_CloseRecHandle(void*)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_OpenSearchHandle(void** handle)
try {
    if (handle)
        *handle = nullptr;
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetSearchMsgCB(void*, void*, TapedeckSearchMsgCB)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetSearchDataCB(void*, void*, TapedeckSearchDataCB)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_StartSearch(void*, const wchar_t*, int, int, int, int, int, int, int)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_StopSearch(void*)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_CloseSearchHandle(void*)
try {
    return 1;
}
VX_EXPORT_CATCH(1)
