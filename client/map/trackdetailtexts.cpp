/*
 * Turns one track point into the texts of a list row. BuildTrackDetailTexts looks the device up by
 * the point's number and holds the store's lock while it fills the columns, with
 * BuildTrackStateText supplying the state of a type 1 device. The alarm text has to be built
 * before GetTrackRowState, which lets it outrank a long stop. Join and AppendSensorValues put
 * commas only between pieces that have text.
 */
#include "map/trackdetailtexts.h"
#include <cstring>
#include "devices/devbase.h"
#include "devices/devrecords.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "map/mapeventlinks.h"
#include "textformat.h"
#include "map/trackpoints.h"
#include "uiformat.h"

namespace {
const int kSpeedTextId = 20007;
const int kMileageTextId = 39631;
const int kOilTextId = 39665;
const int kParkedTextId = 39634;
// The GPS block carries four sensor values, tenths, at bytes 32-39.
const int kMaxSensors = 4;
const size_t kSensorOffset = 32;
const int kLongStopSeconds = 180;

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

int SensorCount(const CDevBase& device)
{
    // The type-specific bytes of the device info are read in the DevInfoMdvrPart layout. The cap
    // keeps AppendSensorValues inside the four values of the GPS block, however many sensors the
    // device claims.
    const DevInfoMdvrPart& part = *reinterpret_cast<const DevInfoMdvrPart*>(device.GetDeviceInfo()->cByType);
    return part.cSensorCount < kMaxSensors ? part.cSensorCount : kMaxSensors;
}

void AppendSensorValues(CString& text, const CDevBase& device, const GpsBlock& gps)
{
    for (int i = 0; i < SensorCount(device); ++i) {
        int16_t tenths;
        // memcpy reads the two bytes without relying on alignment. The value is signed: 253 shows
        // as 25.3 and -55 as -5.5.
        memcpy(&tenths, reinterpret_cast<const uint8_t*>(&gps) + kSensorOffset + 2 * i, sizeof tenths);
        CString value;
        value.Format(L"%0.1f", tenths / 10.0);
        if (!text.IsEmpty())
            text += L",";
        text += device.GetSensorName(i) + L":" + value;
    }
}

void Join(CString& text, const CString& part)
{
    if (part.IsEmpty())
        return;
    if (!text.IsEmpty())
        text += L",";
    text += part;
}
}  // namespace

CString BuildTrackStateText(const TrackPointRecord& point, const CDevBase& device, const CString& mileageText)
{
    const GpsBlock& gps = point.gps;
    CString text;
    const CString speed = FormatGpsSpeedAndDirection(gps);
    if (!speed.IsEmpty())
        Join(text, LangText(kSpeedTextId) + L":" + speed);
    if (IsGpsFixValid(gps))
        Join(text, LangText(kMileageTextId) + L":" + mileageText);
    AppendSensorValues(text, device, gps);
    // Ability bit 0 decides whether oil is shown. The value sits in nSpeed from bit 14 up, so the
    // shift removes the lower bits.
    if (device.GetAbility() & 1)
        Join(text, LangText(kOilTextId) + L":" + FormatOilValue(gps.nSpeed >> 14));
    const uint32_t status = gps.nStatus;
    // Bits 8 and 9 form one number from 0 to 3. A status of 0x2180 has bits 7 and 13 set, level 1
    // and bit 14 clear, so the parked time is added; 0x6180 also sets bit 14 and leaves it out.
    const uint32_t level = (status >> 8) & 3;
    if (Bit(status, 7) && (level == 1 || level == 3) && !Bit(status, 14) && Bit(status, 13))
        Join(text, FormatLanguageText(LangText(kParkedTextId), {GetTrackParkedSeconds(point)}));
    return text;
}

LPCWSTR GetTrackRowState(const GpsBlock& gps, const CString& alarmText)
{
    if (!alarmText.IsEmpty())
        return L"Warning";
    int32_t parked;
    // The parked seconds are bytes 4 to 7 of cValues48. With bits 1 and 13 set, 180 still gives
    // "Online" and 181 gives "ConfirmedWarning".
    memcpy(&parked, gps.cValues48 + 4, sizeof parked);
    if (Bit(gps.nStatus, 1) && Bit(gps.nStatus, 13) && parked > kLongStopSeconds)
        return L"ConfirmedWarning";
    return L"Online";
}

void BuildTrackDetailTexts(int index, const TrackPointRecord* point, const CString& mileageText, TrackDetailTexts& out)
{
    // Emptied before anything else, so a row without a point or device cannot show texts left from
    // an earlier use of the same struct.
    for (CString& text : out.texts)
        text.Empty();
    if (!point)
        return;
    CDevStore& store = CDevStore::GetInstance();
    // The lock is released by hand: a return added before Unlock would leave the store locked. The
    // device pointer is used only while it is held.
    store.Lock();
    CDevBase* device = store.FindByIdno(GetTrackDeviceNumber(*point).GetString());
    if (device) {
        const GpsBlock& gps = point->gps;
        // The visible number counts from 1 while the index column keeps the plain index: index 0
        // gives "1" here and "0" there.
        out.texts[0].Format(L"%d", index + 1);
        out.texts[1] = FormatSystemTime(UnpackDateTime(gps.nValue0));
        out.texts[2] = FormatGpsPosition(gps);
        if (device->GetType() == 1)
            out.texts[3] = BuildTrackStateText(*point, *device, mileageText);
        CString status, alarm, extra;
        CMapVehicleTexts::Get().BuildVehicleStatusText(gps, device, status, alarm, extra);
        out.texts[4] = status;
        // Status and extra share one column; the comma appears only when both have text.
        Join(out.texts[4], extra);
        out.texts[5] = alarm;
        out.texts[TrackDetailTexts::kIndexColumn].Format(L"%d", index);
        out.texts[TrackDetailTexts::kStateColumn] = GetTrackRowState(gps, alarm);
    }
    store.Unlock();
}
