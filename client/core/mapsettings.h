#pragma once
#include <windows.h>

class CConfigFile;

// The map's settings in [MAP] of config.ini: the kind of map and whether positions are corrected.
// Read once per login by LoadMapKeys and served from memory; setters write through at once.
class CMapSettings {
public:
    explicit CMapSettings(CConfigFile& file) : m_file(file) {}
    CMapSettings(const CMapSettings&) = delete;
    CMapSettings& operator=(const CMapSettings&) = delete;

    void LoadMapKeys();
    int GetMapType() const { return m_nMapType; }
    void SetMapType(int value);
    int GetGpsFix() const { return m_nGpsFix; }
    void SetGpsFix(int value);

private:
    CConfigFile& m_file;
    int m_nMapType = 0;
    int m_nGpsFix = 0;
};
