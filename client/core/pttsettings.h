#pragma once
#include <windows.h>
#include "cstring.h"

class CConfigFile;

// The intercom's settings in [BKTALKBACK] of config.ini: its server, serial line and the operator's
// station. Every getter reads the file; setters write through at once.
class CPttSettings {
public:
    explicit CPttSettings(CConfigFile& file) : m_file(file) {}
    CPttSettings(const CPttSettings&) = delete;
    CPttSettings& operator=(const CPttSettings&) = delete;

    CString GetPttIp();
    void SetPttIp(LPCWSTR value);
    CString GetPttPort();
    void SetPttPort(LPCWSTR value);
    CString GetPttBaudRate();
    void SetPttBaudRate(LPCWSTR value);
    CString GetPttMsId();
    void SetPttMsId(LPCWSTR value);
    CString GetPttMsName();
    void SetPttMsName(LPCWSTR value);
    // Stored encrypted for the Windows account; a plain value from an older file is returned as it
    // stands and written back encrypted.
    CString GetPttMsPassword();
    void SetPttMsPassword(LPCWSTR value);
    CString GetPttGroupId();
    void SetPttGroupId(LPCWSTR value);

private:
    CConfigFile& m_file;
};
