#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <vector>
#include "streamhub.h"

// The process-wide voice channels over streamhub: listening to one channel of a device, two-way talk
// with one device and a broadcast to several. Each wrapper is one object for the whole process, so
// the menus can ask who is talked or listened to and the voice page can be driven from anywhere.
// Open, Stop and the sound calls run on the main thread only; the status callbacks run on
// streamhub's channel threads and do nothing but post to the notify window.

// The notify target of a voice channel and the identity its statuses carry. A status is posted as
// (message, status, identity); the identity is fresh for every open and 0 while idle, so a status
// still queued from a stopped channel is told apart from those of the next one.
class CVoiceNotify {
public:
    CVoiceNotify();
    // Null stops the posting.
    void SetNotifyWindow(HWND wnd, UINT message);
    HWND GetNotifyWindow() const { return m_hNotify.load(); }
    // The identity of the running channel's statuses; 0 while idle.
    uint32_t GetIdentity() const { return m_dwIdentity.load(); }
    // Whether a posted status (its lParam) belongs to the channel running now.
    bool IsCurrent(LPARAM identity) const;

protected:
    // Before the channel's callback is set: a new identity.
    void BeginIdentity();
    // After the channel stopped (no callback runs any more).
    void EndIdentity() { m_dwIdentity.store(0); }
    static void CALLBACK OnStatus(int status, void* user);

private:
    std::atomic<HWND> m_hNotify;
    std::atomic<UINT> m_uMessage;
    std::atomic<uint32_t> m_dwIdentity;
};

class CListenSession : public CVoiceNotify {
public:
    CListenSession();
    ~CListenSession();
    // 0 on success; 1 when open already or the device is not in the store; else the start result.
    int Open(int deviceId, int channel);
    // 0, or 1 when idle.
    int Stop();
    // Each skipped (1) without a channel.
    int PlaySound(int on);
    int SetVolume(int volume);
    bool IsOpen() const { return m_hListen != 0; }
    bool IsListeningTo(int deviceId, int channel) const;
    int GetDeviceId() const { return m_nDeviceId; }
    int GetChannel() const { return m_nChannel; }

private:
    int m_nDeviceId;
    int m_nChannel;
    STREAMHUB_HANDLE m_hListen;
};

class CTalkbackSession : public CVoiceNotify {
public:
    static constexpr int kNumberLength = 32;
    CTalkbackSession();
    // Stops a running talk.
    ~CTalkbackSession();
    // 0 on success; 1 when open already; else the open's or the start's result.
    int Open(LPCWSTR deviceNumber, int channel);
    int Stop();
    // Switches the sound on; skipped (1) without a channel.
    int PlaySound();
    int SetVolume(int volume);
    bool IsOpen() const { return m_hTalk != 0; }
    // Exact comparison with the device number of the running talk.
    bool IsTalkingTo(LPCWSTR deviceNumber) const;
    LPCWSTR GetDeviceNumber() const { return m_szDevIdno; }

private:
    wchar_t m_szDevIdno[kNumberLength];
    STREAMHUB_HANDLE m_hTalk;
};

class CBroadcastSession : public CVoiceNotify {
public:
    CBroadcastSession();
    // Stops a running broadcast.
    ~CBroadcastSession();
    // The devices of the list found in the store join in their order, the others are skipped. 0 on
    // success; 1 when open already; else the open's or the start's result.
    int Open(const std::vector<int>& deviceIds);
    int Stop();
    bool IsOpen() const { return m_hBroadcast != 0; }

private:
    STREAMHUB_HANDLE m_hBroadcast;
};

// Made on first use, kept to the end of the process.
CListenSession& GetListenSession();
// Made on first use; DestroyTalkbackSession deletes it (stopping its talk) and the next use makes a
// new one.
CTalkbackSession& GetTalkbackSession();
void DestroyTalkbackSession();
CBroadcastSession& GetBroadcastSession();
