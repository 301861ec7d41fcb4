/*
 * Turns raw platform records and fields into the strings the report shows and, in WireIdno, turns
 * a device number back into bytes. Byte fields go through DecodeText, whose code page is ANSI or
 * follows one process-wide flag, so SetWireTextUtf8 has to run before the conversions it is meant
 * to affect. A user-log row goes from UserLogText by family to one of three tables, where LookUp
 * picks the language-file texts and FillTemplate puts the row's parameters in. The time, hex and
 * page helpers keep no state.
 */
#include "reportrowtext.h"
#include "reporttext.h"
#include <string.h>
#include <atomic>
#include <initializer_list>

namespace {
// Shown where a password or a session number stood: never its length.
const wchar_t kMasked[] = L"******";
// Lies outside the parameter numbers 1 to 4, so a masked slot never reads the record.
const int kMask = 9;

// One sub-type's texts. The params fill the detail template's placeholders in order, so they must
// match the order of the "%s" in the language file.
struct CLogEntry {
    uint32_t nSubType;
    int operationTextId;
    int detailTextId;  // 0: empty
    int params[4];     // 1 to 4: the record's parameter, kMask: the asterisks, 0: none
};

const CLogEntry kLoginTexts[] = {
    {1, 201, 221, {1, kMask}},    {2, 202, 0, {}},    {3, 203, 0, {}}, {4, 204, 224, {1, 2}},
    {5, 205, 225, {1, 2, kMask}}, {6, 206, 226, {1}},
};

const CLogEntry kControlTexts[] = {
    {1, 301, 341, {1}},
    {2, 302, 342, {1, 2}},
    {3, 303, 343, {1, 2, kMask}},
    {4, 304, 344, {1, 2, 3, 4}},
    {5, 305, 0, {}},
    {6, 306, 346, {1}},
    {7, 307, 347, {1}},
    {8, 308, 348, {1}},
    {9, 309, 0, {}},
    {10, 310, 0, {}},
    {11, 311, 0, {}},
    {12, 312, 352, {1}},
    {13, 313, 0, {}},
    {14, 314, 0, {}},
    {15, 315, 0, {}},
    {16, 316, 0, {}},
    {17, 317, 0, {}},
    {18, 318, 0, {}},
    {19, 319, 0, {}},
    {20, 320, 0, {}},
    {21, 321, 0, {}},
    {22, 322, 0, {}},
    {23, 323, 0, {}},
    {24, 324, 0, {}},
    {25, 325, 0, {}},
    {26, 326, 0, {}},
    {27, 327, 0, {}},
};

// Sub-type 3 has no entry here, so such a row gets the fallback text 149.
const CLogEntry kMediaTexts[] = {
    {1, 401, 421, {1}},        {2, 402, 422, {1}},     {4, 404, 424, {1}},  {5, 405, 425, {1, 2}},
    {6, 406, 426, {1}},        {7, 407, 0, {}},        {8, 408, 428, {1}},  {9, 409, 429, {1, 2}},
    {10, 410, 430, {1, 2, 3}}, {11, 411, 431, {1, 2}}, {12, 412, 432, {1}}, {13, 413, 433, {1}},
};

CString ParamText(const UserLogRecord& row, int which)
{
    switch (which) {
    case 1:
        return WireText(row.szParam1, sizeof(row.szParam1));
    case 2:
        return WireText(row.szParam2, sizeof(row.szParam2));
    case 3:
        return WireText(row.szParam3, sizeof(row.szParam3));
    case 4:
        return WireText(row.szParam4, sizeof(row.szParam4));
    case kMask:
        return kMasked;
    default:
        return CString();
    }
}

// The first entry with the row's sub-type wins. Login sub-type 5, for example, gives operation
// text 205 and template 225 filled with parameter 1, parameter 2 and the asterisks; the fourth
// value is empty.
template <size_t N>
void LookUp(const CLogEntry (&table)[N], const UserLogRecord& row, CString& operation, CString& detail)
{
    detail.Empty();
    for (const CLogEntry& entry : table) {
        if (entry.nSubType != row.nSubType)
            continue;
        operation = ReportText(entry.operationTextId);
        if (entry.detailTextId)
            detail = FillTemplate(ReportText(entry.detailTextId),
                                  {ParamText(row, entry.params[0]), ParamText(row, entry.params[1]),
                                   ParamText(row, entry.params[2]), ParamText(row, entry.params[3])});
        return;
    }
    // Reached only when no entry matched; the detail stays empty.
    operation = ReportText(149);
}

// Starts as ANSI; a change affects later conversions only, not strings already made.
std::atomic<bool> g_wireUtf8{false};

CString DecodeText(UINT codePage, const char* field, size_t size)
{
    if (!field || size == 0)
        return CString();
    // The field may fill its whole size without a closing zero, so the search for one is bounded.
    const int length = static_cast<int>(strnlen(field, size));
    if (length == 0)
        return CString();
    // The first call only measures. With an explicit length no closing zero is counted or written,
    // so the same number sizes the buffer and sets the final length.
    const int wide = MultiByteToWideChar(codePage, 0, field, length, nullptr, 0);
    if (wide <= 0)
        return CString();
    CString text;
    wchar_t* buffer = text.GetBufferSetLength(wide);
    MultiByteToWideChar(codePage, 0, field, length, buffer, wide);
    text.ReleaseBuffer(wide);
    return text;
}

UINT WireCodePage() { return g_wireUtf8.load() ? CP_UTF8 : CP_ACP; }
}  // namespace

