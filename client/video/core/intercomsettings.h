#pragma once
#include "cstring.h"

// The intercom's account and radio settings as the dialog shows them ([BKTALKBACK] of config.ini):
// texts as typed. The password is plain here; the store keeps it protected.
struct PttIntercomSettings {
    CString strIp;
    CString strPort;
    CString strBaudRate;
    CString strMsId;
    CString strMsName;
    CString strPassword;
    CString strGroupId;
};
