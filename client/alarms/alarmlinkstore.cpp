#include "alarmlinkstore.h"
#include <cstring>

CAlarmLinkStore::CAlarmLinkStore() {}

CAlarmLinkStore::~CAlarmLinkStore() {}

CAlarmLinkStore& CAlarmLinkStore::GetInstance()
{
    static CAlarmLinkStore store;
    return store;
}

void CAlarmLinkStore::Load(const CString& folder)
{
    CAutoLock guard(&m_lock);
    m_strFolder = folder;
    m_records.clear();
}

void CAlarmLinkStore::Get(int deviceId, AlarmLinkRecord* record)
{
    if (!record)
        return;
    CAutoLock guard(&m_lock);
    auto found = m_records.find(deviceId);
    if (found != m_records.end())
        *record = found->second;
    else
        memset(record, 0, sizeof *record);
}

void CAlarmLinkStore::Set(int deviceId, const AlarmLinkRecord& record)
{
    CAutoLock guard(&m_lock);
    m_records[deviceId] = record;
}

void CAlarmLinkStore::Clear()
{
    CAutoLock guard(&m_lock);
    m_records.clear();
}
