// The library and session exports of linkdesk.
#include <cstddef>
#include <winsock2.h>
#include <windows.h>
#include <cstring>
#include "exportguard.h"
#include "feedwatch.h"
#include "idevchangenotice.h"
#include "idirlogin.h"
#include "imsgcenter.h"
#include "ldglobals.h"
#include "linkdesk.h"
#include "ldwirerecords.h"
#include "md5digest.h"
#include "packhead.h"
#include "streamhublink.h"
#include "tcptransact.h"
#include "udptransact.h"
#include "textconv.h"

namespace {
// Raised at the end of LINKDESK_UnInitialize and cleared by LINKDESK_Initialize. It is touched
// only through Interlocked calls, so any thread may ask for it.
volatile LONG g_nUnInitialized = 0;

// A one-shot TCP exchange with the directory server; 1 on transport failure, else the result byte.
int OneShot(uint16_t command, const void* body, uint32_t length, uint16_t answer, const char* server,
            unsigned short port)
{
    if (!server)
        return 1;
    uint8_t result = 0;
    uint8_t* reply = nullptr;
    uint32_t replyLength = 0;
    if (TcpTransactToHost("", 1, command, body, length, answer, result, reply, replyLength, server, port) != 0)
        return 1;
    // Callers need just the result byte, so the answer body is released unread.
    ReleaseNetAnswer(reply);
    return result;
}
}

// Exchanging 0 for 0 leaves the flag as it is; the call serves as an atomic read.
bool HasLibraryUnInitialized() { return InterlockedCompareExchange(&g_nUnInitialized, 0, 0) != 0; }

extern "C" int __stdcall LINKDESK_Initialize(void)
try {
    // Needed again after LINKDESK_UnInitialize, which cleaned WinSock up.
    StartLibraryWinsock();
    InterlockedExchange(&g_nUnInitialized, 0);
    CStreamHubLink::GetInstance().Resolve();
    CStreamHubLink::GetInstance().Initialize();
    FEEDWATCH_Initialize(1);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_UnInitialize(void)
try {
    // The login thread says goodbye (two logout datagrams) before anything is torn down.
    CIDirLogin::DestroyInstance();
    CIDevChangeNotice::DestroyInstance();
    // Hosts stop the centre first; if one did not, its socket must not outlive WinSock.
    if (CIMsgCenter::GetInstance().IsRunning())
        CIMsgCenter::GetInstance().StopWork();
    CStreamHubLink::GetInstance().UnInitialize();
    int result = FEEDWATCH_UnInitialize();
    // Comes after the login, centre, hub and feed teardown, because the logout datagrams and the
    // centre's socket need WinSock running.
    CleanupLibraryWinsock();
    // Raised last, so HasLibraryUnInitialized stays false while the teardown is still going on.
    InterlockedExchange(&g_nUnInitialized, 1);
    return result;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_SetRecntCount(int count)
try {
    SetRecntCount(count);
    // Echoes the argument, not the stored count: a caller passing 50 gets 50 back, while the count
    // in use stays within 1..10.
    return count;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_RegLoginMsg(void* user, LINKDESK_LoginMsgCB callback)
try {
    CIDirLogin* login = CIDirLogin::GetInstance();
    return login ? login->RegLoginMsg(user, callback) : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_LoginDirSvr(const char* server, unsigned short port, const char* account,
                                              const char* user, const char* password, int loginFlag)
try {
    CIDirLogin* login = CIDirLogin::GetInstance();
    return login ? login->Login(server, port, account, user, password, loginFlag) : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_LogoutDirSvr(void)
try {
    CIDirLogin* login = CIDirLogin::PeekInstance();
    // Without a login object there is nothing to log out, and that answers 0.
    return login ? login->Logout() : 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_GetDirSvr(char* address, int addressLength, unsigned short* port, char* session,
                                            int sessionLength)
try {
    CIDirLogin* login = CIDirLogin::PeekInstance();
    // Without a login object this answers 1 and leaves the output arguments untouched.
    return login ? login->GetDirSvr(address, addressLength, port, session, sessionLength) : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_GetSession(char* session, int length)
try {
    if (!session || length <= 0)
        return 1;
    CIDirLogin* login = CIDirLogin::PeekInstance();
    if (!login) {
        // Unlike LINKDESK_GetDirSvr, a missing login object is no error here: the caller gets an
        // empty string and 0. The length check above guarantees room for the terminator.
        session[0] = '\0';
        return 0;
    }
    return login->GetSession(session, length);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_DEVDeviceChangeCB(void* user, LINKDESK_DevChangeCB callback)
try {
    CIDevChangeNotice* notice = CIDevChangeNotice::GetInstance();
    if (!notice)
        return 1;
    notice->Set(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_CheckLogin(const char* user, const char* password, const char* server,
                                             unsigned short port)
try {
    // The record is built as zeroed bytes and filled by field offset, so the unused ranges go out
    // as zeros.
    uint8_t body[sizeof(CheckLoginBody)] = {};
    CopyTextA(reinterpret_cast<char*>(body + offsetof(CheckLoginBody, szVersion)), 64, "V3.0.1.2 120109");
    CopyTextA(reinterpret_cast<char*>(body + offsetof(CheckLoginBody, szUser)), 32, user ? user : "");
    char digest[33];
    // A null or empty password gives an empty digest, not the MD5 of an empty text, and the check
    // is still sent.
    Md5HexDigest(password, digest, sizeof digest, false);
    CopyTextA(reinterpret_cast<char*>(body + offsetof(CheckLoginBody, szDigest)), 256, digest);
    WriteU32(body + offsetof(CheckLoginBody, dwValue384), 1);
    int result = OneShot(19, body, sizeof body, 20, server, port);
    // Both buffers hold the password's digest. SecureZeroMemory is used because a plain memset of
    // locals about to die may be optimised away.
    SecureZeroMemory(digest, sizeof digest);
    SecureZeroMemory(body, sizeof body);
    return result;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_CheckOnline(const char* text, const char* server, unsigned short port)
try {
    uint8_t body[40] = {};
    // A null text is sent as an empty one; the body keeps its fixed 40 bytes either way.
    CopyTextA(reinterpret_cast<char*>(body), sizeof body, text ? text : "");
    return OneShot(21, body, sizeof body, 22, server, port);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_FreePresetGet(const char* devIdno, uint32_t value, const char* server,
                                                unsigned short port, uint32_t* freePreset)
try {
    CIDirLogin* login = CIDirLogin::GetInstance();
    return login ? login->FreePresetGet(devIdno, value, server, port, freePreset) : 1;
}
VX_EXPORT_CATCH(1)
