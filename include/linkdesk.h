#pragma once
#include <windows.h>
#include <cstdint>

// linkdesk: the session with the platform's directory server, message-centre commands, downloads,
// queries, subscriptions and transfers. Every export returns an int: 0 for success, non-zero (as a
// rule 1) for a bad handle or a failure, unless said otherwise beside it. Texts are NUL-terminated
// ANSI texts. Every callback gets the user pointer as its last argument; callbacks run on the
// library's threads and must only copy or post their data and return.
#ifdef __cplusplus
extern "C" {
#endif

typedef void* LINKDESK_HANDLE;

// ---- library --------------------------------------------------------------------------------
// Initialises streamhub (0) and feedwatch (1); 0.
int __stdcall LINKDESK_Initialize(void);
// Ends the login thread (logging out when logged in), releases the session objects, ends streamhub
// and feedwatch; returns feedwatch's result. Call LINKDESK_MCStopWork first.
int __stdcall LINKDESK_UnInitialize(void);
// The retry count of commands, downloads and transfers, kept within 1..10; returns `count` as given.
int __stdcall LINKDESK_SetRecntCount(int count);

// ---- directory login ------------------------------------------------------------------------
// Login status codes given to the login callback.
#define GPS_LOGIN_SUCCESS 0
#define GPS_LOGIN_FAILED 1
#define GPS_LOGIN_DISCNT 2
#define GPS_LOGIN_REFUSED_1 3
#define GPS_LOGIN_REFUSED_2 4
#define GPS_LOGIN_NEED_UPGRADE 6
#define GPS_LOGIN_NOTICE_7 7
#define GPS_LOGIN_NOTICE_11 8
#define GPS_LOGIN_REFUSED_6 9
#define GPS_LOGIN_REFUSED_9 10
#define GPS_LOGIN_NOTICE_15 11
#define GPS_LOGIN_NOTICE_17 12

// Runs on the login thread.
typedef void(CALLBACK* LINKDESK_LoginMsgCB)(int code, void* user);
// Runs on the login thread when the server announces a change of the device list (code 0).
typedef void(CALLBACK* LINKDESK_DevChangeCB)(int code, void* user);

int __stdcall LINKDESK_RegLoginMsg(void* user, LINKDESK_LoginMsgCB callback);
// Starts logging in on the login thread (stopping an earlier one first); the outcome arrives through
// the login callback. 1 when no socket could be made. The password is kept only as its digest.
int __stdcall LINKDESK_LoginDirSvr(const char* server, unsigned short port, const char* account,
                                   const char* user, const char* password, int loginFlag);
// Ends the login thread (two logout datagrams when logged in) and closes the socket; 0.
int __stdcall LINKDESK_LogoutDirSvr(void);
// 1 when a pointer is null or not logged in; else the logged-in address, port and session text.
int __stdcall LINKDESK_GetDirSvr(char* address, int addressLength, unsigned short* port, char* session,
                                 int sessionLength);
int __stdcall LINKDESK_GetSession(char* session, int length);
int __stdcall LINKDESK_DEVDeviceChangeCB(void* user, LINKDESK_DevChangeCB callback);
// One-shot checks that need no session: 1 on transport failure, else the answer's result byte.
int __stdcall LINKDESK_CheckLogin(const char* user, const char* password, const char* server,
                                  unsigned short port);
int __stdcall LINKDESK_CheckOnline(const char* text, const char* server, unsigned short port);
int __stdcall LINKDESK_FreePresetGet(const char* devIdno, uint32_t value, const char* server,
                                     unsigned short port, uint32_t* freePreset);

// ---- message centre -------------------------------------------------------------------------
// One answer of a command, owned by the receiver until LINKDESK_MCReleaseMsg. Pointer values point
// into the command and stay valid until the command is released (answer and handle). Read the
// fields by name: on 64-bit the values are pointer-sized.
typedef struct _tagMCAnswer {
    uint32_t nKind;
    int32_t nResult;  // 0 success, the server's or device's error code, or 101 for a time-out
    uintptr_t nValue1;
    uintptr_t nValue2;
    uintptr_t nValue3;
    uintptr_t nValue4;
    uintptr_t nValue5;
    uintptr_t nValue6;
    LINKDESK_HANDLE hCommand;
} MCAnswer;

#define LINKDESK_MC_NOT_LOGGED_IN 101
#define LINKDESK_MC_TIMEOUT 101

// Runs on the message-centre thread; the receiver releases the answer with LINKDESK_MCReleaseMsg
// (it may do so inside the callback or later on another thread).
typedef void(CALLBACK* LINKDESK_MCAnswerCB)(MCAnswer* answer, void* user);

// 1 when already running or the thread cannot be made.
int __stdcall LINKDESK_MCStartWork(void);
// Ends the thread and deletes every pending command; handles still held are invalid afterwards.
int __stdcall LINKDESK_MCStopWork(void);
int __stdcall LINKDESK_MCRegMsgCB(void* user, LINKDESK_MCAnswerCB callback);
int __stdcall LINKDESK_MCReleaseMsg(MCAnswer* answer);
int __stdcall LINKDESK_MCReleaseHandle(LINKDESK_HANDLE command);

// Command exports: 0 when sent, 101 when not logged in (nothing sent, no callback, `out` untouched),
// 1 when the message centre is not running or an argument is unusable. `out`, where given, receives
// a handle that the caller releases with LINKDESK_MCReleaseHandle.
int __stdcall LINKDESK_MCSendSMS(const char* devIdno, uint32_t tag, const char* textA, const char* textB);
int __stdcall LINKDESK_MCSendSMSEx(const char* devIdno, uint32_t tag, const char* textA, const char* textB);
int __stdcall LINKDESK_MCSendText(const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb);
int __stdcall LINKDESK_MCSendTextEx(const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb);
int __stdcall LINKDESK_MCSendPtz(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                 void* user, LINKDESK_MCAnswerCB cb);
int __stdcall LINKDESK_MCSendCtrl(const char* devIdno, uint32_t code, const char* text, const char* password);
int __stdcall LINKDESK_MCReadDevStatus(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb);
int __stdcall LINKDESK_MCChangeUsrPwd(const char* oldPassword, const char* newPassword, void* user,
                                      LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetGpsInterval(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int __stdcall LINKDESK_MCCheckCtrlUsr(const char* devIdno, const char* password);
int __stdcall LINKDESK_MCReadMotionParam(const char* devIdno, uint32_t value, void* user,
                                         LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetMotionParam(const char* devIdno, uint32_t value, const void* motion44, void* user,
                                        LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCReadNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                               LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetNetFlowParam(const char* devIdno, const void* block108, void* user,
                                         LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCClearNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                                LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCAdjustNetFlowStatistics(const char* devIdno, uint32_t value, void* user,
                                                 LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetUsrAlarmShield(const uint32_t* types, int count, void* user, LINKDESK_MCAnswerCB cb,
                                           LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCAddMapMarker(const void* marker672, void* user, LINKDESK_MCAnswerCB cb,
                                      LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCDelMapMarker(uint32_t markerId, void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSendDispatchCommand(const char* devIdno, const void* block308, void* user,
                                             LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCAddMapMarkerInfo(const void* block36, void* user, LINKDESK_MCAnswerCB cb,
                                          LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetUsrMapConfig(const void* block144, void* user, LINKDESK_MCAnswerCB cb,
                                         LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSendCfg(const char* devIdno, const void* data, uint32_t length, uint32_t value, void* user,
                                 LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCGetCfg(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetParam(const char* devIdno, uint32_t value, const void* block1028, void* user,
                                  LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCGetParam(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                  LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCTransparentConfig(const char* devIdno, uint32_t value, const void* transparent1028,
                                           void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCFreePresetGet(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                       LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetVideoColor(const char* devIdno, uint32_t value, const void* color20, void* user,
                                       LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCGetVideoColor(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                       LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCGetLastestSnapshot(const char* devIdno, uint32_t value, void* user,
                                            LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int __stdcall LINKDESK_MCSetDevFixGPS(const void* block44, void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);

#ifdef __cplusplus
}
#endif
