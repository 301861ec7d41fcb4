#include "alarmstore.h"

CAlarmStore::CAlarmStore() : m_pRowSink(nullptr), m_nNextRequest(1), m_nTimer(0) {}
CAlarmStore::~CAlarmStore() = default;
CAlarmStore& CAlarmStore::GetInstance()
{
    static CAlarmStore store;
    return store;
}
int CAlarmStore::Add(GPSAlarmInfo* record) { return 0; }
int CAlarmStore::Remove(GPSAlarmInfo* record) { return 0; }
int CAlarmStore::HasMapHandle(const void* handle) const { return 0; }
int CAlarmStore::FindHandle(const GPSAlarmInfo* record, MapVehicleRecord*& handle) const { return 0; }
int CAlarmStore::GetPositionText(const void* handle, CString& longitude, CString& latitude) const { return 0; }
void CAlarmStore::OnAddress(uint32_t requestNumber, int ok, const CString& address) {}
void CAlarmStore::RetryDue() {}
size_t CAlarmStore::GetRetryCount() const { return 0; }
CString BuildAlarmPopupHtml(const GPSAlarmInfo& record, const CString& address) { return CString(); }
