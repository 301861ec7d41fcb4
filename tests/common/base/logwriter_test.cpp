// Built twice: into the UTF-16 test program and into the narrow one, as the writer is.
#include <gtest/gtest.h>
#include <tchar.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include "logwriter.h"
#include "paths.h"
#include "tempfolder.h"

namespace {
using tstring = std::basic_string<TCHAR>;

// In the narrow build the text goes through the ANSI code page, so a letter outside that page is
// replaced and a path holding one no longer names the same file. Tests with such letters must keep
// to wide strings.
tstring T(const std::wstring& w)
{
#ifdef UNICODE
    return w;
#else
    char out[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
#endif
}

// The way back from T(), used where a narrow result has to be compared with, or opened as, a wide
// path.
std::wstring W(LPCTSTR t)
{
#ifdef UNICODE
    return t;
#else
    wchar_t out[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, t, -1, out, MAX_PATH * 2);
    return out;
#endif
}

// The file's text in the build's characters (UTF-16 little-endian without a mark, or bytes).
tstring ReadLog(LPCTSTR path)
{
    std::string bytes = TempFolder::ReadFile(W(path));
#ifdef UNICODE
    // An odd byte count would mean half a character at the end of the file. The check only reports
    // it, and the division below drops the odd byte.
    EXPECT_EQ(0u, bytes.size() % 2);
    return tstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
#else
    return bytes;
#endif
}

// Returns bare file names, without the folder, and an empty list when the Log folder does not
// exist. The order is whatever the file system gives, so callers count or search the names.
std::vector<std::wstring> LogFiles(const TempFolder& program)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((program.Path() + L"Log\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled fd with the first entry, so the body must run before the
    // first FindNextFileW. The attribute test also drops the "." and ".." entries.
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

void WriteSettings(const TempFolder& program, const std::string& content)
{
    TempFolder::WriteFile(program.File(L"LOG.INI"), content);
}
}

TEST(LogWriter, SettingsAndTheirDefaults)
{
    // A SIZE outside the accepted range falls back to 5, as 0, 1, -7 and 1025 show, while 1024 is
    // still taken. Text that is no number differs by key: LEVEL=zz gives level 0, not the default
    // 2, but SIZE=abc gives the default quota 5.
    struct Case {
        const char* ini;
        int level;
        int quota;
    } cases[] = {
        {nullptr, 2, 5},
        {"[LOG]\r\nSIZE=6\r\n", 2, 6},
        {"[LOG]\r\nSIZE=1024\r\n", 2, 1024},
        {"[LOG]\r\nSIZE=5\r\n", 2, 5},
        {"[LOG]\r\nSIZE=1\r\n", 2, 5},
        {"[LOG]\r\nSIZE=0\r\n", 2, 5},
        {"[LOG]\r\nSIZE=1025\r\n", 2, 5},
        {"[LOG]\r\nSIZE=-7\r\n", 2, 5},
        {"[LOG]\r\nLEVEL=1\r\nSIZE=abc\r\n", 1, 5},
        {"[LOG]\r\nLEVEL=zz\r\n", 0, 5},
        {"[OTHER]\r\nLEVEL=9\r\nSIZE=9\r\n", 2, 5},
        {"\x01\x02\xff garbage without sections \xfe\r\n=\r\n[", 2, 5},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the LOG.INI of one case from reaching the next. The
        // first case relies on there being none at all.
        TempFolder program;
        if (c.ini)
            WriteSettings(program, c.ini);
        CLogWriter w(T(program.Path()).c_str());
        EXPECT_EQ(c.level, w.GetLevel()) << (c.ini ? c.ini : "(no LOG.INI)");
        EXPECT_EQ(c.quota, w.GetQuotaMegabytes()) << (c.ini ? c.ini : "(no LOG.INI)");
    }
}

TEST(LogWriter, LinesBelowTheLevelOpenNothing)
{
    TempFolder program;
    {
        CLogWriter w(T(program.Path()).c_str());
        // Without a LOG.INI the level is 2, so a line of level 1 is dropped and one of level 2 is
        // the lowest that is kept.
        w.Write(1, _T("dropped %d"), 1);
        EXPECT_FALSE(FileExists(T(program.Path() + L"Log").c_str())) << "no line, no folder";
        // The path is an empty string until a kept line has opened a file.
        EXPECT_EQ(0, w.GetFilePath()[0]);
        w.Write(2, _T("kept %d"), 2);
        w.Write(1, _T("dropped again"));
    }
    // The folder is read after the inner block has destroyed the writer. Exactly one file shows
    // that the dropped lines opened none of their own.
    auto files = LogFiles(program);
    ASSERT_EQ(1u, files.size());
    tstring text = ReadLog(T(program.Path() + L"Log\\" + files[0]).c_str());
    EXPECT_NE(tstring::npos, text.find(_T("kept 2")));
    EXPECT_EQ(tstring::npos, text.find(_T("dropped")));
}

TEST(LogWriter, FileNameAndLineFormat)
{
    TempFolder program;
    // Level 0 is needed for the Write(0, ...) below; under the default of 2 that line would be
    // dropped and no file would be named.
    WriteSettings(program, "[LOG]\r\nLEVEL=0\r\n");
    tstring path;
    {
        CLogWriter w(T(program.Path()).c_str());
        w.SetModuleName(_T("linkdesk"));
        w.Write(0, _T("hello %s %d"), _T("world"), 42);
        path = w.GetFilePath();
    }
    // The folder's path ends with a backslash, so cutting off its length leaves a name that starts
    // with "Log\".
    std::wstring name = W(path.c_str()).substr(program.Path().size());
    std::wstring program_name = W(GetProgramName());
    // The program name goes into the pattern as it stands, so it must hold no characters with a
    // meaning in a regular expression. Both time stamps are checked by shape only.
    std::wregex pattern(L"Log\\\\" + program_name +
                        L"----linkdesk----\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d----\\d{4}-\\d\\d-\\d\\d "
                        L"\\d\\d-\\d\\d-\\d\\d\\.log");
    EXPECT_TRUE(std::regex_match(name, pattern)) << name;

    tstring text = ReadLog(path.c_str());
    // regex_match must cover the whole text, so this also shows that the file holds exactly one
    // line, ended by CR LF, with nothing before the date.
    std::basic_regex<TCHAR> line(_T("\\d{4}-\\d\\d-\\d\\d   \\d\\d:\\d\\d:\\d\\d   hello world 42\r\n"));
    EXPECT_TRUE(std::regex_match(text, line));
#ifdef UNICODE
    EXPECT_EQ(text.size() * 2, TempFolder::ReadFile(W(path.c_str())).size()) << "two bytes a character, no mark";
#endif
}

TEST(LogWriter, DefaultModuleNameIsUnknow)
{
    TempFolder program;
    CLogWriter w(T(program.Path()).c_str());
    // SetModuleName is not called, so the name in the path is the writer's own default. The line
    // has to be written first, because the path is empty before.
    w.Write(5, _T("x"));
    EXPECT_NE(tstring::npos, tstring(w.GetFilePath()).find(_T("----unknow----")));
}

TEST(LogWriter, LongMessagesAreCut)
{
    TempFolder program;
    tstring path;
    {
        CLogWriter w(T(program.Path()).c_str());
        tstring big(20000, _T('m'));
        w.Write(2, _T("%s"), big.c_str());
        w.Write(2, _T("after"));
        path = w.GetFilePath();
    }
    tstring text = ReadLog(path.c_str());
    size_t after = text.find(_T("after"));
    // Every line starts with a stamp of 24 characters: date 10, blanks 3, time 8, blanks 3. So
    // after - 24 is where the second line starts, which is also the length of the first; a kept
    // line end would make it differ from kBufferChars.
    ASSERT_NE(tstring::npos, after);
    // The first line fills the buffer and loses its line end; the second starts right behind it.
    EXPECT_EQ(static_cast<size_t>(CLogWriter::kBufferChars), after - 24);
}

namespace {
// Waits for the start of a new second of local time, so that what follows stays within it.
void WaitForAFreshSecond()
{
    // Returns at once in the first 300 ms of a second. At 650 ms it sleeps in steps of 10 ms until
    // the clock has passed into the next second, so the caller has about 700 ms left in either
    // case.
    SYSTEMTIME t;
    for (GetLocalTime(&t); t.wMilliseconds > 300; GetLocalTime(&t))
        Sleep(10);
}

// Sets the length without writing data. The open shares reading and writing because the writer may
// still hold the file. A failed ASSERT leaves only this helper, not the test that called it.
void GrowTo(LPCTSTR path, LONGLONG bytes)
{
    HANDLE f = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    LARGE_INTEGER at;
    at.QuadPart = bytes;
    SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);
}

// An old file that fills the whole quota: the next cleanup deletes it.
std::wstring PutOldFileOfQuotaSize(const TempFolder& program)
{
    std::wstring path = program.Path() + L"Log\\old.log";
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER at;
    // 5 * 1048576 is the default quota of 5 MiB, so this file alone reaches the limit whatever
    // else lies in the folder.
    at.QuadPart = 5 * 1048576;
    SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    FILETIME ft{0, 0x01D00000};  // 2015
    // The time is set after the size, since changing the size can stamp the file with the present
    // time and it would no longer be the oldest.
    SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
    return path;
}
}

// A file of exactly 1 MiB still takes the line; above it the next line opens a new file. A file
// that passes 1 MiB within the second it was opened in would get the same name again: it takes
// the lines of that second, with no cleanup and no reopening per line.
TEST(LogWriter, RollsOverAboveOneMebibyte)
{
    TempFolder program;
    CLogWriter w(T(program.Path()).c_str());
    // The steps up to the check of the old file must fall within one second, because the file's
    // name changes with the second.
    WaitForAFreshSecond();
    w.Write(2, _T("first"));
    tstring first = w.GetFilePath();
    // The file now has exactly the limit's size, so the next line must still go into it, and that
    // line takes it above the limit.
    GrowTo(first.c_str(), CLogWriter::kRolloverBytes);
    w.Write(2, _T("at the limit"));
    EXPECT_EQ(first, tstring(w.GetFilePath()));
    // Put here only after the first file was opened: the Log folder exists by then, and the
    // cleanup of that opening is over. Its survival below therefore shows that the next two lines
    // ran no cleanup.
    const std::wstring old = PutOldFileOfQuotaSize(program);
    w.Write(2, _T("still first"));
    w.Write(2, _T("still first again"));
    EXPECT_EQ(first, tstring(w.GetFilePath()));
    EXPECT_TRUE(FileExists(T(old).c_str())) << "no cleanup for a file that would open under the same name";
    const tstring text = ReadLog(first.c_str());
    EXPECT_NE(tstring::npos, text.find(_T("still first again")));
    Sleep(1100);  // the name holds the time to the second
    // The second has changed, so a new name is possible and the writer rolls over. The folder
    // holds over 6 MiB against a quota of 5, and the cleanup takes the oldest file.
    w.Write(2, _T("second"));
    tstring second = w.GetFilePath();
    EXPECT_NE(first, second);
    EXPECT_FALSE(FileExists(T(old).c_str())) << "the new file's cleanup ran";
    EXPECT_NE(tstring::npos, ReadLog(second.c_str()).find(_T("second")));
    EXPECT_EQ(tstring::npos, ReadLog(first.c_str()).find(_T("second")));
}

// Opening a file first removes the oldest files of the folder, of any module, below SIZE.
TEST(LogWriter, QuotaKeepsTheFolderBelowSize)
{
    TempFolder program;
    WriteSettings(program, "[LOG]\r\nSIZE=6\r\n");
    CreateDirectoryW((program.Path() + L"Log").c_str(), nullptr);
    const size_t MB = 1048576;
    for (int i = 0; i < 8; ++i) {
        std::wstring path = program.Path() + L"Log\\old" + std::to_wstring(i) + L".log";
        TempFolder::WriteFile(path, std::string(MB, 'o'));
        HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        // File times count units of 100 ns, 10000000 to the second. File i is dated 100 - i
        // minutes back, so old0 is the oldest at 100 minutes and old7 the newest at 93.
        t.QuadPart -= static_cast<ULONGLONG>(100 - i) * 60 * 10000000ull;
        FILETIME ft{t.LowPart, t.HighPart};
        SetFileTime(f, nullptr, nullptr, &ft);
        CloseHandle(f);
    }
    CLogWriter w(T(program.Path()).c_str());
    w.Write(2, _T("new"));
    auto files = LogFiles(program);
    size_t old = 0;
    // rfind with position 0 can match only at the start of the name, so this counts the names that
    // begin with "old".
    for (const auto& n : files)
        if (n.rfind(L"old", 0) == 0)
            ++old;
    // The total must fall below 6 MiB, not just to it: 8, 7, 6, then 5. Three files go, old0 to
    // old2, and the five left plus the new one make the six files checked last.
    EXPECT_EQ(5u, old) << "8 MiB down to below 6 MiB, the oldest first";
    EXPECT_FALSE(FileExists(T(program.Path() + L"Log\\old0.log").c_str()));
    EXPECT_TRUE(FileExists(T(program.Path() + L"Log\\old7.log").c_str()));
    EXPECT_EQ(6u, files.size());
}

TEST(LogWriter, LinesOfManyThreadsNeverInterleave)
{
    TempFolder program;
    tstring path;
    {
        CLogWriter w(T(program.Path()).c_str());
        std::vector<std::thread> threads;
        // Each thread takes its own copy of t, as the loop goes on changing it. The writer is
        // shared by reference, which holds because the threads are joined before it is destroyed.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&w, t] {
                for (int i = 0; i < 200; ++i)
                    w.Write(2, _T("thread %d line %d ................................"), t, i);
            });
        for (auto& th : threads)
            th.join();
        path = w.GetFilePath();
    }
    // One path is enough for all lines: the longest has 24 + 18 + 32 + 2 = 76 characters, so 800
    // of them stay near 120 KB even at two bytes each, far below the rollover size.
    tstring text = ReadLog(path.c_str());
    std::basic_regex<TCHAR> line(_T("\\d{4}-\\d\\d-\\d\\d   \\d\\d:\\d\\d:\\d\\d   thread \\d line \\d+ \\.{32}"));
    size_t count = 0, start = 0;
    // Walks from line end to line end. A last line without CR LF fails the ASSERT, and a line
    // broken into by another thread fails the pattern.
    while (start < text.size()) {
        size_t end = text.find(_T("\r\n"), start);
        ASSERT_NE(tstring::npos, end);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
        ++count;
        start = end + 2;
    }
    EXPECT_EQ(800u, count);
}

