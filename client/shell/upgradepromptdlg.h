#pragma once
#include "colecontrolhost.h"
#include "imagebutton.h"
#include "skindialog.h"

// The prompt shown when the server offers a newer client (template 305): the release notes of the
// new version in the system's browser control over frame 1376, IDOK to upgrade now, IDCANCEL for
// later. Without a browser (none can be made) it shows no notes and both buttons still work. The
// thread needs OLE for the browser (AfxOleInit).
class CUpgradePromptDlg : public CSkinDialog {
public:
    explicit CUpgradePromptDlg(CWnd* pParent = nullptr);

    // The release notes' address; set before the dialog runs. Longer addresses are cut.
    void SetAddress(LPCWSTR address);
    LPCWSTR GetAddress() const { return m_szAddress; }

    // How making the browser went: S_OK when it shows the notes, else why it could not.
    HRESULT GetBrowserResult() const { return m_hrBrowser; }
    COleControlHost& GetBrowserHost() { return m_browser; }

    BOOL OnInitDialog() override;

private:
    void ShowReleaseNotes();

    wchar_t m_szAddress[260];
    CSkinButton m_btnOk;
    CSkinButton m_btnCancel;
    COleControlHost m_browser;
    HRESULT m_hrBrowser;
};
