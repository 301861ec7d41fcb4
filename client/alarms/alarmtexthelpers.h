#pragma once
#include <windows.h>
#include "cstring.h"
// EscapeHtmlText, for the values of popup HTML.
#include "uiformat.h"

// Small text builders shared by the alarm, status and popup texts.

// Appends the separator to a non-empty text unless the text already ends with it.
void AppendSeparatorOnce(CString& text, wchar_t separator);
// Appends a non-empty addition after AppendSeparatorOnce.
void AppendWithSeparator(CString& text, const CString& addition, wchar_t separator);
// The accumulated text unchanged for an empty value, else accumulated [","] label ":" value.
CString JoinLabeledText(const CString& accumulated, int labelTextId, const CString& value);
// "%02d:%02d:%02d" of hours, minutes and seconds.
CString FormatSeconds(int seconds);
// "<br/>" after the first comma found beyond each run of 40 characters.
CString InsertLineBreaks(const CString& text);
// "<span class ='b'>" label ":" "</span>" value "<br/>"; the caller escapes the value.
void AppendHtmlLine(CString& html, const CString& label, const CString& value);
// A text field of a record, read up to its first NUL and never past `width` bytes (ANSI).
CString ReadRecordText(const char* field, size_t width);
