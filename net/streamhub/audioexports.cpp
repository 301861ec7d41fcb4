// The listen, talkback, broadcast and snapshot exports of streamhub.dll.
#include <cstring>
#include <new>
#include "exportguard.h"
#include "exporthandles.h"
#include "framecodec.h"
#include "imediamgr.h"

using namespace hubexports;

extern "C" {

// Like the other Open exports, this creates the channel object and passes it to OpenChannel;
// listening is started separately with STREAMHUB_RAStartRealAudio.
int STREAMHUB_API STREAMHUB_RAOpenRealAudio(const char* devId, int channel, int stream, int stored, int,
                                            STREAMHUB_HANDLE* handle)
try {
    // Refused before anything is allocated, since without a place for the handle the caller could
    // never close the channel.
    if (!handle)
        return 1;
    auto* audio = new (std::nothrow) CIORealAudio();
    // The nothrow new gives null when memory runs out. The device is then skipped and the null
    // goes on to OpenChannel, whose result the caller gets.
    if (audio)
        audio->SetDevice(devId, channel, stream, stored);
    return OpenChannel(handle, audio);
}
// The function-level try needs its handler right after the body, and this macro supplies it. Its
// argument matches the 1 that the exports return for a handle they can't resolve.
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_RAStartRealAudio(STREAMHUB_HANDLE handle)
try {
    // The lookup result must be tested before use: a null means the handle gave no such channel,
    // and the export answers 1.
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
    // STREAMHUB_TBPlaySound forwards here, so this lookup serves both exports; a narrower one such
    // as RealAudio would change the TB call as well.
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
    // Shared with STREAMHUB_TBSetVolume in the same way. The volume is passed on as given, with no
    // range check at this level.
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
    // The caller has no stream to choose for talkback, so the stream argument is fixed at 0.
    if (talk)
        talk->SetDevice(devId, channel, 0, stored);
    return OpenChannel(handle, talk);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_TBStartTalkback(STREAMHUB_HANDLE handle)
try {
    // STREAMHUB_BCStartBroadcast comes through here too, so a change to this lookup or call also
    // affects broadcasts.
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
    // Serves STREAMHUB_BCStopBroadcast as well, mirroring the start.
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
    // No device is set here, unlike the other Open exports: a broadcast gets its devices one at a
    // time through STREAMHUB_BCAddDevice.
    return OpenChannel(handle, new (std::nothrow) CIOBroadcast());
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCAddDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
try {
    // Uses the Broadcast lookup rather than Talkback, as AddDevice is called on the broadcast
    // object itself.
    auto* object = Broadcast(handle);
    return object ? object->AddDevice(devId, channel) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCDelDevice(STREAMHUB_HANDLE handle, const char* devId, int channel)
try {
    // Takes the same device and channel pair as STREAMHUB_BCAddDevice.
    auto* object = Broadcast(handle);
    return object ? object->DelDevice(devId, channel) : 1;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_BCSetBroadcastMsgCallBack(STREAMHUB_HANDLE handle, void* user, STREAMHUB_MSGCB callback)
try {
    // The template argument selects the channel class the handle is meant for, so each callback
    // export must name its own class.
    return SetChannelMsgCallback<CIOBroadcast>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNOpenSnapshot(STREAMHUB_HANDLE* handle, const char* devId, int channel)
try {
    if (!handle)
        return 1;
    auto* snap = new (std::nothrow) CIOSnapshot();
    // Device and channel are the caller's; stream and stored are both fixed at 0.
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
    // The setter's outcome is not reported: 0 means that the handle was resolved and the callback
    // passed on.
    object->SetSnapDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SNStartSnapshot(STREAMHUB_HANDLE handle)
try {
    // Set the data callback with STREAMHUB_SNSetSnapDataCB before this call, so that it is in
    // place when the snapshot starts.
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
    // Only host and port are handed on; the unnamed last argument has no effect on the call.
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
    // The talkback and snapshot closes also pass 0 as the second argument; only the broadcast
    // close differs.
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
    // Passes 1 where the other closes pass 0, so keep the difference if these exports are ever
    // merged.
    return CloseChannel<CIOBroadcast>(handle, 1);
}
VX_EXPORT_CATCH(1)
}
