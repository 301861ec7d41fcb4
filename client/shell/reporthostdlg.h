#pragma once
#include <memory>
#include "cdialog.h"

class CReportPlugin;

// Page 6 of the main window (template 352): the host of the report plug-in, chosen by the feature
// bits. The plug-in's window fills the host's static control. The plug-in is loaded at the dialog's
// initialisation and, when the panel is destroyed, its window is closed, the plug-in uninitialised
// and unloaded. Main thread only.
class CReportHostDlg : public CDialog {
public:
    explicit CReportHostDlg(CWnd* pParent = nullptr);
    ~CReportHostDlg() override;

    // True when a plug-in was loaded and its window opened (a second call changes nothing).
    bool LoadPlugin();
    void FitToHost();
    // The device store's devices to the plug-in's list; nothing without an open plug-in window.
    void RefreshDevices();

    CReportPlugin* GetPlugin() const { return m_pPlugin.get(); }
    void* GetHandle() const { return m_hPluginWnd; }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    std::unique_ptr<CReportPlugin> m_pPlugin;
    void* m_hPluginWnd;
};
