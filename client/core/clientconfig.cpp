#include "core/clientconfig.h"
#include <string>
#include "framecodec.h"
#include "paths.h"
#include "protectedtext.h"
#include "streamhub.h"

namespace {
const wchar_t kConfig[] = L"CONFIG";
const wchar_t kMap[] = L"MAP";
const wchar_t kTalk[] = L"BKTALKBACK";
// Texts are read into this many characters, terminator included.
const DWORD kTextChars = 260;
const DWORD kProtectedChars = 4096;

void DecoderDDrawParam(int rgb16)
{
    FRAMECODEC_SetDDrawParam(reinterpret_cast<CDecoderBase*>(STREAMHUB_GetDecHandle(0)), rgb16);
}

DDrawParamFn g_ddrawParam = DecoderDDrawParam;

int InRange(int value, int low, int high, int replacement)
{
    return value >= low && value <= high ? value : replacement;
}

bool FolderExists(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// CreateFolderChain walks by backslashes; a trailing one would make an empty last step.
bool MakeFolder(const CString& path)
{
    CString chain = path;
    while (chain.GetLength() > 3 && chain[chain.GetLength() - 1] == L'\\')
        chain = chain.Left(chain.GetLength() - 1);
    if (!chain.IsEmpty())
        CreateFolderChain(chain);
    return FolderExists(path);
}
}

void SetDDrawParamFunction(DDrawParamFn fn) { g_ddrawParam = fn ? fn : DecoderDDrawParam; }

CClientConfig& GetAppSettings()
{
    static CClientConfig config;
    return config;
}

CClientConfig::CClientConfig()
    : m_nDragMainStream(0), m_nDblClkMainStream(0), m_nMapType(0), m_nGpsFix(0), m_nDelayMinSec(0), m_nDelayMaxSec(0),
      m_nDDrawRgb16(0), m_nSpeedUnit(0), m_nVideoAutoClose(0), m_nVideoClose(0), m_nGoogleHostCheck(0), m_nViewMode(0),
      m_nViewSize(0), m_nCntMode(0), m_nPolling(30), m_nPreviewCoverTip(0), m_nPreviewCover(1), m_nAlarmCheckClose(0)
{
}

void CClientConfig::Init(LPCWSTR userDataFolder, LPCWSTR programFolder)
{
    m_strUserDataFolder = userDataFolder;
    m_strProgramFolder = programFolder;
    m_strPath = m_strUserDataFolder + L"\\config.ini";
    if (!FileExists(m_strPath)) {
        CString seed = m_strProgramFolder + L"config.ini.bak";
        CopyFileW(seed, m_strPath, TRUE);
    }
}

int CClientConfig::ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    if (m_strPath.IsEmpty())
        return defaultValue;
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, m_strPath));
}

void CClientConfig::WriteInt(LPCWSTR section, LPCWSTR key, int value)
{
    wchar_t text[16];
    _snwprintf(text, 16, L"%d", value);
    text[15] = 0;
    WriteText(section, key, text);
}

void CClientConfig::StoreInt(int& member, LPCWSTR key, int value)
{
    member = value;
    WriteInt(kConfig, key, value);
}

CString CClientConfig::ReadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, DWORD chars)
{
    if (m_strPath.IsEmpty())
        return defaultValue;
    std::wstring text(chars, L'\0');
    GetPrivateProfileStringW(section, key, defaultValue, &text[0], chars, m_strPath);
    text[chars - 1] = 0;
    return CString(text.c_str());
}

void CClientConfig::WriteText(LPCWSTR section, LPCWSTR key, LPCWSTR value)
{
    if (!m_strPath.IsEmpty())
        WritePrivateProfileStringW(section, key, value ? value : L"", m_strPath);
}

void CClientConfig::LoadMapKeys()
{
    m_nMapType = ReadInt(kMap, L"MAPTYPE", 0);
    m_nGpsFix = ReadInt(kMap, L"GPSFIX", 1);
}

