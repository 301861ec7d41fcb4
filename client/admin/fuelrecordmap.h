#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "cstring.h"
#include "admin/fuelsensorrecord.h"

// The fuel calibration records of the devices by device number text, one per device: storing a
// record replaces the device's previous one. Main thread only.
class CFuelRecordMap {
public:
    void Store(const FuelSensorRecord& record);
    // Null when the device has none.
    const FuelSensorRecord* Find(const std::string& number) const;
    size_t GetCount() const { return m_records.size(); }
    bool IsEmpty() const { return m_records.empty(); }
    void Clear() { m_records.clear(); }
    // Every record, in ascending byte order of the device numbers (the order they are sent in).
    std::vector<FuelSensorRecord> OrderedRecords() const;

    // The number text of a record, read within its field.
    static std::string NumberOf(const FuelSensorRecord& record);
    // A record of the two settings and the joined lists in the ANSI code page; a list that does not fit
    // its field is cut at a whole character.
    static FuelSensorRecord MakeRecord(const std::string& number, int statTime, int changeLimit, const CString& scales,
                                       const CString& volumes);

private:
    std::map<std::string, FuelSensorRecord> m_records;
};
