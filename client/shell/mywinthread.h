#pragma once
#include "cwinthread.h"

// The login thread: runs the login dialog, then its own message loop until the main window has taken
// over (WM_QUIT).
class CMyWinThread : public CWinThread {
public:
    CMyWinThread() = default;
    BOOL InitInstance() override;
    int ExitInstance() override;
};
