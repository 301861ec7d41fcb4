/*
 * Keeps the linkage records in a map keyed by device id and mirrors them to two flat files of raw
 * AlarmLinkRecord structures. Load reads both files and remembers their paths, which the later
 * writes use, so it has to run before a change is saved. Get falls back from the device's own
 * record to the stored default and then to the built-in one. SetForDevices and SetDefault change
 * memory first and then write the whole file. The shared members are used under m_lock.
 */
#include "alarms/alarmlinkstore.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "paths.h"

namespace {
// Records read per call: a large "action" file (10,000 vehicles, 48 MB) is read in big pieces, not
// record by record.
const size_t kRecordsPerRead = 256;

// Whole records from the file, up to the first short read; false when the file does not open.
template <typename Take>
bool ReadRecords(const CString& path, Take take)
{
    if (path.IsEmpty())
        return false;
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    // One buffer serves all reads: 256 records of 4816 bytes make 1,232,896 bytes per call.
    std::vector<AlarmLinkRecord> records(kRecordsPerRead);
    for (bool more = true; more;) {
        // Short only at the end: a partial record there is ignored.
        const size_t whole = fread(records.data(), 1, records.size() * sizeof(AlarmLinkRecord), file) /
                             sizeof(AlarmLinkRecord);
        // A full buffer means there may be more. A file of exactly 256 records takes a second
        // read, which returns 0 and ends the loop.
        more = whole == records.size();
        for (size_t i = 0; i < whole; ++i)
            if (!take(records[i])) {
                more = false;
                break;
            }
    }
    fclose(file);
    return true;
}
}

CAlarmLinkStore::CAlarmLinkStore() : m_default{}, m_bDefaultPresent(false) {}

CAlarmLinkStore::~CAlarmLinkStore() {}

CAlarmLinkStore& CAlarmLinkStore::GetInstance()
{
    static CAlarmLinkStore store;
    return store;
}

void CAlarmLinkStore::Load(const CString& folder)
{
    CAutoLock guard(&m_lock);
    m_strActionPath = folder + L"action";
    m_strDefaultPath = folder + L"default";
    ReadRecords(m_strActionPath, [this](const AlarmLinkRecord& record) {
        // The file is in ascending id order: the hint makes each insert cheap; a repeated id is dropped.
        m_records.emplace_hint(m_records.end(), record.nValue0, record);
        return true;
    });
    ReadRecords(m_strDefaultPath, [this](const AlarmLinkRecord& record) {
        // The first record is enough, so returning false stops the reading. An empty file leaves
        // m_bDefaultPresent as it was.
        m_default = record;
        m_bDefaultPresent = true;
        return false;
    });
}

void CAlarmLinkStore::Get(int deviceId, AlarmLinkRecord* record)
{
    if (!record)
        return;
    {
        CAutoLock guard(&m_lock);
        auto found = m_records.find(deviceId);
        if (found != m_records.end()) {
            *record = found->second;
            return;
        }
    }
    // The inner block has released the lock before GetDefault takes it again. The copy keeps the
    // id field of the default record, not deviceId.
    GetDefault(record);
}

void CAlarmLinkStore::GetDefault(AlarmLinkRecord* record)
{
    if (!record)
        return;
    CAutoLock guard(&m_lock);
    if (m_bDefaultPresent)
        *record = m_default;
    else
        GetBuiltInDefault(record);
}

bool CAlarmLinkStore::SetForDevices(const int* ids, int count, AlarmLinkRecord* record)
{
    if (!record || (count > 0 && !ids))
        return false;
    {
        CAutoLock guard(&m_lock);
        // A count of zero or less stores nothing, yet the file is still written and its result
        // returned.
        for (int i = 0; i < count; ++i) {
            record->nValue0 = ids[i];
            m_records[ids[i]] = *record;
        }
    }
    return Save();
}

bool CAlarmLinkStore::SetDefault(const AlarmLinkRecord& record)
{
    CAutoLock guard(&m_lock);
    m_default = record;
    m_bDefaultPresent = true;
    return WriteFileReplacing(m_strDefaultPath, &m_default, sizeof m_default);
}

bool CAlarmLinkStore::Save()
{
    CAutoLock guard(&m_lock);
    std::vector<AlarmLinkRecord> all;
    all.reserve(m_records.size());
    // The map iterates in ascending id order, which is the order Load expects of the file. Each
    // record's nValue0 equals its key, so reading the file back rebuilds the same map.
    for (const auto& entry : m_records)
        all.push_back(entry.second);
    return WriteFileReplacing(m_strActionPath, all.data(), all.size() * sizeof(AlarmLinkRecord));
}

void CAlarmLinkStore::Clear()
{
    CAutoLock guard(&m_lock);
    m_records.clear();
    m_default = {};
    m_bDefaultPresent = false;
    m_strActionPath.Empty();
    m_strDefaultPath.Empty();
}

void CAlarmLinkStore::InitEntry(AlarmLinkEntry* entry)
{
    if (!entry)
        return;
    // The preview, sound, monitor and record flags stay zero, so the entry starts nothing until
    // one is set. The count and the durations below are ready for that moment.
    memset(entry, 0, sizeof *entry);
    entry->nPlayCount = 3;
    entry->sRecordSeconds = 30;
    entry->nAutoClose = 1;
    entry->wAutoCloseSeconds = 30;
}

void CAlarmLinkStore::GetBuiltInDefault(AlarmLinkRecord* record)
{
    if (!record)
        return;
    memset(record, 0, sizeof *record);
    record->nArmed = 1;
    record->nWindowStart = 0;
    // The last second of the day, 24 * 3600 - 1, because the window includes its end.
    record->nWindowEnd = 86399;
    for (int i = 0; i <= 24; ++i)
        InitEntry(&record->entries[i]);
    InitEntry(&record->entries[35]);
    InitEntry(&record->entries[36]);
}
