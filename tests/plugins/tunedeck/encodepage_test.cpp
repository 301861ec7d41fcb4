// The video encoding page's checks and conversions, without a window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "pageencodesetdlg.h"
#include "tunedeckres.h"

namespace {

typedef CPageEncodeSetDlg Page;

// A valid entry: main D1, sub CIF, time top left, title bottom right.
Page::Entry ValidEntry()
{
    Page::Entry entry;
    // The resolution and rate members hold list positions, not the stored values. Item 3 is stored
    // as code 4, and rate item 24 is stored as 25 frames.
    entry.nMainResolution = 3;
    entry.nMainMode = 1;
    entry.nMainRate = 24;
    entry.nSubResolution = 1;
    entry.nSubMode = 0;
    entry.nSubRate = 14;
    entry.mainBitrate = "1024";
    entry.mainIFrame = "25";
    entry.subBitrate = "256";
    entry.subIFrame = "50";
    entry.name = "Front door";
    entry.title = "Coach 7";
    entry.bShowTime = true;
    entry.bShowTitle = true;
    entry.nTimePosition = Page::kTopLeft;
    entry.nTitlePosition = Page::kBottomRight;
    return entry;
}

// A valid entry with a main resolution (sub QCIF), the places of time and title and the title.
Page::Entry PlacedEntry(int resolutionItem, int time, int title, const std::string& text)
{
    Page::Entry entry = ValidEntry();
    entry.nMainResolution = resolutionItem;
    // The smallest sub resolution is never above the main one, so the main resolution can be
    // varied down to item 0 without meeting that refusal.
    entry.nSubResolution = 0;
    entry.nTimePosition = time;
    entry.nTitlePosition = title;
    entry.title = text;
    return entry;
}

// The two blocks get different fill bytes, so an untouched field is easy to recognise in either. A
// 16-bit field left alone reads 0x5A5A in the stream block and 0x3C3C in the OSD block.
struct Blocks {
    Blocks()
    {
        memset(&stream, 0x5A, sizeof(stream));
        memset(&osd, 0x3C, sizeof(osd));
    }
    DevStreamBlock stream;
    DevOsdBlock osd;
};

// Each code is turned into a list item and written back through CollectEntry. Codes 0, 1, 3 and 4
// survive the trip, but code 2 has no item of its own: it is shown as item 1 and so comes back as
// code 1.
TEST(EncodePage, ResolutionCodesAndListItems)
{
    struct Case {
        int code, item, written;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 3}, {4, 3, 4}, {2, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Page::ResolutionItem(c.code), c.item) << c.code;
        Blocks b;
        Page::Entry entry = ValidEntry();
        entry.nMainResolution = Page::ResolutionItem(c.code);
        // The sub stream must be lowered as well, because main item 0 with the default sub item 1
        // would be refused.
        entry.nSubResolution = 0;
        ASSERT_EQ(Page::CollectEntry(2, entry, b.stream, b.osd, nullptr), 1) << c.code;
        EXPECT_EQ(b.stream.main[2].byResolution, c.written) << c.code;
    }
    // Nothing selected keeps the code as read.
    Blocks b;
    b.stream.main[1].byResolution = 4;
    b.stream.main[1].byFrameRate = 31;
    Page::Entry entry = ValidEntry();
    // The sub stream stays at item 1 and is still accepted, so a main selection of -1 does not
    // count as a lower resolution than the sub one.
    entry.nMainResolution = -1;
    entry.nMainRate = -1;
    ASSERT_EQ(Page::CollectEntry(1, entry, b.stream, b.osd, nullptr), 1);
    EXPECT_EQ(b.stream.main[1].byResolution, 4);
    EXPECT_EQ(b.stream.main[1].byFrameRate, 31);
}

