#include "devextrules.h"
#include <cstdlib>
#include "admintext.h"
#include "devbase.h"
#include "devrunstatus.h"

bool CDevExtRules::RowFor(const CDevBase& device, int tab, CString& reason, int& state)
{
    switch (tab) {
    case TabFee: {
        int kind = 0, value = 0;
        device.GetServiceInfo(kind, value);
        if (kind != DEV_SERVICE_EXPIRED && kind != DEV_SERVICE_ENDING)
            return false;
        reason.Format(L"%s%d%s", AdminText(kind == DEV_SERVICE_EXPIRED ? 10082 : 10085).GetString(), abs(value),
                      AdminText(68029).GetString());
        state = kind == DEV_SERVICE_EXPIRED ? 3 : 0;
        return true;
    }
    case TabStorage:
        if (!device.HasAlarmStatus())
            return false;
        reason = AdminText(39068) + AdminText(19993);
        state = 3;
        return true;
    case TabLost:
        if (!device.IsLongOffline())
            return false;
        reason = AdminText(30967);
        state = 3;
        return true;
    default:
        return false;
    }
}