void SetWireTextUtf8(bool utf8) { g_wireUtf8.store(utf8); }
bool IsWireTextUtf8() { return g_wireUtf8.load(); }

CString WireText(const char* field, size_t size) { return DecodeText(WireCodePage(), field, size); }

CString AnsiText(const char* field, size_t size) { return DecodeText(CP_ACP, field, size); }

CString DeviceNameText(const GPSDevInfo& device)
{
    if (!IsWireTextUtf8())
        return WireText(device.szName, sizeof(device.szName));
    // Joined as bytes: a letter the platform cut between the two fields is whole again.
    char joined[sizeof(device.szName) - 1 + sizeof(device.szNameEx)] = {};
    memcpy(joined, device.szName, sizeof(device.szName) - 1);
    // Only a name that fills the whole first part continues in the extension; a shorter one ended
    // there, and whatever szNameEx holds is ignored.
    const size_t first = strnlen(joined, sizeof(device.szName) - 1);
    if (first == sizeof(device.szName) - 1 && device.szNameEx[0])
        memcpy(joined + first, device.szNameEx, sizeof(device.szNameEx));
    return WireText(joined, sizeof(joined));
}

std::string WireIdno(const CString& text)
{
    // Read once, so that measuring, converting and trimming use the same encoding even if the flag
    // changes meanwhile.
    const UINT codePage = WireCodePage();
    const int length = WideCharToMultiByte(codePage, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text, text.GetLength(), &bytes[0], length, nullptr, nullptr);
    // At most 31 bytes, never half a letter.
    size_t keep = 0;
    // Steps letter by letter and keeps the last boundary within 31 bytes. Eleven three-byte UTF-8
    // letters make 33 bytes: the eleventh would end at 33, so ten letters, 30 bytes, remain.
    for (size_t at = 0; at < bytes.size();) {
        size_t next = at + 1;
        if (codePage == CP_UTF8) {
            while (next < bytes.size() && (static_cast<unsigned char>(bytes[next]) & 0xC0) == 0x80)
                ++next;
        } else if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[at]))) {
            ++next;
        }
        if (next > 31)
            break;
        keep = at = next;
    }
    bytes.resize(keep);
    return bytes;
}

