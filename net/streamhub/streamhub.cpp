// The exported interface of streamhub.dll.
#include "connthread.h"
#include "streamhub.h"
#include <cstring>
#include <new>
#include "framecodec.h"
#include "imediamgr.h"
#include "iobroadcast.h"
#include "iodownfile.h"
#include "iorealaudio.h"
#include "iosnapshot.h"
#include "playback.h"
#include "iorealplay.h"
#include "iosearchdevice.h"
#include "iosearchserver.h"
#include "logwriter.h"
#include "sockyard.h"
#include "taskcrew.h"

namespace {
CIORealPlay* RealPlay(STREAMHUB_HANDLE handle)
{
    return reinterpret_cast<CIORealPlay*>(handle);
}
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        CLogWriter::GetInstance()->SetModuleName("streamhub");
    } else if (reason == DLL_PROCESS_DETACH) {
        // Nothing here waits for the pools' threads (the loader lock is held): the host ends them with
        // STREAMHUB_UnInitialize. Only then is the manager, with what its map still holds, deleted here.
        if (!reserved && !GetStreamhubPool())
            CIMediaMgr::DeleteInstance();
        CLogWriter::ReleaseInstance();
    }
    return TRUE;
}

extern "C" {

int STREAMHUB_API STREAMHUB_Initialize(void* decoder)
{
    if (GetStreamhubPool())
        return 0;
    FRAMECODEC_Initialize(decoder);
    SOCKYARD_Initialize();
    SOCKYARD_StartSockyard(128, 2000);
    TASKCREW_Initialize();
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(2);
    SetStreamhubPool(pool);
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    mgr->SetDecoder(reinterpret_cast<uintptr_t>(decoder));
    if (pool && !mgr->IsInPool() && TASKCREW_AddTPThread(pool, mgr) == 0)
        mgr->SetInPool(1);
    return 0;
}

int STREAMHUB_API STREAMHUB_UnInitialize(void)
{
    TASKCREW_HANDLE pool = GetStreamhubPool();
    if (!pool)
        return 0;
    FRAMECODEC_UnInitialize(nullptr);
    SOCKYARD_StopSockyard();
    SOCKYARD_UnInitialize();
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    if (mgr->IsInPool()) {
        TASKCREW_DelTPThread(pool, mgr);
        mgr->SetInPool(0);
    }
    TASKCREW_StopTaskcrew(pool);
    SetStreamhubPool(0);
    TASKCREW_UnInitialize();
    return 0;
}

intptr_t STREAMHUB_API STREAMHUB_GetDecHandle(int)
{
    return reinterpret_cast<intptr_t>(FRAMECODEC_GetDecHandle());
}

int STREAMHUB_API STREAMHUB_SetSession(const char* session)
{
    CIMediaMgr::GetInstance()->SetSession(session);
    return 0;
}

int STREAMHUB_API STREAMHUB_SetDirSvr(const char* host, int port)
{
    CIMediaMgr::GetInstance()->SetDirSvr(host, static_cast<uint16_t>(port));
    return 0;
}

// Live video.

int STREAMHUB_API STREAMHUB_OpenRealPlay(const char* devId, int channel, int stream, int stored, int,
                                         STREAMHUB_HANDLE* handle)
{
    if (!handle)
        return 1;
    auto* play = new (std::nothrow) CIORealPlay();
    if (!play) {
        *handle = 0;
        return 1;
    }
    play->SetDevice(devId, channel, stream, stored);
    *handle = reinterpret_cast<STREAMHUB_HANDLE>(play);
    return 0;
}

int STREAMHUB_API STREAMHUB_SetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    if (!handle)
        return 1;
    reinterpret_cast<CIOChannel*>(handle)->SetRealServer(host, static_cast<uint16_t>(port));
    return 0;
}

int STREAMHUB_API STREAMHUB_SetRealMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    if (!handle)
        return 1;
    return reinterpret_cast<CIOChannel*>(handle)->SetMsgCallBack(user, callback);
}

