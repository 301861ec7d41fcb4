#pragma once
#include <windows.h>
#include <stdint.h>
#include "cstring.h"
#include "reportrecords.h"

// Texts of the report rows. Texts from the platform are in the ANSI code page and are converted here,
// each read within its own field; none of them is ever used as a format.

// A text field of size bytes, up to its first zero or its end.
CString WireText(const char* field, size_t size);
// "%04d-%02d-%02d %02d:%02d:%02d" of a packed date-time (year 2000 + bits 0-5).
CString PackedTimeText(uint32_t packed);
// The same from the SYSTEMTIME fields of a transparent row.
CString RowSystemTimeText(const uint16_t* time);
CString AlarmKindText(int type);

// Operation and detail of a user-log row by family; passwords and session numbers are shown as a
// fixed row of asterisks.
void UserLogLoginText(const UserLogRecord& row, CString& operation, CString& detail);
void UserLogControlText(const UserLogRecord& row, CString& operation, CString& detail);
void UserLogMediaText(const UserLogRecord& row, CString& operation, CString& detail);
void UserLogText(const UserLogRecord& row, CString& operation, CString& detail);

// The data length of a transparent row as far as it may be read: at most REPORT_MAX_ROW_DATA.
uint32_t TransparentDataLength(const TransparentDataRecord& head);
// Each byte as "%02X ", joined.
CString HexBytesText(const uint8_t* data, uint32_t length);
// The data of a voltage row as text, within length.
CString VoltageText(const uint8_t* data, uint32_t length);

// Pages of 21 rows for a total: rounded up.
int ReportPageCount(uint32_t total);
// The template with each "%s" replaced by the next value, in order; the values are never read as
// templates themselves.
CString FillTemplate(LPCWSTR pattern, std::initializer_list<CString> values);
