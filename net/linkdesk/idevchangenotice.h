#pragma once
#include "linkdesk.h"
#include "lock.h"

// Holds the callback that the server's device-change notice triggers. Created on first use,
// destroyed by LINKDESK_UnInitialize. The lock is held while the callback runs, so once Set
// returns no call to an earlier pair is under way.
class CIDevChangeNotice {
public:
    static CIDevChangeNotice* GetInstance();
    static void DestroyInstance();

    void Set(void* user, LINKDESK_DevChangeCB callback);
    void Notify(int code);

private:
    CIDevChangeNotice();
    CLock m_lock;
    LINKDESK_DevChangeCB m_pfnCallback;
    void* m_pUser;
};
