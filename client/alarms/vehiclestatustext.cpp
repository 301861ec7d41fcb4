/*
 * Decodes the packed status words of a GPS record into readable texts and derives state numbers
 * from the same bits. BuildVehicleStatusText wraps the caller's three strings in a StatusTexts,
 * and BuildStatus appends to them in display order, sending each item to the status, alarm or
 * extra text. CAlarmShieldSet can move some alarm items to the status text, so the same record may
 * give different results after the user's shields change. ClassifyVehicleMapIcon relies on this by
 * testing whether the alarm text came out empty, and DescribeAlarmStatus does so for the disk
 * items alone.
 */
#include "alarms/vehiclestatustext.h"
#include <cstdlib>
#include <cstring>
#include <vector>
#include "map/alarmshieldset.h"
#include "alarms/alarmtexthelpers.h"
#include "devices/devbase.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "textformat.h"

namespace {
const int kParkedLongSeconds = 180;
// The GPS block holds four sensor values (bytes 32-39), whatever the device declares.
const int kMaxSensors = 4;
// Word 3 has eight bits for each of the two channel rows, so a ninth channel would read the next
// row's bit.
const int kMaxStatusChannels = 8;

CString T(int textId) { return LangText(textId); }

uint32_t ReadU32(const GpsBlock& gps, size_t offset)
{
    uint32_t value;
    // Copying the bytes avoids an unaligned or wrongly typed read through a cast pointer. The
    // caller must keep offset plus size within the block.
    memcpy(&value, reinterpret_cast<const uint8_t*>(&gps) + offset, sizeof(value));
    return value;
}

int16_t ReadI16(const GpsBlock& gps, size_t offset)
{
    int16_t value;
    memcpy(&value, reinterpret_cast<const uint8_t*>(&gps) + offset, sizeof(value));
    return value;
}

uint32_t Word1(const GpsBlock& gps) { return gps.nStatus; }
uint32_t Word2(const GpsBlock& gps) { return ReadU32(gps, 20); }
uint32_t Word3(const GpsBlock& gps) { return ReadU32(gps, 24); }
int32_t ParkedSeconds(const GpsBlock& gps) { return static_cast<int32_t>(ReadU32(gps, 52)); }
// The bit number must be 0 to 31; shifting a 32-bit word further is undefined.
bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Holds references, so items land directly in the caller's strings, which must outlive this
// object. Existing text is kept and added to.
struct StatusTexts {
    CString& status;
    CString& alarm;
    CString& extra;

    void Add(CString& text, const CString& item)
    {
        AppendSeparatorOnce(text, L',');
        text += item;
    }
    void Status(const CString& item) { Add(status, item); }
    void Alarm(const CString& item) { Add(alarm, item); }
    void Extra(const CString& item) { Add(extra, item); }
    // An alarm the user may have shielded goes to the status text instead; so does a forced one.
    void AlarmUnlessShielded(const CString& item, int alarmType, bool forced = false)
    {
        if (forced || CAlarmShieldSet::GetInstance().Contains(alarmType))
            Status(item);
        else
            Alarm(item);
    }
};

int DiskKind(const CDevBase* device)
{
    return static_cast<int8_t>(device->GetDeviceInfo()->cSettings[DEVINFO_STATUS_VALUE]);
}

int DiskStateTextId(int state) { return state == 0 ? 63029 : state == 1 ? 63030 : state == 2 ? 63031 : 0; }

void AddDisk(StatusTexts& out, const CString& name, int state, int alarmType, bool forced)
{
    const int stateTextId = DiskStateTextId(state);
    // State 3 has no text, so the disk is left out.
    if (!stateTextId)
        return;
    // State 1 is the normal one and is not subject to shielding; 0 and 2 are alarms unless
    // shielded or forced to the status text.
    if (state == 1)
        out.Status(name + T(stateTextId));
    else
        out.AlarmUnlessShielded(name + T(stateTextId), alarmType, forced);
}

void AddDisks(StatusTexts& out, const GpsBlock& gps, const CDevBase* device)
{
    const uint32_t w1 = Word1(gps);
    // Bit 31 suppresses the disk items altogether, whatever the state bits hold.
    if (Bit(w1, 31))
        return;
    const int kind = DiskKind(device);
    const CString name = T(kind == 2 ? 63028 : kind == 3 ? 63034 : 63033);
    const int disk1 = (w1 >> 8) & 3;
    // Bit 28 says that a second disk is reported. Without it, bits 29 and 30 are not read and the
    // name gets no number.
    if (!Bit(w1, 28)) {
        AddDisk(out, name, disk1, 39, false);
        return;
    }
    const int disk2 = (w1 >> 29) & 3;
    // One disk in state 1 is enough to keep the other from raising an alarm. With disk1 = 1 and
    // disk2 = 0 both items go to the status text; with 0 and 2 each becomes an alarm unless its
    // type, 39 or 40, is shielded.
    const bool forced = disk1 == 1 || disk2 == 1;
    AddDisk(out, kind == 2 ? T(63028) : name + L"1", disk1, 39, forced);
    AddDisk(out, kind == 2 ? T(63033) : name + L"2", disk2, 40, forced);
}

CString FormatParkedTime(int seconds)
{
    // 3725 seconds give 1, 2 and 5; 125 give 2 and 5; 45 give 45 alone. A negative count also
    // takes the last form.
    if (seconds >= 3600)
        return FormatLanguageText(T(63021), {seconds / 3600, seconds % 3600 / 60, seconds % 60});
    if (seconds >= 60)
        return FormatLanguageText(T(63022), {seconds / 60, seconds % 60});
    return FormatLanguageText(T(63023), {seconds});
}

CString JoinedNames(int labelTextId, const std::vector<CString>& names)
{
    CString text = T(labelTextId) + L":";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += L",";
        text += names[i];
    }
    return text;
}

