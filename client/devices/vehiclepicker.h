#pragma once
#include <windows.h>
#include "ccombobox.h"
#include "cimagelist.h"
#include "ctreectrl.h"

class CWnd;

// What a vehicle picker tells the window it picks for; the picker knows its owner only by this.
class IVehiclePickerOwner {
public:
    // False keeps the current vehicle picked: the tree's selection does not move.
    virtual bool CanLeaveVehicle() = 0;
    // The device id of the newly selected item, -1 when it is no vehicle (the root or a group).
    virtual void OnVehiclePicked(int deviceId) = 0;

protected:
    virtual ~IVehiclePickerOwner() = default;
};

// The device search box over a device tree: the devices whose name holds the typed text are listed,
// and the one chosen is selected and shown in the tree. Main thread only.
class CVehicleSearch {
public:
    // `withIdno` lists "name(idno)"; `dropWhenEmpty` opens the list even when nothing was found.
    void Attach(CComboBox* box, CTreeCtrl* tree, bool withIdno, bool dropWhenEmpty);
    // The box's notification code; true when handled.
    bool OnCommand(UINT code);
    void OnEditChange();
    void OnSelChange();
    // Entry by entry: resetting the content would also empty the typed text.
    void ClearList();

private:
    CComboBox* m_pBox = nullptr;
    CTreeCtrl* m_pTree = nullptr;
    bool m_bWithIdno = false;
    bool m_bDropWhenEmpty = false;
};

// The vehicle tree every picking window shows: the device icons, our check boxes, the registry's fill
// and upkeep, an optional search box, and the picks told to the owner. Main thread only.
class CVehiclePicker {
public:
    struct Style {
        bool checkBoxes;
        // Channels below the devices (the registry's show-channels flag).
        int showChannels;
        // The check images' transparent colour; CLR_NONE takes the tree's background.
        COLORREF checkMask;
    };

    // The tree (and box) are subclassed already; fills the tree under the root text 11003 and keeps it
    // current until Detach.
    void Attach(CWnd* host, CTreeCtrl* tree, CComboBox* search, const Style& style);
    void Detach();
    void SetOwner(IVehiclePickerOwner* owner) { m_pOwner = owner; }
    CVehicleSearch& GetSearch() { return m_search; }
    // The tree's selection notifications go to the owner; true when handled.
    bool OnNotify(const NMHDR* hdr, LRESULT* pResult);
    // The device id of a device item, -1 for any other item.
    int DeviceIdOf(HTREEITEM item) const;

private:
    CTreeCtrl* m_pTree = nullptr;
    IVehiclePickerOwner* m_pOwner = nullptr;
    CVehicleSearch m_search;
    CImageList m_imgNormal;
    CImageList m_imgState;
};
