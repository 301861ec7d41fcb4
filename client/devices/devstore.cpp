/*
 * Owns the device and group objects in two maps keyed by id and answers lookups, filtered listings
 * and counts over them. A download arrives through MergeFrom, which updates, replaces, adds and
 * deletes until the maps match it; CloneInto fills a second store with objects of its own. Number
 * lookups use a hash index of bare pointers into the device map, so code that deletes or replaces
 * a device must mark the index stale or rebuild it before the next lookup. Record listings are
 * copies, while the Find methods and CollectDeviceObjects hand out the store's own pointers.
 */
#include "devices/devstore.h"
#include <cstring>
#include <set>
#include <vector>
#include "devices/devfactory.h"
#include "devices/devtext.h"

CDevStore::CDevStore() : m_bIndexUtf8(false), m_bIndexValid(false) {}

CDevStore::~CDevStore() { DeleteAll(); }

CDevStore& CDevStore::GetInstance()
{
    // The language runs this initialisation once even if two threads arrive together, so the first
    // call needs no lock.
    static CDevStore store;
    return store;
}

// All three masks must match, so a mask of 0 lets nothing through. Type numbers are not mask bits:
// type 2 tests 0x100 and type 3 tests 0x10, so a typeMask of 0x11 admits types 1 and 3 but not 2.
bool CDevStore::PassesFilter(const CDevBase* device, int onlineMask, int typeMask, int stateMask)
{
    if (!(onlineMask & (device->GetOnline() ? DEV_ONLINE_MASK_ONLINE : DEV_ONLINE_MASK_OFFLINE)))
        return false;
    int typeBit;
    switch (device->GetType()) {
    case 1:
        typeBit = DEV_TYPE_MASK_MDVR;
        break;
    case 2:
        typeBit = DEV_TYPE_MASK_MOBILE;
        break;
    case 3:
        typeBit = DEV_TYPE_MASK_DVS;
        break;
    // An unlisted type fails even with DEV_MASK_ALL, so it would be missing from the filtered
    // listings while GetDeviceCount still counted it.
    default:
        return false;
    }
    // The service state is itself one mask bit (1, 16 or 256), so DEV_MASK_ALL, 0x111, covers all
    // three.
    return (typeMask & typeBit) && (stateMask & device->GetServiceState());
}

CDevBase* CDevStore::FindById(int id)
{
    CAutoLock guard(&m_lock);
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : it->second;
}

// The caller holds the lock. The keys are decoded texts, not record bytes, so the text mode they
// were decoded with is remembered beside them.
void CDevStore::RebuildIdnoIndex()
{
    m_idnoIndex.clear();
    m_idnoIndex.reserve(m_devices.size());
    // Read before the texts are decoded: if the mode flips during the loop, the next lookup sees
    // the difference and rebuilds.
    m_bIndexUtf8 = IsDeviceTextUtf8();
    // In id order, the first device of a number keeps the entry: the answer of a walk in id order.
    for (const auto& d : m_devices)
        m_idnoIndex.emplace(d.second->GetIdno().GetString(), d.second);
    m_bIndexValid = true;
}

CDevBase* CDevStore::FindByIdno(const wchar_t* idno)
{
    if (!idno)
        return nullptr;
    CAutoLock guard(&m_lock);
    // Rebuilding on demand lets a run of insertions cost one rebuild. After a mode switch the same
    // bytes can decode to other text, so the old keys may no longer match.
    if (!m_bIndexValid || m_bIndexUtf8 != IsDeviceTextUtf8())
        RebuildIdnoIndex();
    auto it = m_idnoIndex.find(idno);
    return it == m_idnoIndex.end() ? nullptr : it->second;
}

CDevGroup* CDevStore::FindGroup(int id)
{
    CAutoLock guard(&m_lock);
    auto it = m_groups.find(id);
    return it == m_groups.end() ? nullptr : it->second;
}

// Pointers handed out earlier by lookups or CollectDeviceObjects dangle after this. The index goes
// too, as its values are the deleted devices.
void CDevStore::DeleteAll()
{
    CAutoLock guard(&m_lock);
    for (auto& d : m_devices)
        delete d.second;
    m_devices.clear();
    for (auto& g : m_groups)
        delete g.second;
    m_groups.clear();
    m_idnoIndex.clear();
    m_bIndexValid = false;
}

// Takes ownership of the device but no lock. A device already held under the id is deleted and its
// slot reused.
void CDevStore::InsertDevice(CDevBase* device)
{
    auto result = m_devices.emplace(device->GetId(), device);
    if (!result.second) {
        delete result.first->second;
        result.first->second = device;
    }
    // Needed in both cases: a new number is not in the index yet, and after a replacement the
    // index may still point at the deleted object.
    m_bIndexValid = false;
}

