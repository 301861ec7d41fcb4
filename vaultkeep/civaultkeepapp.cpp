/*
 * Runs the library's start-up and shut-down and keeps its shared texts under one lock. Initialize
 * settles the settings path, hands it to CDiskConfig, passes the stored reserve and auto-delete
 * values to CIDiskCtrl and then starts it; UnInitialize releases it. MapNetDisk walks the stored
 * network drives and connects them through a replaceable connector.
 */
#include "civaultkeepapp.h"
#include "cidiskctrl.h"
#include "diskconfig.h"
#include "langtable.h"
#include "logwriter.h"
#include "netconnector.h"
#include "netdiskentry.h"
#include "vaultlog.h"
#include "paths.h"

CIVaultkeepApp::~CIVaultkeepApp() {}

CIVaultkeepApp& CIVaultkeepApp::Get()
{
    static CIVaultkeepApp app;
    return app;
}

void CIVaultkeepApp::Initialize(const wchar_t* appFolder, const wchar_t* settingsPath, int mapNetDisks)
{
    // The result is copied out of the locked block, so the configuration and disk table calls
    // below run without m_lock held.
    std::wstring path;
    {
        CAutoLock guard(&m_lock);
        if (appFolder)
            m_strAppFolder = std::wstring(appFolder).substr(0, 259);
        if (settingsPath)
            m_strSettingsPath = std::wstring(settingsPath).substr(0, 259);
        // An empty settingsPath counts as none given and leads to the built default.
        path = m_strSettingsPath.empty() ? CDiskConfig::BuildPath(m_strAppFolder.c_str()) : m_strSettingsPath;
        m_strSettingsPath = path;
        m_strLanguageFolder = std::wstring(GetProgramFolder()) + L"vaultkeep\\";
    }
    CLogWriter::GetInstance()->SetModuleName(L"vaultkeep");
    // The path has to be set before ReadSettings, which would otherwise get only the fallbacks,
    // and the settings reach the table before Start.
    CDiskConfig::SetPath(path);
    ReadSettings();
    CIDiskCtrl::Instance()->Start(mapNetDisks);
}

void CIVaultkeepApp::ReadSettings()
{
    CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
    ctrl->SetReserveSetting(CDiskConfig::ReadNumber(L"LEFTSIZE", CIDiskCtrl::kMinReserveMB));
    ctrl->SetAutoDelete(CDiskConfig::ReadInt(L"AUTODEL", 1));
}

namespace {
// Returns a reference to the static pointer, so SetConnector can assign through it.
CNetConnector*& ConnectorPointer()
{
    static CNetConnector* connector = nullptr;
    return connector;
}
}  // namespace

void CIVaultkeepApp::SetConnector(CNetConnector* connector) { ConnectorPointer() = connector; }

void CIVaultkeepApp::MapNetDisk()
{
    CNetConnector* connector = ConnectorPointer() ? ConnectorPointer() : CNetConnector::System();
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        NetDiskEntry entry;
        if (!entry.Read(letter))
            continue;
        if (!entry.IsSafe()) {
            VaultLog(L"CIVaultkeepApp::MapNetDisk [%c] refused: address or share name not plain", letter);
            continue;
        }
        const wchar_t local[] = {letter, L':', 0};
        std::wstring remote = entry.RemoteName();
        // A failed connection is logged and the loop goes on to the next letter. The log lines
        // name the share and the letter, not the user or password.
        DWORD result = connector->Connect(local, remote.c_str(), entry.user.c_str(), entry.password.c_str());
        if (result == NO_ERROR)
            VaultLog(L"CIVaultkeepApp::MapNetDisk [%s][%c]", remote.c_str(), letter);
        else
            VaultLog(L"CIVaultkeepApp::MapNetDisk [%s][%c] err:[%d]", remote.c_str(), letter, static_cast<int>(result));
    }
}

void CIVaultkeepApp::UnInitialize() { CIDiskCtrl::Release(); }

void CIVaultkeepApp::SetLanguage(const wchar_t* fileName)
{
    if (!fileName)
        return;
    std::wstring file = std::wstring(GetProgramFolder()) + L"vaultkeep\\" + fileName;
    CLangTable::GetInstance()->SetLanguageFile(file.c_str());
}

void CIVaultkeepApp::SetAppTitle(const wchar_t* title)
{
    CAutoLock guard(&m_lock);
    // Null clears the title here, whereas a null text given to Initialize keeps the old one.
    m_strAppTitle = title ? title : L"";
}

std::wstring CIVaultkeepApp::GetAppTitle()
{
    CAutoLock guard(&m_lock);
    return m_strAppTitle;
}

std::wstring CIVaultkeepApp::GetLanguageFolder()
{
    CAutoLock guard(&m_lock);
    return m_strLanguageFolder;
}
