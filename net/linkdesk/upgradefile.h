#pragma once
#include <string>
#include "linkdeskrecords.h"

// What an upgrade file is, told from its first bytes and its name (see the rules in the .cpp). A
// file that cannot be opened has size 0 and is told by its name alone. False for a file of size 0
// (empty or unreadable): it is no upgrade file, whatever the rules make of its name. The name the rules
// read is the file's own name in the ANSI code page, as the device is told it.
bool IdentifyUpgradeFile(const std::wstring& path, UpgradeFileInfo& info);
