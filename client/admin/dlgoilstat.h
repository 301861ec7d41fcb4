#pragma once
#include <windows.h>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "admin/fuelrecordmap.h"
#include "admin/fueltable.h"
#include "imagebutton.h"
#include "linkdesk.h"
#include "lock.h"
#include "numberedit.h"
#include "statuslistctrl.h"
#include "admin/dlgoilvalue.h"
#include "devices/vehiclepicker.h"

// What the calibration panel needs of the page it sits in.
class IOilStatHost {
public:
    virtual ~IOilStatHost() = default;
    // Ends the page with this result.
    virtual void ClosePage(int result) = 0;
};

// The calibration table of the device the tree shows, its two settings, and the records of every
// device downloaded or edited so far, sent all at once with OK. The download and the send report on
// linkdesk's threads; their callbacks only hand over and post. Main thread only otherwise.
class CDlgOilStat : public CDialog, public IVehiclePickerOwner, public IOilValueOwner {
public:
    enum { IDD = 357 };
    static constexpr UINT kDownFailed = WM_USER + 1;
    static constexpr UINT kDownDone = WM_USER + 2;
    static constexpr UINT kSetResult = WM_USER + 3;
    // Downloaded records wait in the inbox; one post stands for all that arrived before it is read.
    static constexpr UINT kRecordsWaiting = WM_USER + 4;

    CDlgOilStat();
    ~CDlgOilStat() override;

    void SetPage(IOilStatHost* pPage) { m_pPage = pPage; }
    void SelectDevice(int deviceId);
    // Keeps the shown table as the device's record when the operator changed it; always true.
    bool CanLeaveDevice(int deviceId);
    // False when the point is refused (the table's rules, or a list that would outgrow its field).
    bool AddPoint(const CString& scale, const CString& volume) override;
    int GetDeviceId() const { return m_nDeviceId; }
    // The vehicle picker beside the panel.
    bool CanLeaveVehicle() override { return CanLeaveDevice(m_nDeviceId); }
    void OnVehiclePicked(int deviceId) override { SelectDevice(deviceId); }
    const CFuelRecordMap& GetRecords() const { return m_records; }
    bool IsDownloading() const { return m_hDown != nullptr && !m_bDownEnded; }
    bool IsSending() const { return m_hSet != nullptr; }
    std::vector<FuelPoint> GetRows() const;
    CDlgOilValue* GetValueDlg() const { return m_pValueDlg.get(); }
    int Alert(int textId) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

protected:
    // The devices chosen to take the shown table; false when the choice was cancelled.
    virtual bool ChooseDevices(std::vector<int>& ids);

private:
    static void CALLBACK OnDownload(int kind, intptr_t value, void* user);
    static void CALLBACK OnSetAnswer(int kind, intptr_t value, void* user);
    void StartDownload();
    void StopDownload();
    void ReleaseSet();
    // Downloaded records into the map, except over a table the operator made.
    void TakeWaitingRecords();
    // A table the operator made or chose: no download replaces it.
    void StoreOperatorsRecord(const FuelSensorRecord& record);
    // After records arrived: a shown device the operator has not touched shows what arrived for it.
    void RefreshUntouched();
    void StoreShown(int deviceId);
    // The table and settings as the controls show them: the two settings' texts, scales, volumes.
    std::vector<CString> ShownTable() const;
    void EnableButtons(bool enable);
    void OnAdd();
    void OnDelete();
    void OnCopy();
    void SendAll();
    void HandleSetResult(int state);
    void ClosePage(int result);
    void Layout(int cx, int cy);

    IOilStatHost* m_pPage;
    CFuelRecordMap m_records;
    std::set<std::string> m_operatorsNumbers;  // devices whose record in the map is the operator's
    int m_nDeviceId;
    LINKDESK_HANDLE m_hDown;
    LINKDESK_HANDLE m_hSet;
    bool m_bDownEnded;
    HWND m_hTarget;  // the window the callbacks post to, set before they can run
    CLock m_inboxLock;
    std::vector<FuelSensorRecord> m_inbox;  // under m_inboxLock
    std::vector<CString> m_shownAtSelect;  // ShownTable() right after the device was shown
    CString m_strStatTime;
    CString m_strChangeLimit;
    CStatusListCtrl m_list;
    CNumberEdit m_editStatTime;
    CNumberEdit m_editChangeLimit;
    CSkinButton m_btnAdd;
    CSkinButton m_btnDelete;
    CSkinButton m_btnCopy;
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    std::unique_ptr<CDlgOilValue> m_pValueDlg;
};