int STREAMHUB_API STREAMHUB_SetRealDataCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_DATACB callback)
{
    if (!handle)
        return 1;
    return reinterpret_cast<CIOChannel*>(handle)->SetDataCallBack(user, callback);
}

int STREAMHUB_API STREAMHUB_SetRealDecCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
{
    if (!handle)
        return 1;
    RealPlay(handle)->SetDecCallBack(user, callback);
    return 0;
}

int STREAMHUB_API STREAMHUB_SetRealDisplayCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
{
    if (!handle)
        return 1;
    RealPlay(handle)->SetDisplayCallBack(user, callback);
    return 0;
}

int STREAMHUB_API STREAMHUB_SetRealDecUsrDataCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
{
    if (!handle)
        return 1;
    RealPlay(handle)->SetUsrDataCallBack(user, callback);
    return 0;
}

int STREAMHUB_API STREAMHUB_StartRealPlay(STREAMHUB_HANDLE handle, HWND window)
{
    return handle ? RealPlay(handle)->StartPlay(window) : 1;
}

int STREAMHUB_API STREAMHUB_StopRealPlay(STREAMHUB_HANDLE handle)
{
    return handle ? RealPlay(handle)->StopPlay() : 1;
}

int STREAMHUB_API STREAMHUB_StartView(STREAMHUB_HANDLE handle, HWND window)
{
    return handle ? RealPlay(handle)->StartView(window) : 1;
}

int STREAMHUB_API STREAMHUB_StopView(STREAMHUB_HANDLE handle)
{
    return handle ? RealPlay(handle)->StopView() : 1;
}

int STREAMHUB_API STREAMHUB_SetStreamMode(STREAMHUB_HANDLE handle, int mode)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetStreamMode(p, mode); });
}

int STREAMHUB_API STREAMHUB_SetDelayTime(STREAMHUB_HANDLE handle, int leastMs, int mostMs)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetDelayTime(p, leastMs, mostMs); });
}

int STREAMHUB_API STREAMHUB_AdjustedWndRect(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    RealPlay(handle)->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
    return 0;
}

int STREAMHUB_API STREAMHUB_PlaySound(STREAMHUB_HANDLE handle, int on)
{
    return handle ? RealPlay(handle)->PlaySound(on) : 1;
}

int STREAMHUB_API STREAMHUB_SetVolume(STREAMHUB_HANDLE handle, int volume)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
}

int STREAMHUB_API STREAMHUB_CaptureBMP(STREAMHUB_HANDLE handle, const char* path)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}

int STREAMHUB_API STREAMHUB_CaptureJPEG(STREAMHUB_HANDLE handle, const char* path)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureJPEG(p, path); });
}

static int DivBody(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    return RealPlay(handle)->WithPlay(1, [](DecoderHandle*) { return 0; });
}

int STREAMHUB_API STREAMHUB_GetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
{
    return DivBody(handle);
}

int STREAMHUB_API STREAMHUB_GetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
{
    return DivBody(handle);
}