TEST(EncodePage, NumbersOutsideTheirRangeAreRefusedWithTheDefaultPutBack)
{
    // The limits are inclusive and tested from both sides: 32 to 4000 for a bitrate and 1 to 149
    // for an I-frame interval. Both streams share the ranges, but the defaults put back differ:
    // 1024 and 25 for main, 512 and 50 for sub.
    struct Case {
        const char* name;
        std::string Page::Entry::*field;
        const char* text;
        int accepted;
        int messageKey;
        int control;
        const char* reset;
    } cases[] = {
        {"main bitrate 31", &Page::Entry::mainBitrate, "31", 0, 53023, IDC_ENCODE_MAIN_BITRATE, "1024"},
        {"main bitrate 32", &Page::Entry::mainBitrate, "32", 1, 0, 0, nullptr},
        {"main bitrate 4000", &Page::Entry::mainBitrate, "4000", 1, 0, 0, nullptr},
        {"main bitrate 4001", &Page::Entry::mainBitrate, "4001", 0, 53023, IDC_ENCODE_MAIN_BITRATE, "1024"},
        {"main bitrate empty", &Page::Entry::mainBitrate, "", 0, 53023, IDC_ENCODE_MAIN_BITRATE, "1024"},
        {"sub bitrate 31", &Page::Entry::subBitrate, "31", 0, 53023, IDC_ENCODE_SUB_BITRATE, "512"},
        {"sub bitrate 32", &Page::Entry::subBitrate, "32", 1, 0, 0, nullptr},
        {"sub bitrate 4000", &Page::Entry::subBitrate, "4000", 1, 0, 0, nullptr},
        {"sub bitrate 4001", &Page::Entry::subBitrate, "4001", 0, 53023, IDC_ENCODE_SUB_BITRATE, "512"},
        {"main I-frame 0", &Page::Entry::mainIFrame, "0", 0, 52887, IDC_ENCODE_MAIN_IFRAME, "25"},
        {"main I-frame 1", &Page::Entry::mainIFrame, "1", 1, 0, 0, nullptr},
        {"main I-frame 149", &Page::Entry::mainIFrame, "149", 1, 0, 0, nullptr},
        {"main I-frame 150", &Page::Entry::mainIFrame, "150", 0, 52887, IDC_ENCODE_MAIN_IFRAME, "25"},
        {"sub I-frame 0", &Page::Entry::subIFrame, "0", 0, 52887, IDC_ENCODE_SUB_IFRAME, "50"},
        {"sub I-frame 1", &Page::Entry::subIFrame, "1", 1, 0, 0, nullptr},
        {"sub I-frame 149", &Page::Entry::subIFrame, "149", 1, 0, 0, nullptr},
        {"sub I-frame 150", &Page::Entry::subIFrame, "150", 0, 52887, IDC_ENCODE_SUB_IFRAME, "50"},
    };
    for (const Case& c : cases) {
        Blocks b;
        Page::Entry entry = ValidEntry();
        entry.*c.field = c.text;
        Page::Refusal refusal = {};
        ASSERT_EQ(Page::CollectEntry(0, entry, b.stream, b.osd, &refusal), c.accepted) << c.name;
        // The changed member tells which record and which number to look at. For subIFrame both
        // flags are false, which selects wIFrame of the sub record.
        const bool main = c.field == &Page::Entry::mainBitrate || c.field == &Page::Entry::mainIFrame;
        const bool bitrate = c.field == &Page::Entry::mainBitrate || c.field == &Page::Entry::subBitrate;
        const DevStreamRecord& record = main ? b.stream.main[0] : b.stream.sub[0];
        const int stored = bitrate ? record.wBitrate : record.wIFrame;
        if (c.accepted) {
            EXPECT_EQ(stored, atoi(c.text)) << c.name;
            continue;
        }
        EXPECT_EQ(refusal.nMessageKey, c.messageKey) << c.name;
        EXPECT_FALSE(refusal.bFixedText) << c.name;
        EXPECT_EQ(refusal.nResetControl, c.control) << c.name;
        EXPECT_STREQ(refusal.pszReset, c.reset) << c.name;
        // The refused number never reaches the record, so both bytes of the field still hold the
        // fill.
        EXPECT_EQ(stored, 0x5A5A) << c.name;
        // The OSD record is written only after every stream value passed.
        EXPECT_EQ(b.osd.channels[0].byShowTime, 0x3C) << c.name;
    }
}

TEST(EncodePage, SubStreamAboveTheMainOneIsRefused)
{
    // Equal resolutions are allowed and only a higher sub stream is refused: main 0 with sub 1
    // fails, while main 1 with sub 1 passes.
    struct Case {
        int mainItem, subItem;
        int accepted;
    } cases[] = {{0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 1, 1}, {3, 0, 1}};
    for (const Case& c : cases) {
        Blocks b;
        Page::Entry entry = ValidEntry();
        entry.nMainResolution = c.mainItem;
        entry.nSubResolution = c.subItem;
        Page::Refusal refusal = {};
        ASSERT_EQ(Page::CollectEntry(3, entry, b.stream, b.osd, &refusal), c.accepted) << c.mainItem << c.subItem;
        if (c.accepted) {
            // Items 0 and 1 are stored as codes 0 and 1, so the item can be compared directly. A
            // row with sub item 2 would need ResolutionCode, since that item is stored as 3.
            EXPECT_EQ(b.stream.sub[3].byResolution, c.subItem);
            EXPECT_EQ(b.stream.sub[3].byChannel, 3);
        } else {
            EXPECT_EQ(refusal.nMessageKey, 52983);
            // No single number is at fault here, so the refusal names no control to reset.
            EXPECT_EQ(refusal.nResetControl, 0);
            EXPECT_EQ(b.stream.sub[3].byResolution, 0x5A);
            // The main stream's fields before the check are written.
            EXPECT_EQ(b.stream.main[3].wBitrate, 1024);
        }
    }
}

