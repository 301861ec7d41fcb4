#pragma once
#include <windows.h>
#include <vector>
#include "dragchecktreectrl.h"
#include "devices/vehiclepicker.h"

// The vehicle picker panel (a child dialog filled by its tree): tells its owner which vehicle is
// chosen, and asks it first whether the shown one may be left; with check boxes it also hands out the
// checked vehicles. The registry keeps it current. Main thread only.
class CDlgVehiclePicker : public CDialog {
public:
    enum { IDD = 358 };
    CDlgVehiclePicker();

    void SetOwner(IVehiclePickerOwner* pOwner) { m_picker.SetOwner(pOwner); }
    // Appends the id of every checked device, depth-first from the root, not below devices.
    void WalkTree(std::vector<int>& ids) const;
    CDragCheckTreeCtrl& GetTree() { return m_tree; }

    // Set by the creator before the panel is made.
    BOOL m_bCheckBoxes;
    BOOL m_bCheckAll;

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

private:
    void WalkItem(HTREEITEM item, std::vector<int>& ids) const;

    CDragCheckTreeCtrl m_tree;
    CVehiclePicker m_picker;
};
