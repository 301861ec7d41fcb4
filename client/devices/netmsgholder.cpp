/*
 * Sends a traffic statistics request for one device and passes the answer on to a window. The
 * command handle is held until Release, the next request or destruction. The answer comes in
 * through a callback that posts it, so the window deals with it in its own message loop.
 */
#include "devices/netmsgholder.h"
#include "devices/devtext.h"

CNetMsgHolder::CNetMsgHolder() : m_hCommand(nullptr), m_pDevice(nullptr), m_hWnd(nullptr) {}

CNetMsgHolder::~CNetMsgHolder() { Release(); }

int CNetMsgHolder::ReadNetFlowStatistics(CDevBase* device, HWND window)
{
    if (!device)
        return 1;
    // A second request would otherwise leak the first command and let its answer arrive late.
    Release();
    m_pDevice = device;
    m_hWnd = window;
    char idno[33];
    const DevInfoRecord* record = device->GetDeviceInfo();
    CopyDevField(idno, sizeof(idno), record->szIDNO, sizeof(record->szIDNO));
    LINKDESK_HANDLE command = nullptr;
    int result = LINKDESK_MCReadNetFlowStatistics(idno, this, &CNetMsgHolder::OnAnswer, &command);
    m_hCommand = command;
    return result;
}

void CNetMsgHolder::Release()
{
    if (!m_hCommand)
        return;
    LINKDESK_MCReleaseHandle(m_hCommand);
    // Cleared so that a repeated Release, such as the destructor's, does not release the handle
    // twice.
    m_hCommand = nullptr;
}

void CALLBACK CNetMsgHolder::OnAnswer(MCAnswer* answer, void* user)
{
    CNetMsgHolder* self = static_cast<CNetMsgHolder*>(user);
    // Exactly one side releases the answer: the window once the post has succeeded, otherwise this
    // callback, for example when the window is already destroyed.
    if (!self || !PostMessageW(self->m_hWnd, WM_NETFLOW_ANSWER, reinterpret_cast<WPARAM>(answer),
                               reinterpret_cast<LPARAM>(self)))
        LINKDESK_MCReleaseMsg(answer);
}
