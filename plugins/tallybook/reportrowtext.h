#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include "cstring.h"
#include "linkdeskrecords.h"
#include "reportrecords.h"

// Texts of the report rows. Texts from the platform (the rows' texts, and the device records' names and
// numbers) are UTF-8 in a session whose platform says so, else in the ANSI code page, and are converted
// here, each read within its own field; none of them is ever used as a format.

// How the platform's texts are encoded from now on, as the host says (the session's application
// information); process-wide, any thread may read it.
void SetWireTextUtf8(bool utf8);
bool IsWireTextUtf8();
// A text field of size bytes, up to its first zero or its end, in the platform's encoding.
CString WireText(const char* field, size_t size);
// The same always in the ANSI code page: texts that are not the devices' (the platform's user names).
CString AnsiText(const char* field, size_t size);
// The device's name as the device tree shows it. In a UTF-8 session a long name is the name field's
// first 31 bytes continued in the extension field; otherwise the name field.
CString DeviceNameText(const GPSDevInfo& device);
// A device number as the platform's bytes for a query's 32-byte slot: at most 31 of them, whole letters.
std::string WireIdno(const CString& text);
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
