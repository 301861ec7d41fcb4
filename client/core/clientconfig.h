#pragma once
#include <windows.h>
#include "core/configfile.h"
#include "core/configswitches.h"
#include "core/mapsettings.h"
#include "core/pttsettings.h"
#include "cstring.h"

// The client's settings in config.ini of the user data folder (UTF-16 profile functions) and UI_STYLE
// of UIStyle.ini beside the program, with the intercom, map and read-only switch groups as parts of
// their own over the same file. Values marked cached are read once per login (the Load* groups, end
// of login) and served from memory; every other getter reads the file. Setters write through at
// once. No lock: the login thread uses it while the main thread waits, the main thread afterwards.
class CClientConfig {
public:
    CClientConfig();

    // config.ini below the user data folder, seeded from config.ini.bak of the program folder (which
    // ends with a backslash). Without either file every getter gives its default.
    void Init(LPCWSTR userDataFolder, LPCWSTR programFolder);
    CString GetPath() const { return m_file.GetPath(); }

    CPttSettings& Ptt() { return m_ptt; }
    CMapSettings& Map() { return m_map; }
    const CConfigSwitches& Switches() const { return m_switches; }

    // The cache groups, in the order the end of login loads them (after the map's). Range corrections
    // apply to the cache only; the file keeps what it holds.
    void LoadViewKeys();
    void LoadStreamKeys();
    void LoadDisplayKeys();
    void LoadPreviewCoverKeys();

    // CONFIG
    int GetDirPort();
    void SetDirPort(int port);
    void SetDirSvr(LPCWSTR server);
    void SetLoginName(LPCWSTR user);
    int GetDragMainStream() const { return m_nDragMainStream; }
    void SetDragMainStream(int value);
    int GetDDrawRgb16() const { return m_nDDrawRgb16; }
    // Hands a changed value to the decoder at once, then stores it; the current value changes nothing.
    void SetDDrawRgb16(int value);
    int GetPolling() const { return m_nPolling; }
    void SetPolling(int seconds);
    // The folder rule: the stored folder, else <program drive>:\GPS_DOWNLOAD\<name>\, else the same
    // names below the user data folder; created, never a folder that does not exist.
    CString GetDownloadPath();
    void SetDownloadPath(LPCWSTR path);
    CString GetCapturePath();
    void SetCapturePath(LPCWSTR path);
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int value);
    int GetViewSize() const { return m_nViewSize; }
    void SetViewSize(int value);
    int GetCntMode() const { return m_nCntMode; }
    void SetCntMode(int value);
    int GetDelayMinSec() const { return m_nDelayMinSec; }
    void SetDelayMinSec(int value);
    int GetDelayMaxSec() const { return m_nDelayMaxSec; }
    void SetDelayMaxSec(int value);
    int GetAlarmCheckClose() const { return m_nAlarmCheckClose; }
    int GetSpeedUnit() const { return m_nSpeedUnit; }
    void SetSpeedUnit(int value);
    int GetVideoAutoClose() const { return m_nVideoAutoClose; }
    void SetVideoAutoClose(int value);
    int GetVideoClose() const { return m_nVideoClose; }
    void SetVideoClose(int value);
    int GetGoogleHostCheck() const { return m_nGoogleHostCheck; }
    void SetGoogleHostCheck(int value);
    int GetVoiceClose();
    void SetVoiceClose(int value);
    int GetPreviewCoverTip() const { return m_nPreviewCoverTip; }
    int GetPreviewCover() const { return m_nPreviewCover; }
    void SetPreviewCover(int tip, int cover);
    BOOL GetShowViewTitle();
    void SetShowViewTitle(BOOL show);
    int GetSoundOpen();
    void SetSoundOpen(int value);
    // LOGIN
    int GetAutoLogin();
    void SetAutoLogin(int value);
    // TTS: "tts%d"
    CString GetTtsText(int index);
    void SetTtsText(int index, LPCWSTR text);
    // UIStyle.ini beside the program: 1 or 2.
    int GetUiStyle();
    void SetUiStyle(int style);

private:
    // A [CONFIG] value kept in memory and written through to the file.
    void StoreInt(int& member, LPCWSTR key, int value);
    // The folder rule for a key's value: `path` in, the folder used out.
    void EnsureDataFolder(CString& path, LPCWSTR name);

    CConfigFile m_file;
    CPttSettings m_ptt;
    CMapSettings m_map;
    CConfigSwitches m_switches;
    int m_nDragMainStream;
    int m_nDblClkMainStream;
    int m_nDelayMinSec;
    int m_nDelayMaxSec;
    int m_nDDrawRgb16;
    int m_nSpeedUnit;
    int m_nVideoAutoClose;
    int m_nVideoClose;
    int m_nGoogleHostCheck;
    int m_nViewMode;
    int m_nViewSize;
    int m_nCntMode;
    int m_nPolling;
    int m_nPreviewCoverTip;
    int m_nPreviewCover;
    int m_nAlarmCheckClose;
    CString m_strUserDataFolder;
    CString m_strProgramFolder;
};

// The process-wide store.
CClientConfig& GetAppSettings();

// How a changed DDRAWRGB16 reaches the decoder; the program sets the real call, tests count calls.
typedef void (*DDrawParamFn)(int rgb16);
void SetDDrawParamFunction(DDrawParamFn fn);
