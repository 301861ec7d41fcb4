#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <vector>
#include "connsocket.h"
#include "connthread.h"
#include "linkdesk.h"

// One directory download: on its own thread, up to RecntCount tries of connect to the logged-in
// directory server, one request, one answer whose records go to the host, then an end notice.
// Start, Stop and the setters belong to the owner's thread; OnAnswer and every callback run on the
// download's thread. The callback pairs are plain fields: the host sets them before Start.
class CIDirDown {
public:
    CIDirDown(uint8_t type, uint16_t command);
    // Subclasses call Stop in their own destructor, while OnAnswer still exists.
    virtual ~CIDirDown();
    CIDirDown(const CIDirDown&) = delete;
    CIDirDown& operator=(const CIDirDown&) = delete;

    // 0 when started; 1 when a thread runs already or cannot be made. A run that has given its end
    // notice counts as ended (Start waits for its thread to finish).
    int Start();
    // 0 after the thread ended (no end notice follows); 1 when no thread was started.
    int Stop();
    // The caller runs on this connection's own thread (inside one of its callbacks).
    bool IsOwnThread() const { return m_thread.IsCurrent(); }

    void SetDownCallback(void* user, LINKDESK_DownCB callback)
    {
        m_pUserDown = user;
        m_pfnDown = callback;
    }
    void SetUserInfoCallback(void* user, LINKDESK_UserInfoCB callback)
    {
        m_pUserUserInfo = user;
        m_pfnUserInfo = callback;
    }
    void SetUserTransCallback(void* user, LINKDESK_UserTransCB callback)
    {
        m_pUserUserTrans = user;
        m_pfnUserTrans = callback;
    }
    void SetCommand(uint16_t command) { m_wCommand = command; }
    void SetRequestBody(const void* data, size_t length);
    // True when `count` records of `recordBytes` behind `fixedBytes` make a request body the library
    // sends (no larger than the largest answer it takes); a negative or wild count is not.
    static bool FitsRequest(int count, uint32_t recordBytes, uint32_t fixedBytes);

protected:
    // The answer body of a successful exchange; records must lie wholly inside `length`.
    virtual void OnAnswer(const uint8_t* body, uint32_t length) = 0;
    // False for a body that does not hold what it announces: the try fails as a broken exchange
    // (code 1) and nothing of it reaches the host.
    virtual bool IsWhole(const uint8_t* body, uint32_t length) const { return true; }

    // Callback A, called only when both the callback and its user pointer are set.
    void CallDown(int kind, intptr_t value);
    void CallUserInfo(int kind, int part, intptr_t value);
    // The data call needs only the callback; the end notices need the user pointer too.
    void CallUserTrans(int kind, const void* data, int length, bool needsUser);
    // Hands `count` records of `size` bytes from `offset` to callback A with `kind`, as far as they lie
    // wholly inside the body; returns the offset after the last whole record.
    uint64_t DeliverRecords(int kind, const uint8_t* body, uint32_t length, uint64_t offset, uint32_t count,
                            uint32_t size);

    // The u32 at `offset` of the body, 0 when the body ends before it.
    static uint32_t CountAt(const uint8_t* body, uint32_t length, uint32_t offset);

    bool m_bEndNotice;

private:
    void Process();
    int Try();

    uint8_t m_cType;
    uint16_t m_wCommand;
    std::vector<uint8_t> m_request;
    LINKDESK_DownCB m_pfnDown;
    void* m_pUserDown;
    LINKDESK_UserInfoCB m_pfnUserInfo;
    void* m_pUserUserInfo;
    LINKDESK_UserTransCB m_pfnUserTrans;
    void* m_pUserUserTrans;
    CConnSocket m_socket;
    CConnThread m_thread;     // after m_socket, which it closes
    volatile LONG m_bEnding;  // the run has decided its outcome; only its notices remain
};
