#pragma once
// framecodec: the decoder front end. It forwards decoding, drawing, record files and audio to the
// player plug-in (reelforge.h) and does two things itself: mapping stream frame types to the
// plug-in's and the record-file names. Every export is stdcall and returns 0 for success.
//
// Decoder arguments: null means the process-wide decoder made by FRAMECODEC_Initialize; with none
// there, or with a decoder this module did not make, the result is FRAMECODEC_ERR_REFUSED. Handle
// arguments: a DecoderHandle from an Open export; a null, closed or forged one gives
// FRAMECODEC_ERR_REFUSED and is never used. A handle is valid from its Open until its Close.
// When the plug-in, or the entry an export forwards to, is missing, the result is non-zero.
// No lock is held here: calls go straight to the plug-in on the caller's thread, and callbacks
// come on the plug-in's threads.
#include <windows.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif
#include "reelforge.h"

#define FRAMECODEC_API __stdcall

#ifdef __cplusplus
class CDecoderBase;
#else
typedef struct CDecoderBase CDecoderBase;
#endif
typedef struct DecoderHandle DecoderHandle;

// Stream frame types as streamhub delivers them.
enum {
    FRAMECODEC_STREAM_HEADER = 1,
    FRAMECODEC_STREAM_KEY = 0x63643000,
    FRAMECODEC_STREAM_PICTURE = 0x63643100,
    FRAMECODEC_STREAM_INFO = 0x63643939,
};

#pragma pack(push, 2)
// A record-file name parsed back (FRAMECODEC_GetRecFileInfo): 40 bytes.
typedef struct RecFileInfo {
    SYSTEMTIME stStart;
    SYSTEMTIME stEnd;  // the name holds no end time: a copy of the start
    int32_t nChannel;  // from 0
    int32_t nAlarm;    // 1 for an alarm record
} RecFileInfo;
static_assert(sizeof(RecFileInfo) == 40, "40-byte record-file information");

// What GetFileInfo and ReadFileInfo write: 44 bytes. The bytes between the fields are left as the
// caller had them.
typedef struct PlayFileInfo {
    uint32_t dwWidth;       // bytes 0-3
    uint32_t dwHeight;      // bytes 4-7
    uint32_t dwFrameCount;  // bytes 8-11
    uint32_t dwDurationMs;  // bytes 12-15
    uint8_t byKept1[16];    // bytes 16-31
    uint32_t dwFrameRate;   // bytes 32-35
    uint8_t byKept2[4];     // bytes 36-39
    uint32_t dwStartStampLow;  // bytes 40-43
} PlayFileInfo;
static_assert(sizeof(PlayFileInfo) == 44, "44-byte file information");
#pragma pack(pop)

// Results besides 0. A forwarded export returns the plug-in's own result (REELFORGE_ERR_* in reelforge.h);
// these two are framecodec's. Some exports answer other values; each says so beside it.
#define FRAMECODEC_ERR_REFUSED 1  // no decoder, a null handle or argument, or the open failed
// Result of a forwarded export when the plug-in, or the entry it forwards to, is missing.
#define FRAMECODEC_ERR_NO_ENTRY (-1000)

// The record-file name is 43 characters; the maker's buffer holds 44 bytes at least.
#define FRAMECODEC_RECNAME_CHARS 43

