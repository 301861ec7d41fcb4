#include "testwatchdog.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestWatchdog {
namespace {
const DWORD kPollMs = 100;

// What the program is doing, for the line the watchdog writes. Guarded by s_lock; the watchdog
// holds it only to copy, the listener only to write, so a hung test never holds it.
CRITICAL_SECTION s_lock;
std::string s_running = "starting";
bool s_inCase = false;
ULONGLONG s_caseStart = 0;
bool s_resultKnown = false;
int s_result = 0;
ULONGLONG s_resultAt = 0;
ULONGLONG s_programStart = 0;
DWORD s_programMs = 0;
DWORD s_caseMs = 0;
DWORD s_endMs = 0;

void SetRunning(const std::string& what, bool inCase)
{
    EnterCriticalSection(&s_lock);
    s_running = what;
    s_inCase = inCase;
    s_caseStart = GetTickCount64();
    LeaveCriticalSection(&s_lock);
}

// Straight to the handle: the C runtime's stream lock may be held by the thread that hangs.
void Write(const std::string& text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Utf8(const wchar_t* text)
{
    char out[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof(out) - 1, nullptr, nullptr);
    return out;
}

std::string Name(HWND hwnd)
{
    wchar_t cls[128] = {}, title[256] = {};
    GetClassNameW(hwnd, cls, 128);
    InternalGetWindowText(hwnd, title, 256);
    return Utf8(cls) + " \"" + Utf8(title) + "\"";
}

// The program's visible top-level windows, front first as far as Wine knows, with whether each is
// disabled and its owner: a modal box nobody answers, and what stands in front of it, shows here. No call sends the window a
// message, so a hung window thread cannot hold the watchdog.
BOOL CALLBACK ListWindow(HWND hwnd, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd))
        return TRUE;
    std::string line = "  open window: " + Name(hwnd);
    if (!IsWindowEnabled(hwnd))
        line += " (disabled)";
    if (HWND owner = GetWindow(hwnd, GW_OWNER))
        line += " owned by " + Name(owner);
    *reinterpret_cast<std::string*>(param) += line + "\n";
    return TRUE;
}

[[noreturn]] void End(const std::string& why, UINT code)
{
    std::string windows;
    EnumWindows(&ListWindow, reinterpret_cast<LPARAM>(&windows));
    Write("test program watchdog: " + why + "\n" + windows);
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

std::string Seconds(ULONGLONG ms) { return std::to_string(ms / 1000) + " s"; }

DWORD WINAPI Watch(void*)
{
    for (;;) {
        Sleep(kPollMs);
        EnterCriticalSection(&s_lock);
        const std::string running = s_running;
        const bool inCase = s_inCase;
        const ULONGLONG caseStart = s_caseStart;
        const bool resultKnown = s_resultKnown;
        const int result = s_result;
        const ULONGLONG resultAt = s_resultAt;
        LeaveCriticalSection(&s_lock);
        // Read after the copy: a test that starts between a clock read and the copy would stamp its start
        // after "now", and the unsigned difference would pass any bound at once.
        const ULONGLONG now = GetTickCount64();
        if (resultKnown && s_endMs && now - resultAt > s_endMs)
            End("the result (" + std::to_string(result) + ") was known " + Seconds(now - resultAt) +
                    " ago but the program had not ended (" + running + "); it ends with that result",
                static_cast<UINT>(result));
        if (s_caseMs && inCase && now - caseStart > s_caseMs)
            End(running + " ran past the bound of one test (" + Seconds(s_caseMs) +
                    ", VEXRA_TEST_CASE_BOUND); the program ends as failed",
                kExitCode);
        if (s_programMs && now - s_programStart > s_programMs)
            End("the program ran past its bound (" + Seconds(s_programMs) + ", VEXRA_TEST_BOUND) in " + running +
                    "; it ends as failed",
                kExitCode);
    }
}

class Listener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override
    {
        SetRunning(std::string(test.test_suite_name()) + "." + test.name(), true);
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        SetRunning(std::string("the time after ") + test.test_suite_name() + "." + test.name(), false);
    }
    void OnEnvironmentsTearDownStart(const testing::UnitTest&) override
    {
        SetRunning("the environments' teardown after the last test", false);
    }
    void OnTestProgramEnd(const testing::UnitTest& unit) override
    {
        SetRunning("the program's end after its result", false);
        ResultKnown(unit.Passed() ? 0 : 1);
    }
};

DWORD Bound(const char* name, DWORD seconds)
{
    char text[32] = {};
    DWORD n = GetEnvironmentVariableA(name, text, sizeof(text));
    if (n > 0 && n < sizeof(text))
        seconds = static_cast<DWORD>(strtoul(text, nullptr, 10));
    return seconds > 4000000 ? 4000000000u : seconds * 1000;  // beyond any run, and no overflow
}
}  // namespace

void Start(DWORD programSeconds, DWORD caseSeconds)
{
    InitializeCriticalSection(&s_lock);
    s_programStart = GetTickCount64();
    s_programMs = Bound("VEXRA_TEST_BOUND", programSeconds);
    s_caseMs = Bound("VEXRA_TEST_CASE_BOUND", caseSeconds);
    s_endMs = Bound("VEXRA_TEST_END_BOUND", kEndSeconds);
    // The listener is the last one: of the end events it hears first, so a listener that hangs at
    // the program's end does so with the result already known.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    if (HANDLE thread = CreateThread(nullptr, 0, &Watch, nullptr, 0, nullptr))
        CloseHandle(thread);
}

std::string Running()
{
    for (int i = 0; i < 50; ++i) {
        if (TryEnterCriticalSection(&s_lock)) {
            const std::string running = s_running;
            LeaveCriticalSection(&s_lock);
            return running;
        }
        Sleep(2);
    }
    return "(unknown: the watchdog's lock is held)";
}

void Abandon(const std::string& why)
{
    EnterCriticalSection(&s_lock);
    const std::string running = s_running;
    LeaveCriticalSection(&s_lock);
    End(running + " gave up: " + why + "; the program ends as failed", kExitCode);
}

void ResultKnown(int result)
{
    EnterCriticalSection(&s_lock);
    if (!s_resultKnown) {
        s_resultKnown = true;
        s_result = result;
        s_resultAt = GetTickCount64();
    }
    LeaveCriticalSection(&s_lock);
}
}  // namespace TestWatchdog
