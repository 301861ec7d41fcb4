#pragma once
#include <windows.h>
#include <cstdint>
#include "framecodec.h"

// The decoder interface behind the exports. Plug-in operations take the plug-in's own handle; the
// exports turn DecoderHandle records into it. Called on the callers' threads; no lock inside.
class CDecoderBase {
public:
    CDecoderBase() : m_dwData(0) {}
    virtual ~CDecoderBase() {}
    CDecoderBase(const CDecoderBase&) = delete;
    CDecoderBase& operator=(const CDecoderBase&) = delete;

    virtual int LoadPlugin() = 0;
    virtual int UnloadPlugin() = 0;

#define VX_DECODER_PLAIN(name, params, args) virtual int name params = 0;
#define VX_DECODER_OPEN(name, params, args) virtual int name REELFORGE_WITH_OUT_HANDLE params = 0;
#define VX_DECODER_OPEN0(name) virtual int name(int* handle) = 0;
#define VX_DECODER_HANDLE(name, params, args) virtual int name REELFORGE_WITH_HANDLE params = 0;
#define VX_DECODER_HANDLE0(name) virtual int name(int handle) = 0;
#define VX_DECODER_RUN(RUN)                                                                         \
    RUN(VX_DECODER_PLAIN, VX_DECODER_OPEN, VX_DECODER_OPEN0, VX_DECODER_HANDLE, VX_DECODER_HANDLE0, \
        VX_DECODER_HANDLE0, VX_DECODER_HANDLE)

    VX_DECODER_RUN(REELFORGE_ENTRIES_LIFETIME)
    VX_DECODER_RUN(REELFORGE_ENTRIES_SETUP)
    virtual int GetFrmType(int streamType, int* mapped) = 0;
    VX_DECODER_RUN(REELFORGE_ENTRIES_PLAY)
    virtual int MakeRecName(const SYSTEMTIME* start, const SYSTEMTIME* endTime, int channel, int recordType,
                            char* out) = 0;
    virtual int MakeRecFind(char* out) = 0;
    virtual int GetRecFileInfo(const char* path, RecFileInfo* out) = 0;
    VX_DECODER_RUN(REELFORGE_ENTRIES_FILES_AUDIO)

#undef VX_DECODER_RUN
#undef VX_DECODER_PLAIN
#undef VX_DECODER_OPEN
#undef VX_DECODER_OPEN0
#undef VX_DECODER_HANDLE
#undef VX_DECODER_HANDLE0

protected:
    uint32_t m_dwData;
};

// What an Open export hands out: the decoder and the plug-in's handle. Freed by the matching Close.
struct DecoderHandle {
    CDecoderBase* pDecoder;
    int32_t nPluginHandle;
};