void CClientConfig::LoadViewKeys()
{
    m_nViewMode = InRange(ReadInt(kConfig, L"VIEWMODE", 0), 0, 1, 0);
    m_nViewSize = InRange(ReadInt(kConfig, L"VIEWSIZE", 0), 0, 2, 0);
    m_nCntMode = InRange(ReadInt(kConfig, L"CNTMODE", 0), 0, 1, 0);
    m_nDelayMinSec = InRange(ReadInt(kConfig, L"DELAYMINSEC", 4), 2, 19, 2);
    m_nDelayMaxSec = InRange(ReadInt(kConfig, L"DELAYMAXSEC", 8), 3, 20, 20);
    m_nAlarmCheckClose = ReadInt(kConfig, L"ALARMCKCLOSE", 0);
    m_nSpeedUnit = ReadInt(kConfig, L"SPEEDUNIT", 0);
    m_nVideoAutoClose = ReadInt(kConfig, L"VIDEO_AUTO_COLSE", 0);
    m_nVideoClose = ReadInt(kConfig, L"VIDEO_COLSE", 0);
    m_nGoogleHostCheck = ReadInt(kConfig, L"GOOGLE_HOST_CHECK", 0);
}

void CClientConfig::LoadStreamKeys()
{
    m_nDragMainStream = ReadInt(kConfig, L"DRAGMAINSTREAM", 0);
    m_nDblClkMainStream = ReadInt(kConfig, L"DBCLKMAINSTREAM", 0);
}

void CClientConfig::LoadDisplayKeys()
{
    m_nDDrawRgb16 = ReadInt(kConfig, L"DDRAWRGB16", 0);
    m_nPolling = InRange(ReadInt(kConfig, L"POLLING", 30), 20, 300, 30);
}

void CClientConfig::LoadPreviewCoverKeys()
{
    m_nPreviewCoverTip = ReadInt(kConfig, L"PREVIDEOCOVERTIP", 1);
    m_nPreviewCover = ReadInt(kConfig, L"PREVIDEOCOVER", 0);
}

int CClientConfig::GetDirPort() { return ReadInt(kConfig, L"DirPort", 6605); }
void CClientConfig::SetDirPort(int port) { WriteInt(kConfig, L"DirPort", port); }
void CClientConfig::SetDirSvr(LPCWSTR server) { WriteText(kConfig, L"DirSvr", server); }
void CClientConfig::SetLoginName(LPCWSTR user) { WriteText(kConfig, L"QEV_LONGINNAME", user); }

void CClientConfig::SetDragMainStream(int value)
{
    m_nDragMainStream = value;
    WriteInt(kConfig, L"DRAGMAINSTREAM", value);
    WriteInt(kConfig, L"DBCLKMAINSTREAM", m_nDblClkMainStream);
}

void CClientConfig::SetDDrawRgb16(int value)
{
    if (value == m_nDDrawRgb16)
        return;
    g_ddrawParam(value);
    WriteInt(kConfig, L"DDRAWRGB16", value);
    m_nDDrawRgb16 = value;
}

void CClientConfig::SetPolling(int seconds)
{
    m_nPolling = seconds;
    WriteInt(kConfig, L"POLLING", seconds);
}

void CClientConfig::EnsureDataFolder(CString& path, LPCWSTR name)
{
    if (!path.IsEmpty() && MakeFolder(path))
        return;
    CString drive = m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder;
    wchar_t candidate[MAX_PATH] = {};
    _snwprintf(candidate, MAX_PATH - 1, L"%c:\\GPS_DOWNLOAD\\%s\\", drive.IsEmpty() ? L'C' : drive[0], name);
    path = candidate;
    if (MakeFolder(path))
        return;
    // The drive root may be read-only for this account: the same names below the user data folder.
    if (!m_strUserDataFolder.IsEmpty()) {
        path = m_strUserDataFolder + L"\\GPS_DOWNLOAD\\" + name + L"\\";
        if (MakeFolder(path))
            return;
    }
    path.Empty();
}

