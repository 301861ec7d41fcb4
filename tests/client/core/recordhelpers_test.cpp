// Record helpers: channel lists, device folders kept inside their base, file lengths and folders, and
// the device record conversion.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "filerecord.h"
#include "langfile.h"
#include "core/recordhelpers.h"
#include "tempfolder.h"
#include "uiservices.h"

namespace {

// A device store of one device (id 7, number "D100", name "Bus a/b").
class TestServices : public CUiServices {
public:
    bool FindChannelNameById(int id, int channel, CString& name) const override
    {
        if (id != 7)
            return false;
        // Channel 0 gives "camA", channel 2 "camC".
        name.Format(L"cam%c", L'A' + channel);
        return true;
    }
    bool FindDeviceByIdno(LPCWSTR number, int channel, CString& name, CString& idno, CString& ch) const override
    {
        // Upper and lower case differ here, so "d100" is an unknown device. The output texts are
        // left alone when false is returned.
        if (wcscmp(number, L"D100") != 0)
            return false;
        name = L"Bus a/b";
        idno = L"D100";
        ch.Format(L"cam%d", channel);
        return true;
    }
};

class RecordHelpersTest : public ::testing::Test {
protected:
    RecordHelpersTest()
        : m_lang({10004})
    {
        // The services are installed for the life of the fixture. The destructor takes them out
        // before m_services itself is destroyed, since members go after the destructor body.
        CUiServices::Install(&m_services);
    }
    ~RecordHelpersTest() override { CUiServices::Install(nullptr); }

