#pragma once
#include <windows.h>
#include <memory>
#include "imagebutton.h"
#include "skindialog.h"
#include "uiimage.h"

// The skinned message box: the tip icon, a word-wrapped message and one to three buttons by style.
//
// style  buttons           OK     Escape / Alt+F4 / Cancel   No
//   0    OK                IDOK   IDOK
//   1    OK, Cancel        IDOK   IDCANCEL
//   3    Yes, No, Cancel   IDYES  IDCANCEL                   IDNO
//   4    OK                IDYES  IDYES
// Any other style shows OK alone and ends with IDOK every way. The focus starts on OK (Yes); Tab
// and Shift+Tab move it along the row as shown; Enter and Space answer with the focused button.
class CMessageBoxDlg : public CSkinDialog {
public:
    explicit CMessageBoxDlg(int style, CWnd* pParent = nullptr);
    ~CMessageBoxDlg() override;

    void SetMessage(LPCWSTR message) { m_strMessage = message; }
    void SetCaption(LPCWSTR caption) { m_strCaption = caption; }
    const CString& GetMessageText() const { return m_strMessage; }
    int GetStyle() const { return m_nStyle; }
    CSkinButton& GetButton(int id);

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    int OnCreateExtra(LPCREATESTRUCTW lpCreateStruct) override;
    void DrawExtra(HDC hdc) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void SetButtonText(CSkinButton& button, int textId);
    void LayOutButtons(const RECT& client);

    CSkinButton m_btnCancel;
    CSkinButton m_btnOK;
    CSkinButton m_btnNo;
    int m_nStyle;
    std::unique_ptr<CUiImage> m_pIcon;
    CString m_strCaption;
    CString m_strMessage;
    bool m_bButtonsMade;
};

// Modal message box with no parent (the thread's main window is disabled meanwhile) and an empty
// caption; the button result (IDOK, IDCANCEL, IDYES or IDNO).
int ShowMessageText(LPCWSTR text, int style);
int ShowMessageById(int textId, int style);

// WM_CLOSE (sent) to every dialog of this process that hangs below the owner: the dialog and every
// window up its parent chain to the owner carry the modal-frame style bit and have a parent.
void CloseOwnedDialogs(HWND hOwner);
