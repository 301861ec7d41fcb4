/*
 * Keeps two integers in step with the configuration file; both are 0 until LoadMapKeys runs, which
 * falls back to 1 for GPSFIX.
 */
#include "core/mapsettings.h"
#include "core/configfile.h"

namespace {
const wchar_t kMap[] = L"MAP";
}  // namespace

void CMapSettings::LoadMapKeys()
{
    m_nMapType = m_file.ReadInt(kMap, L"MAPTYPE", 0);
    m_nGpsFix = m_file.ReadInt(kMap, L"GPSFIX", 1);
}

void CMapSettings::SetMapType(int value)
{
    m_nMapType = value;
    m_file.WriteInt(kMap, L"MAPTYPE", value);
}

void CMapSettings::SetGpsFix(int value)
{
    m_nGpsFix = value;
    m_file.WriteInt(kMap, L"GPSFIX", value);
}
