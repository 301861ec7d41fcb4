#pragma once
#include <windows.h>
#include <string>
#include "tempfolder.h"
#include "waitfor.h"

// Wine opens a web page with the first program of its browser list (HKCU\Software\Wine\WineBrowser,
// "Browsers"). While this lives, the list names the build's recorder, which writes each address it is
// given to a log. Wine cuts the list at every comma before it reads a name, so a path would break
// wherever the build folder's path holds one: the recorder is named bare, and the test environment
// puts its folder on the programs' search path (tools/wine-env.sh).
class CUrlRecorder {
public:
    CUrlRecorder()
    {
        ::DeleteFileW(VX_URL_LOG);
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        const std::wstring name = VX_URL_RECORDER;
        m_bReady = ::RegSetValueExW(m_key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                    static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~CUrlRecorder()
    {
        if (m_key) {
            ::RegDeleteValueW(m_key, L"Browsers");
            ::RegCloseKey(m_key);
        }
        ::DeleteFileW(VX_URL_LOG);
    }
    CUrlRecorder(const CUrlRecorder&) = delete;
    CUrlRecorder& operator=(const CUrlRecorder&) = delete;

    bool Ready() const { return m_bReady; }
    // The addresses opened so far, a line each; waits up to timeoutMs for the first.
    std::string Opened(DWORD timeoutMs = 15000) const
    {
        std::string seen;
        WaitFor(
            [&] {
            seen = TempFolder::ReadFile(VX_URL_LOG);
            return !seen.empty();
            },
            timeoutMs);
        return seen;
    }

private:
    HKEY m_key = nullptr;
    bool m_bReady = false;
};