#ifdef __cplusplus
extern "C" {
#endif
// Creates the process-wide decoder when there is none, loads the plug-in and returns the decoder
// (never null; with no plug-in every forwarded call gives a non-zero result). Call once; a later
// call keeps the plug-in already loaded.
CDecoderBase* FRAMECODEC_API FRAMECODEC_Initialize(void* value);
// The process-wide decoder, or null before FRAMECODEC_Initialize.
CDecoderBase* FRAMECODEC_API FRAMECODEC_GetDecHandle();
// Tells the plug-in to shut down (it stays loaded); 0, also when there is no decoder.
int FRAMECODEC_API FRAMECODEC_UnInitialize(CDecoderBase* decoder);

int FRAMECODEC_API FRAMECODEC_GetFileHeadLength(CDecoderBase* decoder, int* length);
int FRAMECODEC_API FRAMECODEC_SetDDrawParam(CDecoderBase* decoder, int rgb16);
// Writes the plug-in's frame type for a stream frame type; 0.
int FRAMECODEC_API FRAMECODEC_GetFrmType(CDecoderBase* decoder, int streamType, int* mapped);
// Decodes one key frame into a BMP file; the handle only selects the decoder.
int FRAMECODEC_API FRAMECODEC_IFrameToBMP(DecoderHandle* handle, const uint8_t* data, int length,
                                     const char* path);

// Record-file names. MakeRecName writes 43 characters and a zero into out (44 bytes) and returns 0;
// it returns FRAMECODEC_ERR_REFUSED and writes nothing when a field would not fit its digits (year
// 2000-2099, channel 0-8).
int FRAMECODEC_API FRAMECODEC_MakeRecName(CDecoderBase* decoder, const SYSTEMTIME* start,
                                     const SYSTEMTIME* endTime, int channel, int recordType, char* out);
// Copies the 43-character find pattern and a zero into out (44 bytes); 0.
int FRAMECODEC_API FRAMECODEC_MakeRecFind(CDecoderBase* decoder, char* out);
// 0 and out filled when the path ends in a record-file name; else 1, out untouched.
int FRAMECODEC_API FRAMECODEC_GetRecFileInfo(CDecoderBase* decoder, const char* path, RecFileInfo* out);

// The Open exports: 0 and a new handle; 1 (nothing written) when the plug-in refuses.
// The Close exports forward, free the handle and return 0 whatever the plug-in said.
// Every other handle export returns the plug-in's result.
#define FRAMECODEC_DECL_PLAIN(name, params, args)
#define FRAMECODEC_DECL_OPEN(name, params, args) \
    int FRAMECODEC_API FRAMECODEC_##name FRAMECODEC_WITH_DECODER params;
#define FRAMECODEC_DECL_OPEN0(name) \
    int FRAMECODEC_API FRAMECODEC_##name(CDecoderBase* decoder, DecoderHandle** handle);
#define FRAMECODEC_DECL_HANDLE(name, params, args) \
    int FRAMECODEC_API FRAMECODEC_##name FRAMECODEC_WITH_HANDLE params;
#define FRAMECODEC_DECL_HANDLE0(name) int FRAMECODEC_API FRAMECODEC_##name(DecoderHandle* handle);
#define FRAMECODEC_WITH_DECODER(...) (CDecoderBase * decoder, DecoderHandle * *handle, __VA_ARGS__)
#define FRAMECODEC_WITH_HANDLE(...) (DecoderHandle * handle, __VA_ARGS__)

#define FRAMECODEC_DECL_BLOCK(name, params, args)
REELFORGE_ENTRY_LIST(FRAMECODEC_DECL_PLAIN, FRAMECODEC_DECL_OPEN, FRAMECODEC_DECL_OPEN0,
                     FRAMECODEC_DECL_HANDLE, FRAMECODEC_DECL_HANDLE0, FRAMECODEC_DECL_HANDLE0,
                     FRAMECODEC_DECL_BLOCK)

// Copies the plug-in's 12-byte block to found only when it returns 0.
int FRAMECODEC_API FRAMECODEC_SearchFrame(DecoderHandle* handle, int mode, uint32_t stampLow,
                                     uint32_t stampHigh, ReelFramePosition* found);
// Copies and returns 0 whatever the plug-in returned.
int FRAMECODEC_API FRAMECODEC_GetFileInfo(DecoderHandle* handle, PlayFileInfo* info);
// Copies only when the plug-in returns 0; returns the plug-in's result.
int FRAMECODEC_API FRAMECODEC_ReadFileInfo(DecoderHandle* handle, PlayFileInfo* info);
#ifdef __cplusplus
}
#endif
