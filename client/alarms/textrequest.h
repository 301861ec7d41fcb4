#pragma once
#include <windows.h>
#include "cstring.h"
#include "linkdesk.h"

class CListCtrl;

// What the text message window sends and how its answers read, chosen by a kind when the window is
// set up: kind 1 a text message to every listed vehicle, kind 4096 a transparent-data request to the
// first one; 16 and 256 send nothing. The answers reach the window as posted messages and each comes
// back here as one line for its record pane. Main thread, but for OnMcAnswer.
class CTextRequest {
public:
    CTextRequest();
    virtual ~CTextRequest();
    CTextRequest(const CTextRequest&) = delete;
    CTextRequest& operator=(const CTextRequest&) = delete;

    virtual void Attach(HWND window, UINT replyMessage);
    // The line the window shows for a posted answer (empty: none); releases the answer.
    virtual CString FormatAnswer(WPARAM first, MCAnswer* answer);
    virtual void SetText(const CString& text);
    // Sends the stored text to the rows of the list (item data: device ids).
    virtual void Send(CListCtrl& vehicles);
    virtual void ReleaseHandle();

    const CString& GetText() const { return m_strText; }
    bool HoldsHandle() const { return m_hCommand != nullptr; }
    HWND GetWindow() const { return m_hWindow; }

protected:
    HWND m_hWindow;
    UINT m_uReplyMessage;
    CString m_strText;
    LINKDESK_HANDLE m_hCommand;
};

class CTextMessageRequest : public CTextRequest {
public:
    CString FormatAnswer(WPARAM first, MCAnswer* answer) override;
    void Send(CListCtrl& vehicles) override;
};

class CTransparentDataRequest : public CTextRequest {
public:
    CString FormatAnswer(WPARAM first, MCAnswer* answer) override;
    void Send(CListCtrl& vehicles) override;
};

// A new request of the kind (1, 16, 256 or 4096), null for any other; the caller owns it.
CTextRequest* CreateTextRequest(int kind);

// The callback of every command sent here. Its user pointer is the window's handle, not the request:
// an answer that comes after the window (and its request) are gone finds no window and is released.
// The reply message is read from the window itself (set by Attach).
void CALLBACK OnMcAnswer(MCAnswer* answer, void* user);
