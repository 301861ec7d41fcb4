#pragma once
// streamhub: the media channels of the platform behind a flat set of exports (streamhub.def). Every
// export is stdcall and returns an int: 0 for success unless said otherwise; a null handle gives 1
// (the Close exports of live video, listen, talkback and snapshot give 0).
// Callbacks take the user pointer as their last argument; pooled channels call them on the pools'
// threads under the channel's status or frame lock: a callback may stop its own channel, but must not
// close it. After a Stop export returns, no callback of that channel runs.
#include <windows.h>
#include <cstdint>

// A channel; 0 means none. Valid from its Open export until its Close export.
typedef uintptr_t STREAMHUB_HANDLE;

// Status of pooled channels: 0 streaming, negative codes for failures and progress.
typedef void(CALLBACK* STREAMHUB_MSGCB)(int code, void* user);
// One frame: frame type 0x63643000 key frame, 0x63643100 other video, 0x63643230 / 0x63643939 / 1 for
// the audio payload types 97 / 98 / 99; a 64-bit time stamp in two words. Valid only during the call.
typedef void(CALLBACK* STREAMHUB_DATACB)(const char* data, int length, int frameType, uint32_t timeLow,
                                         uint32_t timeHigh, void* user);
// Channels with a thread of their own: kind 1 failure, 3 complete, 4 progress.
typedef void(CALLBACK* STREAMHUB_NETMSGCB)(int kind, int code, void* user);
typedef void(CALLBACK* STREAMHUB_SNAPDATACB)(const char* data, int length, int value, void* user);

#define STREAMHUB_API __stdcall

