#pragma once
#include <windows.h>
#include <functional>

// Polls in real time until `done` holds or `ms` pass, for work other threads finish; true when it held.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000);
