#pragma once
#include <string>

// The version an upgrade file shows, from its name and kind (1 MDVR, 3 DVR): a DVR name of 16
// characters whose model digits fit reads as its build date and time and the model; any other name
// as it stands.
std::wstring UpgradeVersionText(const std::string& name, int kind);
