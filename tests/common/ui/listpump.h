#pragma once
#include <windows.h>

// Runs the thread's messages for a while as the program's loop does: each message is first
// offered to the pre-translation walk of its window.
void PumpFor(DWORD milliseconds);
// Until the queue is empty.
void PumpPending();
