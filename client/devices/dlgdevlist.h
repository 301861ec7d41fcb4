#pragma once
#include <windows.h>
#include <vector>
#include "cdialog.h"
#include "statuslistctrl.h"

class CDevBase;

// The control panel's status page (IDD 364): the state of the device last selected in the tree, one
// label and value per row, refreshed every second. A cell is written only when its text changes.
class CDlgDevList : public CDialog {
public:
    enum { IDD = 364, kTimerRefresh = 1 };
    explicit CDlgDevList(CWnd* pParent = nullptr);

    void SetDevice(int deviceId);
    void Refresh();
    int GetDeviceId() const { return m_nDevId; }
    CStatusListCtrl& GetList() { return m_list; }

    // The value texts of a device in row order (without the type row when feature bit 7 is set).
    static std::vector<CString> ComputeValues(CDevBase* device, bool withTypeRow);

    BOOL OnInitDialog() override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;

private:
    CStatusListCtrl m_list;
    int m_nDevId;
    bool m_bTypeRow;
};
