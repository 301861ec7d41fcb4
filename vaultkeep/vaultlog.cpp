/*
 * Formats a diagnostic line, writes it to the log and then hands the same text to the observer, if
 * one is set.
 */
#include "vaultlog.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include "logwriter.h"

namespace {
std::function<void(const std::wstring&)>& Observer()
{
    static std::function<void(const std::wstring&)> observer;
    return observer;
}
}  // namespace

void VaultLog(const wchar_t* format, ...)
{
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut at 1023 characters without a terminator, which is why the last element is
    // set below.
    _vsnwprintf(line, 1023, format, args);
    va_end(args);
    line[1023] = 0;
    // Passed through "%s" so that a percent sign in the finished line is not read as a format
    // again.
    CLogWriter::GetInstance()->Write(2, L"%s", line);
    if (Observer())
        Observer()(line);
}

void SetVaultLogObserver(std::function<void(const std::wstring&)> observer) { Observer() = std::move(observer); }
