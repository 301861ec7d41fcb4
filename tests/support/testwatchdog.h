#pragma once
#include <windows.h>
#include <string>

// Ends a test program that runs past its bounds, so that no hang (a test's wait, a teardown, a
// modal window nobody answers, an exit that waits for a thread) keeps CTest waiting for it: one
// line on the error output says what was running and which of the program's windows were open,
// and the program ends with kExitCode. Once the result is known (the last test and the
// environments' teardown done), the program has kEndSeconds to end and then ends with that result.
namespace TestWatchdog {
const UINT kExitCode = 4;
const DWORD kEndSeconds = 20;

// Bounds in seconds for the whole program and for one test; 0 leaves that bound off. The
// environment's VEXRA_TEST_BOUND, VEXRA_TEST_CASE_BOUND and VEXRA_TEST_END_BOUND, when set, take the
// place of these and of kEndSeconds. Call once, after GoogleTest's initialisation and before the
// tests run: it adds the listener that follows them.
void Start(DWORD programSeconds, DWORD caseSeconds);

// What is running now ("Suite.Test", or the phase between tests), for a crash report. Gives up after
// a moment rather than wait on a lock a crashed thread may hold.
std::string Running();

// The program's result is known; it should end now.
void ResultKnown(int result);

// Ends the program now, as failed, with `why` and what was running on the error output: for a
// teardown that cannot go on (a thread that does not end), instead of waiting for the bounds.
[[noreturn]] void Abandon(const std::string& why);
}  // namespace TestWatchdog
