#pragma once
#include "colecontrolhost.h"

// The push-to-talk control's window: the outside BKPttX ActiveX control by its class id, driven by
// dispatch id. Every call is synchronous on the main thread; the control's results are not read.
class CBKPttX : public COleControlHost {
public:
    static const CLSID kClsid;  // {F14C33DB-83D1-4D3D-826F-85082C76A012}

    // Registers the control file for the current user: it must export DllRegisterServer and
    // DllUnregisterServer, and registering must not fail. False on any failure.
    static bool RegisterControlFile(LPCWSTR path);

    HRESULT Create(CWnd* pParent, UINT id, const RECT& rect);

    // Property 11: the longest talk turn in seconds. Property 12: 1 when the client's language is
    // not the first one.
    void SetTalkTimeLimit(long seconds);
    void SetLanguageFlag(long flag);
    // Methods 13 to 16, in the order the connection is made.
    void SetSerialPort(long port, long baudRate);
    void SetServerAccount(LPCWSTR server, long port, LPCWSTR deviceId, LPCWSTR password, LPCWSTR alias,
                          LPCWSTR groupId);
    void OpenRadio();
    void Login();
    // Methods 18 and 19: the temporary group.
    void JoinTempGroup(LPCWSTR name, LPCWSTR deviceId);
    void LeaveTempGroup(LPCWSTR deviceId);

private:
    // Texts and numbers as automation arguments, in call order.
    struct CArgs;
    void Call(DISPID id, CArgs& args);
};
