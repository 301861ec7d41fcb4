#pragma once
#include "cwnd.h"

// A dialog from a resource template (RT_DIALOG in AfxGetResourceHandle()). The object is attached
// before the dialog's first message, so OnCreate runs before OnInitDialog.
//
// DoModal runs its own loop on the calling thread, with the thread's pre-translation walk, and
// disables the owner (the given parent's top-level window, else the thread's main window; when
// that window is disabled by a modal window running over it, that modal window) for exactly the
// loop's length; a window of another thread never becomes its owner. Create makes a modeless
// dialog; EndDialog then destroys it. A modeless child dialog (a panel) ignores Enter and Esc.
class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* pParent = nullptr);

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT templateId, CWnd* pParent = nullptr);
    void EndDialog(int result);

    // TRUE: the system puts the focus on the first control.
    virtual BOOL OnInitDialog();
    // End the dialog with IDOK / IDCANCEL; a panel (a modeless child dialog) ignores them.
    virtual void OnOK();
    virtual void OnCancel();
    bool IsPanel() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

protected:
    HWND FindModalOwner() const;

private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
    const DLGTEMPLATE* LoadTemplate() const;
    using CWnd::Create;

    bool m_bModal;
    bool m_bEndModal;
    int m_nModalResult;
};
