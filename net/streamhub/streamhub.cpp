// The exported interface of streamhub.dll.
#include "connthread.h"
#include "streamhub.h"
#include <cstring>
#include <new>
#include "addressrequest.h"
#include "exportguard.h"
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
#include "livehandles.h"
#include "logwriter.h"
#include "sockyard.h"
#include "taskcrew.h"

// Searches and downloads report their connection's own status.
static_assert(STREAMHUB_MSG_FAILED == NETMSG_FAILED && STREAMHUB_MSG_COMPLETE == NETMSG_COMPLETE &&
                  STREAMHUB_MSG_PROGRESS == NETMSG_PROGRESS,
              "status kinds");
static_assert(STREAMHUB_FAIL_NO_ANSWER == NETCODE_NO_ANSWER && STREAMHUB_FAIL_RETRY == NETCODE_RETRY &&
                  STREAMHUB_FAIL_CLOSED == NETCODE_CLOSED,
              "failure codes");

namespace {
// Every live, listen, talkback, broadcast, snapshot and playback handle is a channel; each export
// works on one kind of channel and refuses the others.
CIOChannel* Channel(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIOChannel>().Find(handle); }
template <class T>
T* ChannelAs(STREAMHUB_HANDLE handle)
{
    return dynamic_cast<T*>(Channel(handle));
}
CIORealPlay* RealPlay(STREAMHUB_HANDLE handle) { return ChannelAs<CIORealPlay>(handle); }
CIOAudioChannel* AudioChannel(STREAMHUB_HANDLE handle) { return ChannelAs<CIOAudioChannel>(handle); }
CIORealAudio* RealAudio(STREAMHUB_HANDLE handle) { return ChannelAs<CIORealAudio>(handle); }
CIOTalkback* Talkback(STREAMHUB_HANDLE handle) { return ChannelAs<CIOTalkback>(handle); }
CIOBroadcast* Broadcast(STREAMHUB_HANDLE handle) { return ChannelAs<CIOBroadcast>(handle); }
CIOSnapshot* Snapshot(STREAMHUB_HANDLE handle) { return ChannelAs<CIOSnapshot>(handle); }
CPlayback* Playback(STREAMHUB_HANDLE handle) { return ChannelAs<CPlayback>(handle); }
CIOSearchFile* Search(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIOSearchFile>().Find(handle); }
CIODownFile* Down(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIODownFile>().Find(handle); }

// One body for every SetRealServer and SetMsgCallback alias of the pooled channels.
template <class T>
int SetChannelServer(STREAMHUB_HANDLE handle, const char* host, int port)
{
    T* object = ChannelAs<T>(handle);
    if (!object)
        return 1;
    object->SetRealServer(host, static_cast<uint16_t>(port));
    return 0;
}

template <class T>
int SetChannelMsgCallback(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
{
    T* object = ChannelAs<T>(handle);
    if (!object)
        return 1;
    return object->SetMsgCallback(user, callback);
}

// Hands out a new channel of the kind T; no memory or a full table is a failure with a null handle.
template <class T>
int OpenChannel(STREAMHUB_HANDLE* handle, T* channel)
{
    return OpenHandle(handle, static_cast<CIOChannel*>(channel), 1);
}

// Closes a live channel of the kind T; another kind or a dead value is refused with `refused` (most
// channel Close exports give 0 for a null handle).
template <class T>
int CloseChannel(STREAMHUB_HANDLE handle, int refused)
{
    if (!ChannelAs<T>(handle))
        return refused;
    CIOChannel* channel = LiveHandlesOf<CIOChannel>().Take(handle);
    if (!channel)
        return refused;
    delete channel;
    return 0;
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
try {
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
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_UnInitialize(void)
try {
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
VX_EXPORT_CATCH(1)

intptr_t STREAMHUB_API STREAMHUB_GetDecHandle(int)
try {
    return reinterpret_cast<intptr_t>(FRAMECODEC_GetDecHandle());
}
VX_EXPORT_CATCH(0)

int STREAMHUB_API STREAMHUB_SetSession(const char* session)
try {
    CIMediaMgr::GetInstance()->SetSession(session);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDirSvr(const char* host, int port)
try {
    CIMediaMgr::GetInstance()->SetDirSvr(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

// Live video.

int STREAMHUB_API STREAMHUB_OpenRealPlay(const char* devId, int channel, int stream, int stored, int,
                                         STREAMHUB_HANDLE* handle)
try {
    if (!handle)
        return 1;
    auto* play = new (std::nothrow) CIORealPlay();
    if (play)
        play->SetDevice(devId, channel, stream, stored);
    return OpenChannel(handle, play);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    auto* object = Channel(handle);
    if (!object)
        return 1;
    object->SetRealServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    auto* object = Channel(handle);
    if (!object)
        return 1;
    return object->SetMsgCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDataCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_DATACB callback)
try {
    auto* object = Channel(handle);
    if (!object)
        return 1;
    return object->SetDataCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDecCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->SetDecCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDisplayCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->SetDisplayCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetRealDecUsrDataCallBack(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->SetUsrDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartRealPlay(STREAMHUB_HANDLE handle, HWND window)
try {
    auto* object = RealPlay(handle);
    return object ? object->StartPlay(window) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopRealPlay(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    return object ? object->StopPlay() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartView(STREAMHUB_HANDLE handle, HWND window)
try {
    auto* object = RealPlay(handle);
    return object ? object->StartView(window) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopView(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    return object ? object->StopView() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetStreamMode(STREAMHUB_HANDLE handle, int mode)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetStreamMode(p, mode); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDelayTime(STREAMHUB_HANDLE handle, int leastMs, int mostMs)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetDelayTime(p, leastMs, mostMs); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_AdjustedWndRect(STREAMHUB_HANDLE handle)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    object->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PlaySound(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = RealPlay(handle);
    return object ? object->PlaySound(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CaptureBMP(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CaptureJPEG(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureJPEG(p, path); });
}
VX_EXPORT_CATCH(1)

static int DivBody(STREAMHUB_HANDLE handle)
{
    auto* object = RealPlay(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [](DecoderHandle*) { return 0; });
}

int STREAMHUB_API STREAMHUB_GetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_GetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivHwnd(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivPlay(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDivRect(STREAMHUB_HANDLE handle, intptr_t, intptr_t)
try {
    return DivBody(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PtzCtrl(STREAMHUB_HANDLE handle, int ptzValue1, int ptzValue2, int ptzValue3)
try {
    auto* object = RealPlay(handle);
    return object ? object->PtzCtrl(ptzValue1, ptzValue2, ptzValue3) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StartRecord(STREAMHUB_HANDLE, const char*)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_StopRecord(STREAMHUB_HANDLE)
try {
    return 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_GetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    auto* object = Channel(handle);
    if (!object || !rate)
        return 1;
    return object->GetFlowRate(*rate);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_CloseRealPlay(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CIORealPlay>(handle, 0);
}
VX_EXPORT_CATCH(1)

// Listen, talkback, broadcast and snapshot.

int STREAMHUB_API STREAMHUB_RAOpenRealAudio(const char* devId, int channel, int stream, int stored, int,
                                            STREAMHUB_HANDLE* handle)
try {
    if (!handle)
        return 1;
    auto* audio = new (std::nothrow) CIORealAudio();
    if (audio)
        audio->SetDevice(devId, channel, stream, stored);
    return OpenChannel(handle, audio);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RAStartRealAudio(STREAMHUB_HANDLE handle)
try {
    auto* object = RealAudio(handle);
    return object ? object->StartListen() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RAStopRealAudio(STREAMHUB_HANDLE handle)
try {
    auto* object = RealAudio(handle);
    return object ? object->StopListen() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RAPlaySound(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = AudioChannel(handle);
    return object ? object->PlaySound(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBPlaySound(STREAMHUB_HANDLE handle, int on)
try {
    return STREAMHUB_RAPlaySound(handle, on);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RASetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    auto* object = AudioChannel(handle);
    return object ? object->SetVolume(volume) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBSetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    return STREAMHUB_RASetVolume(handle, volume);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBOpenTalkback(const char* devId, int channel, int stored, STREAMHUB_HANDLE* handle)
try {
    if (!handle)
        return 1;
    auto* talk = new (std::nothrow) CIOTalkback();
    if (talk)
        talk->SetDevice(devId, channel, 0, stored);
    return OpenChannel(handle, talk);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBStartTalkback(STREAMHUB_HANDLE handle)
try {
    auto* object = Talkback(handle);
    return object ? object->StartTalk() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCStartBroadcast(STREAMHUB_HANDLE handle)
try {
    return STREAMHUB_TBStartTalkback(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBStopTalkback(STREAMHUB_HANDLE handle)
try {
    auto* object = Talkback(handle);
    return object ? object->StopTalk() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCStopBroadcast(STREAMHUB_HANDLE handle)
try {
    return STREAMHUB_TBStopTalkback(handle);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCOpenBroadcast(STREAMHUB_HANDLE* handle)
try {
    if (!handle)
        return 1;
    return OpenChannel(handle, new (std::nothrow) CIOBroadcast());
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCAddDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
try {
    auto* object = Broadcast(handle);
    return object ? object->AddDevice(devId, channel) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCDelDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
try {
    auto* object = Broadcast(handle);
    return object ? object->DelDevice(devId, channel) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCSetBroadcastMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CIOBroadcast>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNOpenSnapshot(STREAMHUB_HANDLE* handle, const char* devId, int channel)
try {
    if (!handle)
        return 1;
    auto* snap = new (std::nothrow) CIOSnapshot();
    if (snap)
        snap->SetDevice(devId, channel, 0, 0);
    return OpenChannel(handle, snap);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNSetSnapDataCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_SNAPDATACB callback)
try {
    auto* object = Snapshot(handle);
    if (!object)
        return 1;
    object->SetSnapDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNStartSnapshot(STREAMHUB_HANDLE handle)
try {
    auto* object = Snapshot(handle);
    return object ? object->StartSnap() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNStopSnapshot(STREAMHUB_HANDLE handle)
try {
    auto* object = Snapshot(handle);
    return object ? object->StopSnap() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RASetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    return SetChannelServer<CIORealAudio>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    return SetChannelServer<CIOTalkback>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    return SetChannelServer<CIOBroadcast>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    return SetChannelServer<CIOSnapshot>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RASetRAudioMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CIORealAudio>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBSetTalkbackMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CIOTalkback>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNSetSnapMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CIOSnapshot>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RACloseRealAudio(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CIORealAudio>(handle, 0);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBCloseTalkback(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CIOTalkback>(handle, 0);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNCloseSnapshot(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CIOSnapshot>(handle, 0);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCCloseBroadcast(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CIOBroadcast>(handle, 1);
}
VX_EXPORT_CATCH(1)

// Record search and file download.

int STREAMHUB_API STREAMHUB_SFOpenSrchFile(STREAMHUB_HANDLE* handle, const char* devId, int location, int fileKind)
try {
    if (!handle)
        return 0;
    if (location != 1 && location != 2 && location != 4) {
        *handle = 0;  // no search for another location, and still 0
        return 0;
    }
    CIOSearchFile* search = nullptr;
    if (location == 1)
        search = new (std::nothrow) CIOSearchDevice(fileKind);
    else
        search = new (std::nothrow) CIOSearchServer(location, fileKind);
    if (search)
        search->SetDevice(devId);
    return OpenHandle(handle, search, 1);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    object->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetSearchMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    object->SetStatusCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFGetSearchMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
try {
    auto* object = Search(handle);
    if (!object || !kind || !code)
        return 1;
    return object->GetStatus(*kind, *code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFSetSearchFileCB(STREAMHUB_HANDLE handle, void* user, void* callback)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    object->SetFileCallback(user, reinterpret_cast<SearchFileCallback>(callback));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFStartSearchFile(STREAMHUB_HANDLE handle, int year, int month, int day, int recordType,
                                              int channel, int beginSecond, int endSecond)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    return object->StartSearch(year, month, day, recordType, channel, beginSecond, endSecond);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFStopSearchFile(STREAMHUB_HANDLE handle)
try {
    auto* object = Search(handle);
    if (!object)
        return 1;
    return object->StopSearch();
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SFCloseSearchFile(STREAMHUB_HANDLE handle)
try {
    CIOSearchFile* search = LiveHandlesOf<CIOSearchFile>().Take(handle);
    if (!search)
        return 1;
    DeleteConnection(search, search->IsOnSearchThread(), [](CIOSearchFile* s) { s->StopSearch(); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFOpenDownFile(STREAMHUB_HANDLE* handle, int)
try {
    if (!handle)
        return 1;
    return OpenHandle(handle, new (std::nothrow) CIODownFile(), 1);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    object->SetOwnServer(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFSetDFileMsgCB(STREAMHUB_HANDLE handle, void* user, STREAMHUB_NETMSGCB callback)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    return object->SetMsgCallback(user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFGetDFileMsg(STREAMHUB_HANDLE handle, int* kind, int* code)
try {
    auto* object = Down(handle);
    if (!object || !kind || !code)
        return 1;
    return object->GetMsg(*kind, *code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFGetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    auto* object = Down(handle);
    if (!object || !rate)
        return 1;
    uint32_t value = 0;
    object->GetFlowRate(value);
    *rate = static_cast<int>(value);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStartDownFile(STREAMHUB_HANDLE handle, const void* fileRecord, const char* path)
try {
    auto* object = Down(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    return object->StartDown(record, path);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStartDownFileW(STREAMHUB_HANDLE handle, const void* fileRecord, const wchar_t* path)
try {
    auto* object = Down(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    return object->StartDown(record, path);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFStopDownFile(STREAMHUB_HANDLE handle)
try {
    auto* object = Down(handle);
    if (!object)
        return 1;
    return object->StopDown();
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_DFCloseDownFile(STREAMHUB_HANDLE handle)
try {
    CIODownFile* down = LiveHandlesOf<CIODownFile>().Take(handle);
    if (!down)
        return 1;
    DeleteConnection(down, down->IsOwnThread(), [](CIODownFile* d) { d->StopDown(); });
    return 0;
}
VX_EXPORT_CATCH(1)

// Remote playback.

int STREAMHUB_API STREAMHUB_PBOpenPlayBack(STREAMHUB_HANDLE* handle)
try {
    if (!handle)
        return 1;
    return OpenChannel(handle, new (std::nothrow) CPlayback());
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetRealServer(STREAMHUB_HANDLE handle, const char* host, int port, int)
try {
    return SetChannelServer<CPlayback>(handle, host, port);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    return SetChannelMsgCallback<CPlayback>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBClosePlayback(STREAMHUB_HANDLE handle)
try {
    return CloseChannel<CPlayback>(handle, 0);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetPlayMsg(STREAMHUB_HANDLE handle, int* code)
try {
    auto* object = Channel(handle);
    if (!object || !code)
        return 1;
    return object->GetMsg(*code);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBStartPlayback(STREAMHUB_HANDLE handle, const void* fileRecord, int extra, int startMs,
                                            int third, int keyFramesOnly, HWND window)
try {
    auto* object = Playback(handle);
    if (!object || !fileRecord)
        return 1;
    FileRecord record;
    memcpy(&record, fileRecord, sizeof(record));
    return object->StartPlayback(record, extra, startMs, third, keyFramesOnly, window);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBStopPlayback(STREAMHUB_HANDLE handle)
try {
    auto* object = Playback(handle);
    return object ? object->StopPlayback() : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBPause(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    return object ? object->Pause(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayTime(STREAMHUB_HANDLE handle, int ms)
try {
    auto* object = Playback(handle);
    return object ? object->SetPlayTime(ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetPlayIFrame(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    return object ? object->SetPlayIFrame(on) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetPlayTime(STREAMHUB_HANDLE handle, int* ms)
try {
    auto* object = Playback(handle);
    return object && ms ? object->GetPlayTime(*ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetDownTime(STREAMHUB_HANDLE handle, int* ms)
try {
    auto* object = Playback(handle);
    return object && ms ? object->GetDownTime(*ms) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBPlaySound(STREAMHUB_HANDLE handle, int on)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    object->WithPlay(0, [&](DecoderHandle* p) { return on ? FRAMECODEC_PlaySound(p) : FRAMECODEC_StopSound(p); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBSetVolume(STREAMHUB_HANDLE handle, int volume)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    object->WithPlay(0, [&](DecoderHandle* p) { return FRAMECODEC_SetVolume(p, volume); });
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBCaptureBMP(STREAMHUB_HANDLE handle, const char* path)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_CaptureBMP(p, path); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBAdjustedWndRect(STREAMHUB_HANDLE handle)
try {
    auto* object = Playback(handle);
    if (!object)
        return 1;
    return object->WithPlay(1, [&](DecoderHandle* p) { return FRAMECODEC_AdjustedWndRect(p); });
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_PBGetFlowRate(STREAMHUB_HANDLE handle, int* rate)
try {
    return STREAMHUB_GetFlowRate(handle, rate);
}
VX_EXPORT_CATCH(1)
}
