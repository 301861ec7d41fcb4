#pragma once
#include <windows.h>
#include <cstdint>
#include "cstring.h"
#include "httpreply.h"

// The device call: the platform's address service (config.ini, section QOLT) is asked over HTTP to
// ring a device's phone for the logged-in operator, and its error code becomes a language text.
// Runs synchronously on the calling (main) thread.
class CDeviceCall {
public:
    virtual ~CDeviceCall() = default;
    static CDeviceCall& GetInstance();

    // 1 when the service answered with an error code; the text is shown when `show` is non-zero.
    int DeviceCall(const CString& deviceNumber, const CString& phone, int show);
    // The service's address and the operator from the settings and the session.
    int RequestDeviceCall(const CString& deviceNumber, const CString& phone, int& errorCode);
    // The same against a given service and account.
    static int RequestDeviceCallTo(const CString& host, int port, const CString& account, const CString& deviceNumber,
                                   const CString& phone, int& errorCode);
    static int GetDeviceCallResultTextId(int errorCode);
    static CString GetDeviceCallResultText(int errorCode);

protected:
    virtual int Show(LPCWSTR text);
};

// The request URL in `url` (1024 bytes); false when it would not fit (nothing is sent then).
bool FormatDeviceCallUrl(char* url, size_t size, const CString& host, int port, const CString& account,
                         const CString& deviceNumber, const CString& phone);
// Bytes other than letters, digits and "-_.~" as "%XX".
void PercentEncode(const char* text, char* out, size_t size);
// True with the code when the body is a brace-enclosed text with a quoted ErrorCode value.
bool ParseDeviceCallReply(const HttpBuffer& body, int& errorCode);
