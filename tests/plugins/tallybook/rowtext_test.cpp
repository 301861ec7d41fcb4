// The texts of the report rows: every user-log family and sub-type, the alarm types, times, the
// transparent data and voltage, page counts, and rows whose fields the server filled badly.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "reportrowtext.h"
#include "reporttext.h"

namespace {

// VX_SOURCE_ROOT comes from the build, so the test reads the language files of the source tree and
// not installed copies.
std::wstring LanguageFile(const wchar_t* language)
{
    return std::wstring(VX_SOURCE_ROOT) + L"\\plugins\\tallybook\\lang\\" + language;
}

// The cases below are the texts of the Chinese language file.
class ChineseRowTexts : public ::testing::Environment {
public:
    // A fatal failure here keeps the tests from running, so a missing language file doesn't show
    // up as dozens of wrong texts.
    void SetUp() override { ASSERT_TRUE(SetReportLanguageFile(LanguageFile(L"chinese").c_str())); }
};
// The pointer exists only so that its initialiser registers the environment before the tests
// start. GoogleTest owns the object and deletes it, so nothing here may delete it.
[[maybe_unused]] const ::testing::Environment* const kChinese = ::testing::AddGlobalTestEnvironment(
    new ChineseRowTexts);

// Builds a row whose unset fields are zero. The default parameters are four different letters, so
// an expected text such as "地址:a, 用户:b" shows which field landed in which place.
UserLogRecord LogRow(uint32_t family, uint32_t subType, const char* p1 = "a", const char* p2 = "b",
                     const char* p3 = "c", const char* p4 = "d")
{
    UserLogRecord row = {};
    row.nFamily = family;
    row.nSubType = subType;
    // Copying one byte less than the field leaves the zero from the initialiser as terminator,
    // even for a text that is too long.
    strncpy(row.szParam1, p1, sizeof(row.szParam1) - 1);
    strncpy(row.szParam2, p2, sizeof(row.szParam2) - 1);
    strncpy(row.szParam3, p3, sizeof(row.szParam3) - 1);
    strncpy(row.szParam4, p4, sizeof(row.szParam4) - 1);
    return row;
}

struct LogCase {
    uint32_t family, subType;
    const wchar_t* operation;
    const wchar_t* detail;
};

// The expected texts, one row for each family and sub-type pair. A sub-type that a known family
// lacks, such as 1/7, 2/0 or 3/3, gives the unknown-log text with no detail, while families 0 and
// 4 give two empty texts. The English test at the end reuses the table for which texts are empty.
const LogCase kLogCases[] = {
    {1, 1, L"客户端登录", L"地址:a, 会话号:******"},
    {1, 2, L"客户端退出", L""},
    {1, 3, L"客户端中断", L""},
    {1, 4, L"客户端中转", L"服务器IDNO:a, 地址:b"},
    {1, 5, L"未知用户名和密码信息", L"地址:a, 用户:b, 密码:******"},
    {1, 6, L"分配服务器信息失败", L"地址:a"},
    {1, 7, L"未知日志", L""},
    {2, 1, L"发送TTS指令", L"TTS:a"},
    {2, 2, L"发送短信息到设备", L"电话:a, 内容:b"},
    {2, 3, L"发送控制指令", L"控制类型:a, 用户:b, 密码:******"},
    {2, 4, L"云台控制", L"通道号:a, 控制命令:b, 速度:c, 参数:d"},
    {2, 5, L"获取车辆状态", L""},
    {2, 6, L"设置GPS时间间隔", L"时间:a"},
    {2, 7, L"获取移动侦测参数", L"通道号:a"},
    {2, 8, L"设置移动侦测参数", L"通道号:a"},
    {2, 9, L"获取网络流量信息", L""},
    {2, 10, L"配置网络流量参数", L""},
    {2, 11, L"清空网络流量统计", L""},
    {2, 12, L"校正网络流量统计", L"流量:a"},
    {2, 13, L"下发调度指令", L""},
    {2, 14, L"配置视频参数", L""},
    {2, 15, L"获取视频参数", L""},
    {2, 16, L"配置音频参数", L""},
    {2, 17, L"获取音频参数", L""},
    {2, 18, L"配置音频输入参数", L""},
    {2, 19, L"获取音频输入参数", L""},
    {2, 20, L"配置云台参数", L""},
    {2, 21, L"获取云台参数", L""},
    {2, 22, L"获取参数", L""},
    {2, 23, L"配置参数", L""},
    {2, 24, L"配置参数", L""},
    {2, 25, L"获取空闲预置位", L""},
    {2, 26, L"获取视频颜色", L""},
    {2, 27, L"设置视频颜色", L""},
    {2, 28, L"未知日志", L""},
    {2, 0, L"未知日志", L""},
    {3, 1, L"视频预览", L"通道号:a"},
    {3, 2, L"音频监听", L"通道号:a"},
    {3, 3, L"未知日志", L""},
    {3, 4, L"图片抓拍", L"通道号:a"},
    {3, 5, L"录像搜索", L"通道号:a, 时间:b"},
    {3, 6, L"录像下载", L"文件:a"},
    {3, 7, L"获取设备参数", L""},
    {3, 8, L"上传设备参数文件", L"文件长度:a"},
    {3, 9, L"上传设备参数", L"文件:a, 文件长度:b"},
    {3, 10, L"上传设备升级文件", L"版本号:a, 设备类型:b, 文件长度:c"},
    {3, 11, L"设备远程升级", L"版本号:a, 文件:b"},
    {3, 12, L"远程回放", L"文件:a"},
    {3, 13, L"广播", L"通道:a"},
    {3, 14, L"未知日志", L""},
    {4, 1, L"", L""},
    {0, 1, L"", L""},
};

TEST(ReportRowText, EveryFamilyAndSubType)
{
    for (const LogCase& c : kLogCases) {
        // Both outputs start as "x", so a call that leaves one untouched fails on the rows that
        // expect an empty text.
        CString operation = L"x", detail = L"x";
        UserLogText(LogRow(c.family, c.subType), operation, detail);
        EXPECT_STREQ(operation.GetString(), c.operation) << c.family << "/" << c.subType;
        EXPECT_STREQ(detail.GetString(), c.detail) << c.family << "/" << c.subType;
    }
}

TEST(ReportRowText, NoPasswordOrSessionTextInAnyOutput)
{
    // The ranges go beyond the known families and sub-types on both sides, so the fallback texts
    // are searched for secrets as well.
    for (uint32_t family = 0; family <= 4; ++family) {
        for (uint32_t subType = 0; subType <= 30; ++subType) {
            // The session number stands in p2 of a login; passwords in p3 of the rows that carry one.
            const bool login = family == 1 && subType == 1;
            const bool password = (family == 1 && subType == 5) || (family == 2 && subType == 3);
            CString operation, detail;
            // Only the field that holds the secret gets the marked text, and the other pairs get
            // plain "p2" and "p3". A marker found in either output therefore means that a secret
            // was copied.
            UserLogText(LogRow(family, subType, "p1", login ? "SESSION-77" : "p2", password ? "PW-secret" : "p3"),
                        operation, detail);
            const std::wstring all = std::wstring(operation.GetString()) + detail.GetString();
            EXPECT_EQ(all.find(L"SESSION-77"), std::wstring::npos) << family << "/" << subType;
            EXPECT_EQ(all.find(L"PW-secret"), std::wstring::npos) << family << "/" << subType;
        }
    }
}

TEST(ReportRowText, TheAsterisksAreAFixedRowNotTheSecretsLength)
{
    // The empty password matters too: it also shows six asterisks, so the text doesn't tell
    // whether a password was given.
    for (const char* secret : {"", "x", "a-much-longer-password-than-six"}) {
        CString operation, detail;
        UserLogText(LogRow(2, 3, "t", "u", secret), operation, detail);
        EXPECT_STREQ(detail.GetString(), L"控制类型:t, 用户:u, 密码:******") << secret;
    }
}

TEST(ReportRowText, ServerTextsAreNeverFormats)
{
    CString operation, detail;
    // If a parameter were used as a format string, "%s%n%d" would read or write through arguments
    // that don't exist. The expected text has the percent signs unchanged.
    UserLogText(LogRow(1, 4, "%s%n%d", "%ls%p"), operation, detail);
    EXPECT_STREQ(detail.GetString(), L"服务器IDNO:%s%n%d, 地址:%ls%p");
}

TEST(ReportRowText, ParametersWithoutTerminatorStayInTheirField)
{
    UserLogRecord row = LogRow(2, 2);
    // memset fills each field to its last byte and removes the terminator. The letters differ by
    // field, so reading on past the end of one would bring foreign letters into the text, or more
    // than the expected 256.
    memset(row.szParam1, 'A', sizeof(row.szParam1));
    memset(row.szParam2, 'B', sizeof(row.szParam2));
    memset(row.szParam3, 'C', sizeof(row.szParam3));
    CString operation, detail;
    UserLogText(row, operation, detail);
    EXPECT_STREQ(detail.GetString(),
                 (L"电话:" + std::wstring(256, L'A') + L", 内容:" + std::wstring(256, L'B')).c_str());
}

TEST(ReportRowText, AlarmKinds)
{
    const struct {
        int type;
        const wchar_t* text;
    } cases[] = {{17, L"上线"},    {67, L"下线"}, {19, L"O_1报警"}, {20, L"O_2报警"}, {21, L"O_3报警"},
                 {22, L"O_4报警"}, {18, L""},     {0, L""},         {-1, L""},        {131, L""}};
    for (const auto& c : cases)
        EXPECT_STREQ(AlarmKindText(c.type).GetString(), c.text) << c.type;
}

TEST(ReportRowText, PackedAndSystemTimes)
{
    const struct {
        uint32_t packed;
        const wchar_t* text;
    } cases[] = {
        {26u | (12u << 6) | (15u << 10) | (8u << 15) | (9u << 20) | (7u << 26), L"2026-12-15 08:09:07"},
        {0u, L"2000-00-00 00:00:00"},
        {63u | (15u << 6) | (31u << 10) | (31u << 15) | (63u << 20) | (63u << 26), L"2063-15-31 31:63:63"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PackedTimeText(c.packed).GetString(), c.text);
    // The values stand in SYSTEMTIME order, so index 2 is the day of the week. The text skips that
    // 2 and takes the day from index 3, which is 4; the 999 milliseconds are dropped.
    const uint16_t time[8] = {2026, 3, 2, 4, 5, 6, 7, 999};
    EXPECT_STREQ(RowSystemTimeText(time).GetString(), L"2026-03-04 05:06:07");
}

TEST(ReportRowText, HexBytesAndVoltage)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0x00};
    // Each byte becomes two hex digits and a space, the last one included, and a zero byte is data
    // here and not an end.
    EXPECT_STREQ(HexBytesText(bytes, 3).GetString(), L"01 AB 00 ");
    EXPECT_STREQ(HexBytesText(bytes, 0).GetString(), L"");
    // The voltage is text: it ends at the first zero, so the 'x' behind it isn't shown, or at the
    // given length when no zero comes before that.
    const uint8_t volts[] = {'1', '2', '.', '6', 'V', 0, 'x'};
    EXPECT_STREQ(VoltageText(volts, sizeof(volts)).GetString(), L"12.6V");
    EXPECT_STREQ(VoltageText(volts, 3).GetString(), L"12.");
}

