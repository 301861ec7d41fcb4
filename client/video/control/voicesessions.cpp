/*
 * Opens, runs and closes three kinds of voice channel, each behind one process-wide object. The
 * three Open methods take the same path: get a handle, begin an identity, set the callback, start,
 * and only then keep the handle in the member. A non-zero member handle is what counts as open,
 * and Stop, the sound calls and the queries all test it. Statuses come in through the shared
 * OnStatus, which posts them with the identity to the notify window.
 */
#include "video/control/voicesessions.h"
#include <cwchar>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "textconv.h"

namespace {
// Shared by the three kinds, so that no two channels of a run ever carry the same identity.
std::atomic<uint32_t> g_lastIdentity{0};

// The device number as streamhub takes it.
void DeviceNumberAnsi(const CString& number, char (&out)[64])
{
    // Ending the text at both places keeps it a valid string if the conversion writes nothing or
    // fills the whole buffer.
    out[0] = 0;
    WideToAnsi(number.GetString(), out, sizeof out);
    out[sizeof out - 1] = 0;
}
}  // namespace

CVoiceNotify::CVoiceNotify() : m_hNotify(nullptr), m_uMessage(0), m_dwIdentity(0) {}

// The message is stored before the window and OnStatus reads the window first, so a status that
// finds a newly set window also finds its message.
void CVoiceNotify::SetNotifyWindow(HWND wnd, UINT message)
{
    m_uMessage.store(message);
    m_hNotify.store(wnd);
}

bool CVoiceNotify::IsCurrent(LPARAM identity) const
{
    const uint32_t current = m_dwIdentity.load();
    // The test for 0 keeps an idle channel from matching a message whose lParam is 0.
    return current != 0 && static_cast<uint32_t>(identity) == current;
}

void CVoiceNotify::BeginIdentity()
{
    uint32_t next = ++g_lastIdentity;
    // The counter wraps from 0xFFFFFFFF to 0, which means idle, so 0 is passed over and 1 comes
    // next.
    if (next == 0)
        next = ++g_lastIdentity;
    m_dwIdentity.store(next);
}

void CALLBACK CVoiceNotify::OnStatus(int status, void* user)
{
    // `user` must be a CVoiceNotify pointer, which is why each Open casts `this` before it becomes
    // a void pointer.
    auto* self = static_cast<CVoiceNotify*>(user);
    const HWND wnd = self->m_hNotify.load();
    if (wnd)
        ::PostMessageW(wnd, self->m_uMessage.load(), static_cast<WPARAM>(status),
                       static_cast<LPARAM>(self->m_dwIdentity.load()));
}

CListenSession::CListenSession() : m_nDeviceId(0), m_nChannel(-1), m_hListen(0) {}

CListenSession::~CListenSession() { Stop(); }

int CListenSession::Open(int deviceId, int channel)
{
    if (m_hListen)
        return 1;
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device)
        return 1;
    char number[64];
    DeviceNumberAnsi(device->GetIdno(), number);
    STREAMHUB_HANDLE handle = 0;
    int result = STREAMHUB_RAOpenRealAudio(number, channel, 0, 0, 1, &handle);
    // A zero handle counts as a failure even with result 0, since a zero member would read as
    // idle.
    if (result != 0 || !handle)
        return result != 0 ? result : 1;
    // The identity comes before the callback, so that even the first status carries the new number
    // and not 0.
    BeginIdentity();
    STREAMHUB_RASetRAudioMsgCallBack(handle, static_cast<CVoiceNotify*>(this), &CVoiceNotify::OnStatus);
    result = STREAMHUB_RAStartRealAudio(handle);
    // The handle is still local here, so Stop would not see it; a failed start has to be undone on
    // the spot.
    if (result != 0) {
        STREAMHUB_RAStopRealAudio(handle);
        STREAMHUB_RACloseRealAudio(handle);
        EndIdentity();
        return result;
    }
    m_hListen = handle;
    m_nDeviceId = deviceId;
    m_nChannel = channel;
    return 0;
}

int CListenSession::Stop()
{
    if (!m_hListen)
        return 1;
    STREAMHUB_RAStopRealAudio(m_hListen);
    STREAMHUB_RACloseRealAudio(m_hListen);
    // Cleared only after the close, when no callback can still read it; statuses left in the queue
    // then fail IsCurrent.
    EndIdentity();
    m_hListen = 0;
    m_nDeviceId = 0;
    m_nChannel = -1;
    return 0;
}

int CListenSession::PlaySound(int on) { return m_hListen ? STREAMHUB_RAPlaySound(m_hListen, on) : 1; }

int CListenSession::SetVolume(int volume) { return m_hListen ? STREAMHUB_RASetVolume(m_hListen, volume) : 1; }

bool CListenSession::IsListeningTo(int deviceId, int channel) const
{
    return m_hListen && m_nDeviceId == deviceId && m_nChannel == channel;
}

