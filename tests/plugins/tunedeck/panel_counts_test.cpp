// The pages that list the device's channels or alarm inputs: as many as its information block reports,
// up to what the page holds; without any, a page shows and sends nothing of a channel.
#include "panelfixture.h"

namespace {

TEST_F(TunedeckPanel, PagesListTheChannelsAndInputsTheDeviceReports)
{
    const size_t kVideoIn = 145, kAlarmIn = 149;
    // What a page does beyond listing, with the count it listed.
    typedef std::function<void(HWND page, LRESULT listed)> Then;
    const Then serialStillWritesRs232 = [this](HWND page, LRESULT) {
        SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 3, 0);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u);
        EXPECT_EQ(m_device.Sets()[0].payload[168 + 33], 3);
    };
    const Then alarmWritesOnlyAnInput = [this](HWND page, LRESULT listed) {
        m_device.ClearTranscript();
        PressSet();
        EXPECT_EQ(m_device.Sets().size(), listed ? 1u : 0u);
        if (listed == 0) {
            EXPECT_EQ(ItemTextOf(page, 1082), L"");
        }
    };
    const Then portSessions = [this](HWND page, LRESULT channels) {
        const LRESULT sessions = std::min<LRESULT>(channels, 4);
        EXPECT_EQ(SendDlgItemMessageW(page, 2039, CB_GETCOUNT, 0, 0), sessions);
        if (channels > 0) {
            wchar_t item[32] = {};
            SendDlgItemMessageW(page, 2040, CB_GETLBTEXT, channels - 1, reinterpret_cast<LPARAM>(item));
            EXPECT_EQ(std::wstring(item), L"Channel " + std::to_wstring(channels));
            SendDlgItemMessageW(page, 2039, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
            EXPECT_STREQ(item, L"Session 2");
        } else {
            // Without a channel or a session their edits stay empty, and the ports all read go back.
            EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"");
            EXPECT_EQ(TextOf(GetDlgItem(page, 2037)), L"6000");
            const Bytes read = m_device.Block(0x6800);
            m_device.ClearTranscript();
            PressSet();
            ASSERT_EQ(m_device.Sets().size(), 1u);
            EXPECT_EQ(m_device.Sets()[0].payload, read);
        }
    };
    const Then recordSendsNothing = [this](HWND page, LRESULT) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(IsDlgButtonChecked(page, 2250 + i), UINT(BST_UNCHECKED)) << i;
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty());
    };
    // Not even the showing reads.
    const Then encodingAsksNothing = [this](HWND page, LRESULT) {
        EXPECT_EQ(ItemTextOf(page, 1049), L"");
        PressSet();
        PressRefresh();
        EXPECT_TRUE(m_device.Transcript().empty());
    };
    const struct {
        const wchar_t* label;  // or, without one, the slot
        int slot;
        size_t infoByte;
        int list;
        uint8_t reported;
        LRESULT listed;
        const Then& then;
    } rows[] = {
        {kSerialPage, 0, kVideoIn, 1216, 8, 4, serialStillWritesRs232},
        {kSerialPage, 0, kVideoIn, 1216, 2, 2, serialStillWritesRs232},
        {kSerialPage, 0, kVideoIn, 1216, 0, 0, serialStillWritesRs232},
        {kAlarmPage, 0, kAlarmIn, 1264, 0, 0, alarmWritesOnlyAnInput},
        {kAlarmPage, 0, kAlarmIn, 1264, 6, 4, alarmWritesOnlyAnInput},
        {kAlarmPage, 0, kAlarmIn, 1264, 2, 2, alarmWritesOnlyAnInput},
        {nullptr, kPortBindSlot, kVideoIn, 2040, 2, 2, portSessions},
        {nullptr, kPortBindSlot, kVideoIn, 2040, 0, 0, portSessions},
        {nullptr, kPortBindSlot, kVideoIn, 2040, 16, 16, portSessions},
        {nullptr, kPortBindSlot, kVideoIn, 2040, 20, 16, portSessions},
        {kRecordPage, 0, kVideoIn, 1030, 0, 0, recordSendsNothing},
        {kEncodingPage, 0, kVideoIn, 1040, 0, 0, encodingAsksNothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "list " << row.list << ", " << int(row.reported) << " reported");
        m_device.Reset();
        m_device.Block(0x2000)[row.infoByte] = row.reported;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        m_device.ClearTranscript();
        if (row.label)
            SelectPage(row.label);
        else
            SelectSlot(row.slot);
        HWND page = PageWith(row.list);
        ASSERT_NE(page, nullptr);
        // The encoding page is found by a control of its own; its channel list is 1030 as the record page's.
        const int list = row.list == 1040 ? 1030 : row.list;
        EXPECT_EQ(SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0), row.listed);
        row.then(page, row.listed);
    }
}

}  // namespace
