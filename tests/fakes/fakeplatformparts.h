#pragma once
// What the fake platform's service files share: field readers, the log's request names, the message
// centre's command numbers and answers. Only the fake platform's own sources include it.
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include "fakefleet.h"
#include "fakewire.h"

namespace FakePlatformParts {
inline std::wstring WideOfUtf8(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(
        static_cast<size_t>(std::max(0, MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                            &wide[0], static_cast<int>(wide.size())))));
    return wide;
}

// The options' paths are UTF-8 (the build's paths and the program's wide command line give them so):
// files open through the wide calls, wherever the checkout lies.
inline FILE* OpenUtf8(const std::string& path, const wchar_t* mode) { return _wfopen(WideOfUtf8(path).c_str(), mode); }

inline std::string Numbers(uint8_t type, uint16_t command)
{
    return "(" + std::to_string(type) + "/" + std::to_string(command) + ")";
}

inline uint32_t PackedNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// A little-endian 32-bit float of a block.
inline float FloatAt(const std::string& bytes, size_t offset)
{
    const uint32_t bits = FakeWire::GetU32(bytes, offset);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

inline std::string FieldText(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

inline std::string Degrees(int32_t millionths)
{
    char text[32];
    snprintf(text, sizeof text, "%.6f", millionths / 1e6);
    return text;
}

inline int32_t GetI32(const std::string& bytes, size_t at) { return static_cast<int32_t>(FakeWire::GetU32(bytes, at)); }

// The record of `size` bytes after the header of a message-centre request; empty when the request
// is shorter.
inline std::string McRecord(const std::string& datagram, size_t size)
{
    return datagram.size() < 48 + size ? std::string() : datagram.substr(48, size);
}

// Alarm starts the ticker and the bursts raise, each with what its type carries. Their ends are the
// type + 50; the one-shot position alarms (35, 36, 38) have none.
const int16_t kTickAlarms[] = {1, 2, 3, 4, 5, 9, 11, 12, 14, 15, 18, 19, 27, 35, 36, 38, 49};
inline bool HasAlarmEnd(int16_t type) { return type != 35 && type != 36 && type != 38; }
// The message centre's camera requests (type 2).
const uint16_t kPtzCommand = 9;
const uint16_t kColorCommand = 50;
// The operator's map start view (type 6) and a device's fixed position (type 2).
const uint16_t kStartViewCommand = 34;
// The user's alarm shield: u32 count, then count u32 alarm types.
const uint16_t kAlarmShieldCommand = 1;
const uint16_t kFixedPositionCommand = 56;
// The answer to a record the platform cannot take ("some values are missing or wrong").
const uint8_t kBadValues = 3;
// The fleet's clock per round of a ticker turned by hand.
const uint32_t kHandTickMs = 3000;
const int32_t kStartZoom = 11;
// The transparent configuration channel: device id [32], value (the mode), the 1028-byte block, in
// a body of 1068 bytes (four more than its fields).
const uint16_t kTransparentCommand = 46;
const size_t kTransparentBody = 1068;
const uint8_t kUnknownDevice = 1, kDeviceOffline = 23;
const uint32_t kRebootOfflineMs = 300, kRebootOnlineMs = 4000;
}  // namespace FakePlatformParts
