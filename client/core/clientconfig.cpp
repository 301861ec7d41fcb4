/*
 * Serves the client's settings from config.ini: some from members filled by the Load groups, some
 * read from the file at each call. Init has to come first, because without a path reads give
 * defaults and writes are dropped. The Load groups come next; until they run, the cached getters
 * return the constructor's values. The download and capture getters also create the folder they
 * return.
 */
#include "core/clientconfig.h"
#include <string>
#include "framecodec.h"
#include "paths.h"
#include "streamhub.h"

namespace {
const wchar_t kConfig[] = L"CONFIG";

void DecoderDDrawParam(int rgb16)
{
    FRAMECODEC_SetDDrawParam(reinterpret_cast<CDecoderBase*>(STREAMHUB_GetDecHandle(0)), rgb16);
}

// Never null: it starts with the default, and SetDDrawParamFunction puts the default back when
// given null. SetDDrawRgb16 therefore calls it without a test.
DDrawParamFn g_ddrawParam = DecoderDDrawParam;

// A value outside the range becomes the replacement, not the nearest bound.
int InRange(int value, int low, int high, int replacement)
{
    return value >= low && value <= high ? value : replacement;
}

bool FolderExists(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// CreateFolderChain walks by backslashes; a trailing one would make an empty last step.
bool MakeFolder(const CString& path)
{
    CString chain = path;
    // Stopping at three characters keeps a drive root such as "D:\" whole, since "D:" alone means
    // the current folder of that drive.
    while (chain.GetLength() > 3 && chain[chain.GetLength() - 1] == L'\\')
        chain = chain.Left(chain.GetLength() - 1);
    if (!chain.IsEmpty())
        CreateFolderChain(chain);
    // Success is judged by the folder being there, so one that existed before counts too. An empty
    // path gives false.
    return FolderExists(path);
}
}

void SetDDrawParamFunction(DDrawParamFn fn) { g_ddrawParam = fn ? fn : DecoderDDrawParam; }

CClientConfig& GetAppSettings()
{
    static CClientConfig config;
    return config;
}

// The parts are built on m_file, which the class declares before them so that it is constructed
// first. The numbers hold only until the Load groups run and can differ from the defaults for a
// missing key: m_nDelayMinSec is 0 here but 4 in LoadViewKeys.
CClientConfig::CClientConfig()
    : m_ptt(m_file), m_map(m_file), m_switches(m_file), m_nDragMainStream(0), m_nDblClkMainStream(0), m_nDelayMinSec(0),
      m_nDelayMaxSec(0), m_nDDrawRgb16(0), m_nSpeedUnit(0), m_nVideoAutoClose(0), m_nVideoClose(0),
      m_nGoogleHostCheck(0), m_nViewMode(0), m_nViewSize(0), m_nCntMode(0), m_nPolling(30), m_nPreviewCoverTip(0),
      m_nPreviewCover(1), m_nAlarmCheckClose(0)
{
}

void CClientConfig::Init(LPCWSTR userDataFolder, LPCWSTR programFolder)
{
    m_strUserDataFolder = userDataFolder;
    m_strProgramFolder = programFolder;
    m_file.SetPath(m_strUserDataFolder + L"\\config.ini");
    if (!FileExists(m_file.GetPath())) {
        CString seed = m_strProgramFolder + L"config.ini.bak";
        // The copy needs the data folder to exist already. If it fails, the path stays set, so
        // reads give defaults and a later write can create the file.
        CopyFileW(seed, m_file.GetPath(), TRUE);
    }
}

// The value is kept and written as given. Ranges are applied only on loading, so callers must pass
// a value that is already in range.
void CClientConfig::StoreInt(int& member, LPCWSTR key, int value)
{
    member = value;
    m_file.WriteInt(kConfig, key, value);
}

void CClientConfig::LoadViewKeys()
{
    m_nViewMode = InRange(m_file.ReadInt(kConfig, L"VIEWMODE", 0), 0, 1, 0);
    m_nViewSize = InRange(m_file.ReadInt(kConfig, L"VIEWSIZE", 0), 0, 2, 0);
    m_nCntMode = InRange(m_file.ReadInt(kConfig, L"CNTMODE", 0), 0, 1, 0);
    // A missing key gives 4, but a stored 25 is outside 2 to 19 and becomes 2. The upper delay
    // works the same way: missing gives 8, and a stored 1 becomes 20.
    m_nDelayMinSec = InRange(m_file.ReadInt(kConfig, L"DELAYMINSEC", 4), 2, 19, 2);
    m_nDelayMaxSec = InRange(m_file.ReadInt(kConfig, L"DELAYMAXSEC", 8), 3, 20, 20);
    m_nAlarmCheckClose = m_file.ReadInt(kConfig, L"ALARMCKCLOSE", 0);
    m_nSpeedUnit = m_file.ReadInt(kConfig, L"SPEEDUNIT", 0);
    // The key's spelling must match the one in its setter and in files already saved; a change
    // here alone would lose the stored value.
    m_nVideoAutoClose = m_file.ReadInt(kConfig, L"VIDEO_AUTO_COLSE", 0);
    m_nVideoClose = m_file.ReadInt(kConfig, L"VIDEO_COLSE", 0);
    m_nGoogleHostCheck = m_file.ReadInt(kConfig, L"GOOGLE_HOST_CHECK", 0);
}

void CClientConfig::LoadStreamKeys()
{
    m_nDragMainStream = m_file.ReadInt(kConfig, L"DRAGMAINSTREAM", 0);
    m_nDblClkMainStream = m_file.ReadInt(kConfig, L"DBCLKMAINSTREAM", 0);
}

void CClientConfig::LoadDisplayKeys()
{
    m_nDDrawRgb16 = m_file.ReadInt(kConfig, L"DDRAWRGB16", 0);
    // A stored 10 becomes 30, the default, and not 20, the lower bound.
    m_nPolling = InRange(m_file.ReadInt(kConfig, L"POLLING", 30), 20, 300, 30);
}

void CClientConfig::LoadPreviewCoverKeys()
{
    m_nPreviewCoverTip = m_file.ReadInt(kConfig, L"PREVIDEOCOVERTIP", 1);
    m_nPreviewCover = m_file.ReadInt(kConfig, L"PREVIDEOCOVER", 0);
}

int CClientConfig::GetDirPort() { return m_file.ReadInt(kConfig, L"DirPort", 6605); }
void CClientConfig::SetDirPort(int port) { m_file.WriteInt(kConfig, L"DirPort", port); }
void CClientConfig::SetDirSvr(LPCWSTR server) { m_file.WriteText(kConfig, L"DirSvr", server); }
void CClientConfig::SetLoginName(LPCWSTR user) { m_file.WriteText(kConfig, L"QEV_LONGINNAME", user); }

void CClientConfig::SetDragMainStream(int value)
{
    m_nDragMainStream = value;
    m_file.WriteInt(kConfig, L"DRAGMAINSTREAM", value);
    // Rewritten from the cache, so LoadStreamKeys must have run: before it the cache holds the
    // constructor's 0, which would replace the stored value.
    m_file.WriteInt(kConfig, L"DBCLKMAINSTREAM", m_nDblClkMainStream);
}

void CClientConfig::SetDDrawRgb16(int value)
{
    // The comparison is with the cached value, which LoadDisplayKeys fills without calling the
    // decoder. Setting the loaded value again therefore does not reach the decoder.
    if (value == m_nDDrawRgb16)
        return;
    g_ddrawParam(value);
    m_file.WriteInt(kConfig, L"DDRAWRGB16", value);
    m_nDDrawRgb16 = value;
}

void CClientConfig::SetPolling(int seconds)
{
    m_nPolling = seconds;
    m_file.WriteInt(kConfig, L"POLLING", seconds);
}

// The fallback folder goes back to the caller only and is not written to the file. Each call tries
// the stored folder first, so a folder on a drive that was absent is used again once the drive is
// back.
void CClientConfig::EnsureDataFolder(CString& path, LPCWSTR name)
{
    if (!path.IsEmpty() && MakeFolder(path))
        return;
    CString drive = m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder;
    wchar_t candidate[MAX_PATH] = {};
    // The limit of MAX_PATH - 1 leaves the last zero of the buffer in place, as _snwprintf adds no
    // terminator to a text it cuts. A program folder on D: gives "D:\GPS_DOWNLOAD\DOWNLOAD_FILE\"
    // for the download name.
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
    // An empty path tells the caller that no folder could be made.
    path.Empty();
}

CString CClientConfig::GetDownloadPath()
{
    CString path = m_file.ReadText(kConfig, L"DOWNPATH");
    EnsureDataFolder(path, L"DOWNLOAD_FILE");
    return path;
}

void CClientConfig::SetDownloadPath(LPCWSTR path) { m_file.WriteText(kConfig, L"DOWNPATH", path); }

CString CClientConfig::GetCapturePath()
{
    CString path = m_file.ReadText(kConfig, L"IMGPATH");
    EnsureDataFolder(path, L"CAPTURE_IMAGE");
    return path;
}

void CClientConfig::SetCapturePath(LPCWSTR path) { m_file.WriteText(kConfig, L"IMGPATH", path); }

void CClientConfig::SetViewMode(int value) { StoreInt(m_nViewMode, L"VIEWMODE", value); }
void CClientConfig::SetViewSize(int value) { StoreInt(m_nViewSize, L"VIEWSIZE", value); }
void CClientConfig::SetCntMode(int value) { StoreInt(m_nCntMode, L"CNTMODE", value); }
void CClientConfig::SetDelayMinSec(int value) { StoreInt(m_nDelayMinSec, L"DELAYMINSEC", value); }
void CClientConfig::SetDelayMaxSec(int value) { StoreInt(m_nDelayMaxSec, L"DELAYMAXSEC", value); }
void CClientConfig::SetSpeedUnit(int value) { StoreInt(m_nSpeedUnit, L"SPEEDUNIT", value); }
void CClientConfig::SetVideoAutoClose(int value) { StoreInt(m_nVideoAutoClose, L"VIDEO_AUTO_COLSE", value); }
void CClientConfig::SetVideoClose(int value) { StoreInt(m_nVideoClose, L"VIDEO_COLSE", value); }
void CClientConfig::SetGoogleHostCheck(int value) { StoreInt(m_nGoogleHostCheck, L"GOOGLE_HOST_CHECK", value); }

int CClientConfig::GetVoiceClose() { return m_file.ReadInt(kConfig, L"VOCIE_CLOSE", 0); }
void CClientConfig::SetVoiceClose(int value) { m_file.WriteInt(kConfig, L"VOCIE_CLOSE", value); }

void CClientConfig::SetPreviewCover(int tip, int cover)
{
    m_nPreviewCoverTip = tip;
    m_nPreviewCover = cover;
    m_file.WriteInt(kConfig, L"PREVIDEOCOVERTIP", tip);
    m_file.WriteInt(kConfig, L"PREVIDEOCOVER", cover);
}

// Only a stored 1 counts as shown; a missing key also does, through the default.
BOOL CClientConfig::GetShowViewTitle() { return m_file.ReadInt(kConfig, L"IS_SHOW_VIWE_TITLE", 1) == 1; }
void CClientConfig::SetShowViewTitle(BOOL show) { m_file.WriteInt(kConfig, L"IS_SHOW_VIWE_TITLE", show ? 1 : 0); }
int CClientConfig::GetSoundOpen() { return m_file.ReadInt(kConfig, L"SOUND_OPEN", 0); }
void CClientConfig::SetSoundOpen(int value) { m_file.WriteInt(kConfig, L"SOUND_OPEN", value); }

int CClientConfig::GetAutoLogin() { return m_file.ReadInt(L"LOGIN", L"AUTO_LOGIN", 0); }
void CClientConfig::SetAutoLogin(int value) { m_file.WriteInt(L"LOGIN", L"AUTO_LOGIN", value); }

CString CClientConfig::GetTtsText(int index)
{
    // The longest key, "tts-2147483648", has 14 characters, so it fits with its terminator.
    wchar_t key[16];
    _snwprintf(key, 16, L"tts%d", index);
    key[15] = 0;
    return m_file.ReadText(L"TTS", key);
}

void CClientConfig::SetTtsText(int index, LPCWSTR text)
{
    wchar_t key[16];
    _snwprintf(key, 16, L"tts%d", index);
    key[15] = 0;
    // A value is one line of the file: a line break would cut it and start a stray line of its own.
    std::wstring line;
    // A run of line breaks becomes one space, and none is added after an existing space: "one",
    // CR, LF, "two" is stored as "one two". A null text is stored as empty.
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        const bool lineBreak = *p == L'\r' || *p == L'\n';
        if (!lineBreak)
            line.push_back(*p);
        else if (line.empty() || line.back() != L' ')
            line.push_back(L' ');
    }
    m_file.WriteText(L"TTS", key, line.c_str());
}

int CClientConfig::GetUiStyle()
{
    // Works before Init too: while m_strProgramFolder is empty, the folder is asked for directly.
    CString ini = (m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder) + L"UIStyle.ini";
    return static_cast<int>(GetPrivateProfileIntW(kConfig, L"UI_STYLE", 1, ini));
}

void CClientConfig::SetUiStyle(int style)
{
    CString ini = (m_strProgramFolder.IsEmpty() ? CString(GetProgramFolder()) : m_strProgramFolder) + L"UIStyle.ini";
    // Only 2 is stored as 2; any other style, such as 3, is stored as 1.
    WritePrivateProfileStringW(kConfig, L"UI_STYLE", style == 2 ? L"2" : L"1", ini);
}
