/*
 * Turns a device's or channel's live state into the image number and text of its tree item, and
 * totals the device counts of nested groups. The icon, text and compare helpers keep nothing
 * between calls; the totals are built up in the caller's own map.
 */
#include "devices/devtreeitems.h"
#include <algorithm>
#include <cwchar>
#include <functional>
#include <vector>
#include "devices/devbase.h"
#include "devices/realtimereads.h"

int DevTreeDeviceIcon(const CDevBase* device, int showAlarm)
{
    // A missing device gets the same image as an offline one of the default types.
    if (!device)
        return 3;
    // The alarm look needs an online device: a type 2 device that is offline with its alarm flag
    // set still gets 13, not 14.
    bool online = device->GetOnline() != 0;
    bool alarm = online && showAlarm && device->GetAlarmFlag() != 0;
    switch (device->GetType()) {
    case 2:
        return alarm ? 14 : (online ? 12 : 13);
    case 3:
        return alarm ? 18 : (online ? 17 : 16);
    default:
        return alarm ? 4 : (online ? 2 : 3);
    }
}

int DevTreeChannelIcon(const CDevBase* device, int channel)
{
    if (!device)
        return 7;
    int id = device->GetId();
    // A negative stream leaves the plain icon. Otherwise entry status 0 gives 10, and any other
    // status lets the flags choose between 9 and 11.
    int stream = RealtimeRecordingStream(id, channel);
    if (stream < 0)
        return 7;
    if (RealtimeGetEntryStatus(id, channel, stream) == 0)
        return 10;
    return RealtimeGetEntryFlags(id, channel, stream) != 0 ? 9 : 11;
}

CString DevTreeCountText(const CString& name, int online, int total)
{
    wchar_t counts[48];
    _snwprintf(counts, 48, L"(%d/%d)", online, total);
    // _snwprintf writes no terminator when the text fills the buffer, so the last place is closed
    // by hand.
    counts[47] = 0;
    return name + counts;
}

int CompareDevTreeNames(const CString& a, const CString& b)
{
    // wchar_t is an unsigned 16-bit code unit here: wcscmp is the plain code-unit order.
    int r = wcscmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool DevTreeHasCheckBoxes(const CTreeCtrl* tree) { return tree->SendMessage(TVM_GETIMAGELIST, TVSIL_STATE) != 0; }

// Example: group 1 hangs below the root, 2 below 1, 3 below 2, with own counts (1,2), (0,1) and
// (2,3). Group 3 goes first and makes group 2 (2,4), which then makes group 1 (3,6).
void SumDevTreeGroupCounts(const std::unordered_map<int, int>& parents,
                           std::unordered_map<int, std::pair<int, int>>& sums)
{
    // Each group's depth below the root: a walk up to a group measured already, then down again; its
    // own stack, and a bound against a ring of parents.
    std::unordered_map<int, size_t> depth;
    depth.reserve(parents.size());
    std::vector<int> walk;
    for (const auto& g : parents) {
        walk.clear();
        int id = g.first;
        size_t base = 0;
        while (walk.size() <= parents.size()) {
            auto known = depth.find(id);
            if (known != depth.end()) {
                base = known->second;
                break;
            }
            walk.push_back(id);
            auto up = parents.find(id);
            if (up == parents.end() || up->second == 0 || !parents.count(up->second))
                break;
            id = up->second;
        }
        // The last id of the walk is the topmost one, so going backwards numbers the groups
        // downwards from `base`.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it)
            depth[*it] = ++base;
    }
    std::vector<std::pair<size_t, int>> order;
    order.reserve(depth.size());
    for (const auto& d : depth)
        order.emplace_back(d.second, d.first);
    // Deepest first: a group has received everything from below before its own sum is passed up.
    std::sort(order.begin(), order.end(), std::greater<std::pair<size_t, int>>());
    for (const auto& entry : order) {
        auto own = sums.find(entry.second);
        auto up = parents.find(entry.second);
        if (own == sums.end() || up == parents.end() || up->second == 0 || !parents.count(up->second))
            continue;
        // Copied before the next line, where a new entry for the parent can rehash the map and
        // make `own` invalid.
        const std::pair<int, int> add = own->second;
        std::pair<int, int>& above = sums[up->second];
        above.first += add.first;
        above.second += add.second;
    }
}
