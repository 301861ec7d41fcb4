// The report plug-in's exports. Each runs inside the plug-in's own module (CTallybookModuleScope), and
// none lets an exception out.
#include "tallybook.h"
#include <objbase.h>
#include "ctallybookapp.h"
#include "dlgreport.h"
#include "exportguard.h"
#include "reportrowtext.h"
#include "reporttext.h"
#include "tallybookmodulescope.h"

// The library's application object, made when the library loads and ended when it unloads.
CtallybookApp theApp;

int TALLYBOOK_API REPORT_Initialize(void)
try {
    CoInitialize(nullptr);
    return 0;
}
VX_EXPORT_CATCH(0)

int TALLYBOOK_API REPORT_UnInitialize(void)
try {
    CoUninitialize();
    return 0;
}
VX_EXPORT_CATCH(0)

int TALLYBOOK_API REPORT_SetCompetence(const char*) { return 0; }

// The report window's texts are read from this file (the host's language under plugin/Report/).
int TALLYBOOK_API REPORT_SetLangPathW(const wchar_t* path)
try {
    SetReportLanguageFile(path);
    return 0;
}
VX_EXPORT_CATCH(0)

int TALLYBOOK_API REPORT_SetLangPath(const char* path)
try {
    SetReportLanguageFileA(path);
    return 0;
}
VX_EXPORT_CATCH(0)

int TALLYBOOK_API REPORT_SetThemePath(const char*) { return 0; }

// How the platform's texts are encoded in the host's session: its rows and the records of
// REPORT_SetDevList are read as UTF-8 from now on when non-zero, else in the ANSI code page.
int TALLYBOOK_API REPORT_SetCharSet(int utf8)
{
    SetWireTextUtf8(utf8 != 0);
    return 0;
}

int TALLYBOOK_API REPORT_OpenHandle(HWND parent, void** handle)
try {
    if (!parent || !handle)
        return 1;
    CTallybookModuleScope scope;
    CDlgReport* report = theApp.OpenReport(parent);
    if (!report)
        return 1;
    *handle = report->m_hWnd;
    return 0;
}
VX_EXPORT_CATCH(1)

int TALLYBOOK_API REPORT_CloseHandle(void* handle)
try {
    CTallybookModuleScope scope;
    CDlgReport* report = theApp.FindReport(handle);
    if (!report)
        return 1;
    theApp.CloseReport(report);
    return 0;
}
VX_EXPORT_CATCH(1)

int TALLYBOOK_API REPORT_SetDevList(void* handle, const GPSDevInfo* records, int count)
try {
    CTallybookModuleScope scope;
    CDlgReport* report = theApp.FindReport(handle);
    if (!report)
        return 1;
    report->SetDevList(records, count);
    return 0;
}
VX_EXPORT_CATCH(1)

int TALLYBOOK_API REPORT_MoveWnd(void* handle)
try {
    CTallybookModuleScope scope;
    CDlgReport* report = theApp.FindReport(handle);
    if (!report)
        return 1;
    report->LayoutWindow();
    return 0;
}
VX_EXPORT_CATCH(1)
