#pragma once
#include <windows.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "alarms/dispatchrecords.h"
#include "linkdesk.h"
#include "statuslistctrl.h"
#include "alarms/vehicletextdlg.h"

// The dispatch window (template 311): one text with the dispatch point goes to every checked vehicle,
// each command under a key of its own, and each row shows whether its command was taken. Made hidden
// by the main window; the map fills it. Main thread, but for OnDispatchAnswer.
class CDlgDispatch : public CVehicleTextDlg {
public:
    enum { IDD = 311 };
    static constexpr UINT kReplyMessage = WM_USER + 255;
    static constexpr int kIdColumn = 2;
    static constexpr int kStateColumn = 3;

    explicit CDlgDispatch(CWnd* pParent = nullptr);
    ~CDlgDispatch() override;

    void SetCenter(int32_t longitude, int32_t latitude);
    // The rows anew, one per (device id, name), all checked.
    void SetVehicles(const std::vector<std::pair<int, CString>>& vehicles);
    // Dropped vehicles: those that take texts (ability bit 3), unchecked.
    void AddVehicles(int what, int id) override;
    void Send();
    CStatusListCtrl& GetStatusList() { return m_list; }
    // The commands sent and not answered yet.
    size_t GetPendingCount() const { return m_handles.size(); }

    BOOL OnInitDialog() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;

    static void CALLBACK OnDispatchAnswer(MCAnswer* answer, void* user);

private:
    void OnAnswer(MCAnswer* answer);
    void EnableSending(bool enable);
    void ToggleClickedName(const NMITEMACTIVATE* click);

    CStatusListCtrl m_list;
    int32_t m_nLongitude;
    int32_t m_nLatitude;
    std::map<std::string, int> m_keys;                 // dispatch key -> device id, for the window's life
    std::map<std::string, LINKDESK_HANDLE> m_handles;  // key -> command, until its answer
    std::set<std::string> m_outstanding;               // keys sent and not yet answered
};
