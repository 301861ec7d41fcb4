#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "fakefleet.h"

// The recordings the fake platform holds: per vehicle and channel, for each of the last 7 days of its
// clock, made from a seed of (vehicle, channel, day) so every run and every test sees the same files.
// Normal files of 10 to 30 minutes with gaps, alarm files of 1 to 5 minutes, a picture every hour
// (on the device also most quarter hours), one device log a day; vehicles of type 1 also hold files of several channels on the device.
// One vehicle (kMidnightVehicle, the first of the tree's first group) ends every day on its first
// channel with a normal recording that runs over midnight, 23:50:00 to 00:10:00 of the next day (start
// 85800, end 600: listed on the day it starts), which begins with one from 00:00:00 to 00:10:00; its
// second channel ends the day with one from 23:50:00 to 23:59:59. Their other normal files end first.
// A file's media is the clip's access units looped at 25 a second with continuous microsecond stamps
// from the file's start; its size is the byte size of the served file (see MediaBytes).
class CFakeRecordings {
public:
    struct File {
        std::string name;  // the path the source names it by
        int channel;       // from 0; 98 for a file of several channels
        uint32_t mask;     // the channels of a file of several channels
        uint32_t start;    // second of the day
        uint32_t end;
        int type;      // 0 normal, 1 alarm
        int fileKind;  // 2 recording, 1 picture, 4 device log
        uint32_t size;
    };
    struct Frame {
        bool key;
        uint64_t stamp;  // microseconds
        const std::string* bytes;
    };

    CFakeRecordings();
    // The clip the files play (Annex B H.264); without one a file's media is empty.
    void SetClip(const std::string& annexB);
    // A key frame every `ms` of a file (counted from its start, on a key frame of the clip): a
    // recorder's usual 1000, or 10000 for a long group of pictures; 0: every key frame of the clip.
    // The clip's other key frames then go as ordinary pictures.
    void SetKeyFrameMs(uint32_t ms) { m_nKeyEvery = ms * 1000 / kFrameUs; }
    // "Today" for the 7 days held; year 0: the local clock's date.
    void SetToday(int year, int month, int day);
    void GetToday(int& year, int& month, int& day) const;

    // The files of the vehicle on that day, sorted by start: as the device holds them (".mdv" names)
    // or as the storage and download servers do (".grec" names). None outside the last 7 days.
    std::vector<File> Files(const CFakeFleet::Vehicle& vehicle, int year, int month, int day, bool onDevice) const;
    // Files of one kind filtered as a search asks: channel and record type -1 for all; files whose
    // span overlaps [begin, end] (pictures: whose time lies in it).
    std::vector<File> Search(const CFakeFleet::Vehicle& vehicle, int year, int month, int day, bool onDevice,
                             int fileKind, int channel, int recordType, uint32_t begin, uint32_t end) const;
    // The file of that name (any day held); false when there is none.
    bool FindFile(const CFakeFleet::Vehicle& vehicle, const std::string& name, File& file, int& year, int& month,
                  int& day) const;

    // The seconds a file lasts: an end below its start runs into the next day.
    static uint32_t Span(const File& file)
    {
        return file.end >= file.start ? file.end - file.start : file.end + 86400 - file.start;
    }
    // The vehicle (device number text) and channel that hold the recording over midnight.
    static constexpr const char* kMidnightVehicle = "10020";
    static const int kMidnightChannel = 0;
    static const uint32_t kMidnightStart = 85800;
    static const uint32_t kMidnightEnd = 600;

    // The frames of a file of `seconds` from its start stamp, from frame `first` on.
    size_t FrameCount(uint32_t seconds) const;
    Frame FrameAt(uint64_t startStamp, size_t index) const;
    // The index of the key frame at or before the position.
    size_t KeyFrameAtOrBefore(uint32_t positionMs) const;
    // The served file of a recording, in the local recorder's container: the 168-byte file head,
    // then per frame a 20-byte head and its bytes.
    uint64_t MediaBytes(uint32_t seconds) const;
    // The stamp a file's stream starts with: microseconds of its start since 2000-01-01 local time.
    static uint64_t StartStamp(int year, int month, int day, uint32_t second);
    static const uint32_t kFrameUs = 40000;

private:
    std::vector<File> Make(const CFakeFleet::Vehicle& vehicle, int year, int month, int day, bool onDevice) const;
    bool IsHeld(int year, int month, int day) const;
    bool IsKey(size_t index) const;

    int m_nYear, m_nMonth, m_nDay;
    std::vector<std::string> m_units;  // access units, key frames with their parameter sets
    std::vector<bool> m_keys;
    uint32_t m_nKeyEvery;              // frames from one key frame to the next; 0: the clip's
    uint64_t m_qwLoopBytes;            // bytes of one pass over the units, heads included
};
