#pragma once
#include <windows.h>
#include <set>
#include "cwinapp.h"

class CDlgReport;

// The plug-in's process-wide state: the report windows it made and the one opened last (the
// current one). One per process (the library's own); tests make their own. Host user-interface
// thread only.
class CtallybookApp : public CWinApp {
public:
    CtallybookApp();
    ~CtallybookApp() override;

    static CtallybookApp* GetInstance();
    void SetModule(HINSTANCE module);

    // Makes a report window as a child of parent and makes it the current one; null on failure.
    CDlgReport* OpenReport(HWND parent);
    // The report window whose handle this is, or null for anything else.
    CDlgReport* FindReport(void* handle) const;
    // Closes its queries, destroys and frees it; the current window stays current unless it is this one.
    void CloseReport(CDlgReport* report);
    CDlgReport* GetCurrentReport() const { return m_pCurrent; }
    void CloseAll();

private:
    std::set<CDlgReport*> m_setReports;
    CDlgReport* m_pCurrent;
};
