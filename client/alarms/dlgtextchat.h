#pragma once
#include <windows.h>
#include <memory>
#include "cedit.h"
#include "imagebutton.h"
#include "alarms/textrequest.h"
#include "alarms/vehicletextdlg.h"

class CTtsPresetTexts;
class CDlgTextChat;

// The text window's input: Return reaches it even where the program's message loop keeps the key from
// the windows' filters, and never inserts a line break.
class CTextChatInput : public CEdit {
public:
    explicit CTextChatInput(CDlgTextChat& owner) : m_owner(owner) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDlgTextChat& m_owner;
};

// The text message window (template 180): the operator's line goes to the listed vehicles through a
// request of the window's kind (1 text messages, 4096 transparent data); the record pane keeps what was
// sent and the answer lines. The main window makes one per kind, hidden, and keeps it. Main thread.
class CDlgTextChat : public CVehicleTextDlg {
public:
    enum { IDD = 180 };
    static constexpr UINT kReplyMessage = WM_USER + 255;
    static constexpr UINT kEnterMessage = WM_USER + 1;
    static constexpr uint32_t kEnterGapMs = 500;

    explicit CDlgTextChat(CWnd* pParent = nullptr);
    ~CDlgTextChat() override;

    // Once, after Create: the request of the kind; no request (an unknown kind) leaves the window mute.
    void SetMode(int kind);
    int GetKind() const { return m_nKind; }
    CTextRequest* GetRequest() const { return m_request.get(); }
    // The preset texts offered by button 1004 (kind 1); the window does not own them.
    void SetPresetTexts(CTtsPresetTexts* texts) { m_pPresets = texts; }

    void AddVehicles(int what, int id) override;
    // False when the device is unknown, listed already or takes no text messages (ability bit 3).
    bool AddVehicle(int deviceId);
    bool ContainsVehicle(int deviceId) const;
    // Sends the input as button 1 does.
    void Send();
    // Return on the input: a send posted at most once per 500 ms, while the send button is enabled.
    void OnReturnKey();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // The preset dialog, modal.
    virtual void RunPresetDialog();

private:
    void ShowPresetMenu();
    bool AppendVehicle(int deviceId, int row);
    void OnAnswer(WPARAM first, LPARAM answer);
    void EnableSending(bool enable);

    std::unique_ptr<CTextRequest> m_request;
    int m_nKind;
    uint32_t m_nLastEnter;
    bool m_bEnterSent;
    CTtsPresetTexts* m_pPresets;
    CListCtrl m_list;
    CTextChatInput m_input;
    CImageButton m_btnSend;
    CImageButton m_btnPresets;
};
