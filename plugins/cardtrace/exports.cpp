// The RFID panel's exports. Each runs inside the plug-in's own module (CCardtraceModuleScope), and none
// lets an exception out.
#include <objbase.h>
#include <string>
#include "cardtrace.h"
#include "cardtracemodulescope.h"
#include "cirfidapp.h"
#include "cirfidpanel.h"
#include "cirfidsettings.h"
#include "exportguard.h"
#include "langtable.h"
#include "livehandles.h"

// The library's application object, made when the library loads and ended when it unloads.
CIRfidApp theApp;

int CARDTRACE_CDECL RFID_Initialize(void)
try {
    ::CoInitialize(nullptr);
    return 0;
}
VX_EXPORT_CATCH(0)

int CARDTRACE_CDECL RFID_UnInitialize(void)
try {
    ::CoUninitialize();
    return 0;
}
VX_EXPORT_CATCH(0)

int CARDTRACE_API RFID_SetThemePath(const char* path)
try {
    if (!path)
        return 1;
    CIRfidSettings::GetInstance().SetPath(path);
    return 0;
}
VX_EXPORT_CATCH(1)

// The panel's texts are read from this file (the host's language under StudentMgr/).
int CARDTRACE_API RFID_SetLangPathW(const wchar_t* path)
try {
    if (path && *path) {
        // The settings keep the path in the ANSI code page, as they always did.
        const int length = ::WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
        if (length > 0) {
            std::string ansi(static_cast<size_t>(length), '\0');
            ::WideCharToMultiByte(CP_ACP, 0, path, -1, &ansi[0], length, nullptr, nullptr);
            CIRfidSettings::GetInstance().SetPath(ansi.c_str());
        }
        CLangTable::GetInstance()->SetLanguageFile(path);
    }
    return 0;
}
VX_EXPORT_CATCH(0)

int CARDTRACE_API RFID_SetLangPath(const char* path)
try {
    CIRfidSettings::GetInstance().SetPath(path);
    if (path && *path) {
        const int length = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        if (length > 0) {
            std::wstring wide(static_cast<size_t>(length), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
            CLangTable::GetInstance()->SetLanguageFile(wide.c_str());
        }
    }
    return 0;
}
VX_EXPORT_CATCH(0)

int CARDTRACE_API RFID_OpenHandle(HWND parent, void** handle)
try {
    if (!parent || !handle)
        return 1;
    CCardtraceModuleScope scope;
    CIRfidPanel* panel = new CIRfidPanel();
    if (!panel->Create(CWnd::FromHandle(parent))) {
        delete panel;
        return 1;
    }
    panel->ShowWindow(SW_SHOW);
    // Looked up again at every later call: a closed or foreign value is refused, never cast.
    if (!LiveHandlesOf<CIRfidPanel>().Add(panel)) {
        panel->DestroyWindow();
        delete panel;
        return 1;
    }
    *handle = panel;
    return 0;
}
VX_EXPORT_CATCH(1)

int CARDTRACE_API RFID_CloseHandle(void* handle)
try {
    CCardtraceModuleScope scope;
    CIRfidPanel* panel = LiveHandlesOf<CIRfidPanel>().Take(handle);
    if (!panel)
        return 1;
    if (panel->m_hWnd)
        panel->DestroyWindow();
    delete panel;
    return 0;
}
VX_EXPORT_CATCH(1)

int CARDTRACE_API RFID_MoveWnd(void* handle)
try {
    CCardtraceModuleScope scope;
    CIRfidPanel* panel = LiveHandlesOf<CIRfidPanel>().Find(handle);
    if (!panel)
        return 1;
    panel->FitToParent();
    return 0;
}
VX_EXPORT_CATCH(1)
