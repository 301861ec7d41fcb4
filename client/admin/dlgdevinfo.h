#pragma once
#include <windows.h>
#include <cstdint>
#include "clistctrl.h"
#include "cstring.h"
#include "droptarget.h"
#include "linkdesk.h"
#include "skindialog.h"

class CDevBase;

// One vehicle's record from the device store and the device's own running status (template 208,
// modeless, hidden on close). The status comes from the MC command 2/11, whose answer callback only
// posts 9472; everything else runs on the main thread.
class CDlgDevInfo : public CSkinDialog {
public:
    enum { IDD = 208 };
    static constexpr UINT kStatusMessage = WM_USER + 8448;  // 9472: wParam the MCAnswer
    static constexpr int kDiskList = 1186;
    static constexpr int kChannelList = 1187;
    static constexpr int kStatusLine = 1170;
    static constexpr int kRefresh = 1004;
    static constexpr int kMaxIdnoChars = 31;

    explicit CDlgDevInfo(CWnd* pParent = nullptr);

    // Shows the device's record and asks the device for its status.
    void FillFromDevice(CDevBase* device);
    void OnRefresh();
    // The status request; its result shows in the status line.
    void RequestStatus();
    // The answer to a status request (9472); the answer is released here.
    void OnStatusAnswer(MCAnswer* answer);
    const CString& GetIdno() const { return m_strIdno; }
    CListCtrl& GetDiskList() { return m_disks; }
    CListCtrl& GetChannelList() { return m_channels; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnCancel() override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    // A dropped node block: a single device (kind 3 and its id) is shown; anything else, or fewer than
    // 8 bytes, is ignored. True when a device was shown.
    bool DropNodeBlock(const std::string& bytes);

private:
    BOOL OnDropMessage(UINT message, WPARAM wParam, LRESULT* pResult);
    static void CALLBACK OnAnswerCallback(MCAnswer* answer, void* user);

    CListCtrl m_disks;
    CListCtrl m_channels;
    CDropTarget m_dropTarget;
    bool m_bDropsRegistered;
    CString m_strIdno;
    uint8_t m_record[380];
};
