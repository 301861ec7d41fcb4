#pragma once
#include <windows.h>
#include "cstring.h"

// The operator's data folder (<roaming application data>\vexra) and the program folder, and the
// per-login folder name inside the data folder.
class CAppPaths {
public:
    CAppPaths();
    static CAppPaths& GetInstance();

    // Start-up: the data folder, config.ini, Lang.ini, the logo folder, logo.ini, the marker folder.
    void PrepareFolders();
    // Tests and a second data root: both folders given (the program folder ends with a backslash).
    void SetFolders(LPCWSTR dataFolder, LPCWSTR programFolder);
    CString GetDataFolder() const { return m_strDataFolder; }
    CString GetProgramFolder() const { return m_strProgramFolder; }
    CString GetMarkerPictureDir() const { return m_strDataFolder + L"\\MarkerPicture"; }
    // user + "_" + server, made safe: it always names one folder inside the data folder.
    static CString GetLoginFolderName(LPCWSTR user, LPCWSTR server);
    // The data folder + "\" + the login folder name.
    CString GetLoginFolder(LPCWSTR user, LPCWSTR server) const;

private:
    CString m_strProgramFolder;
    CString m_strDataFolder;
};

// logo.ini of the data folder, seeded from the program's.
class CBrandingConfig {
public:
    static CBrandingConfig& GetInstance();
    void Init(LPCWSTR dataFolder, LPCWSTR programFolder);
    // NAME/NAME, at most 259 characters.
    CString GetName();
    // LOGO/LEFTRIGHT, default 0.
    int GetLogoSide();
    CString GetPath() const { return m_strPath; }
    // The file's address under the server's web root (the program's, from the login).
    CString GetServerUrl(LPCWSTR webRoot);

private:
    CString m_strPath;
};

// logo.png in the data folder's "logo\" folder.
class CLogoFiles {
public:
    static CLogoFiles& GetInstance();
    void Init(LPCWSTR dataFolder);
    CString GetLogoPath() const { return m_strLogoPath; }
    CString GetTempPath() const;
    CString GetServerUrl(LPCWSTR webRoot);
    CString GetExtraLogoPath();

private:
    CString m_strLogoPath;
    CString m_strLogoFolder;
};
