#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include "cstring.h"
#include "linkdeskrecords.h"

struct MapVehicleRecord;

// Where an alarm's address goes besides its marker: the alarm list's row of the record.
class CAlarmRowSink {
public:
    virtual ~CAlarmRowSink() = default;
    virtual void SetAlarmAddress(const GPSAlarmInfo* record, const CString& address) = 0;
};

// The register of the alarms the alarm list shows: each record with the map marker that shows it
// (types 35, 36 and 38 with a valid fix) and its address lookup. The list owns the records; the store
// never frees one. Main thread only (the address answers come on it too).
class CAlarmStore {
public:
    // A failed lookup is asked again at most this many times, this far apart, then the position stays.
    static constexpr int kMaxRetries = 2;
    static constexpr uint32_t kRetryIntervalMs = 5000;

    CAlarmStore();
    virtual ~CAlarmStore();
    CAlarmStore(const CAlarmStore&) = delete;
    CAlarmStore& operator=(const CAlarmStore&) = delete;

    // The process-wide store; the first call also lets the map ask it about alarm markers.
    static CAlarmStore& GetInstance();

    // 1 when added, 0 when the record is stored already.
    int Add(GPSAlarmInfo* record);
    // 1 when removed (its marker leaves the map), 0 when absent.
    int Remove(GPSAlarmInfo* record);
    // 1 when some stored alarm owns the marker.
    int HasMapHandle(const void* handle) const;
    // 1 and the marker (null when the alarm has none) when the record is stored.
    int FindHandle(const GPSAlarmInfo* record, MapVehicleRecord*& handle) const;
    // 1 and the position texts of the alarm that owns the marker; 0, texts unchanged, when none does.
    int GetPositionText(const void* handle, CString& longitude, CString& latitude) const;
    size_t GetCount() const { return m_entries.size(); }

    // The alarm list's rows; null for none. The caller keeps the sink alive while set.
    void SetRowSink(CAlarmRowSink* sink) { m_pRowSink = sink; }

    // An address answer for the request with this number (on the main thread).
    void OnAddress(uint32_t requestNumber, int ok, const CString& address);
    // Sends the retries whose time has come; the store's timer calls it.
    void RetryDue();
    // Lookups waiting for their retry time.
    size_t GetRetryCount() const;

private:
    struct Entry {
        MapVehicleRecord* pHandle;
        uint32_t nRequest;  // 0: no lookup
        int nRetries;
        bool bPending;
        bool bRetryWaiting;
        uint32_t nFailedAt;
    };

    void UpdateMarkerPopup(const GPSAlarmInfo* record, MapVehicleRecord* handle, const CString& address);
    bool RequestAddress(GPSAlarmInfo* record, Entry& entry);
    void Failed(Entry& entry);
    GPSAlarmInfo* FindByRequest(uint32_t requestNumber);
    void ArmRetryTimer();

    std::map<GPSAlarmInfo*, Entry> m_entries;
    CAlarmRowSink* m_pRowSink;
    uint32_t m_nNextRequest;
    UINT_PTR m_nTimer;
};

// The HTML of an alarm marker's popup; every value is escaped.
CString BuildAlarmPopupHtml(const GPSAlarmInfo& record, const CString& address);
