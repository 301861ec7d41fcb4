#pragma once
#include <windows.h>
#include <vector>
#include "cimagelist.h"
#include "dragchecktreectrl.h"

class CDlgOilStat;

// A device tree panel that tells its owner which device is chosen, and asks it first whether the
// shown one may be left; with check boxes it also hands out the checked devices. The registry keeps
// it current. Main thread only.
class CDlgOilDevTree : public CDialog {
public:
    enum { IDD = 358 };
    CDlgOilDevTree();

    void SetOwner(CDlgOilStat* pOwner) { m_pOwner = pOwner; }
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

    CDlgOilStat* m_pOwner;
    CDragCheckTreeCtrl m_tree;
    CImageList m_imgNormal;
    CImageList m_imgState;
};
