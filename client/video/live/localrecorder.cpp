#include "video/live/localrecorder.h"
#include "devices/devstore.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "video/live/livesession.h"
#include "video/live/livesessionregistry.h"
#include "tapedeck.h"
#include "video/core/videoservices.h"

namespace {
constexpr int kEventKindNotice = 104;
constexpr int kTextRecording = 39751;
constexpr int kTextRecordFailed = 39750;

void PostTo(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wnd && IsWindow(wnd))
        PostMessageW(wnd, message, wParam, lParam);
}
}

CLocalRecorder::CLocalRecorder()
    : m_hRecord(nullptr), m_dwDevId(0), m_nChannel(0), m_nMainStream(0), m_nRecordKind(0), m_nStreamState(0),
      m_nRecordState(1), m_nHeaderWritten(0), m_bAttached(false)
{
}

CLocalRecorder::~CLocalRecorder() { Stop(); }

bool CLocalRecorder::IsOpen()
{
    CAutoLock guard(&m_lock);
    return m_hRecord != nullptr;
}

void CLocalRecorder::Start(int deviceId, int channel, int mainStream, int recordKind)
{
    CString idno;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        idno = device->GetIdno();
    }
    bool opened;
    {
        CAutoLock guard(&m_lock);
        if (m_hRecord || m_bAttached)
            return;
        // Stored before anything can call back: the first status may come while attaching.
        m_dwDevId = static_cast<uint32_t>(deviceId);
        m_nChannel = channel;
        m_nMainStream = mainStream;
        m_nRecordKind = recordKind;
        m_nHeaderWritten = 0;
        void* handle = nullptr;
        opened = TAPEDECK_OpenRecHandle(idno, deviceId, channel, recordKind, &handle) == 0 && handle;
        m_hRecord = opened ? handle : nullptr;
        if (opened)
            TAPEDECK_SetRecMsgCB(m_hRecord, this, RecMsgCallback);
    }
    // A recording that could not even start is shown as failed, not as recording.
    if (!opened)
        ReportRecordState(1);
    CLiveSessionRegistry& sessions = CLiveSessionRegistry::GetInstance();
    m_bAttached = true;
    sessions.AddViewer(deviceId, channel, StreamType(), this);
    sessions.PlaySound(deviceId, channel, StreamType());
}

void CLocalRecorder::Stop()
{
    void* handle = nullptr;
    {
        CAutoLock guard(&m_lock);
        handle = m_hRecord;
        m_hRecord = nullptr;
    }
    // Closing writes out up to the whole queue. Outside the lock: the channel's stream thread takes it
    // for every frame while holding the session's observer lock, and would stall every cell of the
    // channel until the file is written. No frame reaches the handle once it is cleared.
    if (handle) {
        TAPEDECK_SetRecMsgCB(handle, nullptr, nullptr);
        TAPEDECK_CloseRecHandle(handle);
    }
    // Also a recording whose file never opened is attached: it must not stay in the session.
    if (m_bAttached) {
        m_bAttached = false;
        CLiveSessionRegistry::GetInstance().RemoveViewer(static_cast<int>(m_dwDevId), m_nChannel, StreamType(), this);
    }
}

CString CLocalRecorder::GetFileName()
{
    wchar_t name[MAX_PATH] = {};
    CAutoLock guard(&m_lock);
    if (m_hRecord)
        TAPEDECK_GetFileName(m_hRecord, name);
    name[MAX_PATH - 1] = 0;
    return CString(name);
}

void CLocalRecorder::OnStreamStatus(int code)
{
    const CVideoServices& services = CVideoServices::Get();
    if (code == -9 || code == -2) {
        m_nStreamState = 0;
        PostTo(services.GetDeviceTreeWnd(), WM_RECORD_STREAM_LOST, reinterpret_cast<WPARAM>(this), code);
        return;
    }
    m_nStreamState = code == 0 ? 1 : 0;
    PostTo(services.GetDeviceTreeWnd(), WM_RECORD_DEVICE_CHANGED, m_dwDevId, 0);
}

void CLocalRecorder::OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB)
{
    if (!m_nHeaderWritten && m_pSession) {
        CAutoLock header(m_pSession->GetHeaderLock());
        int headerLength = 0;
        const char* bytes = m_pSession->GetHeader(headerLength);
        if (headerLength > 0) {
            CAutoLock guard(&m_lock);
            if (m_hRecord)
                TAPEDECK_InputRecData(m_hRecord, bytes, headerLength, 1, 0, 0);
            m_nHeaderWritten = 1;
        }
    }
    CAutoLock guard(&m_lock);
    if (m_hRecord)
        TAPEDECK_InputRecData(m_hRecord, data, length, frameType, stampA, stampB);
}

void __stdcall CLocalRecorder::RecMsgCallback(int code, int, void* user)
{
    static_cast<CLocalRecorder*>(user)->ReportRecordState(code);
}

void CLocalRecorder::ReportRecordState(int code)
{
    m_nRecordState = code == 0 ? 1 : 0;
    std::wstring state = CLangTable::GetInstance()->GetString(code == 0 ? kTextRecording : kTextRecordFailed);
    const CVideoServices& services = CVideoServices::Get();
    EventRecord* record = nullptr;
    {
        // The names are copied under the store's lock: this runs on tapedeck's thread.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(static_cast<int>(m_dwDevId));
        if (device && (record = CEventRecordPool::GetInstance().Take()) != nullptr) {
            GetLocalTime(&record->stTime);
            record->nKind = kEventKindNotice;
            CString name = device->GetName();
            CString channelName = device->GetChannelName(m_nChannel);
            record->strText.Format(L"%s(%s):%s", name.GetString(), channelName.GetString(), state.c_str());
            record->nHighlight = m_nRecordState == 0 ? 1 : 0;
        }
    }
    PostTo(services.GetDeviceTreeWnd(), WM_RECORD_DEVICE_CHANGED, m_dwDevId, 0);
    if (record) {
        // A record nobody receives goes back to the pool.
        HWND events = services.GetEventPanelWnd();
        if (!events || !IsWindow(events) || !PostMessageW(events, WM_EVENT_RECORD, reinterpret_cast<WPARAM>(record), 0))
            CEventRecordPool::GetInstance().Release(record);
    }
}
