#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "cdialog.h"
#include "linkdesk.h"

// The RFID panel (dialog 6000): a red face with OK and Cancel, covering its parent's client area. Cancel
// fetches the platform's user list through linkdesk, whose records it does not keep yet. Host
// user-interface thread only.
class CIRfidPanel : public CDialog {
public:
    CIRfidPanel();
    ~CIRfidPanel() override;

    BOOL Create(CWnd* pParent);
    // Over the parent's whole client area.
    void FitToParent();
    // The user-list download held now, or null.
    LINKDESK_HANDLE GetDownload() const { return m_hDownload; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    // WM_PRINTCLIENT paints the same face into the given device context.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintFace(HDC dc);
    bool BindLinkdesk();
    // Closing waits for the download's thread, so no callback comes after it.
    void CloseDownload();
    static void CALLBACK OnUserRecord(int kind, intptr_t value, void* user);

    HWND m_hParent;
    LINKDESK_HANDLE m_hDownload;
    HMODULE m_hLinkdesk;
    int(LINKDESK_API* m_pfnOpenDownUsrList)(LINKDESK_HANDLE*, uint32_t, int);
    int(LINKDESK_API* m_pfnSetDownUsrListCB)(LINKDESK_HANDLE, void*, LINKDESK_DownCB);
    int(LINKDESK_API* m_pfnStartDownUsrList)(LINKDESK_HANDLE);
    int(LINKDESK_API* m_pfnCloseDownUsrList)(LINKDESK_HANDLE);
    // The platform's users and devices, for what the panel is to show: empty until then.
    std::vector<std::string> m_users;
    std::vector<std::string> m_devices;
};