    TestLanguage m_lang;
    TestServices m_services;
};

TEST_F(RecordHelpersTest, ChannelListsAndSafeFileNames)
{
    // 5 is binary 101, so channels 0 and 2 are listed.
    EXPECT_STREQ(L"camA,camC", FormatChannelList(7, 5));
    // Device 8 is unknown to the services, so each name is text 10004 followed by the channel
    // number counted from 1: bits 0 and 2 give "1" and "3".
    EXPECT_STREQ(L"t100041,t100043", FormatChannelList(8, 5));
    // 0x1800 has bits 11 and 12 set. Bit 11 becomes channel 12, bit 12 is dropped.
    EXPECT_STREQ(L"t1000412", FormatChannelList(8, 0x1800)) << "bits above 11 are not channels";
    EXPECT_STREQ(L"", FormatChannelList(7, 0));

    CString name = L"keep", number = L"keep", channel = L"keep";
    EXPECT_FALSE(GetDeviceChannelNames(L"d100", 0, name, number, channel)) << "exact comparison";
    EXPECT_STREQ(L"keep", name);
    EXPECT_TRUE(GetDeviceChannelNames(L"D100", 2, name, number, channel));
    EXPECT_STREQ(L"Bus a/b", name);
    EXPECT_STREQ(L"cam2", channel);

    // What follows the last slash or backslash is kept, and a colon in it becomes a hyphen:
    // "a/b:c.txt" gives "b:c.txt", then "b-c.txt".
    EXPECT_STREQ(L"b-c.txt", GetSafeFileName(L"a/b:c.txt"));
    EXPECT_STREQ(L"x.avi", GetSafeFileName(L"C:\\rec/x\\x.avi"));
    EXPECT_STREQ(L"name-1", GetSafeFileName(L"name:1"));
}

TEST_F(RecordHelpersTest, DeviceFoldersStayInsideTheBase)
{
    TempFolder temp;
    const std::wstring base = temp.Path();
    auto record = [](const char* idno, uint32_t y, uint32_t m, uint32_t d) {
        // The record starts zeroed and the copy stops one byte short of the field, so the device
        // number is terminated.
        FileRecord r = {};
        strncpy(r.szDevId, idno, sizeof(r.szDevId) - 1);
        r.dwYear = y;
        r.dwMonth = m;
        r.dwDay = d;
        r.dwValue308 = 1;
        return r;
    };
    struct Case {
        const char* idno;
        LPCWSTR sub;
    };
    // A known device gives its name with the number in brackets, an unknown one just the number.
    // Slashes, backslashes, colons and control characters each become an underscore, which keeps
    // the result a single folder name. Reserved device names get an underscore in front, with an
    // extension too: "lpt1.txt" becomes "_lpt1.txt". ".." and an empty number come out as "_".
    const Case cases[] = {
        {"12345", L"12345\\2024-02-29\\"},
        {"D100", L"Bus a_b(D100)\\2024-02-29\\"},
        {"..", L"_\\2024-02-29\\"},
        {"..\\..\\evil", L".._.._evil\\2024-02-29\\"},
        {"C:\\x", L"C__x\\2024-02-29\\"},
        {"CON", L"_CON\\2024-02-29\\"},
        {"lpt1.txt", L"_lpt1.txt\\2024-02-29\\"},
        {"tab\there", L"tab_here\\2024-02-29\\"},
        {"", L"_\\2024-02-29\\"},
    };
    for (const Case& c : cases) {
        CString folder = MakeDeviceDateFolder(base.c_str(), record(c.idno, 2024, 2, 29));
        EXPECT_STREQ((base + c.sub).c_str(), folder) << c.idno;
        // The returned path must exist as a folder, so both the device level and the date level
        // have been created.
        DWORD attributes = GetFileAttributesW(folder);
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.idno;
    }
    // A device number that fills its field without a terminator is cut at the field.
    FileRecord full = record("", 2024, 1, 2);
    memset(full.szDevId, 'A', sizeof(full.szDevId));
    // More 'A' bytes, so a read that ran on into this value would give a name longer than 31
    // characters.
    full.dwValue308 = 0x41414141;
    EXPECT_STREQ((base + std::wstring(31, L'A') + L"\\2024-01-02\\").c_str(), MakeDeviceDateFolder(base.c_str(), full));

    // 2023 is no leap year, unlike 2024 above; the others have a month, day or year out of range.
    // The date must be checked before any folder is made, since not even the folder "999" may
    // appear.
    const uint32_t impossible[][3] = {{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 5}, {2024, 4, 31},
                                      {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& d : impossible) {
        EXPECT_STREQ(L"", MakeDeviceDateFolder(base.c_str(), record("999", d[0], d[1], d[2])))
            << d[0] << "-" << d[1] << "-" << d[2];
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((base + L"999").c_str())) << "nothing created";
}

TEST_F(RecordHelpersTest, FileLengthsAndFolders)
{
    TempFolder temp;
    std::wstring file = temp.File(L"five.bin");
    TempFolder::WriteFile(file, "12345");
    // 99 is neither the real length nor zero, so it shows both a write and the lack of one.
    ULONGLONG length = 99;
    EXPECT_TRUE(GetFileLength(file.c_str(), length));
    EXPECT_EQ(5u, length);
    length = 99;
    EXPECT_FALSE(GetFileLength(temp.File(L"none.bin").c_str(), length));
    EXPECT_EQ(99u, length) << "untouched when the file does not exist";

    EXPECT_TRUE(EnsureFolder(temp.File(L"one").c_str()));
    EXPECT_TRUE(EnsureFolder(temp.File(L"one").c_str())) << "exists already";
    EXPECT_FALSE(EnsureFolder(temp.File(L"two\\three").c_str())) << "one level only";
    EXPECT_FALSE(EnsureFolder(L""));
}

TEST_F(RecordHelpersTest, DeviceInfoTextsConvertWithinTheirFields)
{
    // The destination is filled with 0xEE, so bytes the conversion does not write can be told from
    // zeros it does write.
    std::vector<uint8_t> source(856, 0), destination(856, 0xEE);
    // Copies the text without a terminator. The zeroed source supplies one, unless the text fills
    // its field.
    auto put = [&](size_t offset, const char* text) { memcpy(source.data() + offset, text, strlen(text)); };
    // Device number fills its 32 bytes with no terminator.
    memset(source.data() + 4, 'N', 32);
    put(36, "Bus 7");
    put(106, "extra name");
    // Lies between two text fields. The conversion does not carry it over: byte 84 must still be
    // 0xEE at the end.
    int32_t type = 2;
    memcpy(source.data() + 84, &type, 4);
    put(233, "mobile-field-19-byt");  // 19 bytes exactly
    put(332, "long text");
    ConvertDeviceInfoToAnsi(destination.data(), source.data());

    // The field covers bytes 4 to 35. Its last byte is needed for the terminator, so 31 of the 32
    // letters remain.
    EXPECT_EQ(std::string(31, 'N'), std::string(reinterpret_cast<char*>(destination.data() + 4)));
    EXPECT_EQ(0, destination[35]) << "terminated inside its field";
    EXPECT_STREQ("Bus 7", reinterpret_cast<char*>(destination.data() + 36));
    EXPECT_STREQ("extra name", reinterpret_cast<char*>(destination.data() + 106));
    // The 19 bytes fill the field, so the last one gives way to the terminator and 18 characters
    // are left.
    EXPECT_EQ(std::string("mobile-field-19-by"), std::string(reinterpret_cast<char*>(destination.data() + 233)));
    EXPECT_STREQ("long text", reinterpret_cast<char*>(destination.data() + 332));
    // Bytes outside the text fields stay as they were.
    for (size_t i : {0, 84, 85, 100, 200, 232, 600, 855})
        EXPECT_EQ(0xEE, destination[i]) << i;
}

}  // namespace
