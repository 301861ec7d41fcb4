/*
 * Turns an alarm record into a type text and a detail text, choosing the rules by the device's
 * type. Device types 1 and 3 go through RecorderAlarmTexts, which settles the special alarm types
 * first and then reduces the rest to a base type plus start or end. Device type 2 uses a short
 * table with the record's description as detail. The words come from the language texts by id, and
 * the numbers from sParam and nParam, whose meaning changes with the alarm type.
 */
#include "alarms/alarmtexts.h"
#include <cstddef>
#include "alarms/alarmtexthelpers.h"
#include "devices/devbase.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "uiformat.h"
#include "uiservices.h"

namespace {
// The description ends where the i32 at 420 begins; the message text runs to the record's end.
const size_t kDescriptionBytes = 256;
const size_t kMessageBytes = 320;
static_assert(offsetof(GPSAlarmInfo, cValues164) + kDescriptionBytes == offsetof(GPSAlarmInfo, nValue420),
              "the description stops before the value at 420");
static_assert(offsetof(GPSAlarmInfo, szText) + kMessageBytes == sizeof(GPSAlarmInfo),
              "the message text ends with the record");

CString T(int textId) { return LangText(textId); }

CString Printf(LPCWSTR format, ...)
{
    wchar_t buffer[2048];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, 2047, format, args);
    va_end(args);
    // _vsnwprintf returns a negative number when the text does not fit and then writes no
    // terminator. The text is cut at 2047 characters, and the last element of the buffer is kept
    // for the zero.
    buffer[n < 0 || n > 2047 ? 2047 : n] = 0;
    return CString(buffer);
}

// The name with its start or end word.
CString WithSuffix(const CString& name, bool start)
{
    return Printf(L"%s %s", name.GetString(), T(start ? 31019 : 31020).GetString());
}

// A table A entry that is a plain name and the suffix: the text id of the start type.
int PlainNameTextId(int base)
{
    switch (base) {
    case 1:
        return 31003;
    case 3:
        return 31005;
    case 6:
        return 31008;
    case 7:
        return 31009;
    case 8:
        return 31010;
    case 10:
        return 31012;
    case 13:
        return 31015;
    case 18:
        return 31025;
    default:
        return 0;
    }
}

CString SpeedDetail(const GPSAlarmInfo& r)
{
    double factor;
    LPCWSTR format;
    // The parameters are hundredths of km/h. A value of 6000 gives 60.00 km/h, 37.28 mp/h or 32.40
    // kn, depending on the unit. An unknown unit gives an empty detail.
    switch (CUiServices::Get().GetSpeedUnit()) {
    case 0:
        factor = 1.0;
        format = L"%s:%0.2f km/h, %s:%0.2f km/h, %s:%0.2f km/h";
        break;
    case 1:
        factor = 0.6213881811967936;
        format = L"%s:%0.2f mp/h, %s:%0.2f mp/h, %s:%0.2f mp/h";
        break;
    case 2:
        factor = 0.5399568034557235;
        format = L"%s:%0.2f kn, %s:%0.2f kn, %s:%0.2f kn";
        break;
    default:
        return CString();
    }
    return Printf(format, T(31110).GetString(), r.nParam[0] / 100.0 * factor, T(31111).GetString(),
                  r.nParam[1] / 100.0 * factor, T(31112).GetString(), r.nParam[2] / 100.0 * factor);
}

CString AxisDetail(const GPSAlarmInfo& r)
{
    static const int kAxisTextIds[3] = {20072, 20073, 20074};
    CString axis;
    // An sParam outside 0 to 2 leaves the first label empty, but the three values are still
    // printed, each divided by 100: 250 shows as 2.50.
    if (r.sParam >= 0 && r.sParam <= 2)
        axis = T(kAxisTextIds[r.sParam]);
    CString unit = T(69202);
    return Printf(L"%s:%0.2f %s,%s:%0.2f %s, %s:%0.2f %s", axis.GetString(), r.nParam[0] / 100.0, unit.GetString(),
                  T(31107).GetString(), r.nParam[1] / 100.0, unit.GetString(), T(31108).GetString(),
                  r.nParam[2] / 100.0, unit.GetString());
}

