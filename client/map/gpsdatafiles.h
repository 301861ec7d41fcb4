#pragma once
#include <windows.h>
#include "cstring.h"

// The folder of a login's stored GPS data: <data folder>\GPSData\<server>-<user>\, the name made safe
// as every folder named from a login is.
class CGpsDataFiles {
public:
    static CGpsDataFiles& GetInstance();
    // Sets the folder for that login and creates the whole chain.
    void PrepareFolder(LPCWSTR dataFolder, LPCWSTR server, LPCWSTR user);
    CString GetFolder() const { return m_strFolder; }

private:
    CString m_strFolder;
};
