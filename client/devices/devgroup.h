#pragma once
#include "cobject.h"
#include "cstring.h"
#include "devices/devrecords.h"

// One group of devices, holding the group record of the device-list download.
class CDevGroup : public CObject {
    DECLARE_DYNAMIC(CDevGroup)

public:
    CDevGroup();
    ~CDevGroup() override = default;

    void SetRecord(const GPSGroupInfo& record) { m_record = record; }
    const GPSGroupInfo& GetRecord() const { return m_record; }
    int GetId() const { return m_record.nGroupID; }
    int GetParentId() const { return m_record.nParentID; }
    CString GetName() const;
    // ANSI mode the name; UTF-8 mode its first 31 bytes continued by the extension.
    CString GetDisplayName() const;

private:
    GPSGroupInfo m_record;
};
