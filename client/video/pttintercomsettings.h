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

// The connect checks, in their order: a serial port is chosen (`serialPort` > 0), then the baud rate,
// server address, port, device id, password, alias and group id are not empty. The id of the first
// control that fails, 0 when all pass.
int FindMissingPttField(int serialPort, const PttIntercomSettings& settings);
