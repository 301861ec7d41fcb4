#pragma once
#include <string>
#include "decoderbase.h"
#include "reelforgelibrary.h"

// The decoder over the player plug-in: every plug-in operation goes to the entry of the same name;
// a missing entry gives FRAMECODEC_ERR_NO_ENTRY and is never called. The frame-type map and the
// record-file names are its own and need no plug-in.
class CPluginDecoder : public CDecoderBase {
public:
    // The folder framecodec lives in, without a trailing backslash; the plug-in is looked for from it.
    // Wide, as every path of the search: the folder's name may hold letters the ANSI code page lacks.
    explicit CPluginDecoder(const wchar_t* ownFolder);
    // Runs UnInitialize, then UnloadPlugin.
    ~CPluginDecoder() override;

    // Loads "reelforge.dll" from the first of "<own>\plugin\MDVR\", "<parent>\plugin\MDVR\" and
    // "<own>\" that has it, by full path, with each folder the current directory while it loads (the
    // caller's current directory is restored). Returns 0, also when none was found.
    int LoadPlugin() override;
    int UnloadPlugin() override;
    bool IsPluginLoaded() const { return m_library.GetModule() != nullptr; }
    const char* GetPluginPath() const { return m_library.GetPath(); }

    // Does not call the plug-in's Initialize: no caller needs what it would start.
    int Initialize() override;
    // Calls the plug-in's UnInitialize when bound; 0.
    int UnInitialize() override;
    int GetFrmType(int streamType, int* mapped) override;
    int MakeRecName(const SYSTEMTIME* start, const SYSTEMTIME* endTime, int channel, int recordType,
                    char* out) override;
    int MakeRecFind(char* out) override;
    int GetRecFileInfo(const char* path, RecFileInfo* out) override;

#define VX_PD_PLAIN(name, params, args) int name params override;
#define VX_PD_OPEN(name, params, args) int name REELFORGE_WITH_OUT_HANDLE params override;
#define VX_PD_OPEN0(name) int name(int* handle) override;
#define VX_PD_HANDLE(name, params, args) int name REELFORGE_WITH_HANDLE params override;
#define VX_PD_HANDLE0(name) int name(int handle) override;
#define VX_PD_RUN(RUN) \
    RUN(VX_PD_PLAIN, VX_PD_OPEN, VX_PD_OPEN0, VX_PD_HANDLE, VX_PD_HANDLE0, VX_PD_HANDLE0, VX_PD_HANDLE)
    VX_PD_RUN(REELFORGE_ENTRIES_SETUP)
    VX_PD_RUN(REELFORGE_ENTRIES_PLAY)
    VX_PD_RUN(REELFORGE_ENTRIES_FILES_AUDIO)
#undef VX_PD_RUN
#undef VX_PD_PLAIN
#undef VX_PD_OPEN
#undef VX_PD_OPEN0
#undef VX_PD_HANDLE
#undef VX_PD_HANDLE0

private:
    bool TryLoadFrom(const std::wstring& folder);

    std::wstring m_strOwnFolder;
    CReelforgeLibrary m_library;
};
