#include "plugindecoder.h"
#include <cstring>
#include "recordname.h"
#include "textconv.h"

CPluginDecoder::CPluginDecoder(const char* ownFolder) : m_szOwnFolder()
{
    CopyTextA(m_szOwnFolder, sizeof(m_szOwnFolder), ownFolder ? ownFolder : "");
}

CPluginDecoder::~CPluginDecoder()
{
    UnInitialize();
    UnloadPlugin();
}

bool CPluginDecoder::TryLoadFrom(const char* folder)
{
    static const char kFile[] = "reelforge.dll";
    char path[MAX_PATH];
    if (strlen(folder) + sizeof(kFile) > sizeof(path))
        return false;
    strcpy(path, folder);
    strcat(path, kFile);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The plug-in finds its own files from the current directory while it loads; the caller's
    // current directory is put back afterwards.
    char saved[MAX_PATH];
    DWORD savedLength = GetCurrentDirectoryA(sizeof(saved), saved);
    bool restore = savedLength > 0 && savedLength < sizeof(saved);
    SetCurrentDirectoryA(folder);
    m_library.Load(path);
    if (restore)
        SetCurrentDirectoryA(saved);
    return IsPluginLoaded();
}

int CPluginDecoder::LoadPlugin()
{
    UnloadPlugin();
    char folders[3][MAX_PATH] = {};
    const size_t own = strlen(m_szOwnFolder);
    if (own + 14 < MAX_PATH) {
        strcpy(folders[0], m_szOwnFolder);
        strcat(folders[0], "\\plugin\\MDVR\\");
    }
    const char* slash = strrchr(m_szOwnFolder, '\\');
    if (slash) {
        const size_t parent = static_cast<size_t>(slash - m_szOwnFolder);
        if (parent + 14 < MAX_PATH) {
            memcpy(folders[1], m_szOwnFolder, parent);
            strcpy(folders[1] + parent, "\\plugin\\MDVR\\");
        }
    }
    if (own + 2 < MAX_PATH) {
        strcpy(folders[2], m_szOwnFolder);
        strcat(folders[2], "\\");
    }
    for (const char* folder : folders) {
        if (folder[0] && TryLoadFrom(folder))
            break;
    }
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

REELFORGE_ENTRIES_SETUP(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0, VX_PD_HANDLE)
REELFORGE_ENTRIES_PLAY(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0, VX_PD_HANDLE)
REELFORGE_ENTRIES_FILES_AUDIO(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0,
                              VX_PD_HANDLE)
