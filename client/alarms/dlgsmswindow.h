#pragma once
#include <windows.h>
#include "statuslistctrl.h"
#include "alarms/vehicletextdlg.h"

class CDevBase;

// The SMS window (template 314): one typed text goes by SMS to each listed vehicle with a SIM number;
// each row shows whether the platform took the command. Made hidden by the main window. Main thread.
class CDlgSmsWindow : public CVehicleTextDlg {
public:
    enum { IDD = 314 };
    static constexpr int kMaxSmsBytes = 140;

    explicit CDlgSmsWindow(CWnd* pParent = nullptr);

    // False when the device is unknown or listed already; no ability is asked for.
    bool AddVehicle(int deviceId);
    // What 3 runs the device login step first, then adds the device whatever its outcome.
    void AddVehicles(int what, int id) override;
    void Send();
    CStatusListCtrl& GetStatusList() { return m_list; }

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // The device login of a dropped device, modal unless the tree panel's shared login is set.
    virtual void RunLoginStep(CDevBase* device);

private:
    bool AppendVehicle(int deviceId);
    CStatusListCtrl m_list;
};
