#pragma once
#include <windows.h>
#include <deque>
#include <map>
#include <memory>
#include <vector>
#include "devices/devrecords.h"
#include "imagebutton.h"
#include "devices/netmsgholder.h"
#include "skindialog.h"
#include "statuslistctrl.h"

// Today's and this month's traffic and the limits of several devices (template 253), one read per
// device; a device that is missing, a DVS, offline, silent or refusing gets no row. Main thread only.
class CDlgNetFlowStat : public CSkinDialog {
public:
    enum { IDD = 253 };

    explicit CDlgNetFlowStat(CWnd* pParent = nullptr);
    ~CDlgNetFlowStat() override;

    void SetDevices(const std::map<int, DevInfoRecord>& devices) { m_devices = devices; }
    // Reads still awaiting their answer.
    size_t GetPendingCount() const;
    size_t GetAskedCount() const { return m_holders.size(); }
    CStatusListCtrl& GetList() { return m_list; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnCancel() override;
    void OnDestroy() override;

protected:
    // The list's export under the sheet name: asks for the file and writes it.
    virtual void ExportList(CListCtrl* list, LPCWSTR sheetName);

private:
    struct Asked {
        std::unique_ptr<CNetMsgHolder> holder;
        int deviceId;
        bool answered;
    };
    static const DWORD kBatchMs = 40;
    struct Waiting {
        MCAnswer* answer;
        CNetMsgHolder* holder;
    };
    static const DWORD kSliceMs = 20;
    static const DWORD kShowEveryMs = 250;
    void HandleAnswer(MCAnswer* answer, CNetMsgHolder* holder);
    void TakeAnswer(WPARAM wParam, LPARAM lParam);
    void ReleaseWaiting();
    void ReleaseHolders();

    CStatusListCtrl m_list;
    HIMAGELIST m_hImages;
    CSkinButton m_btnExport;
    CSkinButton m_btnCancel;
    std::map<int, DevInfoRecord> m_devices;
    std::vector<Asked> m_holders;
    std::deque<Waiting> m_waiting;
    bool m_bDrawingHeld;
    DWORD m_dwHeldAt;
};
