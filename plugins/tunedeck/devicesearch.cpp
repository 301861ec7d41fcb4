/*
 * Keeps the books of a file search that arrives in batches: BuildCriteria asks from the first
 * entry not yet received, and TakeReply bounds the answer and moves that position on. The two
 * alternate while WantsMore holds, sharing the received count, the announced total and the more
 * flag. The capacity and text helpers leave that state alone.
 */
#include "devicesearch.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "tunedeck.h"

namespace {
// A reply's payload: the frame less its head and checksum.
const int kMaxPayload = TUNEDECK_DATA_SIZE - 16;
}  // namespace

CDeviceSearch::CDeviceSearch(uint8_t kind, size_t entrySize)
    : m_byKind(kind), m_nEntrySize(entrySize), m_nReceived(0), m_nTotal(0), m_bMore(false)
{
    memset(&m_criteria, 0, sizeof(m_criteria));
}

int CDeviceSearch::GetCapacity() const
{
    // The entry size is a divisor here and in TakeReply, so it must not be zero.
    return static_cast<int>((kMaxPayload - sizeof(DeviceSearchReplyHead)) / m_nEntrySize);
}

void CDeviceSearch::BuildCriteria(bool newSearch, int channel, const char* dayText, const SYSTEMTIME& start,
                                  const SYSTEMTIME& end)
{
    // A text that stops early keeps what was read: "2024-03" gives year 2024, month 3 and day 0.
    int year = 0, month = 0, day = 0;
    if (dayText)
        sscanf(dayText, "%04d-%02d-%02d", &year, &month, &day);
    if (newSearch) {
        m_nReceived = 0;
        m_nTotal = 0;
        m_bMore = false;
    }
    memset(&m_criteria, 0, sizeof(m_criteria));
    m_criteria.byChannel = static_cast<uint8_t>(channel);
    m_criteria.byKind = m_byKind;
    m_criteria.wStartYear = static_cast<uint16_t>(year);
    m_criteria.byStartMonth = static_cast<uint8_t>(month);
    m_criteria.byStartDay = static_cast<uint8_t>(day);
    m_criteria.byStartHour = static_cast<uint8_t>(start.wHour);
    m_criteria.byStartMinute = static_cast<uint8_t>(start.wMinute);
    m_criteria.byStartSecond = static_cast<uint8_t>(start.wSecond);
    m_criteria.wEndYear = static_cast<uint16_t>(year);
    m_criteria.byEndMonth = static_cast<uint8_t>(month);
    m_criteria.byEndDay = static_cast<uint8_t>(day);
    m_criteria.byEndHour = static_cast<uint8_t>(end.wHour);
    m_criteria.byEndMinute = static_cast<uint8_t>(end.wMinute);
    m_criteria.byEndSecond = static_cast<uint8_t>(end.wSecond);
    // After 20 received entries this asks for entry 21; a new search asks for entry 1.
    m_criteria.dwFirst = m_nReceived + 1;
}

CDeviceSearch::Batch CDeviceSearch::TakeReply(const uint8_t* payload, int payloadBytes)
{
    // Cleared first, so that a null or short payload ends the paging.
    m_bMore = false;
    Batch batch = {nullptr, 0};
    const int head = static_cast<int>(sizeof(DeviceSearchReplyHead));
    if (!payload || payloadBytes < head)
        return batch;
    DeviceSearchReplyHead reply;
    memcpy(&reply, payload, sizeof(reply));
    m_nTotal = reply.dwTotal;
    // The device's count may claim more than it sent: only whole entries of this payload are listed.
    const int held = (std::min(payloadBytes, kMaxPayload) - head) / static_cast<int>(m_nEntrySize);
    const uint32_t room = m_nReceived < kMaxEntries ? kMaxEntries - m_nReceived : 0;
    // If 300 bytes follow the head, they hold two 147-byte entries, so a claimed count of 5
    // becomes 2. Comparing unsigned keeps a huge count from turning negative.
    const int count = static_cast<int>(std::min<uint32_t>(std::min<uint32_t>(reply.dwCount, static_cast<uint32_t>(held)), room));
    // The batch points into the caller's payload, so it is usable only as long as that buffer is.
    batch.pFirst = payload + head;
    batch.nCount = count;
    m_nReceived += static_cast<uint32_t>(count);
    m_bMore = count > 0 && m_nReceived < m_nTotal && m_nReceived < kMaxEntries;
    return batch;
}

std::string CDeviceSearch::ShownName(const char* path, size_t field)
{
    size_t length = 0;
    while (length < field && path[length])
        ++length;
    const std::string whole(path, length);
    const size_t slash = whole.rfind('/');
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

std::string CDeviceSearch::ShownTime(const DeviceSearchTime& time)
{
    char text[64];
    // The fields are not range-checked, but even their largest values make only 25 characters.
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.byMonth, time.byDay, time.byHour,
             time.byMinute, time.bySecond);
    return text;
}
