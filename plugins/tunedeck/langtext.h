#pragma once
#include <windows.h>
#include <string>

// The panel's texts from the language file: lines of key=text, read afresh on every lookup. A numeric
// key is a control id, a dialog id (the dialog's title) or a text id; keys beginning with "Ok" and
// "Cancel" name the OK and Cancel buttons. Texts are in the ANSI code page.

// Size of a page title buffer; a title is cut to 31 bytes.
const int kLangTitleSize = 32;

// Gives every control of the dialog that the file names its text; the line keyed by the dialog's own
// id goes into title (when given), not into the window's caption. Uses the application's language path.
void TranslateDialog(HWND dialog, int dialogId, char* title);
// The same with the file named.
void TranslateDialogFrom(const wchar_t* path, HWND dialog, int dialogId, char* title, UINT codePage = CP_ACP);

// The file's text for id, else the string table's (empty when neither has one).
std::string GetLangText(const wchar_t* path, int id, UINT codePage = CP_ACP);
// GetLangText with the application's language path.
std::string GetLangText(int id);
// The application's language file's text for id, else the string table's, in UTF-16 (a table text
// keeps its characters whatever the ANSI code page holds).
std::wstring LangTextW(int id);
// The string table's text for id in the code page, or empty.
std::string LoadTableText(int id, UINT codePage = CP_ACP);

// Copies text into a buffer of size bytes, cut so that no double-byte character of the code page is
// split, and terminated.
void CopyCutText(char* destination, size_t size, const char* text, UINT codePage = CP_ACP);

// An ANSI text of the code page in UTF-16.
std::wstring WideText(const std::string& text, UINT codePage = CP_ACP);
// The string table's text for id, whatever the ANSI code page holds, or empty.
std::wstring LoadTableTextW(int id);
