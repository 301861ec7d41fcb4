#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "clistctrl.h"
#include "cstring.h"
#include "ctreectrl.h"
#include "lock.h"
#include "devices/devtreeindex.h"

class CDevBase;
class CDevGroup;
class CDevListenerRegistry;
class CDevTreeFill;

// One registered tree or list: the control it keeps current and the window that registered it (a
// listener without one does nothing).
class CDevListener {
public:
    CDevListener(CWnd* pControl, CWnd* pOwner) : m_pControl(pControl), m_pOwner(pOwner) {}
    virtual ~CDevListener() = default;
    virtual void OnDeviceChanged(CDevListenerRegistry& registry, CDevBase* device, int alarmChange, int status) = 0;
    virtual void Rebuild(CDevListenerRegistry& registry) = 0;

    CWnd* GetControl() const { return m_pControl; }
    CWnd* GetOwner() const { return m_pOwner; }

protected:
    CWnd* m_pControl;
    CWnd* m_pOwner;
};

// A tree with its index (renewed by each rebuild).
class CDevTreeListener : public CDevListener, public DevTreeIndex {
public:
    CDevTreeListener(CTreeCtrl* pTree, LPCWSTR rootText, int showChannels, int showAlarmIcons, CWnd* pOwner,
                     int alarmOnly);
    ~CDevTreeListener() override;
    void OnDeviceChanged(CDevListenerRegistry& registry, CDevBase* device, int alarmChange, int status) override;
    void Rebuild(CDevListenerRegistry& registry) override;

    CTreeCtrl* GetTree() const { return static_cast<CTreeCtrl*>(m_pControl); }

    CString m_strRootText;
    int m_nShowAlarmIcons;
    int m_nAlarmOnly;
    int m_nShowChannels;
    // Root and group texts end with "(online/total)" of the devices below them (the tree panel's).
    int m_nShowCounts;
    // The device items a rebuild of a large tree left to be made (null when none waits); their ids
    // are in m_deviceItems with a null item meanwhile.
    std::unique_ptr<CDevTreeFill> m_pFill;
    // Called once the slices have made the last waiting item (from the message loop).
    std::function<void()> m_onFilled;
};

class CDevListListener : public CDevListener {
public:
    CDevListListener(CListCtrl* pList, CWnd* pOwner) : CDevListener(pList, pOwner) {}
    void OnDeviceChanged(CDevListenerRegistry& registry, CDevBase* device, int alarmChange, int status) override;
    void Rebuild(CDevListenerRegistry& registry) override;

    CListCtrl* GetList() const { return static_cast<CListCtrl*>(m_pControl); }
};

// Builds every device tree from the device store and keeps the registered trees and lists current.
// Item scheme: image 0 root; 1 group (data: the CDevGroup); device icons (data: the device object);
// channel icons 7-11 (data: the channel index, no check box; in a large tree made when the device
// first expands). Root, group and device items carry the unchecked check box (state image 1) when the
// tree has a state image list. Main thread only; the rebuild holds the registry's lock and takes the
// store's inside it.
class CDevListenerRegistry {
public:
    CDevListenerRegistry() = default;
    virtual ~CDevListenerRegistry();
    CDevListenerRegistry(const CDevListenerRegistry&) = delete;
    CDevListenerRegistry& operator=(const CDevListenerRegistry&) = delete;

    static CDevListenerRegistry& GetInstance();

    // The tree's items that exist already are indexed once.
    void RegisterTree(CTreeCtrl* tree, LPCWSTR rootText, int showChannels, int showAlarmIcons, CWnd* owner,
                      int alarmOnly);
    void RegisterList(CListCtrl* list, CWnd* owner);
    // The registered tree's root and group texts carry the online/total counts from now on.
    void ShowTreeCounts(CTreeCtrl* tree);
    CDevTreeListener* FindTreeListener(const CTreeCtrl* tree) const;
    // name + "(online/total)".
    static CString CountText(const CString& name, int online, int total);
    void Unregister(CWnd* control);
    size_t GetListenerCount() const { return m_listeners.size(); }

    void RebuildTree(CTreeCtrl* tree, LPCWSTR rootText, int showChannels, int showAlarmIcons, int alarmOnly);
    void RebuildAll();
    void NotifyDeviceChanged(CDevBase* device, int alarmChange, int status);
    int UpdateDeviceItem(CTreeCtrl* tree, CDevBase* device, int status);
    // Between these, a device item whose icon changed leaves its siblings' re-sort to EndBatch, which
    // sorts every touched parent once, the selection taken off and put back once for all of them.
    // Nested calls count; main thread only.
    void BeginBatch();
    void EndBatch();
    void ShowAlarmDevice(CDevTreeListener* listener, CDevBase* device);

