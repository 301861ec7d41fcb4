/*
 * Feeds raw alarm data to the alarm channel and checks the heap blocks it posts to a message-only
 * window. SetUp creates the window and attaches the channel, which has to happen before Receive.
 * Each block belongs to whoever takes the message, so Drain copies and frees it. Data shorter than
 * a full alarm posts nothing, and alarm type 131 posts a device change notice in place of an
 * alarm.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "linkdeskrecords.h"
#include "alarms/vehialarmchannel.h"

namespace {
const UINT kAlarmMessage = WM_USER + 4112;

struct Posted {
    WPARAM code;
    std::vector<uint8_t> block;
};

struct ChannelFixture : ::testing::Test {
    void SetUp() override
    {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        channel.Attach(window, kAlarmMessage);
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself and cleared the handle.
        if (window)
            DestroyWindow(window);
    }
    // Takes every posted block (the receiver's part: it frees them).
    std::vector<Posted> Drain(size_t blockBytes)
    {
        std::vector<Posted> posted;
        MSG msg;
        while (PeekMessageW(&msg, window, kAlarmMessage, kAlarmMessage, PM_REMOVE)) {
            uint8_t* block = reinterpret_cast<uint8_t*>(msg.lParam);
            posted.push_back({msg.wParam, std::vector<uint8_t>(block, block + blockBytes)});
            delete[] block;
        }
        return posted;
    }
    static std::vector<uint8_t> Alarm(int16_t type, size_t length)
    {
        std::vector<uint8_t> data(length, 0);
        // The pattern repeats only after 256 bytes, so a block copied from a shifted offset does
        // not compare equal. The type is written over it afterwards.
        for (size_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 1);
        memcpy(&data[offsetof(GPSAlarmInfo, wAlarmType)], &type, 2);
        return data;
    }

    HWND window = nullptr;
    CVehiAlarmChannel channel;
};
}  // namespace

TEST_F(ChannelFixture, AlarmsAreCopiedWholeAndShortDataIsDropped)
{
    std::vector<uint8_t> alarm = Alarm(45, 748);
    channel.Receive(alarm.data(), 748);
    // One byte short of a whole alarm, so only the first and third calls post.
    channel.Receive(alarm.data(), 747);
    CVehiAlarmChannel::OnAlarm(alarm.data(), 748, &channel);
    std::vector<Posted> posted = Drain(748);
    ASSERT_EQ(2u, posted.size());
    for (const Posted& p : posted) {
        EXPECT_EQ(kAlarmCodeAlarm, p.code);
        EXPECT_EQ(alarm, p.block);
    }
}

TEST_F(ChannelFixture, ADeviceChangeNoticeIsPostedAloneZeroExtendedAndNeverReadPastTheData)
{
    // 1420 bytes are the 748 of the alarm and 672 of the notice. The posted block is 724 long,
    // which leaves 52 bytes to be zeros.
    std::vector<uint8_t> whole = Alarm(131, 1420);
    channel.Receive(whole.data(), whole.size());
    std::vector<Posted> posted = Drain(724);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(kAlarmCodeDeviceChange, posted[0].code);
    EXPECT_EQ(0, memcmp(posted[0].block.data(), whole.data() + 748, 672));
    for (size_t i = 672; i < 724; ++i)
        ASSERT_EQ(0, posted[0].block[i]) << i;

    // Cut short: what arrived is copied, the rest reads as zeros.
    std::vector<uint8_t> shortNotice = Alarm(131, 800);
    channel.Receive(shortNotice.data(), shortNotice.size());
    posted = Drain(724);
    ASSERT_EQ(1u, posted.size());
    // Of the 800 bytes, 800 - 748 = 52 belong to the notice.
    EXPECT_EQ(0, memcmp(posted[0].block.data(), shortNotice.data() + 748, 52));
    for (size_t i = 52; i < 724; ++i)
        ASSERT_EQ(0, posted[0].block[i]) << i;
}

TEST_F(ChannelFixture, WithTheWindowGoneEveryPostFails)
{
    DestroyWindow(window);
    // Cleared so that TearDown does not destroy the window twice. The channel still holds the old
    // handle, and that makes its posts fail.
    window = nullptr;
    std::vector<uint8_t> alarm = Alarm(2, 748);
    // A failed post frees the block (leak checkers would see it); nothing is queued.
    for (int i = 0; i < 1000; ++i)
        channel.Receive(alarm.data(), alarm.size());
    EXPECT_FALSE(channel.Post(kAlarmCodeAlarm, 0));
}
