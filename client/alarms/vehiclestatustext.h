#pragma once
#include "cstring.h"
#include "linkdeskrecords.h"

class CDevBase;

// Appends a vehicle's status description to three texts: normal states to `status`, alarm states to
// `alarm` (unless the user shielded their alarm type), inputs and channels to `extra`. Reads the
// language, the shield set and feature bit 0 at each call.
void BuildVehicleStatusText(const GpsBlock& gps, const CDevBase* device, CString& status, CString& alarm,
                            CString& extra);
// The fee-state item alone (empty with feature bit 0, or without a fee state of kind 256 or 16).
CString BuildFeeStateText(const CDevBase* device);

// 3 when noAlarm is 0; 4 when parked (status bits 1 and 13) for more than 180 s; else 1.
int ClassifyVehicleState(const GpsBlock& gps, int noAlarm);
// 2 for an offline device, else ClassifyVehicleState.
int ClassifyVehicleRowState(const GpsBlock& gps, int noAlarm, const CDevBase* device);
// The map icon state of a vehicle: 1 offline (or no device), 3 alarm, 0 moving, 2 parked (status bits
// 1 and 13) for more than 180 s, 4 stopped.
int ClassifyVehicleMapIcon(const CDevBase* device, const GpsBlock& gps);

// 1 when the disk part of the status description gives this device an alarm text, else 0. The device
// model asks it (SetDescribeAlarmStatusFunction); InstallAlarmTexts installs it, and the map's vehicle
// texts (CAlarmMapTexts, whose unit defines InstallAlarmTexts so that these texts do not depend on it).
int DescribeAlarmStatus(const GpsBlock& gps, const CDevBase* device);
void InstallAlarmTexts();
