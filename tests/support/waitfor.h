#pragma once
#include <windows.h>
#include <functional>

// Polls in real time until `done` holds or `ms` pass, for work other threads finish; true when it held.
// The default is generous: on a loaded machine other threads' work was seen to take over 10 s, and a
// wait that holds returns at once.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 30000);
