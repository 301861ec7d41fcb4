/*
 * Holds one path in a fixed buffer that starts empty, cutting longer input to fit.
 */
#include "cirfidsettings.h"
#include <cstring>

CIRfidSettings& CIRfidSettings::GetInstance()
{
    static CIRfidSettings settings;
    return settings;
}

CIRfidSettings::CIRfidSettings() { m_szPath[0] = 0; }

void CIRfidSettings::SetPath(const char* path)
{
    if (!path)
        return;
    // A full-length path keeps its terminator.
    const size_t n = strnlen(path, CARDTRACE_PATH_CHARS);
    // Here n is at most CARDTRACE_PATH_CHARS, the array's last index.
    memcpy(m_szPath, path, n);
    m_szPath[n] = 0;
}
