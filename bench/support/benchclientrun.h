#pragma once
#include <winsock2.h>
#include <windows.h>
#include <chrono>
#include <mutex>
#include <string>
#include "fakeplatform.h"

// The installed vexra.exe logging in by itself against the fake platform, for the benchmarks: the
// platform announces the client's own version (no upgrade road) and its log gives the times of the
// login answer and of the merged device list (the platform then gets the alarm-shield request); the
// prefix's config.ini and profile are as a former login with remember and auto login left them;
// vexra.exe starts from the program folder. Finish ends the client, stops the platform and puts
// config.ini back.
class CBenchClientRun {
public:
    using Clock = std::chrono::steady_clock;

    CBenchClientRun() = default;
    ~CBenchClientRun() { Finish(); }
    CBenchClientRun(const CBenchClientRun&) = delete;
    CBenchClientRun& operator=(const CBenchClientRun&) = delete;

    // False with a line on standard error. VX_BENCH_VERBOSE=1 echoes the platform's log.
    bool Start(CFakePlatform::Options options);
    void Finish();

    CFakePlatform& Platform() { return m_platform; }
    const PROCESS_INFORMATION& Process() const { return m_process; }
    Clock::time_point Started() const { return m_started; }
    Clock::time_point LoginAnswer();
    Clock::time_point Merged();
    Clock::time_point FirstStatusPoll();
    // vexra.exe's peak working set in MB, 0 when unknown.
    double PeakWorkingSetMb() const;
    // The client's dialogs now: the login dialog (shown, with its exit button 1003) and the main
    // window (a dialog without that button, shown or not); null when there is none.
    struct Windows {
        HWND login;
        HWND main;
    };
    Windows FindWindows() const;
    // The device tree of the main window (its tree control with the most items) and its item count;
    // null when it has none.
    static HWND FindDeviceTree(HWND main, LRESULT& count);

    static double Ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }

private:
    bool PrepareLogin();

    CFakePlatform m_platform;
    std::mutex m_mutex;
    Clock::time_point m_started, m_loginAnswer, m_merged, m_polled;
    PROCESS_INFORMATION m_process = {};
    std::wstring m_config;
    std::string m_oldConfig;
    bool m_bHadConfig = false;
    bool m_bPrepared = false;
};