TEST(ReportRowText, PageCounts)
{
    const struct {
        uint32_t total;
        int pages;
    } cases[] = {{0, 0}, {1, 1}, {21, 1}, {22, 2}, {42, 2}, {45, 3}, {0xFFFFFFFFu, 204522253}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportPageCount(c.total), c.pages) << c.total;
}

TEST(ReportRowText, AHostileLengthIsCutToOneSubPacket)
{
    // What linkdesk hands over: the head, the bytes that arrived and zeros up to its 10240 bytes.
    std::vector<uint8_t> payload(10240, 0);
    TransparentDataRecord head = {};
    head.nLength = 0x7FFFFFFFu;
    memcpy(payload.data(), &head, sizeof(head));
    // One marked byte right behind the head proves that the dump starts at the data and not inside
    // the head.
    payload[sizeof(head)] = 0x5A;
    const uint32_t length = TransparentDataLength(head);
    EXPECT_EQ(length, 10164u);
    // This has to stop the test before the dump, which would otherwise read past the end of the
    // vector.
    ASSERT_LE(sizeof(head) + length, payload.size());
    const CString hex = HexBytesText(payload.data() + sizeof(head), length);
    // Three characters for each byte, so the whole cut length was printed.
    EXPECT_EQ(hex.GetLength(), 10164 * 3);
    EXPECT_EQ(std::wstring(hex.GetString()).substr(0, 6), L"5A 00 ");
    // A length within the limit comes back unchanged.
    head.nLength = 64;
    EXPECT_EQ(TransparentDataLength(head), 64u);
}

