/*
 * Receives running-state records from linkdesk, updates the matching device in the store and posts
 * a pooled copy to the attached window. The set of watched devices is kept apart from the
 * subscription handle, so it survives Stop and is subscribed again by Open. Adding a device opens
 * the channel when needed. The set is guarded by a lock, while the window and message are atomics
 * because the callback reads them on another thread.
 */
#include "devices/vehirunchannel.h"
#include "devices/devtext.h"
#include "devices/gpsconverter.h"

CVehiRunChannel::CVehiRunChannel(CDevStore* store, CStatusRecordPool* pool)
    : m_pStore(store ? store : &CDevStore::GetInstance()), m_pPool(pool ? pool : &CStatusRecordPool::GetInstance()),
      m_hRun(nullptr), m_hWnd(nullptr), m_nMessage(0)
{
}

CVehiRunChannel::~CVehiRunChannel()
{
    // Unsubscribing needs the open handle, so it comes before Stop.
    RemoveAll();
    Stop();
}

CVehiRunChannel& GetVehicleRunRegistry()
{
    static CVehiRunChannel channel;
    return channel;
}

void CVehiRunChannel::Attach(HWND window, UINT message)
{
    // The message is stored before the window: Receive loads the window first, so once it sees the
    // new window it also sees its message.
    m_nMessage.store(message);
    m_hWnd.store(window);
}

int CVehiRunChannel::Open()
{
    if (m_hRun)
        return 1;
    LINKDESK_HANDLE run = nullptr;
    LINKDESK_VROpenVehiRun(&run);
    if (!run)
        return 1;
    // Set before the start, so records arriving right away already have a receiver.
    LINKDESK_VRSetRunningCB(run, this, &CVehiRunChannel::OnRunning);
    int result = LINKDESK_VRStartVRChan(run);
    if (result != 0) {
        LINKDESK_VRCloseVehiRun(run);
        return result;
    }
    // The handle is kept only after a successful start, so IsOpen stays false after a failed one.
    m_hRun = run;
    // A channel stopped and opened again keeps its device set: the new subscription needs it too.
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices)
        LINKDESK_VRAddDevice(m_hRun, d.first, d.second.c_str());
    return 0;
}

int CVehiRunChannel::Stop()
{
    if (!m_hRun)
        return 1;
    LINKDESK_VRSetRunningCB(m_hRun, nullptr, nullptr);
    LINKDESK_VRStopVRChan(m_hRun);
    LINKDESK_VRCloseVehiRun(m_hRun);
    m_hRun = nullptr;
    return 0;
}

int CVehiRunChannel::AddDevice(int id, const DevInfoRecord& record)
{
    bool wasOpen = m_hRun != nullptr;
    if (!wasOpen) {
        int result = Open();
        if (!m_hRun)
            return result;
    }
    CAutoLock guard(&m_lock);
    // With device 7 still in the set after a Stop, adding 7 reopens the channel, Open subscribes
    // it, and the result here is 0; on a channel that was open already it is 1.
    if (m_devices.count(id))
        return wasOpen ? 1 : 0;
    char idno[33];
    CopyDevField(idno, sizeof(idno), record.szIDNO, sizeof(record.szIDNO));
    LINKDESK_VRAddDevice(m_hRun, id, idno);
    m_devices.emplace(id, idno);
    return 0;
}

void CVehiRunChannel::AddDevices(DevRecordMap devices)
{
    // AddDevice takes the same lock again, so the lock must be re-entrant.
    CAutoLock guard(&m_lock);
    for (const auto& d : devices)
        AddDevice(d.first, d.second);
}

int CVehiRunChannel::RemoveDevice(int id)
{
    // On a closed channel the id stays in the set and the next Open subscribes it again;
    // RemoveAll, by contrast, empties the set even when closed.
    if (!m_hRun)
        return 1;
    CAutoLock guard(&m_lock);
    if (!m_devices.erase(id))
        return 1;
    LINKDESK_VRDelDevice(m_hRun, id);
    return 0;
}

void CVehiRunChannel::RemoveAll()
{
    CAutoLock guard(&m_lock);
    if (m_hRun) {
        for (const auto& d : m_devices)
            LINKDESK_VRDelDevice(m_hRun, d.first);
    }
    m_devices.clear();
}

bool CVehiRunChannel::IsEmpty()
{
    CAutoLock guard(&m_lock);
    return m_devices.empty();
}

void CALLBACK CVehiRunChannel::OnRunning(const GPSVehiStatus* record, void* user)
{
    if (record && user)
        static_cast<CVehiRunChannel*>(user)->Receive(*record);
}

void CVehiRunChannel::Receive(const GPSVehiStatus& received)
{
    // Without a window the record is dropped whole, and its device is not updated either.
    HWND window = m_hWnd.load();
    if (!window)
        return;
    // The pool's lock and the store's are taken one after the other, never both at once.
    GPSVehiStatus* record = m_pPool->Take();
    *record = received;
    {
        CAutoLock guard(m_pStore->GetLock());
        CDevBase* device = m_pStore->FindByIdno(DecodeDevText(record->szDevIDNO, sizeof(record->szDevIDNO)));
        if (device)
            device->UpdateRunStatus(*record, true);
    }
    // Converted after the device update, so the device gets the position as received and only the
    // posted copy is converted.
    CGpsConverter::ConvertStatusGps(*record);
    if (!PostMessageW(window, m_nMessage.load(), reinterpret_cast<WPARAM>(record), 0))
        m_pPool->GiveBack(record);
}
