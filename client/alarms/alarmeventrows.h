#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include "alarms/alarmstore.h"
#include "alarms/eventpanelhost.h"
#include "linkdeskrecords.h"
#include "statuslistctrl.h"

struct EventRecord;

// The event panel's alarm and system event lists: their rows, newest first, each owning its record
// (rows carry small ids mapped to them); a list is emptied when a row comes while it holds kMaxRows.
// A burst of alarms is inserted with the alarm list's drawing held until the thread is idle (a timer
// of the panel's window).
class CAlarmEventRows : public CAlarmRowSink {
public:
    static constexpr int kMaxRows = 120;
    static constexpr UINT_PTR kRedrawTimer = 41;
    static constexpr UINT kRedrawMs = 250;

    CAlarmEventRows(CStatusListCtrl& alarms, CStatusListCtrl& events, CEventPanelHost& host);
    ~CAlarmEventRows() override;

    // The panel window whose timer ends a burst; feature bit 0 leaves the alarms' position column empty.
    void Attach(HWND panel, bool feature0);
    void Detach();

    // Takes the record over.
    void AddSystemEvent(EventRecord* record);
    EventRecord* GetEventRecord(int row);
    void ClearEvents();
    // The answer of a device control as a system event: the device's name, the control's kind (1 to 6)
    // and the result (0 done, 49 and others failures).
    void AddNotice(int32_t result, int32_t deviceId, int32_t kind);

    void AddAlarm(const GPSAlarmInfo& alarm);
    // Writes the row's columns for the record at the given position (a new row).
    void InsertAlarmRow(const GPSAlarmInfo& record, int row);
    const GPSAlarmInfo* GetAlarmRecord(int row);
    void ClearAlarms();
    // Column 3 of the row that owns the record; nothing when it is gone.
    void SetAlarmAddress(const GPSAlarmInfo* record, const CString& address) override;

    void ReleaseAlarmRedraw();

private:
    void HoldAlarmRedraw();
    int NewRowId() { return ++m_nLastRowId; }

    CStatusListCtrl& m_alarmList;
    CStatusListCtrl& m_eventList;
    CEventPanelHost& m_host;
    HWND m_hPanel = nullptr;
    bool m_bFeature0 = false;
    int m_nLastRowId = 0;
    std::map<int, GPSAlarmInfo*> m_alarms;
    std::map<int, EventRecord*> m_events;
    CListRedrawHold m_alarmRedraw;
};
