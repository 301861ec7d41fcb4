#include "tapedeck.h"
#include <map>
#include <memory>
#include <string>
#include "exportguard.h"
#include "lock.h"
#include "logwriter.h"
#include "recordmanagerwnd.h"
#include "taperecorder.h"
#include "tapesearch.h"
#include "tapevault.h"
#include "safename.h"

// The component's state for the current login.
namespace {
CLock g_lock;
bool g_bInitialised = false;
intptr_t g_decoder = 0;
std::wstring g_folder;  // the login's folder below each drive's root, "\vexra\<login>\"
std::wstring g_language;
// Never destroyed: recordings still open at process exit are not joined from the loader's detach, when
// their threads are gone already (UnInitialize finishes them in order).
std::map<uint32_t, std::shared_ptr<CTapeRecorder>>& g_recorders =
    *new std::map<uint32_t, std::shared_ptr<CTapeRecorder>>;
uint32_t g_nNextRecId = 1;

CLogWriter* Log()
{
    static CLogWriter* log = [] {
        CLogWriter* writer = CLogWriter::GetInstance();
        writer->SetModuleName("tapedeck");
        return writer;
    }();
    return log;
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
    std::wstring language;
    {
        CAutoLock guard(&g_lock);
        language = g_language;
    }
    // Without the disk manager no recording has a drive: the login is refused rather than recorded
    // where nothing watches the space.
    std::string failure;
    if (!CTapeVault::Open(language, &failure)) {
        Log()->Write(3, "TAPEDECK_Initialize failed: %s", failure.c_str());
        return 1;
    }
    if (wchar_t drive = CTapeVault::ChooseDrive())
        CreateChain(std::wstring(1, drive) + L":" + relative);
    {
        CAutoLock guard(&g_lock);
        bool again = g_bInitialised;
        g_bInitialised = true;
        g_decoder = decoder;
        g_folder = relative;
        Log()->Write(2, "TAPEDECK_Initialize%s %s", again ? " (again)" : "", Narrow(relative).c_str());
    }
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_UnInitialize(void)
try {
    CRecordManagerWnd::Close();
    // Open recordings are finished (what they queued is written); their handles are gone after this.
    std::map<uint32_t, std::shared_ptr<CTapeRecorder>> open;
    {
        CAutoLock guard(&g_lock);
        open.swap(g_recorders);
    }
    open.clear();
    CAutoLock guard(&g_lock);
    Log()->Write(2, g_bInitialised ? "TAPEDECK_UnInitialize" : "TAPEDECK_UnInitialize (not initialised)");
    g_bInitialised = false;
    g_decoder = 0;
    g_folder.clear();
    CTapeVault::Close();
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetLanguage(const wchar_t* language)
try {
    CAutoLock guard(&g_lock);
    g_language = language ? std::wstring(language).substr(0, 64) : std::wstring();
    Log()->Write(2, "TAPEDECK_SetLanguage %s", Narrow(g_language).c_str());
    CTapeVault::SetLanguage(g_language);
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

// Record handles are small ids; the map holds each recording until its handle is closed.
namespace {
std::shared_ptr<CTapeRecorder> FindRecorder(void* handle)
{
    CAutoLock guard(&g_lock);
    auto it = g_recorders.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    return it == g_recorders.end() ? nullptr : it->second;
}
}

extern "C" int __stdcall TAPEDECK_OpenRecHandle(const wchar_t* devIdno, int devId, int channel, int recordKind,
                                                void** handle)
try {
    if (!handle)
        return 1;
    *handle = nullptr;
    std::wstring idno = devIdno ? std::wstring(devIdno).substr(0, 63) : std::wstring();
    if (idno.empty() || channel < 0)
        return 1;
    CAutoLock guard(&g_lock);
    if (!g_bInitialised)
        return 1;
    // The device number comes from the server: made safe before it names a folder.
    std::wstring folder = g_folder + MakeSafeFolderName(idno) + L"\\";
    uint32_t id = g_nNextRecId++;
    if (g_nNextRecId == 0)
        g_nNextRecId = 1;
    g_recorders[id] = std::make_shared<CTapeRecorder>(folder, idno.c_str(), devId, channel, recordKind);
    *handle = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    Log()->Write(2, "TAPEDECK_OpenRecHandle %u %s channel %d kind %d", id, Narrow(idno).c_str(), channel, recordKind);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetRecMsgCB(void* handle, void* user, TapedeckRecMsgCB callback)
try {
    std::shared_ptr<CTapeRecorder> recorder = FindRecorder(handle);
    if (!recorder)
        return 1;
    recorder->SetCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_InputRecData(void* handle, const void* data, int length, int frameType,
                                               uint32_t stampA, uint32_t stampB)
try {
    std::shared_ptr<CTapeRecorder> recorder = FindRecorder(handle);
    if (!recorder)
        return 1;
    return recorder->Input(data, length, frameType, stampA, stampB);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_GetFileName(void* handle, wchar_t* name)
try {
    if (!name)
        return 1;
    name[0] = 0;
    std::shared_ptr<CTapeRecorder> recorder = FindRecorder(handle);
    if (!recorder)
        return 1;
    std::wstring file = recorder->GetFileName();
    wcsncpy(name, file.c_str(), MAX_PATH - 1);
    name[MAX_PATH - 1] = 0;
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_CloseRecHandle(void* handle)
try {
    std::shared_ptr<CTapeRecorder> recorder;
    {
        CAutoLock guard(&g_lock);
        auto it = g_recorders.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
        if (it == g_recorders.end())
            return 1;
        recorder = it->second;
        g_recorders.erase(it);
    }
    // The last reference may be held by a call still running on another thread; the writer is joined
    // when that one lets go.
    recorder->SetCallback(nullptr, nullptr);
    recorder.reset();
    return 0;
}
VX_EXPORT_CATCH(1)

// Search handles are small ids like the record handles; a search is found by its id under the lock and
// used outside it (Stop joins the search's thread, which takes no component lock).
namespace {
std::map<uint32_t, std::shared_ptr<CTapeSearch>>& g_searches = *new std::map<uint32_t, std::shared_ptr<CTapeSearch>>;
uint32_t g_nNextSearchId = 1;

std::shared_ptr<CTapeSearch> FindSearch(void* handle)
{
    CAutoLock guard(&g_lock);
    auto it = g_searches.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    return it == g_searches.end() ? nullptr : it->second;
}
}

extern "C" int __stdcall TAPEDECK_OpenSearchHandle(void** handle)
try {
    if (!handle)
        return 1;
    *handle = nullptr;
    auto search = std::make_shared<CTapeSearch>();
    CAutoLock guard(&g_lock);
    if (!g_bInitialised)
        return 1;
    uint32_t id = g_nNextSearchId++;
    if (g_nNextSearchId == 0)
        g_nNextSearchId = 1;
    g_searches[id] = search;
    *handle = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetSearchMsgCB(void* handle, void* user, TapedeckSearchMsgCB callback)
try {
    std::shared_ptr<CTapeSearch> search = FindSearch(handle);
    if (!search)
        return 1;
    search->SetMsgCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_SetSearchDataCB(void* handle, void* user, TapedeckSearchDataCB callback)
try {
    std::shared_ptr<CTapeSearch> search = FindSearch(handle);
    if (!search)
        return 1;
    search->SetDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

namespace {
// Where the device's recordings of a day may lie on each drive of the disk manager: that day's folder,
// the day before's (a file begun before midnight) and the device's folder itself (files of older
// versions, which had no day folders).
std::vector<std::wstring> SearchFolders(const std::wstring& device, int year, int month, int day)
{
    std::vector<std::wstring> days;
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    FILETIME ft;
    if (SystemTimeToFileTime(&date, &ft)) {
        ULARGE_INTEGER t;
        t.LowPart = ft.dwLowDateTime;
        t.HighPart = ft.dwHighDateTime;
        for (int back = 0; back < 2; ++back) {
            ULARGE_INTEGER d;
            d.QuadPart = t.QuadPart - static_cast<ULONGLONG>(back) * 864000000000ull;
            FILETIME dayTime{d.LowPart, d.HighPart};
            SYSTEMTIME s;
            if (!FileTimeToSystemTime(&dayTime, &s))
                continue;
            wchar_t name[16];
            _snwprintf(name, 16, L"%04u-%02u-%02u\\", s.wYear, s.wMonth, s.wDay);
            name[15] = 0;
            days.push_back(name);
        }
    }
    days.push_back(std::wstring());
    std::vector<std::wstring> folders;
    for (wchar_t drive : CTapeVault::Drives())
        for (const std::wstring& name : days)
            folders.push_back(std::wstring(1, drive) + L":" + device + name);
    return folders;
}
}  // namespace

// The login's recordings of the device: channel and record type -1 for all, files whose span overlaps
// the window of the day. 1 when not initialised, without a device number or while a search runs.
extern "C" int __stdcall TAPEDECK_StartSearch(void* handle, const wchar_t* devIdno, int channel, int recordType,
                                              int year, int month, int day, int startSecond, int endSecond)
try {
    std::shared_ptr<CTapeSearch> search = FindSearch(handle);
    std::wstring idno = devIdno ? std::wstring(devIdno).substr(0, 63) : std::wstring();
    if (!search || idno.empty())
        return 1;
    std::wstring device;
    {
        CAutoLock guard(&g_lock);
        if (!g_bInitialised)
            return 1;
        device = g_folder + MakeSafeFolderName(idno) + L"\\";
    }
    Log()->Write(2, "TAPEDECK_StartSearch %s channel %d type %d %04d-%02d-%02d %d-%d", Narrow(idno).c_str(), channel,
                 recordType, year, month, day, startSecond, endSecond);
    return search->Start(SearchFolders(device, year, month, day), channel, recordType, year, month, day, startSecond,
                         endSecond)
               ? 0
               : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_StopSearch(void* handle)
try {
    std::shared_ptr<CTapeSearch> search = FindSearch(handle);
    if (!search)
        return 1;
    search->Stop();
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall TAPEDECK_CloseSearchHandle(void* handle)
try {
    std::shared_ptr<CTapeSearch> search;
    {
        CAutoLock guard(&g_lock);
        auto it = g_searches.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
        if (it == g_searches.end())
            return 1;
        search = it->second;
        g_searches.erase(it);
    }
    search->Stop();
    return 0;
}
VX_EXPORT_CATCH(1)