TEST(LogWriter, InstanceUsesTheProgramFolder)
{
    // Both calls must give the same object. No line is written, and w is not used after
    // ReleaseInstance.
    CLogWriter* w = CLogWriter::GetInstance();
    EXPECT_EQ(w, CLogWriter::GetInstance());
    EXPECT_EQ(W(GetProgramFolder()) + L"Log\\", W(w->GetLogFolder()));
    CLogWriter::ReleaseInstance();
}

// A program folder deep enough that the log's file name passes MAX_PATH, with a blank and letters no
// ANSI code page of the tests holds: the lines still reach their file, in both builds.
TEST(LogWriter, AProgramFolderOfAnyLengthAndLettersKeepsItsLines)
{
    TempFolder root;
    std::wstring folder = root.Path() + L"w\u0175 \u0915\\";
    // Stops at 240 characters or more. "Log\" adds 4, the module part 16, the two stamps with
    // their dashes 42 and ".log" 4, which makes at least 306 before the program name is counted,
    // well past MAX_PATH (260).
    while (folder.size() < MAX_PATH - 20)
        folder += L"a-folder-nested-deeper\\";
    std::wstring path;
    {
        // The folder is passed as a wide string and not through T(), which would lose its letters
        // in the narrow build. Only the root exists so far, so the writer has to make the whole
        // chain.
        CLogWriter w(folder);
        w.SetModuleName(_T("tapedeck"));
        w.Write(2, _T("deep line %d"), 7);
        EXPECT_EQ(folder + L"Log\\", w.GetLogFolderW());
        path = w.GetFilePathW();
    }
    EXPECT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(0u, path.find(folder + L"Log\\" + GetProgramNameW() + L"----tapedeck----")) << path.size();
    // Reads by the wide path and not with ReadLog, which takes the path in the build's characters.
    const std::string bytes = TempFolder::ReadFile(path);
#ifdef UNICODE
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_NE(std::wstring::npos, text.find(L"deep line 7")) << "the file holds: " << bytes.size() << " bytes";
#else
    EXPECT_NE(std::string::npos, bytes.find("deep line 7")) << "the file holds: " << bytes;
#endif
}
