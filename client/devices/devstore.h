#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include "devices/devbase.h"
#include "devices/devgroup.h"
#include "lock.h"

// Filter masks of the enumerations.
enum : int {
    DEV_ONLINE_MASK_ONLINE = 0x1,
    DEV_ONLINE_MASK_OFFLINE = 0x10,
    DEV_TYPE_MASK_MDVR = 0x1,
    DEV_TYPE_MASK_DVS = 0x10,
    DEV_TYPE_MASK_MOBILE = 0x100,
    DEV_MASK_ALL = 0x111,
};

typedef std::map<int, CDevBase*> DevObjectMap;
typedef std::map<int, CDevGroup*> GroupObjectMap;
typedef std::map<int, DevInfoRecord> DevRecordMap;
typedef std::map<int, GPSGroupInfo> GroupRecordMap;
typedef std::map<int, GPSVehiStatus> RunStatusMap;

// The devices and groups the operator may see, under one re-entrant lock. The process-wide instance
// serves every window and the running-state channel's thread; temporary stores receive a download
// before it is merged. A device found by a lookup stays valid until the next merge or DeleteAll; a
// caller on another thread holds the lock (Lock/Unlock) across the lookup and its use. Lock order: the
// listener registry's lock before this one.
class CDevStore {
public:
    CDevStore();
    virtual ~CDevStore();
    CDevStore(const CDevStore&) = delete;
    CDevStore& operator=(const CDevStore&) = delete;

    // Made on first use, destroyed at exit.
    static CDevStore& GetInstance();

    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }
    CLock* GetLock() { return &m_lock; }

    CDevBase* FindById(int id);
    // Exact, case-sensitive; the first match in id order.
    CDevBase* FindByIdno(const wchar_t* idno);
    CDevGroup* FindGroup(int id);
    void DeleteAll();
    // Updates staying devices in place (their volatile state survives), adds new ones, deletes the
    // rest; the same for groups. A staying device whose type changed gets a new object of its type
    // (the old one is deleted). The source maps and objects stay the caller's.
    void MergeFrom(const DevObjectMap& devices, const GroupObjectMap& groups);
    // Copies of every device (record, online state, alarm flag) and group into an empty private store.
    void CloneInto(CDevStore& target);
    // Pointers, not objects; no lock (main thread, the caller holds its own).
    void CopyGroupMap(GroupObjectMap& target);
    bool GetGroupFamily(int id, GPSGroupInfo& record, GroupRecordMap& ancestors, GroupRecordMap& descendants);
    int CollectDevices(DevRecordMap& out, int onlineMask, int typeMask, int stateMask);
    int CollectDeviceObjects(DevObjectMap& out, int onlineMask, int typeMask, int stateMask);
    void CollectGroupDevices(int groupId, DevRecordMap& out, int onlineMask, int typeMask, int stateMask);
    void CollectDevicesInGroups(int groupId, const GroupRecordMap& groups, DevRecordMap& out, int onlineMask,
                                int typeMask, int stateMask);
    // Direct children only; no lock (main thread).
    void CollectChildGroups(int parentId, GroupRecordMap& out);
    // A new array of count entries of 32 bytes (the caller frees it with delete[]), null and 0 when
    // the store is empty.
    void CollectDeviceNumbers(char*& numbers, int& count);
    // Name or else number contains the text (case-sensitive); no filter.
    void SearchDevices(const wchar_t* text, DevRecordMap& out);
    int CountOnline();
    int CountLongOffline();
    int CountStatusFlagged();
    void CollectRunningStatus(RunStatusMap& out);
    int GetDeviceCount();

    static bool PassesFilter(const CDevBase* device, int onlineMask, int typeMask, int stateMask);

private:
    void InsertDevice(CDevBase* device);
    void RebuildIdnoIndex();

    CLock m_lock;
    DevObjectMap m_devices;
    GroupObjectMap m_groups;
    // Device number -> first device in id order with it; renewed on every change of the map and when
    // the text mode changes.
    std::unordered_map<std::wstring, CDevBase*> m_idnoIndex;
    bool m_bIndexUtf8;
    bool m_bIndexValid;
};