int STREAMHUB_API STREAMHUB_SetDivHwnd(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
{
    return DivBody(handle);
}

int STREAMHUB_API STREAMHUB_SetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
{
    return DivBody(handle);
}

int STREAMHUB_API STREAMHUB_SetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
{
    return DivBody(handle);
}

int STREAMHUB_API STREAMHUB_PtzCtrl(STREAMHUB_HANDLE handle, int ptzValue1, int ptzValue2, int ptzValue3)
{
    return handle ? RealPlay(handle)->PtzCtrl(ptzValue1, ptzValue2, ptzValue3) : 1;
}

int STREAMHUB_API STREAMHUB_StartRecord(STREAMHUB_HANDLE, const char*)
{
    return 1;
}

int STREAMHUB_API STREAMHUB_StopRecord(STREAMHUB_HANDLE)
{
    return 1;
}

int STREAMHUB_API STREAMHUB_GetFlowRate(STREAMHUB_HANDLE handle, int* rate)
{
    if (!handle || !rate)
        return 1;
    return reinterpret_cast<CIOChannel*>(handle)->GetFlowRate(*rate);
}

int STREAMHUB_API STREAMHUB_CloseRealPlay(STREAMHUB_HANDLE handle)
{
    delete RealPlay(handle);
    return 0;
}

// Listen, talkback, broadcast and snapshot.

static CIOChannel* Channel(STREAMHUB_HANDLE handle)
{
    return reinterpret_cast<CIOChannel*>(handle);
}

static CIOAudioChannel* AudioChannel(STREAMHUB_HANDLE handle)
{
    return static_cast<CIOAudioChannel*>(Channel(handle));
}

static CIOTalkback* Talkback(STREAMHUB_HANDLE handle)
{
    return static_cast<CIOTalkback*>(Channel(handle));
}

static CIOBroadcast* Broadcast(STREAMHUB_HANDLE handle)
{
    return static_cast<CIOBroadcast*>(Channel(handle));
}

static CIOSnapshot* Snapshot(STREAMHUB_HANDLE handle)
{
    return static_cast<CIOSnapshot*>(Channel(handle));
}

// One body for every SetRealServer, SetMsgCallBack and Close alias of the pooled channels.
static int SetChannelServer(STREAMHUB_HANDLE handle, const char* host, int port)
{
    if (!handle)
        return 1;
    Channel(handle)->SetRealServer(host, static_cast<uint16_t>(port));
    return 0;
}

static int SetChannelMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    if (!handle)
        return 1;
    return Channel(handle)->SetMsgCallBack(user, callback);
}

static int CloseChannel(STREAMHUB_HANDLE handle)
{
    delete Channel(handle);
    return 0;
}

static int OpenChannel(CIOChannel* channel, STREAMHUB_HANDLE* handle)
{
    *handle = reinterpret_cast<STREAMHUB_HANDLE>(channel);
    return channel ? 0 : 1;
}

