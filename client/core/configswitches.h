#pragma once
#include <windows.h>
#include "cstring.h"

class CConfigFile;

// The switches an installation sets in config.ini and the client only reads: the device log, the
// larger view grids, disk formatting and the device-call web service. Every getter reads the file.
class CConfigSwitches {
public:
    explicit CConfigSwitches(const CConfigFile& file) : m_file(file) {}
    CConfigSwitches(const CConfigSwitches&) = delete;
    CConfigSwitches& operator=(const CConfigSwitches&) = delete;

    int GetDevLogOpen() const;
    int GetView36() const;
    int GetView64() const;
    int GetFormatHdd() const;
    CString GetAddrServiceIp() const;
    int GetAddrServicePort() const;

private:
    const CConfigFile& m_file;
};
