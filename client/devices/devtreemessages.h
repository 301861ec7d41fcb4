#pragma once
#include <windows.h>
#include <cstdint>
#include "devices/devrecords.h"

// Messages of the tree panel (WM_USER based).
enum : UINT {
    WM_DEVTREE_RECORD_CHANGED = WM_USER + 4101,  // 5125: wParam device id; refresh its item
    WM_DEVTREE_RECORD_FAILED = WM_USER + 4102,   // 5126: wParam a local recorder, lParam -2 or -9
    WM_DEVTREE_DEVICE_NOTICE = WM_USER + 4103,   // 5127: accepted, ignored
    WM_DEVTREE_CHECK_CHANGED = WM_USER + 4104,   // 5128: from the tree, wParam item, lParam state
    WM_DEVTREE_ITEM_CLICKED = WM_USER + 4105,    // 5129: from the tree, wParam item, lParam 1 on the box
    WM_DEVTREE_BEGIN_DRAG = WM_USER + 4352,      // 5376: from the tree, wParam item, lParam TreeDragData*
    WM_DEVTREE_RIGHT_CLICK = WM_USER + 4353,     // 5377: from the tree
    WM_DEVTREE_STATUS_BATCH = WM_USER + 4354,    // 5378: wParam a DevStatusBatch, or 0: the next slice
    WM_DEVTREE_LIST_CHANGED = WM_USER + 4355,    // 5379: the server's device list changed
    WM_DEVTREE_RELOAD_END = WM_USER + 4356,      // 5380: wParam 3 ended / 2 failed, lParam the reload
    WM_DEVTREE_TICK_SLICE = WM_USER + 4357,      // 5381: the next slice of the online vehicles' ticks
    WM_DEVTREE_MERGE_STORE = WM_USER + 8192,     // 9216: wParam a temporary CDevStore, sent
    WM_EVENTLIST_SYSTEM_EVENT = 1280,            // to the event panel: wParam an EventRecord
};

// The records of one status callback, in the order received; the message that carries it owns it.
struct DevStatusBatch {
    GPSVehiStatus* pRecords;
    int16_t* pOnline;
    int nCount;
};
