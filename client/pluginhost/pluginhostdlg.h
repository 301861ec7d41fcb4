#pragma once
#include <memory>
#include "cdialog.h"
#include "pluginhost/pluginwrappers.h"

// A main window page that hosts a panel plug-in, whose window fills the page's static control. The
// plug-in is loaded at the dialog's initialisation and, when the page is destroyed, its window is
// closed, the plug-in uninitialised and unloaded. The pages differ only in their template, the library
// they load and its data folder. Main thread only.
class CPluginHostDlg : public CDialog {
public:
    ~CPluginHostDlg() override;

    // True when a plug-in was loaded and its window opened (a second call changes nothing).
    bool LoadPlugin();
    void FitToHost();
    void* GetHandle() const { return m_hPluginWnd; }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

protected:
    // The page's template and the control the plug-in's window fills.
    CPluginHostDlg(UINT templateId, int frameId, CWnd* pParent);
    // The library's file name and its data folder (the language files below it), both under the
    // plug-in folder; false when the page has nothing to load.
    virtual bool ChooseLibrary(LPCWSTR& file, LPCWSTR& dataFolder) const = 0;
    virtual CPanelPlugin* MakePlugin() const = 0;
    CPanelPlugin* GetPanelPlugin() const { return m_pPlugin.get(); }

private:
    const int m_nFrameId;
    std::unique_ptr<CPanelPlugin> m_pPlugin;
    void* m_hPluginWnd;
};

// Page 6 of the main window (template 352): the report plug-in, chosen by the feature bits.
class CReportHostDlg : public CPluginHostDlg {
public:
    explicit CReportHostDlg(CWnd* pParent = nullptr);

    // The device store's devices to the plug-in's list; nothing without an open plug-in window.
    void RefreshDevices();
    CReportPlugin* GetPlugin() const { return static_cast<CReportPlugin*>(GetPanelPlugin()); }

    void OnPaint() override;

protected:
    bool ChooseLibrary(LPCWSTR& file, LPCWSTR& dataFolder) const override;
    CPanelPlugin* MakePlugin() const override { return new CReportPlugin(); }
};

// Page 7 of the main window (template 355): the RFID plug-in.
class CRfidHostDlg : public CPluginHostDlg {
public:
    explicit CRfidHostDlg(CWnd* pParent = nullptr);

    CRfidPlugin* GetPlugin() const { return static_cast<CRfidPlugin*>(GetPanelPlugin()); }

protected:
    bool ChooseLibrary(LPCWSTR& file, LPCWSTR& dataFolder) const override;
    CPanelPlugin* MakePlugin() const override { return new CRfidPlugin(); }
};
