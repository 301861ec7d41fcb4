/*
 * Writes levelled log lines to files that it rotates by size and prunes by a folder quota. Write
 * drops lines below m_nLevel, formats the rest into member buffers under m_lock, opens a file if
 * none is open, starts a new one once the size passes kRolloverBytes, and appends. OpenFile
 * deletes old files before it builds the new name and creates the file. The constructor reads the
 * settings once, so a change to LOG.INI takes effect only with a new writer.
 */
#include "logwriter.h"
#include <tchar.h>
#include <cstdarg>
#include <cstdio>
#include "ansistring.h"
#include "paths.h"
#include "timeutil.h"

namespace {
CLogWriter* g_pWriter = nullptr;

// Date-time as FormatDateTimeA writes it, with ':' made file-name safe.
void FormatNameTime(TCHAR* out, size_t size, const SYSTEMTIME& t)
{
    CAnsiString text;
    FormatDateTimeA(text, t);
    text.Replace(':', '-');
    const char* s = text.GetString();
    size_t i = 0;
    for (; s[i] && i + 1 < size; ++i)
        out[i] = static_cast<TCHAR>(static_cast<unsigned char>(s[i]));
    out[i] = 0;
}

// The narrow accessors' copy of a path: cut at MAX_PATH, letters outside the code page replaced.
void CopyPathText(const std::wstring& path, TCHAR (&out)[MAX_PATH])
{
#ifdef UNICODE
    lstrcpynW(out, path.c_str(), MAX_PATH);
#else
    if (WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out, MAX_PATH, nullptr, nullptr) == 0)
        out[MAX_PATH - 1] = 0;
#endif
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}
}

CLogWriter* CLogWriter::GetInstance()
{
    if (!g_pWriter)
        g_pWriter = new CLogWriter(GetProgramFolderW());
    return g_pWriter;
}

void CLogWriter::ReleaseInstance()
{
    delete g_pWriter;
    g_pWriter = nullptr;
}

void CLogWriter::OnDllMain(DWORD reason, LPVOID reserved, LPCTSTR moduleName)
{
    if (reason == DLL_PROCESS_ATTACH)
        GetInstance()->SetModuleName(moduleName);
    else if (reason == DLL_PROCESS_DETACH && !reserved)
        ReleaseInstance();
}

CLogWriter::CLogWriter(LPCTSTR programFolder) : CLogWriter(TextToWide(programFolder)) {}

// programFolder must end with a backslash, since the names are appended directly. No file is
// opened here; the first Write that passes the level does that.
CLogWriter::CLogWriter(const std::wstring& programFolder)
    : m_settingsPath(programFolder + L"LOG.INI"), m_logFolder(programFolder + L"Log\\"), m_nQuota(5), m_nLevel(2),
      m_szLogFolder(), m_szFilePath(), m_stOpen(), m_stName(), m_hFile(INVALID_HANDLE_VALUE), m_szModuleName(),
      m_szLine(), m_szMessage()
{
    CopyPathText(m_logFolder, m_szLogFolder);
    m_nLevel = static_cast<int>(GetPrivateProfileIntW(L"LOG", L"LEVEL", 2, m_settingsPath.c_str()));
    int size = static_cast<int>(GetPrivateProfileIntW(L"LOG", L"SIZE", 5, m_settingsPath.c_str()));
    // Sizes from 6 to 1024 are taken as they are; 0, 3 or 2000 all give 5.
    m_nQuota = (size < 6 || size > 1024) ? 5 : size;
    lstrcpyn(m_szModuleName, _T("unknow"), MAX_PATH);
}

CLogWriter::~CLogWriter() { CloseFile(); }

void CLogWriter::SetModuleName(LPCTSTR name)
{
    CAutoLock guard(&m_lock);
    // Takes effect at the next OpenFile; a file already open keeps its name.
    lstrcpyn(m_szModuleName, name ? name : _T(""), MAX_PATH);
}

void CLogWriter::Write(int level, LPCTSTR format, ...)
{
    if (level < m_nLevel || !format)
        return;
    CAutoLock guard(&m_lock);

    va_list args;
    va_start(args, format);
    _vsntprintf(m_szMessage, kBufferChars - 1, format, args);
    va_end(args);
    // _vsntprintf leaves no terminator when the message fills the buffer.
    m_szMessage[kBufferChars - 1] = 0;

    if (m_hFile == INVALID_HANDLE_VALUE && !OpenFile())
        return;
    DWORD high = 0;
    DWORD size = GetFileSize(m_hFile, &high);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Within the second the file was opened in, a new file would get the same name and be appended
    // to: the file takes the lines of that second instead of being closed, cleaned and reopened per line.
    if ((high != 0 || size > kRolloverBytes) && !(SameSecond(now, m_stOpen) && SameSecond(now, m_stName))) {
        CloseFile();
        if (!OpenFile())
            return;
    }

    // The prefix takes 24 characters, which leaves 10216: a message of up to 10214 characters
    // keeps its whole line end.
    int n = _sntprintf(m_szLine, kBufferChars, _T("%04d-%02d-%02d   %02d:%02d:%02d   "), now.wYear, now.wMonth,
                       now.wDay, now.wHour, now.wMinute, now.wSecond);
    if (n < 0)
        n = 0;
    // The line is cut where the buffer ends, line end included.
    for (const TCHAR* p = m_szMessage; *p && n < kBufferChars; ++p)
        m_szLine[n++] = *p;
    for (const TCHAR* p = _T("\r\n"); *p && n < kBufferChars; ++p)
        m_szLine[n++] = *p;

    // The file is shared for writing, so its end may have moved since the last line.
    SetFilePointer(m_hFile, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(m_hFile, m_szLine, static_cast<DWORD>(n) * sizeof(TCHAR), &written, nullptr);
}

bool CLogWriter::OpenFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        return true;
    // Runs before the new file is created, so that one is not counted. The quota covers every file
    // in the folder, whichever module wrote it.
    DeleteOldestFilesW(m_logFolder, m_nQuota);

    GetLocalTime(&m_stOpen);
    TCHAR openText[64], nameText[64];
    FormatNameTime(openText, 64, m_stOpen);
    GetLocalTime(&m_stName);
    FormatNameTime(nameText, 64, m_stName);
    m_filePath = m_logFolder + GetProgramNameW() + L"----" + TextToWide(m_szModuleName) + L"----" +
                 TextToWide(openText) + L"----" + TextToWide(nameText) + L".log";
    CopyPathText(m_filePath, m_szFilePath);

    CreateFolderChainW(m_logFolder);
    // OPEN_ALWAYS keeps the content of an existing file of this name. On failure the handle stays
    // invalid, so the next Write tries again.
    m_hFile = CreateFileW(m_filePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_hFile != INVALID_HANDLE_VALUE;
}

void CLogWriter::CloseFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}
