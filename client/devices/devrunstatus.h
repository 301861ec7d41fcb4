#pragma once
#include "devices/devrecords.h"
#include "lock.h"

// Service states; bits, so that a filter mask can select them.
enum : int {
    DEV_SERVICE_NORMAL = 1,
    DEV_SERVICE_ENDING = 16,  // ends within 7 days
    DEV_SERVICE_EXPIRED = 256,
};

// The running-status holder inside every device: the latest status record and the service period's
// state. The record has a lock of its own: the running-state channel's thread writes it while the
// main thread reads and writes it; it is only ever copied in or out under that lock.
class CDevRunStatus {
public:
    CDevRunStatus();
    virtual ~CDevRunStatus() = default;

    // With onlyIfNewer, taken only when the record's fix time is a calendar date no more than two
    // days ahead of now and later than the held one's (a record dated month 15 or decades ahead
    // would otherwise stay "newest" and hold every later record off); the held copy is then
    // corrected for the map in use. True when taken.
    virtual bool Update(const GPSVehiStatus& status, bool onlyIfNewer);
    virtual void Copy(GPSVehiStatus& out) const;
    // The held record carries a date (year and month fields of its packed time both set).
    virtual bool CheckBits() const;

    void ComputeServiceState(const DevInfoRecord& record);
    GPSVehiStatus GetStatus() const;
    // The other holder's record as it is (already corrected for the map).
    void TakeStatusFrom(const CDevRunStatus& other);
    int GetServiceState() const { return m_nServiceState; }
    int GetDayCount() const { return m_nDayCount; }

    // The packed fix time is a date the calendar has and not further ahead of `now` than records
    // from another time zone can be.
    static bool IsPlausibleFixTime(uint32_t packed, const SYSTEMTIME& now);

private:
    mutable CLock m_lock;
    GPSVehiStatus m_status;
    int m_nServiceState;
    int m_nDayCount;
};