// Type 110: the kind by the value at 148; false leaves both texts empty.
bool Type110Texts(const GPSAlarmInfo& r, CString& typeText, CString& detailText)
{
    static const int kType110TextIds[6] = {31085, 31086, 31096, 31097, 31099, 31100};
    const int kind = r.nParam[0];
    // The kinds count from 1 and the table from 0, so kind 6 reads index 5. The check has to come
    // before the table is read.
    if (kind < 1 || kind > 6)
        return false;
    typeText = T(kType110TextIds[kind - 1]);
    detailText = Printf(L"%s(%s), %s(%s), BSM(%d), \t\t%s, %s(%s), %s(%d)", T(31079).GetString(),
                        GetAlarmMessageText(r).GetString(), T(31098).GetString(), GetAlarmDescription(r).GetString(),
                        r.nParam[1], GetAlarmFlagText1(r.nParam[2]).GetString(), T(31081).GetString(),
                        GetAlarmFlagText2(r.nParam[3]).GetString(), T(31082).GetString(), static_cast<int>(r.sParam));
    return true;
}

void RecorderAlarmTexts(const GPSAlarmInfo& r, CString& typeText, CString& detailText, const CDevBase* device)
{
    const int type = r.wAlarmType;
    const int param = r.sParam;
    // Both texts are emptied first, because many branches below set only one of them or none.
    typeText.Empty();
    detailText.Empty();

    // Types outside the start/end pairs, and pairs that do not follow the plus-50 rule.
    switch (type) {
    case 16:
        typeText = T(31021);
        return;
    case 17:
        typeText = T(31016);
        return;
    case 66:
        typeText = T(31022);
        return;
    case 67:
        typeText = T(31017);
        return;
    case 46:
    case 86:
    case 47:
    case 87: {
        // These pairs lie 40 apart (46 with 86, 47 with 87), so the plus-50 rule would split them
        // wrongly: 86 would become the end of 36.
        const bool first = type == 46 || type == 86;
        typeText = T(first ? 30046 : 30047);
        // sParam is signed; the cast to uint16_t keeps values above 32767 from turning negative,
        // so -1 reads as 65535.
        detailText = Printf(L"%s:%s, %s:%s", T(31070).GetString(), FormatOilValue(r.nParam[0]).GetString(),
                            T(first ? 31068 : 31069).GetString(),
                            FormatOilValue(static_cast<uint16_t>(param)).GetString());
        return;
    }
    case 109:
    case 130:
        typeText = T(31040);
        detailText = GetAlarmDescription(r);
        return;
    case 110:
        Type110Texts(r, typeText, detailText);
        return;
    default:
        break;
    }
    // These types leave both texts empty, unlike the unknown types below, which get the text
    // 31001.
    if (type >= 101 && type <= 108)
        return;
    if (type < 1 || type > 100) {
        typeText = T(31001);
        return;
    }
    const bool start = type <= 50;
    // For example, type 54 is the end of base type 4, and type 4 itself is its start.
    const int base = start ? type : type - 50;
    if (const int nameTextId = PlainNameTextId(base)) {
        typeText = WithSuffix(T(nameTextId), start);
        return;
    }
    // Base types 19 to 26 name inputs 0 to 7 and 41 to 44 continue with 8 to 11, so 43 gives 43 -
    // 41 + 8 = 10. The names come from the device, which must not be null.
    if (base >= 19 && base <= 26) {
        typeText = WithSuffix(device->GetIoName(base - 19), start);
        return;
    }
    if (base >= 41 && base <= 44) {
        typeText = WithSuffix(device->GetIoName(base - 41 + 8), start);
        return;
    }
    if (base >= 27 && base <= 34) {
        static const int kInputTextIds[8] = {31027, 31028, 31029, 31030, 31031, 31032, 31033, 31034};
        // Name and suffix are joined without the space that WithSuffix puts between them.
        typeText = T(kInputTextIds[base - 27]) + T(start ? 31019 : 31020);
        return;
    }
    switch (base) {
    case 2: {
        CString sub;
        // The number from sParam appears only on a start whose first parameter is 1 or 5;
        // otherwise sub stays empty.
        if (start && (r.nParam[0] == 1 || r.nParam[0] == 5))
            sub = Printf(L"%d%s", param, T(64008).GetString());
        typeText = Printf(L"%s%s %s", T(31004).GetString(), sub.GetString(), T(start ? 31019 : 31020).GetString());
        return;
    }
    case 4:
        typeText = WithSuffix(T(31006), start);
        // The cast passes the 16 bits unsigned, so a set top bit is not spread into the upper half
        // of an int. Base types 4 and 15 show this list on the end as well, base type 5 only on
        // the start.
        detailText = FormatChannelList(device->GetId(), static_cast<uint16_t>(param));
        return;
    case 5:
        typeText = WithSuffix(T(31007), start);
        if (start)
            detailText = FormatChannelList(device->GetId(), static_cast<uint16_t>(param));
        return;
    case 9:
        typeText = WithSuffix(T(31011), start);
        if (start)
            detailText = AxisDetail(r);
        return;
    case 11:
        // Any other sParam leaves the type text empty, while a start still gets its speed detail.
        if (param == 0 || param == 1)
            typeText = WithSuffix(T(param == 0 ? 31067 : 31026), start);
        if (start)
            detailText = SpeedDetail(r);
        return;
    case 12:
        typeText = WithSuffix(T(31014), start);
        if (start)
            detailText = Printf(L"%s, %s: %d", T(param == 0 ? 31114 : 31115).GetString(), T(31116).GetString(),
                                r.nParam[0]);
        return;
    case 14:
        typeText = WithSuffix(T(31023), start);
        detailText = Printf(L"%s%s %s%s", T(63005).GetString(), FormatSeconds(param).GetString(), T(63006).GetString(),
                            FormatSeconds(r.nParam[0]).GetString());
        return;
    case 15:
        typeText = WithSuffix(T(31024), start);
        detailText = FormatChannelList(device->GetId(), static_cast<uint16_t>(param));
        return;
    case 49: {
        typeText = WithSuffix(T(31072), start);
        static const int kKindTextIds[4] = {31073, 31074, 31075, 31076};
        // Kinds 1 to 4 map to indexes 0 to 3; any other value leaves the detail empty.
        if (param >= 1 && param <= 4)
            detailText = T(kKindTextIds[param - 1]);
        return;
    }
    default:
        typeText = T(31001);
        return;
    }
}
}

