#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "devices/devbase.h"
#include "devices/devstore.h"

// Records written by byte offset, not through the model's own structures.
namespace DevTest {
void PutText(void* record, size_t offset, const std::string& text, size_t width);
void PutI32(void* record, size_t offset, int32_t value);
void PutU8(void* record, size_t offset, uint8_t value);
int32_t GetI32(const void* record, size_t offset);
std::string GetText(const void* record, size_t offset, size_t width);

DevInfoRecord MakeRecord(int id, const std::string& idno, const std::string& name, int type, int channels,
                         int online = 1, int parent = 0);
// A new device of the record's type, filled; the caller owns it.
CDevBase* MakeDevice(const DevInfoRecord& record);
// Merges the records into the store through source objects, as the download does.
void MergeRecords(CDevStore& store, const std::vector<DevInfoRecord>& devices,
                  const std::vector<GPSGroupInfo>& groups = {});
GPSGroupInfo MakeGroup(int id, const std::string& name, int parent);

// The packed date-time of GPS blocks.
uint32_t Packed(int year, int month, int day, int hour, int minute, int second);
// The local calendar time of a C time value.
SYSTEMTIME LocalOf(time_t t);

// The device model's "now", fixed by a test.
void SetNow(const SYSTEMTIME& now);
void UseSystemNow();
}
