// The test frame itself. This program runs itself again as a probe (VEXRA_FRAME_PROBE names how the
// probe misbehaves): the probe's watchdog must end it within its bounds, with a failing exit code
// and a line that says what ran, or with its result once that is known.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "tempfolder.h"
#include "testwatchdog.h"

namespace {
const char kProbeVariable[] = "VEXRA_FRAME_PROBE";

std::string Variable(const char* name)
{
    char text[256] = {};
    DWORD n = GetEnvironmentVariableA(name, text, sizeof(text));
    return n > 0 && n < sizeof(text) ? text : "";
}

std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// ---- The probes: registered only when this program runs as one.

class ProbeTest : public testing::Test {
public:
    explicit ProbeTest(void (*body)()) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

void Register(const char* name, void (*body)())
{
    testing::RegisterTest("FrameProbe", name, nullptr, nullptr, __FILE__, __LINE__,
                          [body]() -> testing::Test* { return new ProbeTest(body); });
}

class HangingTeardown : public testing::Environment {
public:
    void TearDown() override { Sleep(INFINITE); }
};

class HangingProgramEnd : public testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const testing::UnitTest&) override { Sleep(INFINITE); }
};

// A process that holds this program's output and outlives it (as Wine's desktop process does when
// this program is the one that starts it).
void StartOutputHolder()
{
    std::wstring line = L"\"" + ProgramPath() + L"\" --gtest_filter=FrameProbe.*";
    SetEnvironmentVariableA(kProbeVariable, "holder");
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

bool RegisterProbes()
{
    const std::string probe = Variable(kProbeVariable);
    if (probe == "pass") {
        Register("Passes", [] {});
    } else if (probe == "fail") {
        Register("Fails", [] { ADD_FAILURE() << "as the probe should"; });
    } else if (probe == "hang") {
        Register("Passes", [] {});
        Register("Hangs", [] { Sleep(INFINITE); });
    } else if (probe == "modal") {
        Register("LeavesABoxOpen", [] {
            HWND asks = CreateWindowW(L"Static", L"asks", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr, nullptr,
                                      nullptr, nullptr);
            MessageBoxW(asks, L"the probe's question", L"nobody answers", MB_OK);
        });
    } else if (probe == "slow") {
        for (const char* name : {"First", "Second", "Third", "Fourth"})
            Register(name, [] { Sleep(1500); });
    } else if (probe == "teardown") {
        Register("Passes", [] {});
        testing::AddGlobalTestEnvironment(new HangingTeardown);
    } else if (probe == "end") {
        Register("Passes", [] {});
        testing::UnitTest::GetInstance()->listeners().Append(new HangingProgramEnd);
    } else if (probe == "endfailed") {
        Register("Fails", [] { ADD_FAILURE() << "as the probe should"; });
        testing::UnitTest::GetInstance()->listeners().Append(new HangingProgramEnd);
    } else if (probe == "leaveholder") {
        Register("Passes", [] { StartOutputHolder(); });
    } else if (probe == "holder") {
        Register("HoldsTheOutput", [] { Sleep(90000); });
    } else if (probe == "vanish") {
        Register("EndsWithoutAWord", [] { TerminateProcess(GetCurrentProcess(), 7); });
    }
    return !probe.empty();
}
const bool s_isProbe = RegisterProbes();

// ---- The frame's tests: each runs a probe and reads how it ended.

struct Ending {
    bool ended = false;
    DWORD code = 0;
    DWORD ms = 0;
    std::string output;
};

// The probe with its bounds (seconds, "" for the default); its output goes through a file, so that
// nothing it leaves behind can hold the reading.
Ending RunProbe(const char* probe, const char* programBound, const char* caseBound, const char* endBound)
{
    TempFolder folder;
    const std::wstring outPath = folder.File(L"out.txt");
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    Ending ending;
    if (out == INVALID_HANDLE_VALUE)
        return ending;
    const char* names[] = {kProbeVariable, "VEXRA_TEST_BOUND", "VEXRA_TEST_CASE_BOUND", "VEXRA_TEST_END_BOUND"};
    const char* values[] = {probe, programBound, caseBound, endBound};
    for (int i = 0; i < 4; ++i)
        SetEnvironmentVariableA(names[i], *values[i] ? values[i] : nullptr);
    std::wstring line = L"\"" + ProgramPath() + L"\" --gtest_filter=FrameProbe.*";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    const DWORD start = GetTickCount();
    BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (const char* name : names)
        SetEnvironmentVariableA(name, nullptr);
    CloseHandle(out);
    if (!started)
        return ending;
    ending.ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
    ending.ms = GetTickCount() - start;
    if (!ending.ended)
        TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &ending.code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ending.output = TempFolder::ReadFile(outPath);
    return ending;
}

struct Case {
    const char* probe;
    const char* programBound;
    const char* caseBound;
    const char* endBound;
    DWORD code;
    DWORD atLeastMs;  // the bound that ends it: not before
    const char* says;
    const char* alsoSays;
    const char* andSays = nullptr;
};

const Case kCases[] = {
    // Nothing goes wrong: the result, at once, and the watchdog says nothing.
    {"pass", "60", "60", "", 0, 0, nullptr, nullptr},
    {"fail", "60", "60", "", 1, 0, nullptr, nullptr},
    // A test hangs: the bound of one test ends it, naming the test.
    {"hang", "60", "2", "", TestWatchdog::kExitCode, 2000,
     "test program watchdog: FrameProbe.Hangs ran past the bound of one test (2 s", nullptr},
    // A modal box nobody answers: the box is named with its owner, and the owner as disabled behind it
    // (in whichever order Wine stacks them: on a loaded display the owner was once listed first).
    {"modal", "60", "2", "", TestWatchdog::kExitCode, 2000, "FrameProbe.LeavesABoxOpen ran past the bound of one test",
     "  open window: #32770 \"nobody answers\" owned by Static \"asks\"\n",
     "  open window: Static \"asks\" (disabled)\n"},
    // Each test within its bound, the program past its own.
    {"slow", "3", "60", "", TestWatchdog::kExitCode, 3000, "the program ran past its bound (3 s", nullptr},
    // The environments' teardown hangs after the tests passed: the program's bound ends it as failed.
    {"teardown", "3", "60", "", TestWatchdog::kExitCode, 3000,
     "the program ran past its bound (3 s, VEXRA_TEST_BOUND) in the environments' teardown", nullptr},
    // The result is known and the program does not end: it ends with that result.
    {"end", "60", "60", "2", 0, 2000, "the result (0) was known 2 s ago but the program had not ended", nullptr},
    {"endfailed", "60", "60", "2", 1, 2000, "the result (1) was known 2 s ago", nullptr},
};

class FrameWatchdog : public testing::TestWithParam<Case> {};

TEST_P(FrameWatchdog, EndsTheProgramWithinItsBounds)
{
    const Case& c = GetParam();
    const Ending e = RunProbe(c.probe, c.programBound, c.caseBound, c.endBound);
    ASSERT_TRUE(e.ended) << "the probe was still running after 120 s:\n" << e.output;
    EXPECT_EQ(c.code, e.code) << e.output;
    EXPECT_GE(e.ms + 100, c.atLeastMs) << "ended before its bound";
    // Generous for a loaded machine; the probes' bounds are 2 or 3 s.
    EXPECT_LT(e.ms, 60000u) << e.output;
    if (c.says) {
        EXPECT_NE(std::string::npos, e.output.find(c.says)) << e.output;
    } else {
        EXPECT_EQ(std::string::npos, e.output.find("watchdog")) << e.output;
    }
    for (const char* also : {c.alsoSays, c.andSays}) {
        if (also) {
            EXPECT_NE(std::string::npos, e.output.find(also)) << e.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Probes, FrameWatchdog, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.probe); });
}  // namespace
