#pragma once
#include <memory>
#include "cdialog.h"

class CRfidPlugin;

// Page 7 of the main window (template 355): the host of the RFID plug-in, whose window fills the
// host's static control. Loaded at the dialog's initialisation; closed, uninitialised and unloaded
// when the panel is destroyed. Main thread only.
class CRfidHostDlg : public CDialog {
public:
    explicit CRfidHostDlg(CWnd* pParent = nullptr);
    ~CRfidHostDlg() override;

    bool LoadPlugin();
    void FitToHost();

    CRfidPlugin* GetPlugin() const { return m_pPlugin.get(); }
    void* GetHandle() const { return m_hPluginWnd; }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    std::unique_ptr<CRfidPlugin> m_pPlugin;
    void* m_hPluginWnd;
};
