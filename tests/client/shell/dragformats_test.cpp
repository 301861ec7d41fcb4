/*
 * Checks how CDragFormats obtains its clipboard format ids, by handing it a registration function
 * that counts requests per name and can refuse some before passing the rest to Windows. The counts
 * and the failure budget are globals shared by the tests, so each test clears the counts before it
 * builds its object.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <string>
#include "dragformats.h"

namespace {
std::map<std::wstring, int> g_registered;
UINT g_nFail = 0;  // registrations still to fail

UINT WINAPI CountingRegister(LPCWSTR name)
{
    // Counted before the failure check, so a refused attempt shows up in the totals too.
    ++g_registered[name];
    if (g_nFail) {
        --g_nFail;
        return 0;
    }
    return RegisterClipboardFormatW(name);
}
}

TEST(DragFormats, EachFormatIsRegisteredOnceUnderItsNameAndThenServedFromTheCache)
{
    g_registered.clear();
    CDragFormats formats(&CountingRegister);
    for (int round = 0; round < 3; ++round) {
        // Windows gives the same id for a name already registered, so this direct call yields the
        // expected value without touching the counts.
        EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"), formats.GetDevNodeDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_VIDEO_DRAG"), formats.GetVideoDragFormat());
        EXPECT_EQ(RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"), formats.GetChnGroupDragFormat());
    }
    std::map<std::wstring, int> once = {
        {L"V_DEV_NODE_DRAG", 1}, {L"V_DEV_CHN_DRAG", 1}, {L"V_VIDEO_DRAG", 1}, {L"V_CHN_GROUP_DRAG", 1}};
    EXPECT_EQ(once, g_registered);
    EXPECT_GE(formats.GetVideoDragFormat(), 0xC000u) << "a registered format, not a standard one";
    // The process's instance registers through the system.
    EXPECT_EQ(RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"), CDragFormats::GetInstance().GetChnGroupDragFormat());
}

TEST(DragFormats, AFailedRegistrationIsTriedAgainNextTime)
{
    g_registered.clear();
    g_nFail = 1;
    CDragFormats formats(&CountingRegister);
    EXPECT_EQ(0u, formats.GetDevChnDragFormat());
    EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
    EXPECT_EQ(RegisterClipboardFormatW(L"V_DEV_CHN_DRAG"), formats.GetDevChnDragFormat());
    // Three calls, two registrations: the refused one and the retry; the third call reuses the id.
    EXPECT_EQ(2, g_registered[L"V_DEV_CHN_DRAG"]);
}
