/*
 * Finds the first unfilled connect field by walking a table whose order decides which control gets
 * the focus.
 */
#include "video/control/pttintercomsettings.h"
#include "video/control/pttintercomres.h"

int FindMissingPttField(int serialPort, const PttIntercomSettings& settings)
{
    if (serialPort <= 0)
        return IDC_PTT_SERIAL_PORT;
    // The texts are held by reference, so the password is not copied; the table must not outlive
    // `settings`.
    const struct {
        const CString& text;
        int controlId;
    } fields[] = {
        {settings.strBaudRate, IDC_PTT_BAUD_RATE}, {settings.strIp, IDC_PTT_SERVER},
        {settings.strPort, IDC_PTT_PORT},          {settings.strMsId, IDC_PTT_DEVICE_ID},
        {settings.strPassword, IDC_PTT_PASSWORD},  {settings.strMsName, IDC_PTT_ALIAS},
        {settings.strGroupId, IDC_PTT_GROUP_ID},
    };
    for (const auto& field : fields)
        if (field.text.IsEmpty())
            return field.controlId;
    return 0;
}