// Gives the expected text by the machine's own ANSI code page, since that text differs from one
// system to another. The buffer is zeroed and the call is offered one character less, so the
// result is terminated.
std::wstring Ansi(const char* bytes)
{
    wchar_t text[128] = {};
    MultiByteToWideChar(CP_ACP, 0, bytes, -1, text, 127);
    return text;
}

// In a session whose texts are UTF-8 every row text and device name is read as UTF-8; otherwise in
// the ANSI code page, as before. User names of the chooser stay in the ANSI code page either way.
TEST(ReportRowText, TextsFollowTheSessionsEncoding)
{
    // "超速报警-0" and "粤A·00031" in UTF-8.
    const char speeding[] = "\xE8\xB6\x85\xE9\x80\x9F\xE6\x8A\xA5\xE8\xAD\xA6-0";
    // The literal is split because a hex escape takes in every hex digit that follows: "\xA4"
    // directly before "A" would be read as one longer escape, and so would "\xB7" before "00031".
    const char plate[] =
        "\xE7\xB2\xA4"
        "A\xC2\xB7"
        "00031";
    struct {
        bool utf8;
        std::wstring speeding, plate;
    } cases[] = {{true, L"超速报警-0", L"粤A·00031"}, {false, Ansi(speeding), Ansi(plate)}};
    for (const auto& c : cases) {
        // The encoding is one setting for the whole process, so it must be set before the texts of
        // each case are read and put back to false at the end for the other tests.
        SetWireTextUtf8(c.utf8);
        EXPECT_EQ(IsWireTextUtf8(), c.utf8);
        EXPECT_EQ(std::wstring(WireText(speeding, sizeof(speeding)).GetString()), c.speeding) << c.utf8;
        EXPECT_EQ(std::wstring(VoltageText(reinterpret_cast<const uint8_t*>(plate), sizeof(plate)).GetString()),
                  c.plate)
            << c.utf8;
        CString operation, detail;
        UserLogText(LogRow(2, 1, speeding), operation, detail);
        EXPECT_EQ(std::wstring(detail.GetString()), L"TTS:" + c.speeding) << c.utf8;
        // AnsiText gives the same result in both rounds, because it doesn't follow the session's
        // setting.
        EXPECT_EQ(std::wstring(AnsiText(plate, sizeof(plate)).GetString()), Ansi(plate)) << c.utf8;
        // A device number read from a record and written back into a query's slot is the same bytes.
        EXPECT_EQ(WireIdno(WireText(plate, sizeof(plate))), std::string(plate)) << c.utf8;
    }
    SetWireTextUtf8(false);
}