CTalkbackSession::CTalkbackSession() : m_szDevIdno{}, m_hTalk(0) {}

CTalkbackSession::~CTalkbackSession() { Stop(); }

// Takes the device number itself, so unlike a listen it needs no entry in the device store. A null
// number is passed on as empty text.
int CTalkbackSession::Open(LPCWSTR deviceNumber, int channel)
{
    if (m_hTalk)
        return 1;
    char number[64];
    DeviceNumberAnsi(CString(deviceNumber ? deviceNumber : L""), number);
    STREAMHUB_HANDLE handle = 0;
    int result = STREAMHUB_TBOpenTalkback(number, channel, 0, &handle);
    if (result != 0 || !handle)
        return result != 0 ? result : 1;
    BeginIdentity();
    STREAMHUB_TBSetTalkbackMsgCallBack(handle, static_cast<CVoiceNotify*>(this), &CVoiceNotify::OnStatus);
    result = STREAMHUB_TBStartTalkback(handle);
    if (result != 0) {
        STREAMHUB_TBCloseTalkback(handle);
        EndIdentity();
        return result;
    }
    m_hTalk = handle;
    // wcsncpy leaves no terminator when it copies the full 31 characters, so the next line sets
    // one.
    wcsncpy(m_szDevIdno, deviceNumber ? deviceNumber : L"", kNumberLength - 1);
    m_szDevIdno[kNumberLength - 1] = 0;
    return 0;
}

int CTalkbackSession::Stop()
{
    if (!m_hTalk)
        return 1;
    STREAMHUB_TBStopTalkback(m_hTalk);
    STREAMHUB_TBCloseTalkback(m_hTalk);
    EndIdentity();
    m_hTalk = 0;
    m_szDevIdno[0] = 0;
    return 0;
}

int CTalkbackSession::PlaySound() { return m_hTalk ? STREAMHUB_TBPlaySound(m_hTalk, 1) : 1; }

int CTalkbackSession::SetVolume(int volume) { return m_hTalk ? STREAMHUB_TBSetVolume(m_hTalk, volume) : 1; }

bool CTalkbackSession::IsTalkingTo(LPCWSTR deviceNumber) const
{
    return m_hTalk && deviceNumber && wcscmp(m_szDevIdno, deviceNumber) == 0;
}

CBroadcastSession::CBroadcastSession() : m_hBroadcast(0) {}

CBroadcastSession::~CBroadcastSession() { Stop(); }

int CBroadcastSession::Open(const std::vector<int>& deviceIds)
{
    if (m_hBroadcast)
        return 1;
    STREAMHUB_HANDLE handle = 0;
    int result = STREAMHUB_BCOpenBroadcast(&handle);
    if (result != 0 || !handle)
        return result != 0 ? result : 1;
    BeginIdentity();
    STREAMHUB_BCSetBroadcastMsgCallBack(handle, static_cast<CVoiceNotify*>(this), &CVoiceNotify::OnStatus);
    CDevStore& store = CDevStore::GetInstance();
    // Devices are added between the open and the start. With ids 5, 9, 7 and no 9 in the store, 5
    // and 7 join. An empty list is not refused here: the start's result decides.
    for (int id : deviceIds) {
        CDevBase* device = store.FindById(id);
        if (!device)
            continue;
        char number[64];
        DeviceNumberAnsi(device->GetIdno(), number);
        STREAMHUB_BCAddDevice(handle, number, 0);
    }
    result = STREAMHUB_BCStartBroadcast(handle);
    if (result != 0) {
        STREAMHUB_BCCloseBroadcast(handle);
        EndIdentity();
        return result;
    }
    m_hBroadcast = handle;
    return 0;
}

int CBroadcastSession::Stop()
{
    if (!m_hBroadcast)
        return 1;
    STREAMHUB_BCStopBroadcast(m_hBroadcast);
    STREAMHUB_BCCloseBroadcast(m_hBroadcast);
    EndIdentity();
    m_hBroadcast = 0;
    return 0;
}

namespace {
CTalkbackSession* g_talkback = nullptr;
}

CListenSession& GetListenSession()
{
    // Never destroyed: a listen may run to the end of the process, past every static destructor.
    static CListenSession* session = new CListenSession();
    return *session;
}

// A reference from here is dead after DestroyTalkbackSession. The object made next has no notify
// window until SetNotifyWindow is called on it again.
CTalkbackSession& GetTalkbackSession()
{
    if (!g_talkback)
        g_talkback = new CTalkbackSession();
    return *g_talkback;
}

void DestroyTalkbackSession()
{
    delete g_talkback;
    g_talkback = nullptr;
}

CBroadcastSession& GetBroadcastSession()
{
    // Destroyed at process exit, unlike the listen session; its destructor then stops a broadcast
    // still running.
    static CBroadcastSession session;
    return session;
}