CString CClientConfig::GetDownloadPath()
{
    CString path = ReadText(kConfig, L"DOWNPATH");
    EnsureDataFolder(path, L"DOWNLOAD_FILE");
    return path;
}

void CClientConfig::SetDownloadPath(LPCWSTR path) { WriteText(kConfig, L"DOWNPATH", path); }

CString CClientConfig::GetCapturePath()
{
    CString path = ReadText(kConfig, L"IMGPATH");
    EnsureDataFolder(path, L"CAPTURE_IMAGE");
    return path;
}

void CClientConfig::SetCapturePath(LPCWSTR path) { WriteText(kConfig, L"IMGPATH", path); }

void CClientConfig::SetViewMode(int value) { StoreInt(m_nViewMode, L"VIEWMODE", value); }
void CClientConfig::SetViewSize(int value) { StoreInt(m_nViewSize, L"VIEWSIZE", value); }
void CClientConfig::SetCntMode(int value) { StoreInt(m_nCntMode, L"CNTMODE", value); }
void CClientConfig::SetDelayMinSec(int value) { StoreInt(m_nDelayMinSec, L"DELAYMINSEC", value); }
void CClientConfig::SetDelayMaxSec(int value) { StoreInt(m_nDelayMaxSec, L"DELAYMAXSEC", value); }
void CClientConfig::SetSpeedUnit(int value) { StoreInt(m_nSpeedUnit, L"SPEEDUNIT", value); }
void CClientConfig::SetVideoAutoClose(int value) { StoreInt(m_nVideoAutoClose, L"VIDEO_AUTO_COLSE", value); }
void CClientConfig::SetVideoClose(int value) { StoreInt(m_nVideoClose, L"VIDEO_COLSE", value); }
void CClientConfig::SetGoogleHostCheck(int value) { StoreInt(m_nGoogleHostCheck, L"GOOGLE_HOST_CHECK", value); }

int CClientConfig::GetVoiceClose() { return ReadInt(kConfig, L"VOCIE_CLOSE", 0); }
void CClientConfig::SetVoiceClose(int value) { WriteInt(kConfig, L"VOCIE_CLOSE", value); }

void CClientConfig::SetPreviewCover(int tip, int cover)
{
    m_nPreviewCoverTip = tip;
    m_nPreviewCover = cover;
    WriteInt(kConfig, L"PREVIDEOCOVERTIP", tip);
    WriteInt(kConfig, L"PREVIDEOCOVER", cover);
}

BOOL CClientConfig::GetShowViewTitle() { return ReadInt(kConfig, L"IS_SHOW_VIWE_TITLE", 1) == 1; }
void CClientConfig::SetShowViewTitle(BOOL show) { WriteInt(kConfig, L"IS_SHOW_VIWE_TITLE", show ? 1 : 0); }
int CClientConfig::GetSoundOpen() { return ReadInt(kConfig, L"SOUND_OPEN", 0); }
void CClientConfig::SetSoundOpen(int value) { WriteInt(kConfig, L"SOUND_OPEN", value); }

void CClientConfig::SetMapType(int value)
{
    m_nMapType = value;
    WriteInt(kMap, L"MAPTYPE", value);
}

void CClientConfig::SetGpsFix(int value)
{
    m_nGpsFix = value;
    WriteInt(kMap, L"GPSFIX", value);
}

int CClientConfig::GetAutoLogin() { return ReadInt(L"LOGIN", L"AUTO_LOGIN", 0); }
void CClientConfig::SetAutoLogin(int value) { WriteInt(L"LOGIN", L"AUTO_LOGIN", value); }

CString CClientConfig::GetTtsText(int index)
{
    wchar_t key[16];
    _snwprintf(key, 16, L"tts%d", index);
    key[15] = 0;
    return ReadText(L"TTS", key);
}

