#pragma once
#include <windows.h>
#include "lock.h"

// Status callback of a connection with its own thread, (kind, code). The kinds are those the
// exports document (LINKDESK_QUERY_*, STREAMHUB_MSG_*).
enum {
    NETMSG_FAILED = 1,    // code: a NETCODE_ value or the server's own result
    NETMSG_COMPLETE = 3,  // code 0
    NETMSG_PROGRESS = 4,  // code: how far the transfer has come
};
typedef void(CALLBACK* NetMsgCallback)(int kind, int code, void* user);

// The last status of a connection, for the callback and for polling. Report runs on the
// connection's thread and calls the callback under the status lock, which SetMsgCallback also takes,
// so a callback is never swapped while it runs.
class CNetStatus {
public:
    CNetStatus();
    virtual ~CNetStatus();
    CNetStatus(const CNetStatus&) = delete;
    CNetStatus& operator=(const CNetStatus&) = delete;

    void SetMsgCallback(void* user, NetMsgCallback callback);
    // 0 and the status when one was reported since the last call, else 1.
    int GetMsg(int& kind, int& code);
    void Report(int kind, int code);
    void ClearNew();

private:
    CLock m_lock;
    NetMsgCallback m_pCallback;
    void* m_pUser;
    volatile LONG m_bNew;
    volatile LONG m_nKind;
    volatile LONG m_nCode;
};
