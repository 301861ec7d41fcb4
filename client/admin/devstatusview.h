#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "linkdesk.h"

#include "devices/devrecords.h"

// What the device information dialog shows of a device's 380-byte status answer (MC 2/11), read
// without windows: the texts of its fields, the disk rows and the channels' two flags.
class CDevStatusView {
public:
    static constexpr size_t kRecordBytes = 380;
    // The record has room for this many disks; a larger count shows these, a negative one none.
    static constexpr int kMaxDisks = 8;
    static constexpr int kFlagChannels = 16;

    struct Disk {
        std::wstring number, first, second;
    };
    std::wstring version;
    int machineType = 0;
    int diskCount = 0;
    int channelCount = 0;
    bool wireless = false, wifi = false;
    int netType = -1;  // 0..4 names a type; anything else leaves the shown type as it was
    std::string netAddress, wifiAddress;
    int transfers = 0;
    std::vector<Disk> disks;
    std::vector<bool> flagsA, flagsB;  // one per channel of the device

    // The answer's own device number (its third field) against the shown device's.
    static bool IsFor(const MCAnswer* answer, const char* idno);
    // The record read for a device of `channels` channels; never past kRecordBytes.
    void Read(const uint8_t* record, int channels);
    // Machine type 1 by the device's kind (byte 202 of its record; 63033 when the store no longer
    // knows the device), type 2, else no text (0).
    static int MachineTypeTextId(int machineType, const DevInfoRecord* device);
    // "2G" ... "LTE", or null for a type without a name.
    static const wchar_t* NetTypeName(int type);
};
