// A login folder of its own on the recording drive for each tapedeck test, removed afterwards. The
// disk manager's settings of the test prefix record on C: only.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tapedeck.h"
#include "tempfolder.h"

namespace TapedeckTest {
class LoginFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t name[64];
        _snwprintf(name, 64, L"\\vexra\\rec%lu_%lu_127.0.0.1\\", GetCurrentProcessId(), GetTickCount());
        name[63] = 0;
        m_relative = name;
        m_folder = L"C:" + m_relative;
        ASSERT_EQ(0, TAPEDECK_Initialize(0, m_relative.c_str(), 0, 0, 0));
    }
    void TearDown() override
    {
        TAPEDECK_UnInitialize();
        TempFolder::RemoveTree(m_folder);
    }
    std::wstring m_relative, m_folder;
};

// The day folder a recording begun now goes to: "YYYY-MM-DD".
inline std::wstring Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t day[16];
    _snwprintf(day, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    day[15] = 0;
    return day;
}
}  // namespace TapedeckTest