int STREAMHUB_API STREAMHUB_RAOpenRealAudio(const char* devId, int channel, int stream, int stored, int,
                                            STREAMHUB_HANDLE* handle)
{
    if (!handle)
        return 1;
    auto* audio = new (std::nothrow) CIORealAudio();
    if (audio)
        audio->SetDevice(devId, channel, stream, stored);
    return OpenChannel(audio, handle);
}
int STREAMHUB_API STREAMHUB_RAStartRealAudio(STREAMHUB_HANDLE handle)
{
    return handle ? static_cast<CIORealAudio*>(Channel(handle))->StartListen() : 1;
}
int STREAMHUB_API STREAMHUB_RAStopRealAudio(STREAMHUB_HANDLE handle)
{
    return handle ? static_cast<CIORealAudio*>(Channel(handle))->StopListen() : 1;
}
int STREAMHUB_API STREAMHUB_RAPlaySound(STREAMHUB_HANDLE handle, int on)
{
    return handle ? AudioChannel(handle)->PlaySound(on) : 1;
}
int STREAMHUB_API STREAMHUB_TBPlaySound(STREAMHUB_HANDLE handle, int on) { return STREAMHUB_RAPlaySound(handle, on); }
int STREAMHUB_API STREAMHUB_RASetVolume(STREAMHUB_HANDLE handle, int volume)
{
    return handle ? AudioChannel(handle)->SetVolume(volume) : 1;
}
int STREAMHUB_API STREAMHUB_TBSetVolume(STREAMHUB_HANDLE handle, int volume)
{
    return STREAMHUB_RASetVolume(handle, volume);
}
int STREAMHUB_API STREAMHUB_TBOpenTalkback(const char* devId, int channel, int stored, STREAMHUB_HANDLE* handle)
{
    if (!handle)
        return 1;
    auto* talk = new (std::nothrow) CIOTalkback();
    if (talk)
        talk->SetDevice(devId, channel, 0, stored);
    return OpenChannel(talk, handle);
}
int STREAMHUB_API STREAMHUB_TBStartTalkback(STREAMHUB_HANDLE handle)
{
    return handle ? Talkback(handle)->StartTalk() : 1;
}
int STREAMHUB_API STREAMHUB_BCStartBroadcast(STREAMHUB_HANDLE handle) { return STREAMHUB_TBStartTalkback(handle); }
int STREAMHUB_API STREAMHUB_TBStopTalkback(STREAMHUB_HANDLE handle)
{
    return handle ? Talkback(handle)->StopTalk() : 1;
}
int STREAMHUB_API STREAMHUB_BCStopBroadcast(STREAMHUB_HANDLE handle) { return STREAMHUB_TBStopTalkback(handle); }
int STREAMHUB_API STREAMHUB_BCOpenBroadcast(STREAMHUB_HANDLE* handle)
{
    if (!handle)
        return 1;
    OpenChannel(new (std::nothrow) CIOBroadcast(), handle);
    return 0;
}
int STREAMHUB_API STREAMHUB_BCAddDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
{
    return handle ? Broadcast(handle)->AddDevice(devId, channel) : 1;
}
int STREAMHUB_API STREAMHUB_BCDelDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
{
    return handle ? Broadcast(handle)->DelDevice(devId, channel) : 1;
}
int STREAMHUB_API STREAMHUB_BCSetBroadcastMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    return SetChannelMsgCallBack(handle, user, callback);
}
int STREAMHUB_API STREAMHUB_SNOpenSnapshot(STREAMHUB_HANDLE* handle, const char* devId, int channel)
{
    if (!handle)
        return 1;
    auto* snap = new (std::nothrow) CIOSnapshot();
    if (snap)
        snap->SetDevice(devId, channel, 0, 0);
    return OpenChannel(snap, handle);
}
int STREAMHUB_API STREAMHUB_SNSetSnapDataCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_SNAPDATACB callback)
{
    if (!handle)
        return 1;
    Snapshot(handle)->SetSnapDataCallBack(user, callback);
    return 0;
}
int STREAMHUB_API STREAMHUB_SNStartSnapshot(STREAMHUB_HANDLE handle) { return handle ? Snapshot(handle)->StartSnap() : 1; }
int STREAMHUB_API STREAMHUB_SNStopSnapshot(STREAMHUB_HANDLE handle) { return handle ? Snapshot(handle)->StopSnap() : 1; }
int STREAMHUB_API STREAMHUB_RASetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    return SetChannelServer(handle, host, port);
}
int STREAMHUB_API STREAMHUB_TBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    return SetChannelServer(handle, host, port);
}
int STREAMHUB_API STREAMHUB_BCSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    return SetChannelServer(handle, host, port);
}
int STREAMHUB_API STREAMHUB_SNSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    return SetChannelServer(handle, host, port);
}
int STREAMHUB_API STREAMHUB_RASetRAudioMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    return SetChannelMsgCallBack(handle, user, callback);
}
int STREAMHUB_API STREAMHUB_TBSetTalkbackMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    return SetChannelMsgCallBack(handle, user, callback);
}
int STREAMHUB_API STREAMHUB_SNSetSnapMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    return SetChannelMsgCallBack(handle, user, callback);
}
int STREAMHUB_API STREAMHUB_RACloseRealAudio(STREAMHUB_HANDLE handle) { return CloseChannel(handle); }
int STREAMHUB_API STREAMHUB_TBCloseTalkback(STREAMHUB_HANDLE handle) { return CloseChannel(handle); }
int STREAMHUB_API STREAMHUB_SNCloseSnapshot(STREAMHUB_HANDLE handle) { return CloseChannel(handle); }
int STREAMHUB_API STREAMHUB_BCCloseBroadcast(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    return CloseChannel(handle);
}

// Record search and file download.

