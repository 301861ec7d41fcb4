#pragma once
#include <windows.h>
#include <stdint.h>
#include "linkdeskrecords.h"

#define LINKDESK_API __stdcall

// linkdesk: the session with the platform's directory server, message-centre commands, downloads,
// queries, subscriptions and transfers. Every export returns an int: 0 for success, non-zero (as a
// rule 1) for a bad handle or a failure, unless said otherwise beside it. A bad handle is a null or
// closed one or one of another family: it is never used. An Open that runs out of memory fails with
// a null handle. No C++ exception leaves an export. Texts are NUL-terminated ANSI texts. Every
// callback gets the user pointer as its last argument; callbacks run on the library's threads and
// must only copy or post their data and return.
#ifdef __cplusplus
extern "C" {
#endif

typedef void* LINKDESK_HANDLE;

// ---- library --------------------------------------------------------------------------------
// Initialises streamhub (0) and feedwatch (1); 0.
int LINKDESK_API LINKDESK_Initialize(void);
// Ends the login thread (logging out when logged in), releases the session objects, ends streamhub
// and feedwatch; returns feedwatch's result. Call LINKDESK_MCStopWork first.
int LINKDESK_API LINKDESK_UnInitialize(void);
// The retry count of commands, downloads and transfers, kept within 1..10; returns `count` as given.
int LINKDESK_API LINKDESK_SetRecntCount(int count);

// ---- directory login ------------------------------------------------------------------------
// Login status codes given to the login callback. The names are the platform's; the number in a
// REFUSED or NOTICE name is the server's login result or notice number it stands for. 5 and 13 and
// above are never given.
#define GPS_LOGIN_SUCCESS 0       // logged in (result 0)
#define GPS_LOGIN_FAILED 1        // no valid answer, an unlisted result, or server notice 6; retried
#define GPS_LOGIN_DISCNT 2        // nothing from the server for 30 s while logged in
#define GPS_LOGIN_REFUSED_1 3     // login refused, result 1
#define GPS_LOGIN_REFUSED_2 4     // login refused, result 2
#define GPS_LOGIN_NEED_UPGRADE 6  // the client must be upgraded (result 4); auto relogin is switched off
#define GPS_LOGIN_NOTICE_7 7      // server notice 7
#define GPS_LOGIN_NOTICE_11 8     // server notice 11
#define GPS_LOGIN_REFUSED_6 9     // login refused, result 6
#define GPS_LOGIN_REFUSED_9 10    // login refused, result 9
#define GPS_LOGIN_NOTICE_15 11    // server notice 15
#define GPS_LOGIN_NOTICE_17 12    // server notice 17

// Runs on the login thread.
typedef void(CALLBACK* LINKDESK_LoginMsgCB)(int code, void* user);
// Runs on the login thread when the server announces a change of the device list.
#define LINKDESK_DEVICE_LIST_CHANGED 0
typedef void(CALLBACK* LINKDESK_DevChangeCB)(int code, void* user);

int LINKDESK_API LINKDESK_RegLoginMsg(void* user, LINKDESK_LoginMsgCB callback);
// Starts logging in on the login thread (stopping an earlier one first); the outcome arrives through
// the login callback. 1 when no socket could be made. The password is kept only as its digest.
int LINKDESK_API LINKDESK_LoginDirSvr(const char* server, unsigned short port, const char* account,
                                   const char* user, const char* password, int loginFlag);
// Ends the login thread (two logout datagrams when logged in) and closes the socket; 0.
int LINKDESK_API LINKDESK_LogoutDirSvr(void);
// 1 when a pointer is null or not logged in; else the logged-in address, port and session text.
int LINKDESK_API LINKDESK_GetDirSvr(char* address, int addressLength, unsigned short* port, char* session,
                                 int sessionLength);
int LINKDESK_API LINKDESK_GetSession(char* session, int length);
int LINKDESK_API LINKDESK_DEVDeviceChangeCB(void* user, LINKDESK_DevChangeCB callback);
// One-shot checks that need no session: 1 on transport failure, else the answer's result byte.
int LINKDESK_API LINKDESK_CheckLogin(const char* user, const char* password, const char* server,
                                  unsigned short port);
int LINKDESK_API LINKDESK_CheckOnline(const char* text, const char* server, unsigned short port);
int LINKDESK_API LINKDESK_FreePresetGet(const char* devIdno, uint32_t value, const char* server,
                                     unsigned short port, uint32_t* freePreset);

// ---- message centre -------------------------------------------------------------------------
// One answer of a command, owned by the receiver until LINKDESK_MCReleaseMsg. Pointer values point
// into the command and stay valid until the command is released (answer and handle). Read the
// fields by name: on 64-bit the values are pointer-sized.
typedef struct _tagMCAnswer {
    uint32_t nKind;
    int32_t nResult;  // 0 success, the server's or device's error code, or LINKDESK_MC_TIMEOUT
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
int LINKDESK_API LINKDESK_MCStartWork(void);
// Ends the thread and deletes every pending command; handles still held are invalid afterwards.
int LINKDESK_API LINKDESK_MCStopWork(void);
int LINKDESK_API LINKDESK_MCRegMsgCB(void* user, LINKDESK_MCAnswerCB callback);
int LINKDESK_API LINKDESK_MCReleaseMsg(MCAnswer* answer);
int LINKDESK_API LINKDESK_MCReleaseHandle(LINKDESK_HANDLE command);

// Command exports: 0 when sent, 101 when not logged in (nothing sent, no callback, `out` untouched),
// 1 when the message centre is not running or an argument is unusable. `out`, where given, receives
// a handle that the caller releases with LINKDESK_MCReleaseHandle.
int LINKDESK_API LINKDESK_MCSendSMS(const char* devIdno, uint32_t tag, const char* textA, const char* textB);
int LINKDESK_API LINKDESK_MCSendSMSEx(const char* devIdno, uint32_t tag, const char* textA, const char* textB);
int LINKDESK_API LINKDESK_MCSendText(const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb);
int LINKDESK_API LINKDESK_MCSendTextEx(const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb);
int LINKDESK_API LINKDESK_MCSendPtz(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                 void* user, LINKDESK_MCAnswerCB cb);
int LINKDESK_API LINKDESK_MCSendCtrl(const char* devIdno, uint32_t code, const char* text, const char* password);
int LINKDESK_API LINKDESK_MCReadDevStatus(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb);
int LINKDESK_API LINKDESK_MCChangeUsrPwd(const char* oldPassword, const char* newPassword, void* user,
                                      LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetGpsInterval(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int LINKDESK_API LINKDESK_MCCheckCtrlUsr(const char* devIdno, const char* password);
int LINKDESK_API LINKDESK_MCReadMotionParam(const char* devIdno, uint32_t value, void* user,
                                         LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetMotionParam(const char* devIdno, uint32_t value, const void* motion44, void* user,
                                        LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCReadNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                               LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetNetFlowParam(const char* devIdno, const void* block108, void* user,
                                         LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCClearNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                                LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCAdjustNetFlowStatistics(const char* devIdno, uint32_t value, void* user,
                                                 LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetUsrAlarmShield(const uint32_t* types, int count, void* user, LINKDESK_MCAnswerCB cb,
                                           LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCAddMapMarker(const void* marker672, void* user, LINKDESK_MCAnswerCB cb,
                                      LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCDelMapMarker(uint32_t markerId, void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSendDispatchCommand(const char* devIdno, const void* block308, void* user,
                                             LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCAddMapMarkerInfo(const void* block36, void* user, LINKDESK_MCAnswerCB cb,
                                          LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetUsrMapConfig(const void* block144, void* user, LINKDESK_MCAnswerCB cb,
                                         LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSendCfg(const char* devIdno, const void* data, uint32_t length, uint32_t value, void* user,
                                 LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCGetCfg(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetParam(const char* devIdno, uint32_t value, const void* block1028, void* user,
                                  LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCGetParam(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                  LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCTransparentConfig(const char* devIdno, uint32_t value, const void* transparent1028,
                                           void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCFreePresetGet(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                       LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetVideoColor(const char* devIdno, uint32_t value, const void* color20, void* user,
                                       LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCGetVideoColor(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                       LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCGetLastestSnapshot(const char* devIdno, uint32_t value, void* user,
                                            LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);
int LINKDESK_API LINKDESK_MCSetDevFixGPS(const void* block44, void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out);

// ---- directory downloads --------------------------------------------------------------------
// Records passed to these callbacks are valid only during the call. Kinds: data (value points to
// one record, or is the answer's own value), then one end notice.
#define LINKDESK_DOWN_DEVICE 0      // the device list: one device record
#define LINKDESK_DOWN_DATA 1        // one record (the device list: one group), or the answer's value
#define LINKDESK_DOWN_END_FAILED 2  // end after a failure; value = code
#define LINKDESK_DOWN_END_OK 3      // end after success; value 0
#define LINKDESK_DOWN_MAP_MARKER 4  // the map table: one marker record
#define LINKDESK_DOWN_MAP_LINE 5    // the map table: one line record
typedef void(CALLBACK* LINKDESK_DownCB)(int kind, intptr_t value, void* user);
// User information: one LINKDESK_USERINFO_PART call per part with its number and a pointer to it,
// then the end notice (LINKDESK_DOWN_END_FAILED or _OK, as above) with part LINKDESK_USERINFO_NO_PART.
#define LINKDESK_USERINFO_PART 1
#define LINKDESK_USERINFO_NO_PART (-1)
typedef void(CALLBACK* LINKDESK_UserInfoCB)(int kind, int part, intptr_t value, void* user);
// Transparent user data: one call with the whole answer body, or the end notices.
#define LINKDESK_USERTRANS_DATA 3
typedef void(CALLBACK* LINKDESK_UserTransCB)(int kind, const void* data, int length, void* user);

int LINKDESK_API LINKDESK_DOWNOpenAppInfo(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DOWNRegAppInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_DOWNStartAppInfo(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DOWNStopAppInfo(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DOWNCloseAppInfo(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVOpenDevDownEx(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DEVSetCharEx(LINKDESK_HANDLE handle, int flag);
int LINKDESK_API LINKDESK_DEVRegDevDownCBEx(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_DEVStartDevDownEx(LINKDESK_HANDLE handle, int unused1, int unused2);
int LINKDESK_API LINKDESK_DEVStopDevDownEx(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVCloseDevDownEx(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVOpenArmShieldDown(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DEVRegArmShieldDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_DEVStartArmShieldDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVStopArmShieldDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVCloseArmShieldDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVOpenMapTabDown(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DEVRegMapTabDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_DEVStartMapTabDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVStopMapTabDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVCloseMapTabDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVOpenUserInfoDown(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DEVRegUserInfoDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserInfoCB callback);
int LINKDESK_API LINKDESK_DEVSetUserInfoConfigDown(LINKDESK_HANDLE handle, uint32_t flag);
int LINKDESK_API LINKDESK_DEVStartUserInfoDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVStopUserInfoDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVCloseUserInfoDown(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVOpenGetDevIP(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_DEVSetGetDevIPCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
// `devIds`: count texts of 32 bytes each.
int LINKDESK_API LINKDESK_DEVStartGetDevIP(LINKDESK_HANDLE handle, const char* devIds, int count);
int LINKDESK_API LINKDESK_DEVStopGetDevIPt(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DEVCloseGetDevIP(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USROpenDownUsrList(LINKDESK_HANDLE* handle, uint32_t value, int unused);
int LINKDESK_API LINKDESK_USRSetDownUsrListCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_USRStartDownUsrList(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USRStopDownUsrList(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USRCloseDownUsrList(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USROpenDevOliResistance(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_USRSetDevOliResistanceCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback);
int LINKDESK_API LINKDESK_USRStartDevOliResistance(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USRStopDevOliResistance(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_USRCloseDevOliResistance(LINKDESK_HANDLE handle);
// `records`: count records of 1064 bytes; starts at once.
int LINKDESK_API LINKDESK_MCSetDevOliResistance(const void* records, int count, void* user, LINKDESK_DownCB callback,
                                             LINKDESK_HANDLE* handle);
// `lineTable`: 220672 bytes; starts at once.
int LINKDESK_API LINKDESK_CMDAddMapLine(const void* lineTable, void* user, LINKDESK_DownCB callback,
                                     LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_CMDReleaseHandle(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_OpenUserTransparent(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_RegUserTransparentCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserTransCB callback);
int LINKDESK_API LINKDESK_SetUserTransData(LINKDESK_HANDLE handle, const void* data, int length);
int LINKDESK_API LINKDESK_StartUserTransparent(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_StopUserTransparent(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_CloseUserTransparent(LINKDESK_HANDLE handle);

// ---- query channels -------------------------------------------------------------------------
// Status (kind, code): a failure with the server's result byte or one of the LINKDESK_FAIL_ codes,
// or the end (code 0).
#define LINKDESK_QUERY_FAILED 1  // code: the server's result byte or a LINKDESK_FAIL_ code
#define LINKDESK_QUERY_END 3     // code 0
#define LINKDESK_FAIL_NO_ANSWER 101  // the server did not answer (also: a transfer found no data server)
#define LINKDESK_FAIL_CLOSED 110     // the stream broke or stayed silent for 60 s
typedef void(CALLBACK* LINKDESK_QueryMsgCB)(int kind, int code, void* user);
// One row or count: the payload of its sub-packet, valid only during the call.
typedef void(CALLBACK* LINKDESK_QueryDataCB)(const void* payload, void* user);

// Time record passed into a query unchanged.
typedef struct _tagQueryTime {
    uint32_t nValue[4];
} QueryTime;

// The two values of an Open...Query export are written unread into its request at bytes 88 and 92.
int LINKDESK_API LINKDESK_OpenAlarmQuery(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92);
int LINKDESK_API LINKDESK_SetAlarmQueryMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback);
int LINKDESK_API LINKDESK_SetAlarmQueryDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_SetAlarmQueryCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
// `devIds`: devCount texts of 32 bytes each.
int LINKDESK_API LINKDESK_StartAlarmQuery(LINKDESK_HANDLE handle, const char* devIds, int devCount,
                                       const uint32_t* types, int typeCount, const QueryTime* begin,
                                       const QueryTime* end);
int LINKDESK_API LINKDESK_StopAlarmQuery(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_CloseAlarmQuery(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_OpenUsrLogQuery(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_OpenUsrLogQueryEx(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92);
int LINKDESK_API LINKDESK_SetUsrLogMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback);
int LINKDESK_API LINKDESK_SetUsrLogDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_SetUsrLogCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_StartUsrLogQuery(LINKDESK_HANDLE handle, const uint32_t* userIds, int count,
                                        const QueryTime* begin, const QueryTime* end);
int LINKDESK_API LINKDESK_StopUsrLogQuery(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_CloseUsrLogQuery(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VTOpenVehiTrack(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_VTSetVTrackMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback);
int LINKDESK_API LINKDESK_VTSetVTrackDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_VTSetVTrackCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_VTStartVehiTrack(LINKDESK_HANDLE handle, const char* devId, const QueryTime* begin,
                                        const QueryTime* end, uint32_t value1, uint32_t value2, uint32_t value3);
int LINKDESK_API LINKDESK_VTStopVehiTrack(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VTCloseVehiTrack(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VTOpenVehiTrackInFence(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_VTSetVTrackInFenceMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback);
int LINKDESK_API LINKDESK_VTSetVTrackInFenceDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_VTStartVehiTrackInFence(LINKDESK_HANDLE handle, const uint32_t* values, int count,
                                               const QueryTime* begin, const QueryTime* end, uint32_t value1,
                                               uint32_t value2, const char* text1, const char* text2, int unused);
int LINKDESK_API LINKDESK_VTStopVehiTrackInFence(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VTCloseVehiTrackInFence(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_TPOpenTransPortData(LINKDESK_HANDLE* handle, uint32_t requestField88, uint32_t requestField92);
int LINKDESK_API LINKDESK_TPSetTransPortMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryMsgCB callback);
int LINKDESK_API LINKDESK_TPSetTransPortDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_TPSetTransPortDataCountCB(LINKDESK_HANDLE handle, void* user, LINKDESK_QueryDataCB callback);
int LINKDESK_API LINKDESK_TPStartTransPort(LINKDESK_HANDLE handle, const char* devIds, int devCount, uint32_t flag,
                                        const QueryTime* begin, const QueryTime* end);
int LINKDESK_API LINKDESK_TPStopTransPort(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_TPCloseTransPort(LINKDESK_HANDLE handle);

// ---- vehicle status, running state, alarms --------------------------------------------------
// `records`: count status records, then `online`: count bytes, one per requested device.
typedef void(CALLBACK* LINKDESK_StatusCB)(const GPSVehiStatus* records, const uint8_t* online, int count,
                                          void* user);
// Runs on a feedwatch thread: the alarm record (and, for type 131, the device-change notice after it).
typedef void(CALLBACK* LINKDESK_AlarmCB)(const void* data, int length, void* user);
typedef void(CALLBACK* LINKDESK_RunningCB)(const GPSVehiStatus* record, void* user);

int LINKDESK_API LINKDESK_VSOpenVehiStatus(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_VSSetStatusCB(LINKDESK_HANDLE handle, void* user, LINKDESK_StatusCB callback);
int LINKDESK_API LINKDESK_VSSetStatusDevice(LINKDESK_HANDLE handle, const char* devIds, int count);
int LINKDESK_API LINKDESK_VSStartVSChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VSStopVSChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VSCloseVehiStatus(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VROpenVehiRun(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_VRSetRunningCB(LINKDESK_HANDLE handle, void* user, LINKDESK_RunningCB callback);
// Add and remove: 1 when the key is (not) subscribed already, else 0; the changed list reaches the
// subscription from linkdesk's own thread once a run of changes has settled (and at the start), so a
// fleet added key by key is handed over once rather than once per key.
int LINKDESK_API LINKDESK_VRAddDevice(LINKDESK_HANDLE handle, int key, const char* devId);
int LINKDESK_API LINKDESK_VRDelDevice(LINKDESK_HANDLE handle, int key);
int LINKDESK_API LINKDESK_VRStartVRChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VRStopVRChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VRCloseVehiRun(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VAOpenVehiAlarm(LINKDESK_HANDLE* handle);
int LINKDESK_API LINKDESK_VASetAlarmDevice(LINKDESK_HANDLE handle, const char* devIds, int count);
int LINKDESK_API LINKDESK_VASetAlarmInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_AlarmCB callback);
int LINKDESK_API LINKDESK_VAStartVAChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VAStopVAChan(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_VACloseVehiAlarm(LINKDESK_HANDLE handle);

// ---- uploads, device upgrade, configuration transfer ------------------------------------------
// Status of a transfer (kind, code).
#define LINKDESK_TRANSFER_FAILED 1    // code: the server's result or a LINKDESK_FAIL_ code
#define LINKDESK_TRANSFER_FINISHED 2  // code 0
#define LINKDESK_TRANSFER_PROGRESS 3  // code: percent done, at most 100
typedef LINKDESK_QueryMsgCB LINKDESK_TransferMsgCB;
// One block of a device's configuration: payload, its length, the block's value.
typedef void(CALLBACK* LINKDESK_CfgDataCB)(const void* payload, int length, uint32_t value, void* user);

// 0 with the information; 1 for a null pointer or a file of size 0 (empty or unreadable), whose
// information is still filled in. The paths of the ANSI forms are in the ANSI code page; the W forms
// take any path.
int LINKDESK_API LINKDESK_GetDevUpgradeFileInfo(const char* path, UpgradeFileInfo* info);
int LINKDESK_API LINKDESK_GetDevUpgradeFileInfoW(const wchar_t* path, UpgradeFileInfo* info);
int LINKDESK_API LINKDESK_ULOpenDevUpgradeFile(LINKDESK_HANDLE* handle, const UpgradeFileInfo* info, const char* path);
int LINKDESK_API LINKDESK_ULOpenDevUpgradeFileW(LINKDESK_HANDLE* handle, const UpgradeFileInfo* info,
                                             const wchar_t* path);
int LINKDESK_API LINKDESK_ULOpenDevParamFile(LINKDESK_HANDLE* handle, const char* path);
int LINKDESK_API LINKDESK_ULOpenDevParamFileW(LINKDESK_HANDLE* handle, const wchar_t* path);
int LINKDESK_API LINKDESK_ULSetUploadMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback);
// 0 when started; 1 for a null handle, a file already open or that cannot be read, a file whose size
// is no longer the one it was opened with, and an upgrade file of size 0 (nothing is sent then).
int LINKDESK_API LINKDESK_ULStartUpload(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_ULStopUpload(LINKDESK_HANDLE handle);
// After the upload finished: the data server's value and the destination file name; `text` must
// hold 260 bytes.
int LINKDESK_API LINKDESK_ULGetDestFileName(LINKDESK_HANDLE handle, uint32_t* value, char* text);
int LINKDESK_API LINKDESK_ULCloseUpload(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_ULOpenSetDevCfg(LINKDESK_HANDLE* handle, const char* devId, uint32_t value, const char* text);
int LINKDESK_API LINKDESK_ULSetSetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback);
// 1 when started, 0 when running already (1 for a null handle).
int LINKDESK_API LINKDESK_ULStartSetDevCfg(LINKDESK_HANDLE handle);
// 1 after stopping, 0 when nothing ran (1 for a null handle).
int LINKDESK_API LINKDESK_ULStopSetDevCfg(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_ULCloseSetDevCfg(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DUOpenDevUpgrade(LINKDESK_HANDLE* handle, const char* devId, const UpgradeFileInfo* info,
                                        uint32_t value, const char* text);
int LINKDESK_API LINKDESK_DUSetDevUpMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback);
int LINKDESK_API LINKDESK_DUStartDevUpgrade(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DUStopDevUgprade(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DUCloseDevUpgrade(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DLOpenGetDevCfg(LINKDESK_HANDLE* handle, const char* devId);
int LINKDESK_API LINKDESK_DLSetGetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback);
int LINKDESK_API LINKDESK_DLSetGetDCfgDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_CfgDataCB callback);
int LINKDESK_API LINKDESK_DLStartGetDevCfg(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DLStopGetDevCfg(LINKDESK_HANDLE handle);
int LINKDESK_API LINKDESK_DLCloseGetDevCfg(LINKDESK_HANDLE handle);
// MD5 of the text as 32 lower-case hex digits and a NUL; 1 (nothing written) when size < 33.
int LINKDESK_API LINKDESK_Md5Encrypt(const char* text, char* buffer, int size);

#ifdef __cplusplus
}
#endif
