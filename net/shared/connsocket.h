#pragma once
#include <winsock2.h>
#include <windows.h>
#include "lock.h"

// The socket of a connection that its own thread uses and its owner may close from another thread
// to cut a wait short. Every change of the handle is made under the lock, so a handle is closed
// once and a socket opened after a stop is closed at once instead of being kept.
class CConnSocket {
public:
    CConnSocket();
    virtual ~CConnSocket();
    CConnSocket(const CConnSocket&) = delete;
    CConnSocket& operator=(const CConnSocket&) = delete;

    // Takes over a connected socket; false (socket closed) when the stop event is already set.
    bool Attach(SOCKET sock, HANDLE stopEvent);
    SOCKET Get();
    // Closes the held socket, if any.
    void Close();
    bool IsOpen();

private:
    CLock m_lock;
    SOCKET m_hSocket;
};
