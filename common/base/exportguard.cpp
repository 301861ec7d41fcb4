/*
 * Turns the exception being handled into one log line: it rethrows it to learn its type, and
 * swallows whatever the logging itself throws.
 */
#include "exportguard.h"
#include <exception>
#include <new>
#include "logwriter.h"

void LogExportException(const char* exportName) noexcept
{
    const char* what = "an unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    try {
        CLogWriter::GetInstance()->Write(2, TEXT("%hs: %hs, failed"), exportName, what);
    } catch (...) {
    }
}
