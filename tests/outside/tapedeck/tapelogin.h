// A login folder of its own on the recording drive for each tapedeck test, removed afterwards.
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
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        m_folder = std::wstring(windows, 2) + m_relative;
        ASSERT_EQ(0, TAPEDECK_Initialize(0, m_relative.c_str(), 0, 0, 0));
    }
    void TearDown() override
    {
        TAPEDECK_UnInitialize();
        TempFolder::RemoveTree(m_folder);
    }
    std::wstring m_relative, m_folder;
};
}  // namespace TapedeckTest
