/*
 * Passes decoder operations on to reelforge.dll through the entry pointers held in m_library, and
 * answers the stream-type and record-name questions itself. LoadPlugin has to find the DLL first;
 * until then the generated forwarders at the end return FRAMECODEC_ERR_NO_ENTRY. UnInitialize
 * calls into the plug-in, so it must come before UnloadPlugin, the order the destructor keeps.
 * Nothing here takes a lock.
 */
#include "plugindecoder.h"
#include <cstring>
#include "recordname.h"
#include "textconv.h"

CPluginDecoder::CPluginDecoder(const wchar_t* ownFolder) : m_strOwnFolder(ownFolder ? ownFolder : L"") {}

CPluginDecoder::~CPluginDecoder()
{
    UnInitialize();
    UnloadPlugin();
}

bool CPluginDecoder::TryLoadFrom(const std::wstring& folder)
{
    const std::wstring path = folder + L"reelforge.dll";
    // Testing for the file first means that a folder without the plug-in leaves the current
    // directory untouched.
    if (path.size() >= MAX_PATH || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The plug-in finds its own files from the current directory while it loads; the caller's
    // current directory is put back afterwards.
    wchar_t saved[MAX_PATH];
    DWORD savedLength = GetCurrentDirectoryW(MAX_PATH, saved);
    // A return value of MAX_PATH or more is the size needed, not a copied path, so saved would
    // hold nothing to go back to.
    bool restore = savedLength > 0 && savedLength < MAX_PATH;
    SetCurrentDirectoryW(folder.c_str());
    m_library.LoadWide(path.c_str());
    if (restore)
        SetCurrentDirectoryW(saved);
    return IsPluginLoaded();
}

int CPluginDecoder::LoadPlugin()
{
    UnloadPlugin();
    std::wstring folders[3];
    if (!m_strOwnFolder.empty())
        folders[0] = m_strOwnFolder + L"\\plugin\\MDVR\\";
    const size_t slash = m_strOwnFolder.rfind(L'\\');
    if (slash != std::wstring::npos)
        folders[1] = m_strOwnFolder.substr(0, slash) + L"\\plugin\\MDVR\\";
    if (!m_strOwnFolder.empty())
        folders[2] = m_strOwnFolder + L"\\";
    for (const std::wstring& folder : folders) {
        if (!folder.empty() && TryLoadFrom(folder))
            break;
    }
    // 0 even when no folder had a usable plug-in; callers ask IsPluginLoaded instead.
    return 0;
}

int CPluginDecoder::UnloadPlugin()
{
    m_library.Unload();
    return 0;
}

int CPluginDecoder::Initialize() { return 0; }

int CPluginDecoder::UnInitialize()
{
    if (m_library.m_pfnUnInitialize)
        m_library.m_pfnUnInitialize();
    return 0;
}

int CPluginDecoder::GetFrmType(int streamType, int* mapped)
{
    int type;
    switch (streamType) {
    case 1:
        type = 1;
        break;
    case 2:
        type = 2;
        break;
    case 0x63643000:
        type = 0x63643030;
        break;
    case 0x63643100:
        type = 0x63643130;
        break;
    case 0x63643230:
        type = 0x63643230;
        break;
    case 0x63643939:
        type = 0x63643930;
        break;
    default:
        // Unlisted values become 0x63643939, yet 0x63643939 as input gives 0x63643930, so a mapped
        // value must not be mapped again.
        type = 0x63643939;
        break;
    }
    *mapped = type;
    return 0;
}

int CPluginDecoder::MakeRecName(const SYSTEMTIME* start, const SYSTEMTIME* endTime, int channel, int recordType,
                                char* out)
{
    // The second time field repeats the start: the name has no room for anything the caller knows.
    if (!start || !out)
        return 1;
    return MakeRecordName(*start, channel, recordType, out);
}

int CPluginDecoder::MakeRecFind(char* out)
{
    if (!out)
        return 1;
    MakeRecordFindPattern(out);
    return 0;
}

int CPluginDecoder::GetRecFileInfo(const char* path, RecFileInfo* out)
{
    if (!path || !out)
        return 1;
    return ParseRecordName(path, *out);
}

// Each entry pointer is tested on its own, so a plug-in lacking some entries still serves the
// rest.
#define VX_PD_CALL(name, args) (m_library.m_pfn##name ? m_library.m_pfn##name args : FRAMECODEC_ERR_NO_ENTRY)
#define VX_PD_PLAIN(name, params, args) \
    int CPluginDecoder::name params { return VX_PD_CALL(name, args); }
#define VX_PD_OPEN(name, params, args)                            \
    int CPluginDecoder::name REELFORGE_WITH_OUT_HANDLE params     \
    {                                                             \
        return VX_PD_CALL(name, REELFORGE_ARGS_WITH_HANDLE args); \
    }
#define VX_PD_OPEN0(name) \
    int CPluginDecoder::name(int* handle) { return VX_PD_CALL(name, (handle)); }
#define VX_PD_HANDLE(name, params, args) \
    int CPluginDecoder::name REELFORGE_WITH_HANDLE params { return VX_PD_CALL(name, REELFORGE_ARGS_WITH_HANDLE args); }
#define VX_PD_HANDLE0(name) \
    int CPluginDecoder::name(int handle) { return VX_PD_CALL(name, (handle)); }

// The lifetime group is left out because Initialize and UnInitialize are written by hand above.
REELFORGE_ENTRIES_SETUP(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0, VX_PD_HANDLE)
REELFORGE_ENTRIES_PLAY(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0, VX_PD_HANDLE)
REELFORGE_ENTRIES_FILES_AUDIO(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0,
                              VX_PD_HANDLE)
