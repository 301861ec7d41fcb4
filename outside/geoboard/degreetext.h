#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// Degree and colour texts as callers hand them over: a text is taken only when all of it is one
// finite number in range, so "abc", "nan", "1e999" or latitude 95 are refused, never clamped.
bool ParseLongitude(const wchar_t* text, double& value);
bool ParseLatitude(const wchar_t* text, double& value);
// A "," list of degrees; false when it is empty or any element is bad.
bool ParseDegreeList(const wchar_t* text, bool latitude, std::vector<double>& values);
// "RRGGBB", a leading '#' allowed; an empty or null text gives `fallback`.
bool ParseColour(const wchar_t* text, uint32_t fallback, uint32_t& rgb);
// Six decimals, as the client formats positions.
std::wstring FormatDegrees(double value);
// At most `limit` characters of a caller's text; null is empty.
std::wstring BoundedText(const wchar_t* text, size_t limit);
