#pragma once
#include <windows.h>
#include <vector>
#include "admin/batchconfigrun.h"
#include "clistctrl.h"
#include "admin/linkdeskbatchtransfers.h"
#include "skindialog.h"

class CBatchConfigOps;

// The configuration of several devices with the parameters prepared in a device's file-mode
// configuration (template 215): the operator chooses the changed or all parameters, the file goes up
// once and each listed device applies it in turn, a row each. The device list is the opener's; Select
// devices adds to it, Delete and Clear take from it. Modal; main thread.
class CDlgBatchConfig : public CSkinDialog, private CBatchConfigView {
public:
    enum { IDD = 215 };
    // Transfer states: wParam the kind (1 failed, 2 finished, 3 progress), lParam the code or percent.
    static constexpr UINT kUploadStateMessage = WM_USER + 6404;  // 7428
    static constexpr UINT kSetStateMessage = WM_USER + 6405;     // 7429
    // The device selection added to the list: wParam the list.
    static constexpr UINT kDevicesAddedMessage = WM_USER + 6406;  // 7430

    // `ops`: the configuration panel's save; `devices`: the opener's list, kept by the opener.
    CDlgBatchConfig(CBatchConfigOps* ops, std::vector<int>* devices, CWnd* pParent = nullptr);
    ~CDlgBatchConfig() override;

    // Path A: a new empty temporary file for all parameters; path B: the configuration dialog's file
    // of changed parameters. Called before the dialog runs.
    void PrepareParamFile(LPCWSTR first, LPCWSTR second) { m_run.PrepareParamFile(first, second); }

    const CBatchConfigRun& Run() const { return m_run; }
    CListCtrl& List() { return m_list; }

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // A skinned message box; its button (1 is the first). Tests record them.
    int Alert(const CString& text, int style) override;
    // The device selection over this dialog's list; true when it ended with OK.
    virtual bool SelectDevices();

private:
    void RowsReset() override;
    void RowChanged(int index) override;
    void SetStatus(const CString& text) override;
    void SetConfigCaption(const CString& text) override;
    void EnableControls(bool enable) override;
    void CheckMode(int mode) override;
    void EnableChangedMode(bool enable) override;
    void RestoreWindows() override;
    int SaveLocalCfgFile(LPCWSTR path, int flag) override;
    void ShowRowCells(int index);
    void DeleteSelected();

    CBatchConfigOps* m_pOps;
    std::vector<int>* m_pDevices;
    CLinkdeskBatchTransfers m_transfers;
    CBatchConfigRun m_run;
    CListCtrl m_list;
};
