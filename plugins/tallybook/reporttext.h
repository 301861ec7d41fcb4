#pragma once
#include <windows.h>
#include <stddef.h>
#include "cstring.h"

// The report window's texts come from the plug-in's own language file ("[STRING]" lines of id=text),
// which the host names through REPORT_SetLangPathW: plugin/Report/<language> beside the program.

// Makes the file the one the texts are read from; false when it cannot be opened (the old one stays).
bool SetReportLanguageFile(const wchar_t* path);
// The same with a path in the ANSI code page, as older hosts pass it.
bool SetReportLanguageFileA(const char* path);

// The text of the language file for the id, empty when it has none.
CString ReportText(int id);

// A control of a dialog and the text it shows.
struct ControlText {
    int control;
    int textId;
};

// Gives each control of the table that the dialog has its text.
void ApplyControlTexts(HWND dialog, const ControlText* texts, size_t count);
template <size_t N>
void ApplyControlTexts(HWND dialog, const ControlText (&texts)[N])
{
    ApplyControlTexts(dialog, texts, N);
}
