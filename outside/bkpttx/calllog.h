#pragma once
#include <windows.h>
#include <oaidl.h>
#include <string>

// The control's record of what its host asked: one line per dispatch call, "<id> put <value>" for a
// property and "<id> (<arguments>)" for a method, texts quoted, appended to BKPttX.log beside the
// control's file. The password never reaches the file: its argument is written as "***".
class CPttCallLog {
public:
    explicit CPttCallLog(HMODULE module);
    // `masked`: the index of the argument (in call order) to hide, or -1.
    void Write(DISPID id, bool put, const VARIANT* args, UINT count, int masked);
    const std::wstring& Path() const { return m_strPath; }
    // The text of one argument as the log shows it.
    static std::string Describe(const VARIANT& value);

private:
    std::wstring m_strPath;
};
