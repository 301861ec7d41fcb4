#pragma once
// streamhub: the media channels of the platform behind a flat set of exports (streamhub.def). Every
// export is stdcall and returns an int: 0 for success unless said otherwise; a null handle gives 1
// (the Close exports of live video, listen, talkback, snapshot and playback give 0). A closed handle,
// or one of another kind of channel, is refused as a null one is and never used; an Open that runs
// out of memory fails with 1 and a null handle. No C++ exception leaves an export.
// Callbacks take the user pointer as their last argument; pooled channels call them on the pools'
// threads under the channel's status or frame lock: a callback may stop its own channel, but must not
// close it. After a Stop export returns, no callback of that channel runs.
#include <windows.h>
#include <stdint.h>

// A channel; 0 means none. Valid from its Open export until its Close export.
typedef uintptr_t STREAMHUB_HANDLE;

// Status of pooled channels (live video, listen, talkback, broadcast, snapshot, playback): 0 streaming,
// negative codes for failures and progress. After a failure the channel starts over by itself, except a
// snapshot channel, which stops.
#define STREAMHUB_STATUS_STREAMING 0             // the stream runs (or a broadcast started)
#define STREAMHUB_STATUS_ADDRESS_FAILED (-1)     // the server address request went 5 s unanswered or was refused
#define STREAMHUB_STATUS_ADDRESS_REFUSED (-2)    // the directory server refused the address request (result 2)
#define STREAMHUB_STATUS_CONNECT_FAILED (-4)     // no address connected, no or a malformed answer in 10 s,
                                                 // or the connection was lost
#define STREAMHUB_STATUS_ACCEPTED (-5)           // the media server accepted the request: progress, not failure
#define STREAMHUB_STATUS_STREAM_FAILED (-6)      // the stream's own result notice gave a failure
#define STREAMHUB_STATUS_SERVER_REFUSED (-9)     // the media server refused the request (result 3)
#define STREAMHUB_STATUS_SERVER_ERROR (-11)      // the media server refused otherwise or sent an error
#define STREAMHUB_STATUS_COMPLETE (-12)          // the stream or file is complete
#define STREAMHUB_STATUS_DEVICE_REFUSED (-13)    // the device refused (stream result 6; talkback: the talk)
#define STREAMHUB_STATUS_SERVER_DENIED (-14)     // the media server denied the request (result 5; talkback:
                                                 // the server refuses the talk)
#define STREAMHUB_STATUS_DEVICE_UNAVAILABLE (-15) // the stream's result notice 7: the device cannot serve it
#define STREAMHUB_STATUS_PLAYBACK_END (-16)      // playback: everything received has been played; it stopped
#define STREAMHUB_STATUS_PLAYBACK_SILENT (-17)   // playback: all played, and the server sent nothing for a while
                                                 // though the file is not at its end; a resume asks again
typedef void(CALLBACK* STREAMHUB_MSGCB)(int code, void* user);
// One frame: frame type 0x63643000 key frame, 0x63643100 other video, 0x63643230 / 0x63643939 / 1 for
// the audio payload types 97 / 98 / 99; a 64-bit time stamp in two words. Valid only during the call.
typedef void(CALLBACK* STREAMHUB_DATACB)(const char* data, int length, int frameType, uint32_t timeLow,
                                         uint32_t timeHigh, void* user);
// Channels with a thread of their own (record search, file download) report (kind, code).
#define STREAMHUB_MSG_FAILED 1    // code: one of the STREAMHUB_FAIL_ codes or the server's own result
#define STREAMHUB_MSG_COMPLETE 3  // code 0; the last notice of the transfer
#define STREAMHUB_MSG_PROGRESS 4  // code: bytes the local file holds up to the end of the last piece
#define STREAMHUB_FAIL_NO_ANSWER 101  // no address answer, no connection or no valid answer to the request
#define STREAMHUB_FAIL_WRITE 102      // the local file could not be written, or ended with a hole
#define STREAMHUB_FAIL_RETRY 107      // the data server asked to try again, twice
#define STREAMHUB_FAIL_CLOSED 110     // the connection was closed or stayed silent for 60 s (also: a
                                      // sub-packet larger than the receive buffer)
typedef void(CALLBACK* STREAMHUB_NETMSGCB)(int kind, int code, void* user);
typedef void(CALLBACK* STREAMHUB_SNAPDATACB)(const char* data, int length, int value, void* user);

#define STREAMHUB_API __stdcall

#ifdef __cplusplus
extern "C" {
#endif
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
// The (user, callback) pairs are handed unchanged to framecodec's SetDecCallBack, SetDisplayCallBack and SetUsrDataBack.
int STREAMHUB_API STREAMHUB_SetRealDecCallBack(STREAMHUB_HANDLE handle, void* user, void* callback);
int STREAMHUB_API STREAMHUB_SetRealDisplayCallBack(STREAMHUB_HANDLE handle, void* user, void* callback);
int STREAMHUB_API STREAMHUB_SetRealDecUsrDataCallBack(STREAMHUB_HANDLE handle, void* user, void* callback);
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
// The result depends on the kind of search, and neither says failure (that arrives through the search
// callbacks): a search on the device answers 1 when it started and 0 when it runs already; a search on
// the server answers 0 when it started and 1 when it runs already (1 for a null handle, as everywhere).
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
// The same with the local path in UTF-16: a path the ANSI code page cannot hold (a vehicle named in
// another script) is written as named.
int STREAMHUB_API STREAMHUB_DFStartDownFileW(STREAMHUB_HANDLE handle, const void* fileRecord, const wchar_t* path);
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
#ifdef __cplusplus
}
#endif