// The device name as the device tree shows it: in a UTF-8 session a long name is the name field's first
// 31 bytes continued in the extension, so a letter cut between the two is whole again.
TEST(ReportRowText, DeviceNamesAsTheTreeShowsThem)
{
    // "冷链运输车辆粤B·A1234号" is 32 bytes in UTF-8: the "号" starts at byte 29 and ends in the extension.
    const std::string longName =
        "\xE5\x86\xB7\xE9\x93\xBE\xE8\xBF\x90\xE8\xBE\x93\xE8\xBD\xA6\xE8\xBE\x86\xE7\xB2\xA4"
        "B\xC2\xB7"
        "A1234\xE5\x8F\xB7";
    ASSERT_EQ(longName.size(), 32u);
    // The first 31 bytes hold two of the three bytes of "号" and the extension holds the third.
    // Read separately, neither part would give the letter.
    GPSDevInfo split = {};
    memcpy(split.szName, longName.data(), 31);
    memcpy(split.szNameEx, longName.data() + 31, 1);
    GPSDevInfo shortName = {};
    strcpy(shortName.szName,
           "\xE7\xB2\xA4"
           "A\xC2\xB7"
           "00031");
    strcpy(shortName.szNameEx, "");
    GPSDevInfo full = {};
    // The name field is full and has no terminator. A UTF-8 session takes 31 bytes of it and an
    // ANSI session all 32, which the two expectations on this record tell apart.
    memset(full.szName, 'x', sizeof(full.szName));
    SetWireTextUtf8(true);
    EXPECT_EQ(std::wstring(DeviceNameText(split).GetString()), L"冷链运输车辆粤B·A1234号");
    EXPECT_EQ(std::wstring(DeviceNameText(shortName).GetString()), L"粤A·00031");
    EXPECT_EQ(std::wstring(DeviceNameText(full).GetString()), std::wstring(31, L'x')) << "as the tree: 31 bytes";
    SetWireTextUtf8(false);
    EXPECT_EQ(std::wstring(DeviceNameText(shortName).GetString()), Ansi(shortName.szName));
    EXPECT_EQ(std::wstring(DeviceNameText(full).GetString()), std::wstring(32, L'x')) << "the whole field";
}
}  // namespace