TEST(EncodePage, CifTitleOnTheTimesLineIsLimited)
{
    // The longest title accepted beside the time in CIF is 22 characters, so these two lengths sit
    // on either side of the limit.
    const std::string long23(23, 'T'), long22(22, 'T');
    // The limit applies only when time and title share the top or the bottom line, whichever of
    // them is on the left. Moving the title to another line or using D1 lifts it, as the last rows
    // show.
    struct Case {
        const char* name;
        int time, title;
        std::string text;
        int resolutionItem;
        int accepted;
    } cases[] = {
        {"top line, 23", Page::kTopLeft, Page::kTopRight, long23, 1, 0},
        {"top line swapped, 23", Page::kTopRight, Page::kTopLeft, long23, 1, 0},
        {"bottom line, 23", Page::kBottomLeft, Page::kBottomRight, long23, 1, 0},
        {"bottom line swapped, 23", Page::kBottomRight, Page::kBottomLeft, long23, 1, 0},
        {"top line, 22", Page::kTopLeft, Page::kTopRight, long22, 1, 1},
        {"title at the bottom, 23", Page::kTopLeft, Page::kBottomRight, long23, 1, 1},
        {"centre, 23", Page::kTopLeft, Page::kCentre, long23, 1, 1},
        {"D1 top line, 23", Page::kTopLeft, Page::kTopRight, long23, 3, 1},
    };
    for (const Case& c : cases) {
        Blocks b;
        const Page::Entry entry = PlacedEntry(c.resolutionItem, c.time, c.title, c.text);
        Page::Refusal refusal = {};
        ASSERT_EQ(Page::CollectEntry(0, entry, b.stream, b.osd, &refusal), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(Page::FieldText(b.osd.channels[0].szTitle, 64), c.text) << c.name;
            continue;
        }
        EXPECT_EQ(refusal.nMessageKey, IDS_ENCODE_TITLE_TOO_LONG) << c.name;
        // This message is given as a string id from the resources, and bFixedText marks it as
        // such. The refusals with a numeric message key leave the flag false.
        EXPECT_TRUE(refusal.bFixedText) << c.name;
        // The title is still the fill, so the length is checked before the text is stored.
        EXPECT_EQ(b.osd.channels[0].szTitle[0], 0x3C) << c.name;
    }
}

TEST(EncodePage, PositionsFollowTheResolutionAndTheTitle)
{
    // Each title character counts as 8 pixels. In CIF, 352 wide, "Gate1" takes 40, giving 352 - 40
    // = 312 at the right and 312 / 2 = 156 in the centre. Half D1 combines the width of D1 with
    // the height of CIF, so "ab" at the bottom right is at 704 - 16 = 688 and 270. Fifty
    // characters need 400 pixels, more than 352, so the position stays at 1 instead of going
    // negative.
    struct Case {
        const char* name;
        int resolutionItem;
        int time, title;
        std::string text;
        int timeX, timeY, titleX, titleY;
    } cases[] = {
        {"D1 time bottom right", 3, Page::kBottomRight, Page::kTopLeft, "x", 540, 558, 1, 1},
        {"CIF title top right", 1, Page::kBottomLeft, Page::kTopRight, "Gate1", 1, 270, 312, 1},
        {"CIF title centre", 1, Page::kTopLeft, Page::kCentre, "Gate1", 1, 1, 156, 135},
        {"CIF time centre", 1, Page::kCentre, Page::kBottomLeft, "", 95, 135, 1, 270},
        {"Half D1", 2, Page::kTopRight, Page::kBottomRight, "ab", 540, 1, 688, 270},
        {"D1 title centre", 3, Page::kBottomLeft, Page::kCentre, "abc", 1, 558, 340, 279},
        // No radio checked (the stored place matched none): the stored place is sent back.
        {"no title place: the stored one", 3, Page::kBottomRight, -1, "abc", 540, 558, 0x3C3C, 0x3C3C},
        {"QCIF: none", 0, Page::kBottomRight, Page::kTopRight, "abc", 0, 0, 0, 0},
        {"no places: the stored ones", 1, -1, -1, "abc", 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C},
        // A title wider than the picture starts at its edge instead of wrapping round.
        {"CIF title wider than the picture", 1, Page::kBottomLeft, Page::kTopRight, std::string(50, 'w'), 1, 270, 1, 1},
        {"CIF wide title centred", 1, Page::kTopLeft, Page::kCentre, std::string(50, 'w'), 1, 1, 1, 135},
    };
    for (const Case& c : cases) {
        Blocks b;
        const Page::Entry entry = PlacedEntry(c.resolutionItem, c.time, c.title, c.text);
        ASSERT_EQ(Page::CollectEntry(1, entry, b.stream, b.osd, nullptr), 1) << c.name;
        const DevOsdRecord& o = b.osd.channels[1];
        EXPECT_EQ(o.byChannel, 1) << c.name;
        EXPECT_EQ(o.wTimeX, c.timeX) << c.name;
        EXPECT_EQ(o.wTimeY, c.timeY) << c.name;
        EXPECT_EQ(o.wTitleX, c.titleX) << c.name;
        EXPECT_EQ(o.wTitleY, c.titleY) << c.name;
        // A stored place is found again for the fill.
        const int code = Page::ResolutionCode(c.resolutionItem);
        // With fifty characters in CIF the top right place is 1, 1, the same as the top left one,
        // so the search could not tell them apart.
        if (c.text.size() > 40)  // more than the edit takes: its places may coincide
            continue;
        // A place of -1 and the QCIF resolution, code 0, have no position to find again, so the
        // way back is checked only for the others.
        if (c.time >= 0 && code != 0) {
            EXPECT_EQ(Page::FindTimePosition(o.wTimeX, o.wTimeY, code), c.time) << c.name;
        }
        if (c.title >= 0 && code != 0) {
            // The right and centre positions depend on the title's width, so the search needs the
            // same text length that was used to store them.
            EXPECT_EQ(Page::FindTitlePosition(o.wTitleX, o.wTitleY, code, static_cast<int>(c.text.size())), c.title)
                << c.name;
        }
    }
    // The match is exact: in D1 the top left place is 1, 1, and one pixel beside it finds nothing.
    EXPECT_EQ(Page::FindTimePosition(2, 1, 4), -1);
    // Code 2 has no places at all, not even 1, 1, although ResolutionItem shows it as the CIF
    // item.
    EXPECT_EQ(Page::FindTimePosition(1, 1, 2), -1);
}

