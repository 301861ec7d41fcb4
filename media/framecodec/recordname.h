#pragma once
#include <windows.h>
#include "framecodec.h"

// Record-file names: "XXXXXXXX-yymmdd-hhmmss-hhmmss-200T0C00.grec", 43 characters.
// 0 and 44 bytes (name and zero) written; 1 and nothing written when a field would not fit its digits.
int MakeRecordName(const SYSTEMTIME& start, int channel, int recordType, char* out);
// The 43-character wildcard pattern and a zero.
void MakeRecordFindPattern(char* out);
// 0 and out filled when the path ends in a record-file name; else 1 and out untouched.
int ParseRecordName(const char* path, RecFileInfo& out);
