#pragma once
#include <windows.h>
#include "cstring.h"

// Where the external record player is installed and how it is started.
//
// The player's uninstall entry under HKEY_LOCAL_MACHINE (its installer writes the install folder as
// "Inno Setup: App Path"), and the program names tried in that folder, then in ours.
extern const wchar_t kRecordPlayerUninstallKey[];
extern const wchar_t* const kRecordPlayerNames[];
extern const int kRecordPlayerNameCount;

// The install folder the uninstall entry names, read bounded and always terminated; empty when the
// entry or its value is missing or not text.
CString ReadRecordPlayerFolder();
// The first player program that exists: in the entry's folder, else in `programFolder` (ending with a
// backslash); empty when there is none.
CString FindRecordPlayer(LPCWSTR programFolder);
// The player's command line for a file: the program and the file, each quoted, so that a path with
// blanks stays one argument and nothing in it is read as another.
CString MakePlayerCommandLine(LPCWSTR player, LPCWSTR file);
// Pictures the shell may open: .jpg, .jpeg, .bmp, .png and .gif (any case); nothing else is run.
bool IsOpenablePicture(LPCWSTR path);