int SensorCount(const CDevBase* device)
{
    // This view of cByType fits recorder records only, so call it for type 1 devices alone. The
    // cap of four keeps the sensor reads inside bytes 32-39.
    const DevInfoMdvrPart& part = *reinterpret_cast<const DevInfoMdvrPart*>(device->GetDeviceInfo()->cByType);
    return part.cSensorCount < kMaxSensors ? part.cSensorCount : kMaxSensors;
}

void BuildStatus(const GpsBlock& gps, const CDevBase* device, StatusTexts& out)
{
    static const int kWord1BitTextIds[5] = {63001, 63002, 63000, 63003, 63004};
    static const int kWord1LevelTextIds[7] = {63032, 63017, 63018, 63019, 63020, 63015, 63026};
    const uint32_t w1 = Word1(gps), w2 = Word2(gps), w3 = Word3(gps);
    const int32_t parked = ParkedSeconds(gps);
    const bool mdvr = device->GetType() == 1;

    // Bits 0 and 7 are inverted compared with the others: the alarm is raised when the bit is
    // clear.
    if (!Bit(w1, 0))
        out.AlarmUnlessShielded(T(63008), 45);
    if (!Bit(w1, 1))
        out.Status(T(62007));
    else if (Bit(w1, 13) && parked > kParkedLongSeconds)
        out.Status(T(19992));
    else
        out.Status(T(62006));
    // At most one of these three is reported, and bit 13 wins. Bits 14 and 16 share alarm type 11,
    // so one shield covers both.
    if (Bit(w1, 13))
        out.Status(T(63024) + FormatParkedTime(parked));
    else if (Bit(w1, 14))
        out.AlarmUnlessShielded(T(63025), 11);
    else if (Bit(w1, 16))
        out.AlarmUnlessShielded(T(63035), 11);
    for (int i = 0; i < 5; ++i) {
        if (Bit(w1, 2 + i))
            out.Status(T(kWord1BitTextIds[i]));
    }
    if (!Bit(w1, 7))
        out.AlarmUnlessShielded(T(63011), 18);
    AddDisks(out, gps, device);
    // Bits 10-12 hold a level of 0 to 7. Zero is an alarm that cannot be shielded; the rest index
    // the table from 1, so level 5 reads entry 4, text 63020.
    const int level = (w1 >> 10) & 7;
    if (level == 0)
        out.Alarm(T(63027));
    else
        out.Status(T(kWord1LevelTextIds[level - 1]));

    // In each group of word 2 bits below, only the first match is reported. The order of the tests
    // therefore sets the priority: bit 9 beats 8, and 11 beats 10.
    if (Bit(w2, 0))
        out.Alarm(T(31035));
    else if (Bit(w2, 1))
        out.Alarm(T(31036));
    static const int kWord2TextIds[4] = {31029, 31031, 31030, 31032};
    for (int i = 0; i < 4; ++i) {
        if (Bit(w2, 2 + i)) {
            out.Alarm(T(kWord2TextIds[i]));
            break;
        }
    }
    if (Bit(w2, 6))
        out.Alarm(T(31033));
    else if (Bit(w2, 7))
        out.Alarm(T(31034));
    if (Bit(w2, 9))
        out.Alarm(T(31042));
    else if (Bit(w2, 8))
        out.Alarm(T(31041));
    if (Bit(w2, 11))
        out.Alarm(T(31044));
    else if (Bit(w2, 10))
        out.Alarm(T(31043));

    if (mdvr) {
        const int sensors = SensorCount(device);
        if (sensors > 0) {
            CString item;
            for (int i = 0; i < sensors; ++i) {
                CString value;
                // Sensor values are signed tenths, two bytes each from offset 32: a raw 253 shows
                // as 25.3, and -5 as -0.5.
                value.Format(L"%0.1f", ReadI16(gps, 32 + 2 * i) / 10.0);
                item += device->GetSensorName(i) + L":" + value + L" ";
            }
            out.Status(item);
        }
        static const int kWord2SensorTextIds[3] = {31045, 31046, 31047};
        for (int i = 0; i < 3; ++i) {
            // These three bits are independent, so several can be reported at once, unlike the
            // pair after them.
            if (Bit(w2, 12 + i))
                out.Alarm(T(kWord2SensorTextIds[i]));
        }
        if (Bit(w2, 16))
            out.Alarm(T(31049));
        else if (Bit(w2, 15))
            out.Alarm(T(31048));
    }

    std::vector<CString> inputs;
    const int ioCount = device->GetIoCount();
    for (int i = 0; i < ioCount && i < 16; ++i) {
        // Inputs 0-7 are bits 20-27 of word 1 and inputs 8-15 the same bits of word 3; input 10 is
        // bit 22 of word 3. The limit of 16 keeps the index within those bits.
        if (Bit(i < 8 ? w1 : w3, 20 + i % 8))
            inputs.push_back(device->GetIoName(i));
    }
    if (!inputs.empty())
        out.Extra(JoinedNames(31077, inputs));
    const int channels = device->GetChannelCount() < kMaxStatusChannels ? device->GetChannelCount()
                                                                        : kMaxStatusChannels;
    for (int row = 0; row < 2; ++row) {
        std::vector<CString> names;
        for (int i = 0; i < channels; ++i) {
            // Row 0 uses bits 0-7 and row 1 bits 8-15, so channel 3 of row 1 is bit 11.
            if (Bit(w3, row * 8 + i))
                names.push_back(device->GetChannelName(i));
        }
        if (!names.empty())
            out.Extra(JoinedNames(row == 0 ? 39814 : 39816, names));
    }
    // The fee item counts as an alarm, so it alone is enough for ClassifyVehicleMapIcon to return
    // 3.
    const CString fee = BuildFeeStateText(device);
    if (!fee.IsEmpty())
        out.Alarm(fee);
}
}

