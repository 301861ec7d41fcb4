#include "iosearchdevice.h"
#include <cstddef>
#include <cstring>
#include "filesourcerecord.h"
#include "mediarecords.h"
#include "packhead.h"
#include "textconv.h"

CIOSearchDevice::CIOSearchDevice(int fileKind) : CIOSearchFile(fileKind) { GetBlock().dwKind = 2; }

CIOSearchDevice::~CIOSearchDevice() { Stop(); }

void CIOSearchDevice::SetStatusCallback(void* user, NetMsgCallback callback) { SetMsgCallback(user, callback); }

int CIOSearchDevice::GetStatus(int& kind, int& code) { return GetMsg(kind, code); }

void CIOSearchDevice::SetDevice(const char* devId)
{
    ChannelBlock& block = GetBlock();
    block.dwKind = 2;
    memset(block.szDevId, 0, sizeof(block.szDevId));
    CopyTextA(block.szDevId, sizeof(block.szDevId), devId ? devId : "");
}

int CIOSearchDevice::StartSearch(int year, int month, int day, int recordType, int channel, int beginSecond,
                                 int endSecond)
{
    if (IsRunning())
        return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&GetBlock());
    WriteU32(bytes, 2);
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwChannel), static_cast<uint32_t>(channel));
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwYear), static_cast<uint32_t>(year));
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwMonth), static_cast<uint32_t>(month));
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwDay), static_cast<uint32_t>(day));
    WriteU16(bytes + offsetof(DeviceSearchBlock, wRecordType), static_cast<uint16_t>(recordType));
    WriteU16(bytes + offsetof(DeviceSearchBlock, wFileKind), static_cast<uint16_t>(m_nFileKind));
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwBeginSecond), static_cast<uint32_t>(beginSecond));
    WriteU32(bytes + offsetof(DeviceSearchBlock, dwEndSecond), static_cast<uint32_t>(endSecond));
    memset(bytes + offsetof(DeviceSearchBlock, cUnused), 0, sizeof(DeviceSearchBlock::cUnused));
    m_dwYear = static_cast<uint32_t>(year);
    m_dwMonth = static_cast<uint32_t>(month);
    m_dwDay = static_cast<uint32_t>(day);
    m_delivered.clear();
    TakeServer();
    return Start();
}

int CIOSearchDevice::StopSearch() { return Stop(); }

void CIOSearchDevice::OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length)
{
    if (ReadU32(valueHead + offsetof(DataValueHead, dwKind)) != 1 || length < FILERECORD_SOURCE_BYTES)
        return;
    std::string name(reinterpret_cast<const char*>(payload),
                     BoundedLengthA(reinterpret_cast<const char*>(payload), sizeof(FileRecord::szFileName) - 1));
    if (!m_delivered.insert(name).second)
        return;
    char devId[32];
    CopyTextA(devId, sizeof(devId), GetBlock().szDevId);
    DeliverFile(payload, length, devId, m_dwYear, m_dwMonth, m_dwDay, true);
}
