#pragma once
#include <windows.h>
#include <stddef.h>
#include <string>

// Device fields moved to and from a page's controls, and the pages' prompts. Texts are ANSI.

// A text field of a block and the edit that shows it; shown is what the edit got.
struct PageTextField {
    int id;
    char* field;
    size_t size;
    std::string shown;
};
// The field's text, read within the field, into its edit.
void ShowFieldText(HWND page, PageTextField& text);
// A text the operator left as shown goes back with its field's bytes as the device sent them.
void TakeFieldText(HWND page, const PageTextField& text);

// A dotted address into an IP address control; anything else leaves the control empty.
void ShowFieldAddress(HWND page, int id, const char* field, size_t size);
// The control's address into the field; an empty control leaves the field as read.
void TakeFieldAddress(HWND page, int id, char* field, size_t size);

std::string DlgItemTextA(HWND page, int id);
std::wstring WideFromAnsi(const std::string& text);
// A text of the plug-in's own string table (its fixed Chinese texts need not fit the ANSI code page).
std::wstring TableTextW(int id);
// A message box with the family's caption "提示" and an OK button.
void ShowPrompt(HWND owner, const std::wstring& text);
