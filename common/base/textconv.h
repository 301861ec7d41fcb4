#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Conversions return the units written including the terminator, as the Windows functions do,
// and 0 when the source or destination is null. Destination sizes are in destination units. A
// destination too small for the whole text takes its longest prefix of whole characters (never half
// a UTF-8 sequence, a double-byte character or a surrogate pair) and is always terminated.
int Utf8ToWide(const char* source, wchar_t* destination, int characters);
int WideToAnsi(const wchar_t* source, char* destination, int bytes);
int Utf8ToAnsi(const char* source, char* destination, int bytes);
int WideToUtf8(const wchar_t* source, char* destination, int bytes);

// Parses at most the first 19 characters as a floating-point number (0 when there is none).
double WideToDouble(const wchar_t* text);
// True when every character is '0'..'9'; an empty text is true.
bool IsAllDigits(const wchar_t* text);
// 32 upper-case hex digits of a new GUID, no separators; destination holds at least 33 characters.
void MakeGuidText(wchar_t* destination);
// Every piece between separators, empty ones included, and always the rest after the last one.
void SplitTextA(const char* text, char separator, std::vector<std::string>& list);

// Copies at most size-1 characters and always terminates (for texts that come from outside).
void CopyTextA(char* destination, size_t size, const char* source);
void CopyTextW(wchar_t* destination, size_t size, const wchar_t* source);
// Length of a text in a fixed field that may lack its terminator.
size_t BoundedLengthA(const char* field, size_t size);
