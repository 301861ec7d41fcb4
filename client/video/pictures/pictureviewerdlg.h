#pragma once
#include <windows.h>
#include <memory>
#include <utility>
#include <vector>
#include "cstring.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "skinstatic.h"

class CHttpPictureLoader;

// The picture viewer (template 312): pages through a list of pictures on the web server, each fetched
// into its local file when it is not there yet. Modeless; the main window makes it hidden at start
// and the resource search shows it. Cancel hides it.
class CPictureViewerDlg : public CSkinDialog {
public:
    enum : UINT { WM_VIEWER_LOADED = WM_USER + 4301 };

    explicit CPictureViewerDlg(CWnd* pParent = nullptr);
    ~CPictureViewerDlg() override;

    // The pictures as (URL, local file) pairs; the first is shown.
    void SetPictures(const std::vector<std::pair<CString, CString>>& pictures);
    int GetIndex() const { return m_nIndex; }
    size_t GetCount() const { return m_pictures.size(); }
    CString GetPageText() const;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override;
    void OnDestroy() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    static void OnLoader(int kind, int value, void* user);
    void ShowCurrent(bool fetch);
    void Step(int delta);

    std::vector<std::pair<CString, CString>> m_pictures;
    int m_nIndex;
    std::unique_ptr<CHttpPictureLoader> m_pLoader;
    CSkinStatic m_picture;
    CSkinButton m_buttons[4];
};
