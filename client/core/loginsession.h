#pragma once
#include <windows.h>
#include "cstring.h"

// The server and user of the login that succeeded, for the windows that act in the operator's name
// (the device call's account). Empty until a login succeeds. Main thread only.
class CLoginSession {
public:
    static CLoginSession& GetInstance();
    void SetLoggedIn(LPCWSTR server, LPCWSTR user);
    CString GetServer() const { return m_strServer; }
    CString GetUser() const { return m_strUser; }

private:
    CString m_strServer;
    CString m_strUser;
};
