/*
 * Keeps an ordered list of device and channel pairs under an ANSI name. Lookups run from the front
 * and stop at the first match. Add refuses a pair already present but Append does not, so a pair
 * can occur twice and Remove then takes out only the first.
 */
#include "devices/pollgroup.h"
#include <algorithm>
#include "devices/devstore.h"
#include "devices/devtext.h"

CString CPollGroup::GetName() const { return DecodeAnsiText(m_name.data(), m_name.size()); }

bool CPollGroup::Contains(int device, int channel) const
{
    return std::find(m_entries.begin(), m_entries.end(), PollEntry(device, channel)) != m_entries.end();
}

bool CPollGroup::Add(int device, int channel)
{
    if (Contains(device, channel))
        return false;
    m_entries.emplace_back(device, channel);
    return true;
}

bool CPollGroup::Remove(int device, int channel)
{
    auto it = std::find(m_entries.begin(), m_entries.end(), PollEntry(device, channel));
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool CPollGroup::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Later entries move down by one: after removing index 1 of three, the former index 2 is index
    // 1, so indexes kept elsewhere go stale.
    m_entries.erase(m_entries.begin() + index);
    return true;
}

PollEntry CPollGroup::GetEntry(int index) const
{
    if (index < 0 || index >= GetCount())
        return PollEntry(0, 0);
    return m_entries[index];
}

int CPollGroup::IndexOf(int device, int channel) const
{
    auto it = std::find(m_entries.begin(), m_entries.end(), PollEntry(device, channel));
    return static_cast<int>(it - m_entries.begin());
}

void CPollGroup::GetOnlineEntries(std::vector<PollEntry>& list, CDevStore* store) const
{
    CDevStore& devices = store ? *store : CDevStore::GetInstance();
    for (const auto& e : m_entries) {
        // Looked up by id at each call, since the group holds no device pointers. Matches are
        // appended; what the list already contains stays.
        CDevBase* device = devices.FindById(e.first);
        if (device && device->GetOnline())
            list.push_back(e);
    }
}
