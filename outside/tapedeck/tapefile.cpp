/*
 * Writes the head of a recording file in memory, names such files and reads them back. A file is
 * one fixed head followed by frames, each a frame head and its data. ReadTapeFile loads all
 * frames, while ScanTapeFile steps over their data to find just the stamps and the size. Both
 * refuse a wrong head, but treat a damaged or incomplete frame as the end of the recording.
 */
#include "tapefile.h"
#include <cstring>
#include <cwchar>

void MakeTapeFileHead(TapeFileHead& head, const wchar_t* devIdno, int devId, int channel, int recordKind,
                      const SYSTEMTIME& start)
{
    // Zeroing first also terminates the device number, of which at most 63 characters are copied.
    memset(&head, 0, sizeof(head));
    // Eight bytes are the seven characters and their terminating zero; both readers compare all
    // eight.
    memcpy(head.szMagic, "TDREC01", 8);
    head.dwHeadBytes = sizeof(TapeFileHead);
    head.nDevId = devId;
    head.nChannel = channel;
    head.nRecordKind = recordKind;
    head.stStart = start;
    if (devIdno)
        wcsncpy(head.szDevIdno, devIdno, 63);
}

namespace {
bool ReadExact(HANDLE file, void* buffer, DWORD bytes)
{
    DWORD done = 0;
    while (bytes > 0) {
        DWORD got = 0;
        // ReadFile may deliver less than asked, hence the loop. Success with zero bytes means the
        // end of the file, and without that test the loop would never finish.
        if (!ReadFile(file, static_cast<char*>(buffer) + done, bytes, &got, nullptr) || got == 0)
            return false;
        done += got;
        bytes -= got;
    }
    return true;
}
}

// True means that the head was valid, even when no frame follows. Frames read before a broken one
// are kept. Sharing for writing lets a file be read while its recorder still has it open.
bool ReadTapeFile(const std::wstring& path, TapeFileHead& head, std::vector<TapeFrame>& frames)
{
    frames.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = ReadExact(file, &head, sizeof(head)) && memcmp(head.szMagic, "TDREC01", 8) == 0 &&
              head.dwHeadBytes == sizeof(TapeFileHead);
    if (ok) {
        head.szDevIdno[63] = 0;
        for (;;) {
            TapeFrameHead frame;
            // The length is checked before it sizes the buffer, so a damaged value can't cause a
            // huge allocation.
            if (!ReadExact(file, &frame, sizeof(frame)) || frame.dwMagic != kTapeFrameMagic ||
                frame.dwLength > kTapeMaxFrameBytes)
                break;
            TapeFrame out;
            out.nFrameType = frame.nFrameType;
            out.dwStampLow = frame.dwStampLow;
            out.dwStampHigh = frame.dwStampHigh;
            out.data.resize(frame.dwLength);
            if (frame.dwLength > 0 && !ReadExact(file, &out.data[0], frame.dwLength))
                break;
            frames.push_back(std::move(out));
        }
    }
    CloseHandle(file);
    return ok;
}

// Channels count from 0 but are named from 1: channel 0, kind 1, started 2024-03-05 14:07:09,
// gives "20240305-140709-CH01-1.tdrec", and attempt 2 ends in "-1_2.tdrec".
std::wstring MakeTapeFileName(const SYSTEMTIME& start, int channel, int recordKind, int attempt)
{
    wchar_t name[80];
    if (attempt > 0)
        _snwprintf(name, 80, L"%04u%02u%02u-%02u%02u%02u-CH%02d-%d_%d.tdrec", start.wYear, start.wMonth, start.wDay,
                   start.wHour, start.wMinute, start.wSecond, channel + 1, recordKind, attempt);
    else
        _snwprintf(name, 80, L"%04u%02u%02u-%02u%02u%02u-CH%02d-%d.tdrec", start.wYear, start.wMonth, start.wDay,
                   start.wHour, start.wMinute, start.wSecond, channel + 1, recordKind);
    // _snwprintf leaves out the terminator when the text fills the buffer.
    name[79] = 0;
    return name;
}

bool ScanTapeFile(const std::wstring& path, TapeFileHead& head, uint64_t& firstStamp, uint64_t& lastStamp,
                  uint64_t& size)
{
    firstStamp = lastStamp = size = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    bool ok = GetFileSizeEx(file, &length) && ReadExact(file, &head, sizeof(head)) &&
              memcmp(head.szMagic, "TDREC01", 8) == 0 && head.dwHeadBytes == sizeof(TapeFileHead);
    if (ok) {
        size = static_cast<uint64_t>(length.QuadPart);
        head.szDevIdno[63] = 0;
        uint64_t at = sizeof(head);
        for (;;) {
            TapeFrameHead frame;
            // The frame must fit in the size taken at opening. The data is never read here, and
            // seeking past the end succeeds, so only this sum reveals a cut-off last frame.
            if (!ReadExact(file, &frame, sizeof(frame)) || frame.dwMagic != kTapeFrameMagic ||
                frame.dwLength > kTapeMaxFrameBytes || at + sizeof(frame) + frame.dwLength > size)
                break;
            // The high half counts in units of 2^32: low 5 and high 1 give 4294967301.
            const uint64_t stamp = frame.dwStampLow | static_cast<uint64_t>(frame.dwStampHigh) << 32;
            // Zero means no stamp, so such frames are passed over; if no frame has one, both
            // results stay 0. The last stamp is the last in file order, not the greatest.
            if (stamp) {
                if (!firstStamp)
                    firstStamp = stamp;
                lastStamp = stamp;
            }
            at += sizeof(frame) + frame.dwLength;
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(at);
            if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN))
                break;
        }
    }
    CloseHandle(file);
    return ok;
}
