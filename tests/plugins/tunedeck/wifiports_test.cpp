// The Wi-Fi page's scan arithmetic and list texts, and the port binding page's checks, without a window.
#include <gtest/gtest.h>
#include <string.h>
#include "pageportbind.h"
#include "pagewifidlg.h"

namespace {

// A scan payload is a 16-byte header followed by 36-byte entries, and only entries that arrived
// whole count. The length is capped at a 1024-byte frame: (1024 - 16) / 36 gives exactly 28, and a
// length of 5000 still gives 28 where the plain division would give 138. Lengths below the header,
// negative ones included, must give 0.
TEST(WifiPage, ScanEntriesAreWholeEntriesOfThePayload)
{
    struct Case {
        const char* name;
        int scanLength;
        int entries;
    } cases[] = {
        {"nothing", 0, 0},
        {"shorter than a frame", 15, 0},
        {"empty payload", 16, 0},
        {"a part entry", 16 + 35, 0},
        {"one", 16 + 36, 1},
        {"three", 16 + 3 * 36, 3},
        {"three and a trailing part", 16 + 3 * 36 + 20, 3},
        {"a full frame", 1024, 28},
        {"more than a frame", 5000, 28},
        {"negative", -40, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPageWifiDlg::ScanEntryCount(c.scanLength), c.entries) << c.name;
}

TEST(WifiPage, SecurityNamesAndSignalImages)
{
    EXPECT_EQ(CPageWifiDlg::SecurityName(1), "WEP");
    EXPECT_EQ(CPageWifiDlg::SecurityName(2), "WPA/WPA2(802.1x)");
    EXPECT_EQ(CPageWifiDlg::SecurityName(3), "WPA-PSK/WPA2-PSK");
    // The text for value 0 is left open and only has to be non-empty. The next two checks then pin
    // that values past 3 fall back to that same text, up to 255.
    EXPECT_FALSE(CPageWifiDlg::SecurityName(0).empty());
    EXPECT_EQ(CPageWifiDlg::SecurityName(4), CPageWifiDlg::SecurityName(0));
    EXPECT_EQ(CPageWifiDlg::SecurityName(255), CPageWifiDlg::SecurityName(0));
    // Pairs of signal level and image index. Levels 1 to 5 map to level - 1, so 5 gives image 4; 0
    // and the levels above 5 fall back to image 0.
    const int images[8][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}, {7, 0}};
    for (const auto& image : images)
        EXPECT_EQ(CPageWifiDlg::SignalImage(image[0]), image[1]) << image[0];
}

// A block with every port numbered by its place: registration 6000, upgrade 6001, talk 6002, listening
// 6003; channel c main 7000 + c, sub 7100 + c, audio 7200 + c; session s search 8000 + s, download
// 8100 + s, playback 8200 + s, snapshot 8300 + s.
DevPortBindBlock NumberedPorts()
{
    DevPortBindBlock block;
    // Clearing the whole block gives the bytes not assigned below a fixed value, which matters
    // because the save test compares blocks with memcmp.
    memset(&block, 0, sizeof(block));
    block.wRegister = 6000;
    block.wUpgrade = 6001;
    block.wTalk = 6002;
    block.wListen = 6003;
    // The bases lie 100 apart, so no two ports coincide while there are at most 100 channels and
    // 100 sessions. The duplicate cases rely on that: a clash can only come from the one value a
    // case types in.
    for (int c = 0; c < kPortBindChannels; ++c) {
        block.wMainStream[c] = uint16_t(7000 + c);
        block.wSubStream[c] = uint16_t(7100 + c);
        block.wAudio[c] = uint16_t(7200 + c);
    }
    for (int s = 0; s < kPortBindSessions; ++s) {
        block.wSearch[s] = uint16_t(8000 + s);
        block.wDownload[s] = uint16_t(8100 + s);
        block.wPlayback[s] = uint16_t(8200 + s);
        block.wSnapshot[s] = uint16_t(8300 + s);
    }
    return block;
}

TEST(PortBindPage, EditTextsAsNumbers)
{
    // Reading a text does no range check: 70000 and -5 come back unchanged as long, and CheckPorts
    // has to refuse them. Text without leading digits reads as 0, and digits before other
    // characters still count, so "12x" is 12.
    const struct {
        const char* text;
        long value;
    } cases[] = {{"80", 80}, {"", 0}, {"abc", 0}, {"70000", 70000}, {"-5", -5}, {"65535", 65535}, {"12x", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(CPagePortBind::ReadPortText(c.text), c.value) << c.text;
}

TEST(PortBindPage, SaveChecksRangesAndDuplicates)
{
    // The edits in reading order: registration, upgrade, talk, listening; the channel's main, sub and
    // audio; the session's search, playback, download and snapshot.
    enum { kReg, kUpg, kTalk, kListen, kMain, kSub, kAudio, kSearch, kPlayback, kDownload, kSnapshot };
    struct Case {
        const char* name;
        // The channel and session are zero-based while the case names count from 1, so session 3's
        // snapshot is 8300 + 2 = 8302. The number of channels limits which stored channels are
        // compared: 7008 belongs to channel 9, so it clashes with 16 inputs and passes with 4.
        int channel, session, channels;
        int edit;  // -1: the edits as shown
        long typed;
        CPagePortBind::PortCheck result;
    } cases[] = {
        {"as shown", 0, 0, 6, -1, 0, CPagePortBind::kPortsValid},
        {"0 for the registration", 0, 0, 6, kReg, 0, CPagePortBind::kPortsValid},
        {"registration = session 3 snapshot", 0, 0, 6, kReg, 8302, CPagePortBind::kPortDuplicate},
        {"registration = own session's old snapshot", 0, 2, 6, kReg, 8302, CPagePortBind::kPortDuplicate},
        {"70000 in the sub stream", 0, 0, 6, kSub, 70000, CPagePortBind::kPortOutOfRange},
        {"65535 in the sub stream", 0, 0, 6, kSub, 65535, CPagePortBind::kPortsValid},
        {"negative talk", 0, 0, 6, kTalk, -1, CPagePortBind::kPortOutOfRange},
        {"talk = listening", 0, 0, 6, kTalk, 6003, CPagePortBind::kPortDuplicate},
        {"main = channel 9 main, 16 inputs", 0, 0, 16, kMain, 7008, CPagePortBind::kPortDuplicate},
        {"channel 9 main = channel 1 audio, 16 inputs", 8, 0, 16, kMain, 7200, CPagePortBind::kPortDuplicate},
        {"main = channel 9 main, 4 inputs", 0, 0, 4, kMain, 7008, CPagePortBind::kPortsValid},
        {"main = channel 4 main, 4 inputs", 0, 0, 4, kMain, 7003, CPagePortBind::kPortDuplicate},
        {"search = session 4 search", 0, 0, 1, kSearch, 8003, CPagePortBind::kPortDuplicate},
        {"own channel's old main elsewhere", 1, 0, 6, kAudio, 7001, CPagePortBind::kPortDuplicate},
        {"no channel chosen: its edits ignored", -1, 0, 0, kMain, 6000, CPagePortBind::kPortsValid},
    };
    for (const Case& c : cases) {
        DevPortBindBlock block = NumberedPorts();
        // Without a chosen channel, index 0 keeps the array accesses below in range. The values it
        // picks up are channel 1's, and the check is expected to ignore them.
        const int ch = c.channel < 0 ? 0 : c.channel;
        // The order must match the enum above, because an edit number indexes this array. Playback
        // comes before download here, the reverse of the order in NumberedPorts. The elements are
        // long so that 70000 and -1 reach the check without being cut to 16 bits.
        long values[CPagePortBind::kPortEdits] = {block.wRegister,
                                                  block.wUpgrade,
                                                  block.wTalk,
                                                  block.wListen,
                                                  block.wMainStream[ch],
                                                  block.wSubStream[ch],
                                                  block.wAudio[ch],
                                                  block.wSearch[c.session],
                                                  block.wPlayback[c.session],
                                                  block.wDownload[c.session],
                                                  block.wSnapshot[c.session]};
        if (c.edit >= 0)
            values[c.edit] = c.typed;
        // CheckPorts writes accepted values into the block it is given, so the copy to compare
        // with has to be taken before the call.
        const DevPortBindBlock before = block;
        EXPECT_EQ(CPagePortBind::CheckPorts(block, values, c.channel, c.session, c.channels), c.result) << c.name;
        // The expected block starts as the unchanged one, which is already right for refused cases
        // and for the case with no edit typed, where the values equal what the block holds.
        DevPortBindBlock want = before;
        if (c.result == CPagePortBind::kPortsValid && c.edit >= 0) {
            // Pointers to the fields in the same order as the values, so one edit number finds
            // both the typed value and the place where it should land.
            uint16_t* places[CPagePortBind::kPortEdits] = {&want.wRegister,
                                                           &want.wUpgrade,
                                                           &want.wTalk,
                                                           &want.wListen,
                                                           &want.wMainStream[ch],
                                                           &want.wSubStream[ch],
                                                           &want.wAudio[ch],
                                                           &want.wSearch[c.session],
                                                           &want.wPlayback[c.session],
                                                           &want.wDownload[c.session],
                                                           &want.wSnapshot[c.session]};
            // With no channel chosen, the main, sub and audio edits must not be stored. In the
            // last case 6000 is typed as the main port, equal to the registration port, yet the
            // check passes and channel 1's main port stays 7000.
            if (c.channel >= 0 || c.edit < kMain || c.edit > kAudio)
                *places[c.edit] = static_cast<uint16_t>(c.typed);
        }
        // A refused check leaves the block as it was; a passed one holds exactly the values read.
        EXPECT_EQ(memcmp(&block, &want, sizeof(block)), 0) << c.name;
    }
}

}  // namespace
