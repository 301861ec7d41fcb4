#pragma once

// No C++ exception crosses a C export. Every export's body is a function-try-block ended by one of
// these: the exception is logged in one line with the export's name and the export returns its
// documented failure.
//     int __stdcall LIB_Call(LIB_HANDLE handle)
//     try {
//         ...
//     }
//     VX_EXPORT_CATCH(1)
#define VX_EXPORT_CATCH(failure) \
    catch (...) { return LogExportException(__func__), (failure); }
#define VX_EXPORT_CATCH_VOID \
    catch (...) { LogExportException(__func__); }

// Only from inside a catch block: logs the exception being handled, with the export's name.
void LogExportException(const char* exportName) noexcept;
