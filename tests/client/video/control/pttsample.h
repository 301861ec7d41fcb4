#pragma once
#include "video/control/pttintercomsettings.h"

// A complete set of intercom settings: every connect check passes.
inline PttIntercomSettings SamplePttSettings(LPCWSTR port = L"12030", LPCWSTR password = L"secret")
{
    PttIntercomSettings s;
    s.strIp = L"127.0.0.1";
    s.strPort = port;
    s.strBaudRate = L"115200";
    s.strMsId = L"7001";
    s.strMsName = L"Cab 7";
    s.strPassword = password;
    s.strGroupId = L"9";
    return s;
}
