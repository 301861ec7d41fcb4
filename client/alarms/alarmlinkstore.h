#pragma once
#include <map>
#include "alarmlinkrecords.h"
#include "cstring.h"
#include "lock.h"

// The vehicles' alarm linkage records. Until the linkage files are read, every vehicle has the
// default record: nothing armed, every entry empty. Main thread.
class CAlarmLinkStore {
public:
    CAlarmLinkStore();
    virtual ~CAlarmLinkStore();
    CAlarmLinkStore(const CAlarmLinkStore&) = delete;
    CAlarmLinkStore& operator=(const CAlarmLinkStore&) = delete;

    static CAlarmLinkStore& GetInstance();

    // The linkage of the user's alarm-action folder; for now it leaves every vehicle at the default.
    void Load(const CString& folder);
    // The device's record, the default record when the device has none.
    void Get(int deviceId, AlarmLinkRecord* record);
    // Replaces one device's record (the linkage settings dialog saves through it).
    void Set(int deviceId, const AlarmLinkRecord& record);
    void Clear();

private:
    CLock m_lock;
    CString m_strFolder;
    std::map<int, AlarmLinkRecord> m_records;
};
