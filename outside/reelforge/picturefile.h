#pragma once
#include "h264decoder.h"

// Writes a picture as a 24-bit bottom-up BMP at an ANSI path; false when the file cannot be written.
bool SaveBgrAsBmp(const BgrPicture& picture, const char* path);
// Writes a picture as JPEG through GDI+ (started and stopped around the call).
bool SaveBgrAsJpeg(const BgrPicture& picture, const char* path);
