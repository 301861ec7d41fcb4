/*
 * Decides whether a device belongs on a tab from its service, alarm or offline status, and builds
 * the row's text from language entries. On false, reason and state keep what the caller passed in.
 */
#include "admin/devextrules.h"
#include <cstdlib>
#include "devices/devbase.h"
#include "devices/devrunstatus.h"
#include "core/langtext.h"

bool CDevExtRules::RowFor(const CDevBase& device, int tab, CString& reason, int& state)
{
    switch (tab) {
    case TabFee: {
        int kind = 0, value = 0;
        device.GetServiceInfo(kind, value);
        if (kind != DEV_SERVICE_EXPIRED && kind != DEV_SERVICE_ENDING)
            return false;
        // The sign of the value is dropped: an expired service with -5 reads text 10082, then 5,
        // then text 68029.
        reason.Format(L"%s%d%s", LangText(kind == DEV_SERVICE_EXPIRED ? 10082 : 10085).GetString(), abs(value),
                      LangText(68029).GetString());
        state = kind == DEV_SERVICE_EXPIRED ? 3 : 0;
        return true;
    }
    case TabStorage:
        if (!device.HasAlarmStatus())
            return false;
        reason = LangText(39068) + LangText(19993);
        state = 3;
        return true;
    case TabLost:
        if (!device.IsLongOffline())
            return false;
        reason = LangText(30967);
        state = 3;
        return true;
    default:
        return false;
    }
}
