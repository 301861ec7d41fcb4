#include "dispatcherror.h"
#include <exception>
#include <atomic>
#include <algorithm>
#include <utility>
#include <vector>
#include "cstring.h"
#include "logwriter.h"

namespace {
std::atomic<CDispatchError::Handler> g_handler{nullptr};

// Window messages whose report is under way on this thread.
thread_local std::vector<std::pair<HWND, UINT>>* t_reporting = nullptr;

void DefaultHandler(LPCWSTR text) { MessageBoxW(nullptr, text, L"vexra", MB_OK | MB_ICONERROR | MB_TASKMODAL); }

CString DescribeCurrent(LPCWSTR where)
{
    CString what(L"unknown exception");
    try {
        throw;
    } catch (const std::exception& e) {
        what = CString(e.what());
    } catch (...) {
    }
    CString text;
    text.Format(L"Error in %s: %s", where ? where : L"?", what.GetString());
    return text;
}

void Show(const CString& text)
{
    // Nothing may leave a report: it runs inside the catch block of a callback.
    try {
        CLogWriter::GetInstance()->Write(CDispatchError::kLogLevel, L"%s", text.GetString());
    } catch (...) {
    }
    CDispatchError::Handler handler = g_handler.load();
    try {
        (handler ? handler : DefaultHandler)(text);
    } catch (...) {
        // A failing reporter must not unwind through the callback either.
    }
}
}  // namespace

CDispatchError::Handler CDispatchError::SetHandler(Handler handler) { return g_handler.exchange(handler); }

void CDispatchError::ReportCurrent(LPCWSTR where) { Show(DescribeCurrent(where)); }

void CDispatchError::ReportCurrent(LPCWSTR where, HWND hWnd, UINT message)
{
    CString text = DescribeCurrent(where);
    if (!t_reporting)
        t_reporting = new std::vector<std::pair<HWND, UINT>>;
    const std::pair<HWND, UINT> key(hWnd, message);
    if (std::find(t_reporting->begin(), t_reporting->end(), key) != t_reporting->end())
        return;
    t_reporting->push_back(key);
    Show(text);
    t_reporting->erase(std::find(t_reporting->begin(), t_reporting->end(), key));
}
