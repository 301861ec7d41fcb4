#pragma once
#include "video/core/intercomsettings.h"

// The connect checks, in their order: a serial port is chosen (`serialPort` > 0), then the baud rate,
// server address, port, device id, password, alias and group id are not empty. The id of the first
// control that fails, 0 when all pass.
int FindMissingPttField(int serialPort, const PttIntercomSettings& settings);
