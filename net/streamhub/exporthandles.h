#pragma once
// What the exports share: the live handle tables by kind of object, and one body for the aliases
// every pooled channel kind exports.
#include "streamhub.h"
#include "iochannel.h"
#include "ioaudiochannel.h"
#include "iobroadcast.h"
#include "iodownfile.h"
#include "iorealaudio.h"
#include "iorealplay.h"
#include "iosearchfile.h"
#include "iosnapshot.h"
#include "iotalkback.h"
#include "livehandles.h"
#include "playback.h"

namespace hubexports {
// Every live, listen, talkback, broadcast, snapshot and playback handle is a channel; each export
// works on one kind of channel and refuses the others.
inline CIOChannel* Channel(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIOChannel>().Find(handle); }
template <class T>
T* ChannelAs(STREAMHUB_HANDLE handle)
{
    return dynamic_cast<T*>(Channel(handle));
}
inline CIORealPlay* RealPlay(STREAMHUB_HANDLE handle) { return ChannelAs<CIORealPlay>(handle); }
inline CIOAudioChannel* AudioChannel(STREAMHUB_HANDLE handle) { return ChannelAs<CIOAudioChannel>(handle); }
inline CIORealAudio* RealAudio(STREAMHUB_HANDLE handle) { return ChannelAs<CIORealAudio>(handle); }
inline CIOTalkback* Talkback(STREAMHUB_HANDLE handle) { return ChannelAs<CIOTalkback>(handle); }
inline CIOBroadcast* Broadcast(STREAMHUB_HANDLE handle) { return ChannelAs<CIOBroadcast>(handle); }
inline CIOSnapshot* Snapshot(STREAMHUB_HANDLE handle) { return ChannelAs<CIOSnapshot>(handle); }
inline CPlayback* Playback(STREAMHUB_HANDLE handle) { return ChannelAs<CPlayback>(handle); }
inline CIOSearchFile* Search(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIOSearchFile>().Find(handle); }
inline CIODownFile* Down(STREAMHUB_HANDLE handle) { return LiveHandlesOf<CIODownFile>().Find(handle); }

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
}  // namespace hubexports
