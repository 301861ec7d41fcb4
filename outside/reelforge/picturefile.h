#pragma once
#include <string>
#include "h264decoder.h"

// Writes a picture as a 24-bit bottom-up BMP; false when the file cannot be written.
bool SaveBgrAsBmp(const BgrPicture& picture, const std::wstring& path);
// Writes a picture as JPEG through GDI+ (started and stopped around the call).
bool SaveBgrAsJpeg(const BgrPicture& picture, const std::wstring& path);
