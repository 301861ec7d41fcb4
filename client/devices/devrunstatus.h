#pragma once
#include "devrecords.h"

// Service states; bits, so that a filter mask can select them.
enum : int {
    DEV_SERVICE_NORMAL = 1,
    DEV_SERVICE_ENDING = 16,  // ends within 7 days
    DEV_SERVICE_EXPIRED = 256,
};

// The running-status holder inside every device: the latest status record and the service period's
// state. No lock of its own (the device store's lock guards it).
class CDevRunStatus {
public:
    CDevRunStatus();
    virtual ~CDevRunStatus() = default;

    // With onlyIfNewer, taken only when the record's fix time is later than the held one's; the held
    // copy is then corrected for the map in use. True when taken.
    virtual bool Update(const GPSVehiStatus& status, bool onlyIfNewer);
    virtual void Copy(GPSVehiStatus& out) const;
    // The held record carries a date (year and month fields of its packed time both set).
    virtual bool CheckBits() const;

    void ComputeServiceState(const DevInfoRecord& record);
    const GPSVehiStatus& GetStatus() const { return m_status; }
    int GetServiceState() const { return m_nServiceState; }
    int GetDayCount() const { return m_nDayCount; }

private:
    GPSVehiStatus m_status;
    int m_nServiceState;
    int m_nDayCount;
};