    HTREEITEM FindDeviceItem(CTreeCtrl* tree, int deviceId);
    // The parent of the device's item `item`: as kept at its making, else asked of the tree.
    HTREEITEM ParentOfDeviceItem(CTreeCtrl* tree, int deviceId, HTREEITEM item);
    HTREEITEM FindGroupItem(CTreeCtrl* tree, int groupId);
    // Item -> the item it hangs below, for every group and device item the registered tree holds, as
    // kept at their making: no call of the tree control but one for the root. False when the tree is
    // not registered or an item's parent was not kept (items indexed from a tree made elsewhere).
    bool GetItemParents(CTreeCtrl* tree, std::unordered_map<HTREEITEM, HTREEITEM>& parents) const;

    static bool IsRootItem(const CTreeCtrl* tree, HTREEITEM item);
    static bool IsDeviceTreeItem(const CTreeCtrl* tree, HTREEITEM item);
    static bool IsGroupItem(const CTreeCtrl* tree, HTREEITEM item);
    static bool IsChannelItem(const CTreeCtrl* tree, HTREEITEM item);
    static bool IsDeviceImage(int image);

    static int GetDeviceIconIndex(const CDevBase* device, int showAlarm);
    static int GetChannelIconIndex(const CDevBase* device, int channel);
    // Negative: a first. Groups before devices; devices online first, then by type, then by name;
    // groups by display name; names by UTF-16 code unit.
    static int CompareTreeItems(LPARAM a, LPARAM b);
    // Sorts one item's children by CompareTreeItems.
    static void SortChildren(CTreeCtrl* tree, HTREEITEM parent);
    // A tree of more devices than a rebuild makes channel items for at once makes a device's channel
    // items when the device first expands (the tree's expanding hook): its item shows the expand
    // button before. `registry` (may be null) keeps its listener's note of plain channel icons.
    static void MakeWaitingChannels(CTreeCtrl* tree, HTREEITEM item, void* registry);
    // A registered large tree whose group or device items are still being made a slice at a time from
    // the message loop (a thread timer of the main thread). FindGroupItem makes the waiting groups at
    // once, FindDeviceItem those and a waiting device's item (with its group's), and so does a
    // group's expanding.
    bool IsFilling(const CTreeCtrl* tree) const;
    // Filling, with group items still to make: the index holds every group's parent, not its item.
    bool AreGroupsWaiting(const CTreeCtrl* tree) const;
    // Milliseconds of item making per slice: the window answers between slices.
    static const uint32_t kFillSliceMs = 30;
    // `filled` is called each time the tree's slices have made its last waiting item.
    void SetFilledHandler(CTreeCtrl* tree, std::function<void()> filled);
    // Group chains deeper than this are cut from the bottom up before a tree's items go: the tree
    // control deletes an item's children by recursion, which a chain thousands deep would take past
    // the thread's stack.
    static const int kDeleteDepth = 256;

private:
    static void IndexItems(CTreeCtrl* tree, HTREEITEM parent, CDevTreeListener* listener);
    static void UpdateChannelIcons(CTreeCtrl* tree, CDevTreeListener* listener, HTREEITEM item, CDevBase* device);
    static void OnItemExpanding(CTreeCtrl* tree, HTREEITEM item, void* registry);
    static void CALLBACK OnFillTimer(HWND, UINT, UINT_PTR, DWORD);
    // `make`: a device whose item waits to be made is made now.
    HTREEITEM LookupDeviceItem(CTreeCtrl* tree, int deviceId, bool make);
    void StartFillTimer();
    // A batch may stay open while the message loop runs (a status batch's slices): the re-sorts it
    // waits to do for a tree that is rebuilt or goes meanwhile name items that are gone.
    void DropPendingSorts(const CWnd* tree);
    void FillSlice();
    // Deletes the groups at every kDeleteDepth-th level, deepest first, so that no item left has a
    // chain of more than kDeleteDepth groups below it.
    static void CutDeepChains(CTreeCtrl* tree, const DevTreeIndex& index);

    static CDevListenerRegistry* s_pFilling;  // the registry whose fill the thread timer serves
    UINT_PTR m_uFillTimer = 0;

    CLock m_lock;
    std::vector<CDevListener*> m_listeners;
    int m_nBatch = 0;
    std::vector<std::pair<CTreeCtrl*, HTREEITEM>> m_pendingSorts;
    struct PairHash {
        size_t operator()(const std::pair<CTreeCtrl*, HTREEITEM>& p) const
        {
            return std::hash<void*>()(p.first) ^ (std::hash<void*>()(p.second) << 1);
        }
    };
    std::unordered_set<std::pair<CTreeCtrl*, HTREEITEM>, PairHash> m_pendingSortKeys;
};