CString BuildFeeStateText(const CDevBase* device)
{
    if (CDevTreeHost::Get().HasFeature(FeatureBit::kStandardEdition))
        return CString();
    int state = 0, value = 0;
    device->GetServiceInfo(state, value);
    if (state != DEV_SERVICE_EXPIRED && state != DEV_SERVICE_ENDING)
        return CString();
    CString text;
    // The sign of the value is dropped: -5 and 5 both print 5. The temporary strings live until
    // Format returns, so their pointers stay valid.
    text.Format(L"%s%d%s", T(state == DEV_SERVICE_EXPIRED ? 10082 : 10085).GetString(), abs(value),
                T(68029).GetString());
    return text;
}

void BuildVehicleStatusText(const GpsBlock& gps, const CDevBase* device, CString& status, CString& alarm,
                            CString& extra)
{
    StatusTexts out{status, alarm, extra};
    BuildStatus(gps, device, out);
}

int ClassifyVehicleState(const GpsBlock& gps, int noAlarm)
{
    // Tested first, so an alarm hides a long parking time.
    if (noAlarm == 0)
        return 3;
    const uint32_t w1 = Word1(gps);
    if (Bit(w1, 1) && Bit(w1, 13) && ParkedSeconds(gps) > kParkedLongSeconds)
        return 4;
    return 1;
}

int ClassifyVehicleRowState(const GpsBlock& gps, int noAlarm, const CDevBase* device)
{
    // Offline outranks both alarm and parked. The device must not be null here.
    if (device->GetOnline() == 0)
        return 2;
    return ClassifyVehicleState(gps, noAlarm);
}

int ClassifyVehicleMapIcon(const CDevBase* device, const GpsBlock& gps)
{
    if (!device || !device->GetOnline())
        return 1;
    CString status, alarm, extra;
    BuildVehicleStatusText(gps, device, status, alarm, extra);
    // A shielded alarm has gone to the status text by now and does not turn the icon to 3.
    if (!alarm.IsEmpty())
        return 3;
    // Status word 1: bit 13 stopped, with bit 1 parked.
    const uint32_t parkedBits = (1u << 1) | (1u << 13);
    if (!(gps.nStatus & (1u << 13)))
        return 0;
    int32_t parked = 0;
    memcpy(&parked, gps.cValues48 + 4, sizeof(parked));
    // Bits 1 and 13 with 181 seconds give 2; with 180 seconds, or with bit 1 clear, 4.
    return (gps.nStatus & parkedBits) == parkedBits && parked > kParkedLongSeconds ? 2 : 4;
}

int DescribeAlarmStatus(const GpsBlock& gps, const CDevBase* device)
{
    if (!device)
        return 0;
    CString status, alarm, extra;
    StatusTexts out{status, alarm, extra};
    // Only the disk items are built, so other alarms in the record do not affect the answer, nor
    // does a disk alarm that is shielded or forced to the status text.
    AddDisks(out, gps, device);
    return alarm.IsEmpty() ? 0 : 1;
}