CString GetAlarmDescription(const GPSAlarmInfo& record)
{
    // The text may fill its whole span without a closing NUL. The limit of 256 bytes, tied to the
    // layout by the static_assert, then stops the read right before nValue420.
    return ReadRecordText(reinterpret_cast<const char*>(&record) + offsetof(GPSAlarmInfo, cValues164),
                          kDescriptionBytes);
}

CString GetAlarmMessageText(const GPSAlarmInfo& record)
{
    // Here the limit matches the end of the record, so a text without a NUL is not read past it.
    return ReadRecordText(reinterpret_cast<const char*>(&record) + offsetof(GPSAlarmInfo, szText), kMessageBytes);
}

void BuildMobileAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText)
{
    int textId;
    // 67 is the end of 17 and has a text of its own, so no start or end word is added here. Types
    // outside the list get 31001 but keep their description as detail.
    switch (record.wAlarmType) {
    case 17:
        textId = 31016;
        break;
    case 35:
        textId = 31037;
        break;
    case 36:
        textId = 31038;
        break;
    case 37:
        textId = 31039;
        break;
    case 38:
        textId = 31040;
        break;
    case 67:
        textId = 31017;
        break;
    default:
        textId = 31001;
        break;
    }
    typeText = T(textId);
    detailText = GetAlarmDescription(record);
}

void BuildAlarmTexts(const GPSAlarmInfo& record, CString& typeText, CString& detailText, const CDevBase* device)
{
    // The device is read without a check, so it must not be null. For other device types both
    // texts keep what the caller had in them.
    switch (device->GetType()) {
    case 1:
    case 3:
        RecorderAlarmTexts(record, typeText, detailText, device);
        break;
    case 2:
        BuildMobileAlarmTexts(record, typeText, detailText);
        break;
    default:
        break;
    }
}
