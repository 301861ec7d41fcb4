/*
 * Sends the list of devices that are to hear a broadcast and traces the statuses that come back.
 * Host calls edit a map keyed by device and channel and mark it changed; the stream's start and
 * the periodic pass both end in SendListIfChanged, which packs the whole map into one sub-packet
 * and sends it in buffer-sized pieces. The list lock covers the map and the record of what was
 * last sent, and is taken before the send lock.
 */
#include "iobroadcast.h"
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>
#include "itcpsession.h"
#include "mediarecords.h"
#include "packhead.h"
#include "processrun.h"
#include "textconv.h"

CIOBroadcast::CIOBroadcast() : CIOTalkback(4), m_nDevices(0), m_bListChanged(0), m_nListStream(0) {}

CIOBroadcast::~CIOBroadcast()
{
    // Talk stops and the task leaves the pool first, as OnPeriodic on the pool's thread reads the
    // map cleared below.
    StopTalk();
    LeavePool();
    CloseAudio();
    CAutoLock lock(&m_listLock);
    m_devices.clear();
    m_nDevices = 0;
}

std::string CIOBroadcast::MakeKey(const char* devId, int channel)
{
    char key[64];
    // Device "cam1" on channel 2 gives "cam1&2". The id is cut at 39 characters, as many as Entry
    // can hold with its terminator.
    snprintf(key, sizeof(key), "%.39s&%d", devId ? devId : "", channel);
    return key;
}

int CIOBroadcast::AddDevice(const char* devId, int channel)
{
    const std::string key = MakeKey(devId, channel);
    CAutoLock lock(&m_listLock);
    // The limit comes to 1489 entries: 1489 * 44 + 12 is 65528, which still fits the 16-bit
    // length, and one more would not.
    if (m_devices.count(key) || m_devices.size() >= kMaxDevices)
        return 1;
    Entry entry;
    memset(&entry, 0, sizeof(entry));
    CopyTextA(entry.szDevId, sizeof(entry.szDevId), devId ? devId : "");
    entry.dwChannel = static_cast<uint32_t>(channel);
    m_devices[key] = entry;
    m_nDevices = m_devices.size();
    // The channel's own device id is that of the device added to an empty list.
    if (m_nDevices == 1)
        CopyTextA(m_szDevId, sizeof(m_szDevId), entry.szDevId);
    // A device added while the broadcast runs is sent at once, so it hears the broadcast too.
    m_bListChanged = 1;
    return 0;
}

int CIOBroadcast::DelDevice(const char* devId, int channel)
{
    CAutoLock lock(&m_listLock);
    auto it = m_devices.find(MakeKey(devId, channel));
    if (it == m_devices.end())
        return 1;
    m_devices.erase(it);
    m_nDevices = m_devices.size();
    m_bListChanged = 1;
    return 0;
}

size_t CIOBroadcast::GetDeviceCount()
{
    CAutoLock lock(&m_listLock);
    return m_nDevices;
}

void CIOBroadcast::OnStreamStart()
{
    CIOTalkback::OnStreamStart();
    // The status callback may stop the channel; no session is left to acquire then, and the list
    // is not sent.
    ReportStatus(STREAMHUB_STATUS_STREAMING);
    SendListIfChanged();
}

void CIOBroadcast::OnPeriodic()
{
    CIOTalkback::OnPeriodic();
    SendListIfChanged();
}

void CIOBroadcast::SendListIfChanged()
{
    CAutoLock lock(&m_listLock);
    CITcpSession* session = AcquireSession();
    if (!session)
        return;
    // A stream is owed the whole list once, by whichever comes first: its start, or a periodic pass
    // that sees it streaming before the start has been reported (the session marks it streaming
    // first). After that only a change is sent.
    const LONG stream = session->StreamSerial();
    if (!session->IsStreaming() || (!m_bListChanged && stream == m_nListStream)) {
        session->Release();
        return;
    }
    m_bListChanged = 0;
    m_nListStream = stream;
    const size_t n = m_devices.size();
    // An 8-byte head and a count, then 44 bytes a device: 40 of id and 4 of channel. Three devices
    // make 144 bytes.
    std::vector<uint8_t> list(n * 44 + 12, 0);
    FillSubPackHead(list.data(), SUBPACK_DEVICE_LIST, static_cast<uint16_t>(list.size()));
    WriteU32(list.data() + 8, static_cast<uint32_t>(n));
    size_t at = 12;
    for (const auto& item : m_devices) {
        memcpy(list.data() + at, item.second.szDevId, sizeof(item.second.szDevId));
        WriteU32(list.data() + at + 40, item.second.dwChannel);
        at += 44;
    }
    // Held across the loop so that another sender under this lock cannot put its data between two
    // pieces of the list.
    CAutoLock sending(&m_sendLock);
    for (size_t sent = 0; sent < list.size();) {
        NETIOBUFFER buffer;
        memset(&buffer, 0, sizeof(buffer));
        if (SOCKYARD_GetNetIOBuffer(&buffer) != 0 || buffer.wCapacity == 0)
            break;
        // With room for 100 bytes a buffer, a list of 144 goes out as 100 and 44.
        size_t take = list.size() - sent;
        if (take > buffer.wCapacity)
            take = buffer.wCapacity;
        memcpy(buffer.pData, list.data() + sent, take);
        buffer.wLength = static_cast<uint16_t>(take);
        if (session->Send(&buffer) != 0)
            break;
        sent += take;
    }
    session->Release();
}

void CIOBroadcast::OnPacket(const SubPack& subpack, const uint8_t* data, int length)
{
    // Checked before any field is read, so a short record is dropped whole.
    if (subpack.nKind != SUBPACK_DEVICE_STATUS || subpack.nLength < sizeof(DeviceStatusPack))
        return;
    char devId[37];
    memset(devId, 0, sizeof(devId));
    const uint8_t* name = subpack.pData + offsetof(DeviceStatusPack, szDevId);
    memcpy(devId, name, BoundedLengthA(reinterpret_cast<const char*>(name), sizeof(DeviceStatusPack::szDevId)));
    OnDeviceStatus(devId, ReadU32(subpack.pData + offsetof(DeviceStatusPack, dwStatus)));
}

void CIOBroadcast::OnDeviceStatus(const char* devId, uint32_t status)
{
    DebugTrace("CIOBroadcast::OnRecvPack Device:%s, Status:%d", devId, static_cast<int>(status));
}