TEST(EncodePage, AcceptedEntryFillsTheChannelsRecordsAndKeepsTheRest)
{
    Blocks b;
    Page::Entry entry = ValidEntry();
    // A null refusal is allowed when the caller doesn't want the reason.
    ASSERT_EQ(Page::CollectEntry(2, entry, b.stream, b.osd, nullptr), 1);
    const DevStreamRecord& m = b.stream.main[2];
    EXPECT_EQ(m.byChannel, 2);
    EXPECT_STREQ(m.szName, "Front door");
    EXPECT_EQ(m.byResolution, 4);
    EXPECT_EQ(m.byBitrateMode, 1);
    EXPECT_EQ(m.byFrameRate, 25);
    EXPECT_EQ(m.wIFrame, 25);
    EXPECT_EQ(m.wBitrate, 1024);
    EXPECT_EQ(m.reserved1[0], 0x5A);
    EXPECT_EQ(m.reserved2, 0x5A);
    const DevStreamRecord& s = b.stream.sub[2];
    // The sub stream's rate follows the same rule as the main one: item 14 is stored as 15.
    EXPECT_EQ(s.byFrameRate, 15);
    EXPECT_EQ(s.wBitrate, 256);
    EXPECT_EQ(s.wIFrame, 50);
    EXPECT_EQ(s.szName[0], 0x5A);  // the sub stream has no name of its own
    const DevOsdRecord& o = b.osd.channels[2];
    EXPECT_EQ(o.byShowTime, 1);
    EXPECT_EQ(o.byShowTitle, 1);
    EXPECT_EQ(o.reserved1[2], 0x3C);
    EXPECT_EQ(o.reserved2[0], 0x3C);
    EXPECT_STREQ(o.szTitle, "Coach 7");
    // The other channels are untouched; a channel outside the blocks is never written.
    EXPECT_EQ(b.stream.main[1].byChannel, 0x5A);
    EXPECT_EQ(b.osd.channels[3].byChannel, 0x3C);
    // One pair of blocks goes through the refused calls and a second, freshly filled pair serves
    // as the reference, so a write to any channel would show.
    Blocks untouched;
    // Channels run from 0 to 3, so these are the nearest values outside. The null refusal also
    // shows that a refused call copes without one.
    for (int channel : {-1, 4})
        EXPECT_EQ(Page::CollectEntry(channel, entry, untouched.stream, untouched.osd, nullptr), 0) << channel;
    Blocks fresh;
    EXPECT_EQ(memcmp(&untouched.stream, &fresh.stream, sizeof(fresh.stream)), 0);
    EXPECT_EQ(memcmp(&untouched.osd, &fresh.osd, sizeof(fresh.osd)), 0);
}

}  // namespace