// The English file gives every row, alarm kind and detail in English, filled the same way.
TEST(ReportRowText, TheEnglishFileGivesEnglishRows)
{
    // The language is also set for the whole process. The last line of the test puts the Chinese
    // file back, because the other tests expect its texts.
    ASSERT_TRUE(SetReportLanguageFile(LanguageFile(L"english").c_str()));
    for (const LogCase& c : kLogCases) {
        CString operation, detail;
        UserLogText(LogRow(c.family, c.subType), operation, detail);
        for (const CString& text : {operation, detail}) {
            for (int i = 0; i < text.GetLength(); ++i)
                EXPECT_LT(text[i], 0x80) << c.family << "/" << c.subType;
        }
        // The English file must leave the same texts empty as the Chinese table does: 1/2, for
        // example, has an operation but no detail in both.
        EXPECT_EQ(operation.IsEmpty(), c.operation[0] == 0) << c.family << "/" << c.subType;
        EXPECT_EQ(detail.IsEmpty(), c.detail[0] == 0) << c.family << "/" << c.subType;
    }
    CString operation, detail;
    UserLogText(LogRow(2, 3, "t", "u", "secret"), operation, detail);
    EXPECT_STREQ(detail.GetString(), L"Control type: t, user: u, password: ******");
    EXPECT_STREQ(AlarmKindText(17).GetString(), L"Online");
    ASSERT_TRUE(SetReportLanguageFile(LanguageFile(L"chinese").c_str()));
}