// For each map, one pass brings the source entries in and notes their ids, and a second deletes
// what was not noted. A store with devices 1, 2 and 3 that merges 2, 3 and 4 updates 2 and 3, adds
// 4 and deletes 1; empty source maps empty the store. Ids are read from the objects, not from the
// source maps' keys.
void CDevStore::MergeFrom(const DevObjectMap& devices, const GroupObjectMap& groups)
{
    CAutoLock guard(&m_lock);
    std::set<int> staying;
    for (const auto& s : devices) {
        const CDevBase* source = s.second;
        if (!source)
            continue;
        // Noted before an object is made: if the factory returns null for a changed type, the old
        // object stays instead of falling to the deleting pass below.
        staying.insert(source->GetId());
        auto it = m_devices.find(source->GetId());
        if (it != m_devices.end() && it->second->GetType() == source->GetType()) {
            it->second->SetDeviceInfo(*source->GetDeviceInfo());
            it->second->SetOnline(source->GetOnline());
            continue;
        }
        if (it != m_devices.end()) {
            // Another type is another class (channel names, record layout): a new object that keeps
            // what the session learnt of the device.
            CDevBase* replacement = CDevFactory::CreateDevice(source->GetType());
            if (!replacement)
                continue;
            replacement->SetDeviceInfo(*source->GetDeviceInfo());
            replacement->SetOnline(source->GetOnline());
            // Has to come before the delete, since the old object is what the state is read from.
            replacement->TakeSessionState(*it->second);
            delete it->second;
            it->second = replacement;
            continue;
        }
        CDevBase* device = CDevFactory::CreateDevice(source->GetType());
        if (!device)
            continue;
        device->SetDeviceInfo(*source->GetDeviceInfo());
        device->SetOnline(source->GetOnline());
        m_devices.emplace(device->GetId(), device);
    }
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (staying.count(it->first)) {
            ++it;
            continue;
        }
        // The map holds plain pointers and frees nothing itself, so the object is deleted before
        // its entry is erased.
        delete it->second;
        it = m_devices.erase(it);
    }

    std::set<int> stayingGroups;
    for (const auto& s : groups) {
        if (!s.second)
            continue;
        const GPSGroupInfo& record = s.second->GetRecord();
        stayingGroups.insert(record.nGroupID);
        auto it = m_groups.find(record.nGroupID);
        if (it != m_groups.end()) {
            // The object itself is kept, so pointers to it, such as the ones the device tree
            // passes as item data, outlive the merge.
            it->second->SetRecord(record);
            continue;
        }
        CDevGroup* group = new CDevGroup;
        group->SetRecord(record);
        m_groups.emplace(record.nGroupID, group);
    }
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (stayingGroups.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_groups.erase(it);
    }
    // Needed even when no device came or went, since a record updated in place may carry another
    // number.
    RebuildIdnoIndex();
}

void CDevStore::CloneInto(CDevStore& target)
{
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        CDevBase* copy = CDevFactory::CreateDevice(d.second->GetType());
        // A device whose type the factory does not make is left out, so the target can end up with
        // fewer devices than this store.
        if (!copy)
            continue;
        copy->SetDeviceInfo(*d.second->GetDeviceInfo());
        copy->SetOnline(d.second->GetOnline());
        copy->SetAlarmFlag(d.second->GetAlarmFlag());
        target.InsertDevice(copy);
    }
    for (const auto& g : m_groups) {
        CDevGroup* copy = new CDevGroup;
        copy->SetRecord(g.second->GetRecord());
        auto result = target.m_groups.emplace(g.first, copy);
        if (!result.second) {
            delete result.first->second;
            result.first->second = copy;
        }
    }
}

void CDevStore::CopyGroupMap(GroupObjectMap& target) { target = m_groups; }

