#pragma once
#include <map>
#include "alarms/alarmlinkrecords.h"
#include "cstring.h"
#include "lock.h"

// The vehicles' alarm linkage records, keyed by device id, and the default record for every vehicle
// without one of its own. Read once after login from the user's alarm-action folder ("action": the
// records one after the other in ascending id order; "default": one record); each change rewrites its
// file at once. Main thread.
class CAlarmLinkStore {
public:
    CAlarmLinkStore();
    virtual ~CAlarmLinkStore();
    CAlarmLinkStore(const CAlarmLinkStore&) = delete;
    CAlarmLinkStore& operator=(const CAlarmLinkStore&) = delete;

    static CAlarmLinkStore& GetInstance();

    // Reads both files of the folder (its trailing backslash included). Missing or short files are
    // skipped; the first record of an id wins; nothing held before is dropped.
    void Load(const CString& folder);
    // The device's record, the default record when the device has none.
    void Get(int deviceId, AlarmLinkRecord* record);
    // The default read or set, else the built-in default.
    void GetDefault(AlarmLinkRecord* record);
    // Stores a copy of the record under each id (its id field written first, so the caller's record
    // keeps the last id), then saves. False when "action" could not be written: the old file stays,
    // the records in memory are the new ones.
    bool SetForDevices(const int* ids, int count, AlarmLinkRecord* record);
    // The new default, in memory in any case; false when "default" could not be written (the old file
    // stays).
    bool SetDefault(const AlarmLinkRecord& record);
    // Rewrites "action" through a fresh file that replaces it, so a failed write loses nothing.
    bool Save();
    // Forgets every record, the default and the folder (a new login reads its own).
    void Clear();

    static void InitEntry(AlarmLinkEntry* entry);
    // Armed all day, entries 0..24, 35 and 36 at the entry defaults, every other byte zero.
    static void GetBuiltInDefault(AlarmLinkRecord* record);

private:
    CLock m_lock;
    CString m_strActionPath;
    CString m_strDefaultPath;
    std::map<int, AlarmLinkRecord> m_records;
    AlarmLinkRecord m_default;
    bool m_bDefaultPresent;
};
