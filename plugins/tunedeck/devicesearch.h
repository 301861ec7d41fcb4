#pragma once
#include <stdint.h>
#include <windows.h>
#include <string>
#include "devsearchblocks.h"

// One file search on the device, without windows: the criteria of each batch, and what has arrived
// against what the device announced. A reply is read only within the payload it came in.
class CDeviceSearch {
public:
    // kind: the criteria's search kind; entrySize: the bytes of one entry of the replies.
    CDeviceSearch(uint8_t kind, size_t entrySize);
    // The most entries one search lists: a device that keeps sending under a huge total is not asked
    // for ever.
    static constexpr uint32_t kMaxEntries = 10000;

    // Fills the criteria from the page's choices: dayText as "yyyy-mm-dd" (what does not parse is 0),
    // the times' hour, minute and second, and the entry after the ones received. A new search counts
    // from nothing again.
    void BuildCriteria(bool newSearch, int channel, const char* dayText, const SYSTEMTIME& start,
                       const SYSTEMTIME& end);
    DeviceSearchCriteria& GetCriteria() { return m_criteria; }

    // Takes one reply of payloadBytes bytes and returns the entries to list, each entrySize bytes from
    // the payload, in order: the count the reply gives, but never more than its payload holds.
    struct Batch {
        const uint8_t* pFirst;
        int nCount;
    };
    Batch TakeReply(const uint8_t* payload, int payloadBytes);
    // The last reply left entries to ask for, and it brought some (one without any ends the search).
    bool WantsMore() const { return m_bMore; }
    // Forgets that: asked for or given up.
    void ClearMore() { m_bMore = false; }
    // The search stopped at kMaxEntries short of the device's total.
    bool WasCapped() const { return m_nReceived >= kMaxEntries && m_nReceived < m_nTotal; }
    uint32_t GetReceived() const { return m_nReceived; }
    uint32_t GetTotal() const { return m_nTotal; }
    // The most entries a reply can hold.
    int GetCapacity() const;
    size_t GetEntrySize() const { return m_nEntrySize; }

    // The file name a path field shows: after its last "/", or the whole path; read within its field.
    static std::string ShownName(const char* path, size_t field);
    // "yyyy-mm-dd hh:mm:ss".
    static std::string ShownTime(const DeviceSearchTime& time);

private:
    DeviceSearchCriteria m_criteria;
    uint8_t m_byKind;
    size_t m_nEntrySize;
    uint32_t m_nReceived;
    uint32_t m_nTotal;
    bool m_bMore;
};
