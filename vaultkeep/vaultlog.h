#pragma once
#include <functional>
#include <string>

// The library's diagnostic lines, all at level 2. A test may watch the lines as they are written.
void VaultLog(const wchar_t* format, ...);
// Every later line is also handed to the observer (none: only the log file). Set while no other
// thread logs.
void SetVaultLogObserver(std::function<void(const std::wstring&)> observer);
