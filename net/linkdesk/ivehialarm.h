#pragma once
#include "isubschan.h"

// Alarms of a set of devices; the callback pair is a plain field set before StartWork.
class CIVehiAlarm : public CISubsChan {
public:
    CIVehiAlarm() : CISubsChan(FEEDWATCH_KIND_ALARM), m_pfnAlarm(nullptr), m_pUser(nullptr) {}
    ~CIVehiAlarm() override { CloseSubs(); }
    void SetCallback(void* user, LINKDESK_AlarmCB callback)
    {
        m_pUser = user;
        m_pfnAlarm = callback;
    }
    // 0, or 1 when the subscription refused the list.
    int SetAlarmDevices(const char* devIds, int count);
    void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) override;

private:
    LINKDESK_AlarmCB m_pfnAlarm;
    void* m_pUser;
};
