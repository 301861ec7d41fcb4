/*
 * Turns a GPS record and its device into text for the user: an HTML popup whose lines depend on
 * the device type, and a shorter labelled text for type 1. BuildVehiclePopupHtml picks a builder
 * by type, and the builder appends its lines to one string in display order. Plain values go
 * through AddLine, which escapes them; values that already hold markup go through AddHtmlLine and
 * must be escaped by the caller. The state and fee wording comes from BuildVehicleStatusText and
 * BuildFeeStateText.
 */
#include "alarms/vehiclepopuptext.h"
#include "alarms/alarmtexthelpers.h"
#include "devices/devbase.h"
#include "devices/devmdvr.h"
#include "devices/devmobile.h"
#include "devices/devtreehost.h"
#include "core/langtext.h"
#include "uiformat.h"
#include "alarms/vehiclestatustext.h"

namespace {
CString T(int textId) { return LangText(textId); }
// The line of the position's time: "Time" (16112 is the tour setup's "Stream").
const int kTimeTextId = 16111;

// Every value comes from devices, servers or the address service: escaped before it joins the HTML.
void AddLine(CString& html, int labelTextId, const CString& value)
{
    AppendHtmlLine(html, EscapeHtmlText(T(labelTextId)), EscapeHtmlText(value));
}

// The same with a value that is HTML already (its parts escaped).
void AddHtmlLine(CString& html, int labelTextId, const CString& valueHtml)
{
    AppendHtmlLine(html, EscapeHtmlText(T(labelTextId)), valueHtml);
}

CString RedFont(const CString& html) { return L"<font color=#ff0000>" + html + L"</font>"; }

CString GpsTime(const GpsBlock& gps) { return FormatSystemTime(UnpackDateTime(gps.nValue0)); }

// The extended text of the device record: the company of a recorder; the others keep none here.
CString LongText(const CDevBase* device)
{
    if (const CDevMDVR* mdvr = dynamic_cast<const CDevMDVR*>(device))
        return mdvr->GetLongInfoText();
    return CString();
}

CString AddressOrPosition(const GpsBlock& gps, const CDevBase* device, int distanceMode)
{
    // The address is used only outside distance mode; when it is empty, or in distance mode, the
    // line shows the position from the GPS record.
    if (!distanceMode) {
        CString address = device->GetAddressText();
        if (!address.IsEmpty())
            return address;
    }
    return FormatGpsPosition(gps);
}

// Line 5: the driver, with the phone in parentheses.
CString DriverText(const CDevBase* device)
{
    CString driver = device->GetDriverName();
    // A phone without a driver name is dropped, so callers can test the result for empty. Name Lee
    // with phone 555 gives "Lee(555)".
    if (driver.IsEmpty())
        return driver;
    CString phone = device->GetDriverPhone();
    if (!phone.IsEmpty())
        driver += L"(" + phone + L")";
    return driver;
}

CString MileageText(const GpsBlock& gps, int distanceMode, double distance, int mileageOnly)
{
    // The passed distance counts only in distance mode without mileageOnly. It then stands before
    // the slash, with the record's own mileage after it.
    if (!distanceMode || mileageOnly)
        return FormatMileage(gps);
    return FormatDistance(distance, false) + L"/" + FormatMileage(gps);
}

bool HasFuelSensor(const CDevBase* device) { return (device->GetAbility() & 1) != 0; }
// The fuel value sits above the low 14 bits of nSpeed: 163840 >> 14 gives 10 for FormatOilValue.
CString FuelText(const GpsBlock& gps) { return FormatOilValue(gps.nSpeed >> 14); }

CString RecorderPopup(const GpsBlock& gps, const CDevBase* device, int distanceMode, double distance, int mileageOnly)
{
    CString html;
    AddLine(html, kTimeTextId, GpsTime(gps));
    // A mileage of 0 leaves the line out instead of showing a zero.
    if (gps.nMileage != 0)
        AddLine(html, 39631, MileageText(gps, distanceMode, distance, mileageOnly));
    AddLine(html, 20007, FormatGpsSpeedAndDirection(gps));
    if (HasFuelSensor(device))
        AddLine(html, 39665, FuelText(gps));
    CString driver = DriverText(device);
    if (!driver.IsEmpty())
        AddLine(html, 26019, driver);
    AddLine(html, 27109, AddressOrPosition(gps, device, distanceMode));
    CString status, alarm, extra;
    BuildVehicleStatusText(gps, device, status, alarm, extra);
    // Inputs and channels join the status before the escaping below, so a single pass covers
    // device-supplied names in both.
    AppendWithSeparator(status, extra, L',');
    AddHtmlLine(html, 27035, InsertLineBreaks(EscapeHtmlText(status)));
    // Escape first, add the font tag last: in the reverse order the tag itself would be escaped
    // and appear as text.
    if (!alarm.IsEmpty())
        AddHtmlLine(html, 26018, RedFont(InsertLineBreaks(EscapeHtmlText(alarm))));
    CString fee = BuildFeeStateText(device);
    if (!fee.IsEmpty())
        AddHtmlLine(html, 10084, RedFont(InsertLineBreaks(EscapeHtmlText(fee))));
    return html;
}

CString DvsPopup(const GpsBlock& gps, const CDevBase* device)
{
    CString html;
    AddLine(html, kTimeTextId, GpsTime(gps));
    AddLine(html, 35102, device->GetDriverName());
    AddLine(html, 39791, device->GetDriverPhone());
    // Unlike the other two popups, this one does not fall back to the position when there is no
    // address.
    AddLine(html, 27109, device->GetAddressText());
    AddLine(html, 39793, LongText(device));
    return html;
}

CString MobilePopup(const GpsBlock& gps, const CDevMoblie* device, int distanceMode)
{
    CString html;
    AddLine(html, kTimeTextId, GpsTime(gps));
    AddLine(html, 27109, AddressOrPosition(gps, device, distanceMode));
    AddLine(html, 20050, device->GetKindText1());
    AddLine(html, 20051, device->GetText19());
    AddLine(html, 20052, device->GetText16());
    AddLine(html, 20053, device->GetKindText2());
    AddLine(html, 20055, CString());
    AddLine(html, 39791, device->GetSimNumber());
    AddLine(html, 20056, device->GetExtendedText());
    AddLine(html, 39793, LongText(device));
    return html;
}
}

CString BuildVehiclePopupHtml(const GpsBlock& gps, const CDevBase* device, int distanceMode, double distance,
                              int mileageOnly)
{
    if (!device)
        return CString();
    switch (device->GetType()) {
    case 1:
        return RecorderPopup(gps, device, distanceMode, distance, mileageOnly);
    case 3:
        return DvsPopup(gps, device);
    case 2:
        // MobilePopup needs getters that the base class pointer does not offer, so the type number
        // is backed by a cast; a type 2 device of another class gets an empty popup.
        if (const CDevMoblie* mobile = dynamic_cast<const CDevMoblie*>(device))
            return MobilePopup(gps, mobile, distanceMode);
        return CString();
    default:
        return CString();
    }
}

CString BuildVehicleExtraText(const CDevBase* device, const GpsBlock& gps)
{
    if (!device || device->GetType() != 1)
        return CString();
    CString text = JoinLabeledText(CString(), 26019, DriverText(device));
    // No distance is passed in here, so the mileage is the record's own, and 0 again leaves the
    // item out.
    if (gps.nMileage != 0)
        text = JoinLabeledText(text, 39631, FormatMileage(gps));
    if (HasFuelSensor(device))
        text = JoinLabeledText(text, 39665, FuelText(gps));
    return text;
}
