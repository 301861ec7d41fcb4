#include "dispatcherror.h"
#include <exception>
#include <atomic>
#include "cstring.h"
#include "logwriter.h"

namespace {
std::atomic<CDispatchError::Handler> g_handler{nullptr};

void DefaultHandler(LPCWSTR text) {
    CLogWriter::GetInstance()->Write(1, L"%s", text);
    MessageBoxW(nullptr, text, L"vexra", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
}  // namespace

CDispatchError::Handler CDispatchError::SetHandler(Handler handler) { return g_handler.exchange(handler); }

void CDispatchError::ReportCurrent(LPCWSTR where) {
    CString what(L"unknown exception");
    try {
        throw;
    } catch (const std::exception& e) {
        what = CString(e.what());
    } catch (...) {
    }
    CString text;
    text.Format(L"Error in %s: %s", where ? where : L"?", what.GetString());
    Handler handler = g_handler.load();
    try {
        (handler ? handler : DefaultHandler)(text);
    } catch (...) {
        // A failing reporter must not unwind through the callback either.
    }
}