// An unknown id returns false and leaves the outputs untouched. Both maps should come in empty:
// entries already in ancestors end the upward walk early and hide groups from the downward one.
bool CDevStore::GetGroupFamily(int id, GPSGroupInfo& record, GroupRecordMap& ancestors, GroupRecordMap& descendants)
{
    CAutoLock guard(&m_lock);
    auto self = m_groups.find(id);
    if (self == m_groups.end())
        return false;
    record = self->second->GetRecord();

    // A cycle in the parents (a server fault) ends the walk instead of looping.
    for (int parent = record.nParentID; parent != id && !ancestors.count(parent);) {
        auto it = m_groups.find(parent);
        if (it == m_groups.end())
            break;
        ancestors.emplace(parent, it->second->GetRecord());
        parent = it->second->GetParentId();
    }

    // Sorting the groups by parent once spares a pass over all of them for each level. The group
    // and its ancestors are left out, so none is reported on both sides: if the parent of 1 is 2,
    // of 2 is 3 and of 3 is 1, asking for 1 gives ancestors 2 and 3 and no descendants.
    std::multimap<int, const CDevGroup*> children;
    for (const auto& g : m_groups) {
        if (g.first != id && !ancestors.count(g.first))
            children.emplace(g.second->GetParentId(), g.second);
    }
    std::vector<int> pending{id};
    while (!pending.empty()) {
        int parent = pending.back();
        pending.pop_back();
        auto range = children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it) {
            // Only a first insertion is queued, so no group is expanded twice.
            if (descendants.emplace(it->second->GetId(), it->second->GetRecord()).second)
                pending.push_back(it->second->GetId());
        }
    }
    return true;
}

int CDevStore::CollectDevices(DevRecordMap& out, int onlineMask, int typeMask, int stateMask)
{
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        if (PassesFilter(d.second, onlineMask, typeMask, stateMask))
            out[d.first] = *d.second->GetDeviceInfo();
    }
    // The size of the whole map, not the number added: two other entries already in it and three
    // matches give 5.
    return static_cast<int>(out.size());
}

int CDevStore::CollectDeviceObjects(DevObjectMap& out, int onlineMask, int typeMask, int stateMask)
{
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        if (PassesFilter(d.second, onlineMask, typeMask, stateMask))
            out[d.first] = d.second;
    }
    return static_cast<int>(out.size());
}

void CDevStore::CollectGroupDevices(int groupId, DevRecordMap& out, int onlineMask, int typeMask, int stateMask)
{
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        if (d.second->GetParentGroupId() == groupId && PassesFilter(d.second, onlineMask, typeMask, stateMask))
            out[d.first] = *d.second->GetDeviceInfo();
    }
}

void CDevStore::CollectDevicesInGroups(int groupId, const GroupRecordMap& groups, DevRecordMap& out, int onlineMask,
                                       int typeMask, int stateMask)
{
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        int parent = d.second->GetParentGroupId();
        // The group is tested on its own because the descendants from GetGroupFamily do not
        // include it.
        if ((parent == groupId || groups.count(parent)) && PassesFilter(d.second, onlineMask, typeMask, stateMask))
            out[d.first] = *d.second->GetDeviceInfo();
    }
}

void CDevStore::CollectChildGroups(int parentId, GroupRecordMap& out)
{
    for (const auto& g : m_groups) {
        if (g.second->GetParentId() == parentId)
            out[g.first] = g.second->GetRecord();
    }
}

void CDevStore::CollectDeviceNumbers(char*& numbers, int& count)
{
    CAutoLock guard(&m_lock);
    numbers = nullptr;
    count = 0;
    if (m_devices.empty())
        return;
    numbers = new char[m_devices.size() * 32];
    for (const auto& d : m_devices) {
        char* entry = numbers + count * 32;
        // At most 31 bytes are copied and the rest is zeroed, so each slot ends in a NUL. The
        // third number starts at byte 64.
        CopyDevField(entry, 32, d.second->GetDeviceInfo()->szIDNO, 31);
        ++count;
    }
}

void CDevStore::SearchDevices(const wchar_t* text, DevRecordMap& out)
{
    if (!text)
        return;
    CAutoLock guard(&m_lock);
    for (const auto& d : m_devices) {
        if (d.second->GetName().Find(text) >= 0 || d.second->GetIdno().Find(text) >= 0)
            out[d.first] = *d.second->GetDeviceInfo();
    }
}

int CDevStore::CountOnline()
{
    CAutoLock guard(&m_lock);
    int n = 0;
    for (const auto& d : m_devices)
        n += d.second->GetOnline() != 0;
    return n;
}

int CDevStore::CountLongOffline()
{
    CAutoLock guard(&m_lock);
    int n = 0;
    for (const auto& d : m_devices)
        n += d.second->IsLongOffline();
    return n;
}

int CDevStore::CountStatusFlagged()
{
    CAutoLock guard(&m_lock);
    int n = 0;
    for (const auto& d : m_devices)
        n += d.second->HasAlarmStatus();
    return n;
}

void CDevStore::CollectRunningStatus(RunStatusMap& out)
{
    CAutoLock guard(&m_lock);
    // The subscript makes the entry and the device fills it in place, so each device gets one,
    // unfiltered.
    for (const auto& d : m_devices)
        d.second->GetRunStatus(out[d.first]);
}

int CDevStore::GetDeviceCount()
{
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_devices.size());
}
