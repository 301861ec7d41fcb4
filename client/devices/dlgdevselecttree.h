#pragma once
#include <windows.h>
#include <vector>
#include "checktreectrl.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "devices/vehiclepicker.h"

// Sent to the parent by the device selection tree: wParam the outside device list
// (std::vector<int>*), lParam 0.
enum : UINT { WM_DEVSELECT_DEVICES_ADDED = WM_USER + 6406 };  // 7430

// What the device selection tree needs of a device configuration: the configuration plug-in's save
// and page test and the batch configuration window that sends it (device administration's).
class CBatchConfigOps {
public:
    virtual ~CBatchConfigOps() = default;
    // Non-zero when the plug-in wrote its current parameters to the file.
    virtual int SaveLocalCfgFile(LPCWSTR path, int flag) = 0;
    // Non-zero when the plug-in's parameter page is active.
    virtual int ActivePage() = 0;
    // The batch configuration dialog, modal, for the devices with the parameter file.
    virtual void RunBatchConfig(const std::vector<int>& devices, LPCWSTR paramFile, LPCWSTR deviceText) = 0;
};

// Chooses with check boxes the devices a configuration is sent to: into the batch window's list
// (message 7430 to the parent) or, without one, to a batch configuration run from here with the
// plug-in's parameters saved in a temporary file.
class CDlgDevSelectTree : public CSkinDialog {
public:
    enum { IDD = 216 };
    explicit CDlgDevSelectTree(CWnd* pParent = nullptr);
    ~CDlgDevSelectTree() override;

    // Makes the temporary parameter file (and copies it to `fileName` unless that exists); nothing
    // when either argument is missing.
    void PrepareParamFile(LPCWSTR fileName, LPCWSTR deviceText);
    const CString& GetParamFile() const { return m_strParamFile; }

    CBatchConfigOps* m_pPlugin;
    std::vector<int>* m_pOutsideList;
    std::vector<int> m_vecDevices;
    int m_nCheckedCount;

    CCheckTreeCtrl& GetTree() { return m_tree; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnDestroy() override;

private:
    void DeleteParamFile();

    CCheckTreeCtrl m_tree;
    CVehiclePicker m_picker;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    CString m_strParamFile;
    CString m_strDeviceText;
};
