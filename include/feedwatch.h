#pragma once
#include <windows.h>
#include <stdint.h>

#define FEEDWATCH_API __stdcall

// feedwatch: the subscription client under linkdesk (running state and alarms of vehicles).
// Every call returns an int, 0 for success and 1 for a bad handle or a failure.
#ifdef __cplusplus
extern "C" {
#endif

typedef void* FEEDWATCH_HANDLE;

// Runs on a feedwatch thread. Running state: v1 points to one 104-byte status record, v2 is 104.
// Alarms: v1 points to the alarm record, v2 is its length (748, or 1420 for a device-change alarm).
// v3 is 0. The data is valid only during the call; copy it. Never call StopWork or CloseSubscribe of
// the same subscription from inside the callback: they wait for this very thread.
typedef void(CALLBACK* FEEDWATCH_DataCB)(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user);

// Subscription kinds.
#define FEEDWATCH_KIND_RUNNING 2
#define FEEDWATCH_KIND_ALARM 3

// One entry of a subscription's device list, 36 bytes.
#pragma pack(push, 1)
typedef struct _tagFeedDevEntry {
    char szDevIDNO[32];  // NUL-terminated, at most 31 characters
    uint32_t nKey;       // device key for running state, 0 for alarms
} FeedDevEntry;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(FeedDevEntry) == 36, "device entry");
#endif

int FEEDWATCH_API FEEDWATCH_Initialize(int value);
// Closes every subscription still open; 0.
int FEEDWATCH_API FEEDWATCH_UnInitialize(void);
// The session text every later subscription (and reconnection) authenticates with.
int FEEDWATCH_API FEEDWATCH_SetSession(const char* session);
int FEEDWATCH_API FEEDWATCH_OpenSubscribe(FEEDWATCH_HANDLE* handle, int kind);
int FEEDWATCH_API FEEDWATCH_SetSubsServer(FEEDWATCH_HANDLE handle, const char* host, unsigned short port);
int FEEDWATCH_API FEEDWATCH_SetSubsDataCB(FEEDWATCH_HANDLE handle, void* user, FEEDWATCH_DataCB callback);
// The subscription covers exactly these devices from now on (resent to the server while it runs);
// the array may be freed after the call. No array and 0 clears the list.
int FEEDWATCH_API FEEDWATCH_SetSubsDevice(FEEDWATCH_HANDLE handle, const FeedDevEntry* entries, int count);
// Starts the subscription's thread: connect, subscribe, deliver, keep alive, reconnect.
int FEEDWATCH_API FEEDWATCH_StartWork(FEEDWATCH_HANDLE handle);
// Stops and joins the thread; no callback runs after it returns.
int FEEDWATCH_API FEEDWATCH_StopWork(FEEDWATCH_HANDLE handle);
int FEEDWATCH_API FEEDWATCH_CloseSubscribe(FEEDWATCH_HANDLE handle);

#ifdef __cplusplus
}
#endif
