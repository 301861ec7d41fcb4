#pragma once
#include <windows.h>
#include "ccombobox.h"
#include "cimagelist.h"
#include "ctreectrl.h"
#include "editlistctrl.h"
#include "imagebutton.h"
#include "skindialog.h"

// The polling setup of one video window (IDD 153): the window, the device tree with its channels,
// the channel list, the time per channel and the preview stream. It is tied to no polling cell, so
// the list stays empty, its buttons change nothing and nothing is stored. The tree follows device
// changes through the listener registry while the dialog is open. Modal, main thread only.
class CTourSetupDlg : public CSkinDialog {
public:
    enum { IDD = 153 };
    static constexpr int kDefaultSeconds = 60;
    static constexpr int kMinSeconds = 15;
    static constexpr int kMaxSeconds = 300;

    explicit CTourSetupDlg(CWnd* pParent = nullptr);

    // Before DoModal: the window the setup is for (0-based) and the grid's window count.
    void SetWindow(int windowIndex, int windowCount);
    int GetWindowIndex() const { return m_nWindowIndex; }
    CTreeCtrl& GetTree() { return m_tree; }
    CEditListCtrl& GetList() { return m_list; }

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

private:
    CComboBox m_windows;
    CComboBox m_streams;
    CTreeCtrl m_tree;
    CImageList m_images;
    CEditListCtrl m_list;
    CSkinButton m_buttons[4];
    int m_nWindowIndex;
    int m_nWindowCount;
};
