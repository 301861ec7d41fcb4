#pragma once
#include "cstring.h"
#include "linkdeskrecords.h"

class CDevBase;

// The HTML of a vehicle's map popup; every value is escaped. The event list passes 0 for the last three.
CString BuildVehiclePopupHtml(const GpsBlock& gps, const CDevBase* device, int distanceMode, double distance,
                              int mileageOnly);
// The monitored-vehicle list's short extra text (driver, mileage, fuel) of a type 1 device; else empty.
CString BuildVehicleExtraText(const CDevBase* device, const GpsBlock& gps);
