/*
 * Turns found record files into what the search page shows: time, size, channel and location
 * texts, sorted row positions and channel lists. Channel work starts from the record's own channel
 * or, for a file of several channels, from a mask parsed out of its file name; the names then come
 * from the device store, looked up by the record's number text. No state is kept between calls,
 * and a record whose device is not found yields an empty text or empty lists.
 */
#include "video/records/recordsearchtext.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "textconv.h"

namespace {
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool EndsWithNoCase(const char* text, size_t length, const char* tail)
{
    const size_t n = strlen(tail);
    // The length test comes first, so a short text is never read from before its start.
    return length >= n && _strnicmp(text + length - n, tail, n) == 0;
}

CDevBase* FindDevice(const RecordFileInfo& info)
{
    wchar_t idno[40] = {0};
    char narrow[33] = {0};
    // The zeroed buffer must stay larger than the field, because the conversion reads up to a
    // terminator.
    memcpy(narrow, info.szDevIdno, sizeof(info.szDevIdno));
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, idno, 39);
    return idno[0] ? CDevStore::GetInstance().FindByIdno(idno) : nullptr;
}
}

uint32_t ParseMdvChannelMask(const char* path)
{
    if (!path)
        return 0;
    // Bounded by the field size, so a path that fills its field without a terminator is not
    // overrun.
    const size_t length = strnlen(path, sizeof(RecordFileInfo::szFileName));
    const char* slash = nullptr;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '/')
            slash = path + i;
    // A backslash counts only when the path holds no forward slash at all.
    if (!slash)
        for (size_t i = 0; i < length; ++i)
            if (path[i] == '\\')
                slash = path + i;
    if (!slash)
        return 0;
    const char* name = slash + 1;
    const size_t nameLength = length - static_cast<size_t>(name - path);
    // 22 characters are the least that make indexes 20 and 21 readable.
    if (nameLength < 22 || name[0] != 'H' || name[9] != '-' || !EndsWithNoCase(path, length, ".mdv"))
        return 0;
    // The digits '0' and '5' give 0 << 4 | 5 = 5, which stands for channels 0 and 2.
    return static_cast<uint32_t>(HexDigit(name[20]) << 4 | HexDigit(name[21])) & 0xFFFFu;
}

std::vector<int> MaskChannels(uint32_t mask, int limit)
{
    std::vector<int> channels;
    for (int i = 0; i < 16 && i < limit; ++i)
        if (mask & (1u << i))
            channels.push_back(i);
    return channels;
}

bool RecordCoversChannel(const RecordFileInfo& info, int channel)
{
    // The range test keeps the shift valid; a name without a mask gives 0 and so covers no
    // channel.
    if (info.dwChannel == RECORD_CHANNEL_MULTI)
        return channel >= 0 && channel < 16 && (ParseMdvChannelMask(info.szFileName) & (1u << channel)) != 0;
    return static_cast<int>(info.dwChannel) == channel;
}

// 3723 gives 01:02:03; hours are not wrapped, so 86400 gives 24:00:00.
CString FormatSecondOfDay(uint32_t second)
{
    CString text;
    text.Format(L"%02d:%02d:%02d", static_cast<int>(second / 3600), static_cast<int>(second % 3600 / 60),
                static_cast<int>(second % 60));
    return text;
}

CString FormatRecordTimeText(const RecordSearchRow& row)
{
    if (row.dwFileType == RECORD_FILE_PICTURE)
        return FormatSecondOfDay(row.info.dwStart);
    return FormatSecondOfDay(row.info.dwStart) + L" - " + FormatSecondOfDay(row.info.dwEnd);
}

CString FormatRecordSizeText(uint32_t bytes)
{
    CString text;
    // 1572864 bytes show as 1.500MB.
    text.Format(L"%.3fMB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

int GetRecordLocationTextId(uint32_t location)
{
    switch (location) {
    case 1:
        return 27003;
    case 2:
        return 27004;
    case 4:
        return 27078;
    default:
        return 27063;
    }
}

// Among the starts 100, 200, 200, 300 a new 200 gets position 3, behind its equals.
int FindRecordInsertPosition(const std::vector<uint32_t>& starts, uint32_t start)
{
    // The rows are sorted by start: the first greater start is found by halving.
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin());
}

CString MakeRecordChannelText(const RecordFileInfo& info)
{
    CDevBase* device = FindDevice(info);
    if (!device)
        return CString();
    if (info.dwChannel != RECORD_CHANNEL_MULTI)
        return device->GetChannelName(static_cast<int>(info.dwChannel));
    const std::vector<int> channels = MaskChannels(ParseMdvChannelMask(info.szFileName));
    if (channels.empty())
        return CString();
    // A mask with at least as many channels as the vehicle has shows one text instead of the
    // names.
    if (static_cast<int>(channels.size()) >= device->GetChannelCount())
        return LangText(27082);
    CString text;
    for (int channel : channels)
        text += device->GetChannelName(channel);
    return text;
}

void CollectRecordChannels(const RecordFileInfo& info, std::vector<int>& channels, std::vector<CString>& names)
{
    channels.clear();
    names.clear();
    CDevBase* device = FindDevice(info);
    if (!device)
        return;
    std::vector<int> wanted;
    if (info.dwChannel == RECORD_CHANNEL_MULTI)
        wanted = MaskChannels(ParseMdvChannelMask(info.szFileName));
    else
        wanted.push_back(static_cast<int>(info.dwChannel));
    for (int channel : wanted) {
        // A mask can name channels the device does not have; skipping them before either push
        // keeps both lists parallel.
        if (channel < 0 || channel >= device->GetChannelCount())
            continue;
        channels.push_back(channel);
        names.push_back(device->GetChannelName(channel));
    }
}

void BuildLocalRecordFileInfo(const TapedeckFileRecord& source, RecordFileInfo& info, std::wstring& widePath)
{
    memset(&info, 0, sizeof(info));
    wchar_t path[261] = {0};
    memcpy(path, source.szPath, sizeof(source.szPath));
    widePath = path;
    // At most 255 characters of the ANSI code page, zero-padded.
    char narrow[sizeof(info.szFileName)] = {0};
    WideCharToMultiByte(CP_ACP, 0, path, static_cast<int>(wcsnlen(path, 255)), narrow, 255, nullptr, nullptr);
    // Leaves the field's last byte at the zero set above, so the name stays terminated.
    memcpy(info.szFileName, narrow, sizeof(narrow) - 1);
    info.dwYear = source.stStart.wYear;
    info.dwMonth = source.stStart.wMonth;
    info.dwDay = source.stStart.wDay;
    // 01:02:03 becomes 3600 + 120 + 3 = 3723. Only the start's date is kept, so an end past
    // midnight comes out below the start.
    info.dwStart = source.stStart.wHour * 3600u + source.stStart.wMinute * 60u + source.stStart.wSecond;
    info.dwEnd = source.stEnd.wHour * 3600u + source.stEnd.wMinute * 60u + source.stEnd.wSecond;
    info.dwChannel = source.dwChannel;
    info.dwRecordType = source.dwRecordType;
    info.dwSize = source.dwSize;
}

void TerminateRecordTexts(RecordFileInfo& info)
{
    info.szFileName[sizeof(info.szFileName) - 1] = 0;
    info.szDevIdno[sizeof(info.szDevIdno) - 1] = 0;
}
