/*
 * Works out the data and program folders and sets up what the client keeps in the data folder. The
 * constructor only computes the two paths; PrepareFolders creates the data folder and passes the
 * paths to the settings, language, logo and branding stores. Those stores build their own file
 * paths in Init, so PrepareFolders has to run before they are used.
 */
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "core/langconfig.h"
#include "paths.h"
#include "safename.h"
#include "uitheme.h"

namespace {
void EnsureFolderExists(const CString& path)
{
    if (!FileExists(path))
        CreateDirectoryW(path, nullptr);
}
}

CAppPaths::CAppPaths()
{
    m_strProgramFolder = ::GetProgramFolder();
    wchar_t appData[MAX_PATH] = {};
    if (GetAppDataFolder(appData))
        m_strDataFolder = CString(appData) + L"\\vexra";
}

CAppPaths& CAppPaths::GetInstance()
{
    static CAppPaths paths;
    return paths;
}

void CAppPaths::SetFolders(LPCWSTR dataFolder, LPCWSTR programFolder)
{
    m_strDataFolder = dataFolder;
    m_strProgramFolder = programFolder;
}

void CAppPaths::PrepareFolders()
{
    // The data folder comes first: CopyFileW and CreateDirectoryW do not create missing parents,
    // so the seeding in the Init calls below would fail without it.
    EnsureFolderExists(m_strDataFolder);
    GetAppSettings().Init(m_strDataFolder, m_strProgramFolder);
    CLangConfig::GetInstance().Init(m_strDataFolder, m_strProgramFolder);
    CLogoFiles::GetInstance().Init(m_strDataFolder);
    CBrandingConfig::GetInstance().Init(m_strDataFolder, m_strProgramFolder);
    EnsureFolderExists(GetMarkerPictureDir());
}

CString CAppPaths::GetLoginFolderName(LPCWSTR user, LPCWSTR server)
{
    // A null part counts as empty. User "admin" and server "host" give "admin_host" before the
    // name is made safe.
    std::wstring name = std::wstring(user ? user : L"") + L"_" + (server ? server : L"");
    return CString(MakeSafeFolderName(name));
}

CString CAppPaths::GetLoginFolder(LPCWSTR user, LPCWSTR server) const
{
    return m_strDataFolder + L"\\" + GetLoginFolderName(user, server);
}

CBrandingConfig& CBrandingConfig::GetInstance()
{
    static CBrandingConfig branding;
    return branding;
}

void CBrandingConfig::Init(LPCWSTR dataFolder, LPCWSTR programFolder)
{
    m_strPath = CString(dataFolder) + L"\\logo.ini";
    // TRUE keeps CopyFileW from replacing an existing file. The program folder is joined without a
    // separator, so it must end with a backslash.
    if (!FileExists(m_strPath))
        CopyFileW(CString(programFolder) + L"logo.ini", m_strPath, TRUE);
}

CString CBrandingConfig::GetName()
{
    wchar_t text[260] = {};
    GetPrivateProfileStringW(L"NAME", L"NAME", L"", text, 260, m_strPath);
    text[259] = 0;
    return text;
}

int CBrandingConfig::GetLogoSide()
{
    return static_cast<int>(GetPrivateProfileIntW(L"LOGO", L"LEFTRIGHT", 0, m_strPath));
}

CString CBrandingConfig::GetServerUrl(LPCWSTR webRoot)
{
    CString url;
    // The web root is joined as it is, so it must end with a slash.
    url.Format(L"%sproduct/vexra/install/%s", webRoot ? webRoot : L"", L"logo.ini");
    return url;
}

CLogoFiles& CLogoFiles::GetInstance()
{
    static CLogoFiles files;
    return files;
}

void CLogoFiles::Init(LPCWSTR dataFolder)
{
    // The trailing backslash is kept because Init and GetTempPath append file names directly.
    m_strLogoFolder = CString(dataFolder) + L"\\logo\\";
    if (!FileExists(m_strLogoFolder))
        CreateDirectoryW(m_strLogoFolder, nullptr);
    m_strLogoPath = m_strLogoFolder + L"logo.png";
}

CString CLogoFiles::GetTempPath() const
{
    CString path;
    path.Format(L"%slogo.png.tmp", static_cast<LPCWSTR>(m_strLogoFolder));
    return path;
}

CString CLogoFiles::GetServerUrl(LPCWSTR webRoot)
{
    CString url;
    url.Format(L"%sproduct/vexra/install/logo.png", webRoot ? webRoot : L"");
    return url;
}

CString CLogoFiles::GetExtraLogoPath() { return CUiTheme::GetInstance().GetLogoFolder() + L"logo_ex.png"; }
