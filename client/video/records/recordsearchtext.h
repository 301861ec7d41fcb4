#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"
#include "video/core/recordfileinfo.h"
#include "tapedeck.h"

// The texts, orders and conversions of found record files that the record search page shows; no
// window, so the tables of cases run headless.

// Bits 0-15 of the channel mask a device's ".mdv" file name carries at indexes 20 and 21 of its
// name; 0 for a name that carries none.
uint32_t ParseMdvChannelMask(const char* path);
// The channels of the mask, ascending, below `limit`.
std::vector<int> MaskChannels(uint32_t mask, int limit = 16);
// The channel a file covers for a playback request of `channel`: files of several channels by
// their mask, others by their own channel.
bool RecordCoversChannel(const RecordFileInfo& info, int channel);

// "hh:mm:ss - hh:mm:ss", or the start only for pictures.
CString FormatRecordTimeText(const RecordSearchRow& row);
CString FormatSecondOfDay(uint32_t second);
// "%.3fMB".
CString FormatRecordSizeText(uint32_t bytes);
// Language text of the location the source reported.
int GetRecordLocationTextId(uint32_t location);

// Where a record starting at `start` goes among the sorted starts of the rows so that they stay
// sorted by start and equal starts keep their arrival order.
int FindRecordInsertPosition(const std::vector<uint32_t>& starts, uint32_t start);

// What the channel column shows for a record of a device known by its number text (name and
// channel count looked up in the device store).
CString MakeRecordChannelText(const RecordFileInfo& info);
// Channels with names in the device store, with those names, for the playback entries of the menu:
// the mask's channels for a file of several channels, else its own channel.
void CollectRecordChannels(const RecordFileInfo& info, std::vector<int>& channels, std::vector<CString>& names);

// A local record: the ANSI record and the full wide path, which the ANSI copy may not hold.
void BuildLocalRecordFileInfo(const TapedeckFileRecord& source, RecordFileInfo& info, std::wstring& widePath);

// A device number text from outside, terminated inside its field.
void TerminateRecordTexts(RecordFileInfo& info);