extern "C" {
// Library and session. Initialize starts framecodec, the connection pool and the thread pool once.
int STREAMHUB_API STREAMHUB_Initialize(void* decoder);
int STREAMHUB_API STREAMHUB_UnInitialize(void);
// The process-wide decoder object of framecodec (pointer-sized).
intptr_t STREAMHUB_API STREAMHUB_GetDecHandle(int ignored);
int STREAMHUB_API STREAMHUB_SetSession(const char* session);
int STREAMHUB_API STREAMHUB_SetDirSvr(const char* host, int port);

// Live video.
int STREAMHUB_API STREAMHUB_OpenRealPlay(const char* devId, int channel, int stream, int stored, int ignored,
                                         STREAMHUB_HANDLE* handle);
int STREAMHUB_API STREAMHUB_SetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_SetRealMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_SetRealDataCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_DATACB callback);
// The pairs are handed unchanged to framecodec's SetDecCallBack, SetDisplayCallBack and SetUsrDataBack.
int STREAMHUB_API STREAMHUB_SetRealDecCallBack(STREAMHUB_HANDLE handle, void* first, void* second);
int STREAMHUB_API STREAMHUB_SetRealDisplayCallBack(STREAMHUB_HANDLE handle, void* first, void* second);
int STREAMHUB_API STREAMHUB_SetRealDecUsrDataCallBack(STREAMHUB_HANDLE handle, void* first, void* second);
// 1 when started already; a window of 0 plays without a view (frames reach only the data callback).
int STREAMHUB_API STREAMHUB_StartRealPlay(STREAMHUB_HANDLE handle, HWND window);
int STREAMHUB_API STREAMHUB_StopRealPlay(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_StartView(STREAMHUB_HANDLE handle, HWND window);
int STREAMHUB_API STREAMHUB_StopView(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_SetStreamMode(STREAMHUB_HANDLE handle, int mode);
int STREAMHUB_API STREAMHUB_SetDelayTime(STREAMHUB_HANDLE handle, int leastMs, int mostMs);
int STREAMHUB_API STREAMHUB_AdjustedWndRect(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_PlaySound(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_SetVolume(STREAMHUB_HANDLE handle, int volume);
int STREAMHUB_API STREAMHUB_CaptureBMP(STREAMHUB_HANDLE handle, const char* path);
int STREAMHUB_API STREAMHUB_CaptureJPEG(STREAMHUB_HANDLE handle, const char* path);
int STREAMHUB_API STREAMHUB_GetDivPlay(STREAMHUB_HANDLE handle, intptr_t a, intptr_t b);
int STREAMHUB_API STREAMHUB_GetDivRect(STREAMHUB_HANDLE handle, intptr_t a, intptr_t b);
int STREAMHUB_API STREAMHUB_SetDivHwnd(STREAMHUB_HANDLE handle, intptr_t a, intptr_t b);
int STREAMHUB_API STREAMHUB_SetDivPlay(STREAMHUB_HANDLE handle, intptr_t a, intptr_t b);
int STREAMHUB_API STREAMHUB_SetDivRect(STREAMHUB_HANDLE handle, intptr_t a, intptr_t b);
// 1 when the stream is not running; at most 5 commands wait, one goes out per pass.
int STREAMHUB_API STREAMHUB_PtzCtrl(STREAMHUB_HANDLE handle, int a, int b, int c);
int STREAMHUB_API STREAMHUB_StartRecord(STREAMHUB_HANDLE handle, const char* path);  // always 1
int STREAMHUB_API STREAMHUB_StopRecord(STREAMHUB_HANDLE handle);                     // always 1
int STREAMHUB_API STREAMHUB_GetFlowRate(STREAMHUB_HANDLE handle, int* rate);         // KB/s
int STREAMHUB_API STREAMHUB_CloseRealPlay(STREAMHUB_HANDLE handle);

// Listen, talkback, broadcast, snapshot.
int STREAMHUB_API STREAMHUB_RAOpenRealAudio(const char* devId, int channel, int stream, int stored, int ignored,
                                            STREAMHUB_HANDLE* handle);
int STREAMHUB_API STREAMHUB_RAStartRealAudio(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_RAStopRealAudio(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_RAPlaySound(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_TBPlaySound(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_RASetVolume(STREAMHUB_HANDLE handle, int volume);
int STREAMHUB_API STREAMHUB_TBSetVolume(STREAMHUB_HANDLE handle, int volume);
int STREAMHUB_API STREAMHUB_TBOpenTalkback(const char* devId, int channel, int stored, STREAMHUB_HANDLE* handle);
int STREAMHUB_API STREAMHUB_TBStartTalkback(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_BCStartBroadcast(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_TBStopTalkback(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_BCStopBroadcast(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_BCOpenBroadcast(STREAMHUB_HANDLE* handle);
int STREAMHUB_API STREAMHUB_BCAddDevice(STREAMHUB_HANDLE handle, const char* devId, int channel);
int STREAMHUB_API STREAMHUB_BCDelDevice(STREAMHUB_HANDLE handle, const char* devId, int channel);
int STREAMHUB_API STREAMHUB_BCSetBroadcastMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_SNOpenSnapshot(STREAMHUB_HANDLE* handle, const char* devId, int channel);
int STREAMHUB_API STREAMHUB_SNSetSnapDataCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_SNAPDATACB callback);
int STREAMHUB_API STREAMHUB_SNStartSnapshot(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_SNStopSnapshot(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_RASetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_TBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_BCSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_SNSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_RASetRAudioMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_TBSetTalkbackMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_SNSetSnapMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_RACloseRealAudio(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_TBCloseTalkback(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_SNCloseSnapshot(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_BCCloseBroadcast(STREAMHUB_HANDLE handle);

// Record search and file download .
int STREAMHUB_API STREAMHUB_SFOpenSrchFile(STREAMHUB_HANDLE* handle, const char* devId, int location, int fileKind);
int STREAMHUB_API STREAMHUB_SFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_SFSetSearchMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback);
int STREAMHUB_API STREAMHUB_SFGetSearchMsg(STREAMHUB_HANDLE handle, int* kind, int* code);
int STREAMHUB_API STREAMHUB_SFSetSearchFileCB(STREAMHUB_HANDLE handle, void* user, void* callback);
int STREAMHUB_API STREAMHUB_SFStartSearchFile(STREAMHUB_HANDLE handle, int year, int month, int day, int value1,
                                              int value2, int beginSecond, int endSecond);
int STREAMHUB_API STREAMHUB_SFStopSearchFile(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_SFCloseSearchFile(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_DFOpenDownFile(STREAMHUB_HANDLE* handle, int stored);
int STREAMHUB_API STREAMHUB_DFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_DFSetDFileMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback);
int STREAMHUB_API STREAMHUB_DFGetDFileMsg(STREAMHUB_HANDLE handle, int* kind, int* code);
int STREAMHUB_API STREAMHUB_DFGetFlowRate(STREAMHUB_HANDLE handle, int* rate);
int STREAMHUB_API STREAMHUB_DFStartDownFile(STREAMHUB_HANDLE handle, const void* fileRecord, const char* path);
int STREAMHUB_API STREAMHUB_DFStopDownFile(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_DFCloseDownFile(STREAMHUB_HANDLE handle);

// Remote playback .
int STREAMHUB_API STREAMHUB_PBOpenPlayBack(STREAMHUB_HANDLE* handle);
int STREAMHUB_API STREAMHUB_PBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int ignored);
int STREAMHUB_API STREAMHUB_PBSetPlayMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback);
int STREAMHUB_API STREAMHUB_PBClosePlayback(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_PBGetPlayMsg(STREAMHUB_HANDLE handle, int* code);
int STREAMHUB_API STREAMHUB_PBStartPlayback(STREAMHUB_HANDLE handle, const void* fileRecord, int extra, int startMs,
                                            int third, int keyFramesOnly, HWND window);
int STREAMHUB_API STREAMHUB_PBStopPlayback(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_PBPause(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_PBSetPlayTime(STREAMHUB_HANDLE handle, int ms);
int STREAMHUB_API STREAMHUB_PBSetPlayIFrame(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_PBGetPlayTime(STREAMHUB_HANDLE handle, int* ms);
int STREAMHUB_API STREAMHUB_PBGetDownTime(STREAMHUB_HANDLE handle, int* ms);
int STREAMHUB_API STREAMHUB_PBPlaySound(STREAMHUB_HANDLE handle, int on);
int STREAMHUB_API STREAMHUB_PBSetVolume(STREAMHUB_HANDLE handle, int volume);
int STREAMHUB_API STREAMHUB_PBCaptureBMP(STREAMHUB_HANDLE handle, const char* path);
int STREAMHUB_API STREAMHUB_PBAdjustedWndRect(STREAMHUB_HANDLE handle);
int STREAMHUB_API STREAMHUB_PBGetFlowRate(STREAMHUB_HANDLE handle, int* rate);
}
