#pragma once
#include <string>

// One folder name made from texts typed by an operator or sent by a server (a user name, a server
// address). Path separators, drive colons, wildcard and control characters become '_'; a name of dots
// alone, trailing dots and spaces and reserved device names are changed so the result always names a
// folder inside its parent. Ordinary names ("admin_192.168.1.10") come back unchanged.
std::wstring MakeSafeFolderName(const std::wstring& name);
