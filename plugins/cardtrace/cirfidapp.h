#pragma once
#include <windows.h>
#include "cwinapp.h"

// The library's application object: its own copy of the window layer finds the panel's template in
// this module. One per process (the library's own); tests make their own.
class CIRfidApp : public CWinApp {
public:
    CIRfidApp();
    ~CIRfidApp() override;

    static CIRfidApp* GetInstance();
    // The library's own module: its resources, and the application's instance handle.
    void SetModule(HINSTANCE module);
};