static CIOSearchFile* Search(STREAMHUB_HANDLE handle)
{
    return reinterpret_cast<CIOSearchFile*>(handle);
}

static CIODownFile* Down(STREAMHUB_HANDLE handle)
{
    return reinterpret_cast<CIODownFile*>(handle);
}

int STREAMHUB_API STREAMHUB_SFOpenSrchFile(STREAMHUB_HANDLE* handle, const char* devId, int location, int fileKind)
{
    if (!handle)
        return 0;
    CIOSearchFile* search = nullptr;
    if (location == 1)
        search = new (std::nothrow) CIOSearchDevice(fileKind);
    else if (location == 2 || location == 4)
        search = new (std::nothrow) CIOSearchServer(location, fileKind);
    if (search)
        search->SetDevice(devId);
    *handle = reinterpret_cast<STREAMHUB_HANDLE>(search);
    return 0;
}
int STREAMHUB_API STREAMHUB_SFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    if (!handle)
        return 1;
    Search(handle)->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
int STREAMHUB_API STREAMHUB_SFSetSearchMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
{
    if (!handle)
        return 1;
    Search(handle)->SetStatusCallBack(user, callback);
    return 0;
}
int STREAMHUB_API STREAMHUB_SFGetSearchMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
{
    if (!handle || !kind || !code)
        return 1;
    return Search(handle)->GetStatus(*kind, *code);
}
int STREAMHUB_API STREAMHUB_SFSetSearchFileCB(STREAMHUB_HANDLE handle, void* user, void* callback)
{
    if (!handle)
        return 1;
    Search(handle)->SetFileCallBack(user, reinterpret_cast<SearchFileCallBack>(callback));
    return 0;
}
int STREAMHUB_API STREAMHUB_SFStartSearchFile(STREAMHUB_HANDLE handle, int year, int month, int day, int recordType,
                                              int channel, int beginSecond, int endSecond)
{
    if (!handle)
        return 1;
    return Search(handle)->StartSearch(year, month, day, recordType, channel, beginSecond, endSecond);
}
int STREAMHUB_API STREAMHUB_SFStopSearchFile(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    return Search(handle)->StopSearch();
}
int STREAMHUB_API STREAMHUB_SFCloseSearchFile(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    CIOSearchFile* search = Search(handle);
    DeleteConnection(search, search->IsOnSearchThread(), [](CIOSearchFile* s) { s->StopSearch(); });
    return 0;
}
int STREAMHUB_API STREAMHUB_DFOpenDownFile(STREAMHUB_HANDLE* handle, int)
{
    if (!handle)
        return 1;
    *handle = reinterpret_cast<STREAMHUB_HANDLE>(new (std::nothrow) CIODownFile());
    return 0;
}
int STREAMHUB_API STREAMHUB_DFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    if (!handle)
        return 1;
    Down(handle)->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