CString PackedTimeText(uint32_t packed)
{
    wchar_t text[40] = {};
    // From the lowest bit up: 6 bits year, 4 month, 5 day, 5 hour, 6 minute, 6 second. 611783896
    // gives 2024-03-05 14:07:09.
    _snwprintf(text, 39, L"%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>((packed & 0x3F) + 2000),
               static_cast<int>((packed >> 6) & 0xF), static_cast<int>((packed >> 10) & 0x1F),
               static_cast<int>((packed >> 15) & 0x1F), static_cast<int>((packed >> 20) & 0x3F),
               static_cast<int>((packed >> 26) & 0x3F));
    return text;
}

CString RowSystemTimeText(const uint16_t* time)
{
    wchar_t text[48] = {};
    // Index 2, the day of the week, is skipped. The limit of 47 leaves the last zero in place,
    // since _snwprintf does not end a text it cuts.
    _snwprintf(text, 47, L"%04d-%02d-%02d %02d:%02d:%02d", time[0], time[1], time[3], time[4], time[5], time[6]);
    return text;
}

// Types without a text here give an empty string.
CString AlarmKindText(int type)
{
    switch (type) {
    case 17:
        return ReportText(143);
    case 67:
        return ReportText(144);
    case 19:
        return ReportText(145);
    case 20:
        return ReportText(146);
    case 21:
        return ReportText(147);
    case 22:
        return ReportText(148);
    default:
        return CString();
    }
}

void UserLogLoginText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kLoginTexts, row, operation, detail);
}

void UserLogControlText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kControlTexts, row, operation, detail);
}

void UserLogMediaText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kMediaTexts, row, operation, detail);
}

// An unknown family leaves both texts empty, whereas an unknown sub-type of a known family shows
// text 149.
void UserLogText(const UserLogRecord& row, CString& operation, CString& detail)
{
    operation.Empty();
    detail.Empty();
    if (row.nFamily == 1)
        UserLogLoginText(row, operation, detail);
    else if (row.nFamily == 2)
        UserLogControlText(row, operation, detail);
    else if (row.nFamily == 3)
        UserLogMediaText(row, operation, detail);
}

uint32_t TransparentDataLength(const TransparentDataRecord& head)
{
    // The row states its own length, so it is capped before anyone reads that far: 20000 becomes
    // 10164.
    return head.nLength > REPORT_MAX_ROW_DATA ? REPORT_MAX_ROW_DATA : head.nLength;
}

// Three characters per byte, the last space included: 0A FF gives "0A FF " with length 6.
CString HexBytesText(const uint8_t* data, uint32_t length)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    CString text;
    if (!data || length == 0)
        return text;
    wchar_t* out = text.GetBufferSetLength(static_cast<int>(length) * 3);
    for (uint32_t i = 0; i < length; ++i) {
        out[i * 3] = kDigits[data[i] >> 4];
        out[i * 3 + 1] = kDigits[data[i] & 0xF];
        out[i * 3 + 2] = L' ';
    }
    text.ReleaseBuffer(static_cast<int>(length) * 3);
    return text;
}

CString VoltageText(const uint8_t* data, uint32_t length)
{
    // Stops at the first zero, so padding behind the text is not shown.
    return WireText(reinterpret_cast<const char*>(data), length);
}

// Widened to 64 bits so that adding 20 cannot wrap. 0 rows give 0 pages, 21 give 1, 22 give 2.
int ReportPageCount(uint32_t total) { return static_cast<int>((static_cast<uint64_t>(total) + 20) / 21); }

CString FillTemplate(LPCWSTR pattern, std::initializer_list<CString> values)
{
    CString text;
    auto next = values.begin();
    for (const wchar_t* p = pattern; p && *p; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            // A placeholder without a value left vanishes, and surplus values are dropped: "%s/%s"
            // with only "A" gives "A/". Inserted text is not scanned again, so a "%s" inside a
            // value stays as it is.
            if (next != values.end())
                text += *next++;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}