void CClientConfig::SetTtsText(int index, LPCWSTR text)
{
    wchar_t key[16];
    _snwprintf(key, 16, L"tts%d", index);
    key[15] = 0;
    // A value is one line of the file: a line break would cut it and start a stray line of its own.
    std::wstring line;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        const bool lineBreak = *p == L'\r' || *p == L'\n';
        if (!lineBreak)
            line.push_back(*p);
        else if (line.empty() || line.back() != L' ')
            line.push_back(L' ');
    }
    WriteText(L"TTS", key, line.c_str());
}

// The intercom server of our own deployment: the local host until an operator sets one.
CString CClientConfig::GetPttIp() { return ReadText(kTalk, L"IP", L"127.0.0.1"); }
void CClientConfig::SetPttIp(LPCWSTR value) { WriteText(kTalk, L"IP", value); }
CString CClientConfig::GetPttPort() { return ReadText(kTalk, L"Port", L"12030"); }
void CClientConfig::SetPttPort(LPCWSTR value) { WriteText(kTalk, L"Port", value); }
CString CClientConfig::GetPttBaudRate() { return ReadText(kTalk, L"BaudRate", L"115200"); }
void CClientConfig::SetPttBaudRate(LPCWSTR value) { WriteText(kTalk, L"BaudRate", value); }
CString CClientConfig::GetPttMsId() { return ReadText(kTalk, L"MSID"); }
void CClientConfig::SetPttMsId(LPCWSTR value) { WriteText(kTalk, L"MSID", value); }
CString CClientConfig::GetPttMsName() { return ReadText(kTalk, L"MSName"); }
void CClientConfig::SetPttMsName(LPCWSTR value) { WriteText(kTalk, L"MSName", value); }
CString CClientConfig::GetPttGroupId() { return ReadText(kTalk, L"GroupID"); }
void CClientConfig::SetPttGroupId(LPCWSTR value) { WriteText(kTalk, L"GroupID", value); }

CString CClientConfig::GetPttMsPassword()
{
    // The protected form is longer than a plain text may be.
    CString stored = ReadText(kTalk, L"MSPsw", L"", kProtectedChars);
    if (stored.IsEmpty())
        return stored;
    std::wstring plain;
    if (UnprotectHexText(std::wstring(static_cast<LPCWSTR>(stored)), plain))
        return CString(plain.c_str());
    // Written in plain text by an older version: keep working, and keep it protected from now on.
    stored = stored.Left(kTextChars - 1);
    SetPttMsPassword(stored);
    return stored;
}

void CClientConfig::SetPttMsPassword(LPCWSTR value)
{
    std::wstring hex;
    std::wstring plain = std::wstring(value ? value : L"").substr(0, kTextChars - 1);
    if (ProtectTextToHex(plain, hex))
        WriteText(kTalk, L"MSPsw", hex.c_str());
}

int CClientConfig::GetDevLogOpen() { return ReadInt(L"DEV_LOG", L"OPEN_LOG", 0); }
int CClientConfig::GetView36() { return ReadInt(L"VIEW_WND", L"VIEW36", 0); }
int CClientConfig::GetView64() { return ReadInt(L"VIEW_WND", L"VIEW64", 0); }
int CClientConfig::GetFormatHdd() { return ReadInt(L"FUNCTION", L"FORMATHDD", 0); }
// The device-call web service of our own deployment: the local host until set.
CString CClientConfig::GetAddrServiceIp() { return ReadText(L"QOLT", L"IP", L"127.0.0.1"); }
int CClientConfig::GetAddrServicePort() { return ReadInt(L"QOLT", L"PORT", 8000); }

int CClientConfig::GetUiStyle()
{
    CString ini = (m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder) + L"UIStyle.ini";
    return static_cast<int>(GetPrivateProfileIntW(kConfig, L"UI_STYLE", 1, ini));
}

void CClientConfig::SetUiStyle(int style)
{
    CString ini = (m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder) + L"UIStyle.ini";
    WritePrivateProfileStringW(kConfig, L"UI_STYLE", style == 2 ? L"2" : L"1", ini);
}