int STREAMHUB_API STREAMHUB_DFSetDFileMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
{
    if (!handle)
        return 1;
    return Down(handle)->SetMsgCallBack(user, callback);
}
int STREAMHUB_API STREAMHUB_DFGetDFileMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
{
    if (!handle || !kind || !code)
        return 1;
    return Down(handle)->GetMsg(*kind, *code);
}
int STREAMHUB_API STREAMHUB_DFGetFlowRate(STREAMHUB_HANDLE handle, int* rate)
{
    if (!handle || !rate)
        return 1;
    uint32_t value = 0;
    Down(handle)->GetFlowRate(value);
    *rate = static_cast<int>(value);
    return 0;
}
int STREAMHUB_API STREAMHUB_DFStartDownFile(STREAMHUB_HANDLE handle, const void* fileRecord, const char* path)
{
    if (!handle || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    return Down(handle)->StartDown(record, path);
}
int STREAMHUB_API STREAMHUB_DFStopDownFile(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    return Down(handle)->StopDown();
}
int STREAMHUB_API STREAMHUB_DFCloseDownFile(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    CIODownFile* down = Down(handle);
    DeleteConnection(down, down->IsOwnThread(), [](CIODownFile* d) { d->StopDown(); });
    return 0;
}

// Remote playback.

static CPlayback* Playback(STREAMHUB_HANDLE handle)
{
    return static_cast<CPlayback*>(Channel(handle));
}

int STREAMHUB_API STREAMHUB_PBOpenPlayBack(STREAMHUB_HANDLE* handle)
{
    if (!handle)
        return 1;
    OpenChannel(new (std::nothrow) CPlayback(), handle);
    return 0;
}
int STREAMHUB_API STREAMHUB_PBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
{
    return SetChannelServer(handle, host, port);
}
int STREAMHUB_API STREAMHUB_PBSetPlayMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    return SetChannelMsgCallBack(handle, user, callback);
}
int STREAMHUB_API STREAMHUB_PBClosePlayback(STREAMHUB_HANDLE handle) { return CloseChannel(handle); }
int STREAMHUB_API STREAMHUB_PBGetPlayMsg(STREAMHUB_HANDLE handle, int* code)
{
    if (!handle || !code)
        return 1;
    return Channel(handle)->GetMsg(*code);
}
int STREAMHUB_API STREAMHUB_PBStartPlayback(STREAMHUB_HANDLE handle, const void* fileRecord, int extra, int startMs,
                                            int third, int keyFramesOnly, HWND window)
{
    if (!handle || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    return Playback(handle)->StartPlayback(record, extra, startMs, third, keyFramesOnly, window);
}
int STREAMHUB_API STREAMHUB_PBStopPlayback(STREAMHUB_HANDLE handle) { return handle ? Playback(handle)->StopPlayback() : 1; }
int STREAMHUB_API STREAMHUB_PBPause(STREAMHUB_HANDLE handle, int on) { return handle ? Playback(handle)->Pause(on) : 1; }
int STREAMHUB_API STREAMHUB_PBSetPlayTime(STREAMHUB_HANDLE handle, int ms) { return handle ? Playback(handle)->SetPlayTime(ms) : 1; }
int STREAMHUB_API STREAMHUB_PBSetPlayIFrame(STREAMHUB_HANDLE handle, int on)
{
    return handle ? Playback(handle)->SetPlayIFrame(on) : 1;
}
int STREAMHUB_API STREAMHUB_PBGetPlayTime(STREAMHUB_HANDLE handle, int* ms)
{
    return handle && ms ? Playback(handle)->GetPlayTime(*ms) : 1;
}
int STREAMHUB_API STREAMHUB_PBGetDownTime(STREAMHUB_HANDLE handle, int* ms)
{
    return handle && ms ? Playback(handle)->GetDownTime(*ms) : 1;
}
int STREAMHUB_API STREAMHUB_PBPlaySound(STREAMHUB_HANDLE handle, int on)
{
    if (!handle)
        return 1;
    Playback(handle)->WithPlay(0, [&](DecoderHandle* p) { return on ? FRAMECODEC_PlaySound(p) : FRAMECODEC_StopSound(p); });
    return 0;
}
int STREAMHUB_API STREAMHUB_PBSetVolume(STREAMHUB_HANDLE handle, int volume)
{
    if (!handle)
        return 1;
    Playback(handle)->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
    return 0;
}
int STREAMHUB_API STREAMHUB_PBCaptureBMP(STREAMHUB_HANDLE handle, const char* path)
{
    if (!handle)
        return 1;
    return Playback(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}
int STREAMHUB_API STREAMHUB_PBAdjustedWndRect(STREAMHUB_HANDLE handle)
{
    if (!handle)
        return 1;
    return Playback(handle)->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
}
int STREAMHUB_API STREAMHUB_PBGetFlowRate(STREAMHUB_HANDLE handle, int* rate) { return STREAMHUB_GetFlowRate(handle, rate); }
}
