#pragma once
#include <cstdint>

#pragma pack(push, 1)
// The application information the server delivers after login: 328 bytes, texts NUL-terminated in
// the ANSI code page (not always terminated within their field: read them bounded).
struct AppInfoRecord {
    uint32_t dwClientVersion;  // 0: the server's client version, compared with upgrade.ini
    uint32_t dwWebPort;        // 4
    char szWebServer[128];     // 8: empty means the login server
    char szWebSubPath[32];     // 136: appended to the web root
    char szReleaseNotes[128];  // 168: page of the release notes
    uint8_t bCharSet;          // 296: 1 asks for the extended device list; device texts are UTF-8
    uint8_t reserved[31];      // 297: kept as received
};
#pragma pack(pop)
static_assert(sizeof(AppInfoRecord) == 328, "328-byte application information");
