#pragma once
// The record file tapedeck writes for one live channel: a file head, then one frame record per frame
// as the recorder handed it over (the stream header first when there was one), each a frame head and
// the frame's bytes. Little-endian, packed. Files end in ".tdrec" and live in a folder per device
// below the login's recording folder.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// 168 bytes at the start of the file.
struct TapeFileHead {
    char szMagic[8];       // "TDREC01" and a zero
    uint32_t dwHeadBytes;  // sizeof(TapeFileHead)
    int32_t nDevId;
    int32_t nChannel;       // from 0
    int32_t nRecordKind;    // 0 operator, 1 alarm linkage
    SYSTEMTIME stStart;     // local time the file was opened
    wchar_t szDevIdno[64];  // device number text, zero-terminated
};
static_assert(sizeof(TapeFileHead) == 168, "168-byte record file head");

// 20 bytes in front of each frame's bytes.
struct TapeFrameHead {
    uint32_t dwMagic;    // kTapeFrameMagic
    int32_t nFrameType;  // as the stream gave it: 1 stream header, 0x63643000 key frame, ...
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
    uint32_t dwLength;  // bytes that follow
};
static_assert(sizeof(TapeFrameHead) == 20, "20-byte frame head");
#pragma pack(pop)

constexpr uint32_t kTapeFrameMagic = 0x52464454u;   // "TDFR"
constexpr uint32_t kTapeMaxFrameBytes = 16u << 20;  // one frame never exceeds this

struct TapeFrame {
    int32_t nFrameType;
    uint32_t dwStampLow;
    uint32_t dwStampHigh;
    std::string data;
};

// Fills a head for a new file.
void MakeTapeFileHead(TapeFileHead& head, const wchar_t* devIdno, int devId, int channel, int recordKind,
                      const SYSTEMTIME& start);
// Reads a whole record file. False when the file cannot be opened or its head is not ours; a frame
// cut short at the end (a recording that was still being written) ends the list without failing.
bool ReadTapeFile(const std::wstring& path, TapeFileHead& head, std::vector<TapeFrame>& frames);
// The head, the stamps of the first and last frames that carry one (0 when none) and the size of a
// record file, walking the frame heads only; a frame cut short at the end ends the walk.
bool ScanTapeFile(const std::wstring& path, TapeFileHead& head, uint64_t& firstStamp, uint64_t& lastStamp,
                  uint64_t& size);
// "YYYYMMDD-HHMMSS-CHnn-k.tdrec" (channel from 1, record kind k) for a start time.
std::wstring MakeTapeFileName(const SYSTEMTIME& start, int channel, int recordKind, int attempt);
