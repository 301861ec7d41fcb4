#pragma once
#include <string>
#include <utility>
#include <vector>
#include "cstring.h"

class CDevStore;

// (device id, channel index from 0)
typedef std::pair<int, int> PollEntry;

// One named poll group: the channels a polling cell shows one after the other.
class CPollGroup {
public:
    // The name as ANSI bytes, at most 32 (a loaded name may fill its field without a NUL).
    explicit CPollGroup(const std::string& name) : m_name(name) {}
    virtual ~CPollGroup() = default;

    const std::string& GetNameA() const { return m_name; }
    CString GetName() const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<PollEntry>& GetEntries() const { return m_entries; }

    bool Contains(int device, int channel) const;
    // False when the pair is there already.
    bool Add(int device, int channel);
    // As loaded, duplicates included.
    void Append(int device, int channel) { m_entries.emplace_back(device, channel); }
    // The first equal pair; false when there is none.
    bool Remove(int device, int channel);
    bool RemoveAt(int index);
    // (0, 0) for an index out of range.
    PollEntry GetEntry(int index) const;
    // The position of the pair, or the entry count when it is not there.
    int IndexOf(int device, int channel) const;
    // Entries whose device the store holds and is online, in entry order.
    void GetOnlineEntries(std::vector<PollEntry>& list, CDevStore* store = nullptr) const;

private:
    std::string m_name;
    std::vector<PollEntry> m_entries;
};
