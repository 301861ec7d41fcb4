#pragma once
#include <windows.h>
#include <memory>
#include <vector>
#include "ccombobox.h"
#include "checktreectrl.h"
#include "imagebutton.h"
#include "skindialog.h"
#include "devices/vehiclepicker.h"

class CUiImage;

// Chooses a set of devices with check boxes (check-box mode) or one device or channel by selection.
// The creator sets the two flags before DoModal and reads the results after IDOK.
class CDlgSelectDevices : public CSkinDialog {
public:
    enum { IDD = 190 };
    explicit CDlgSelectDevices(CWnd* pParent = nullptr);
    ~CDlgSelectDevices() override;

    int m_nCheckMode;
    int m_nShowChannels;
    std::vector<int> m_vecDevices;
    int m_nDevId;
    int m_nChannel;

    CCheckTreeCtrl& GetTree() { return m_tree; }
    CComboBox& GetSearchBox() { return m_cboSearch; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DrawExtra(HDC hdc) override;

protected:
    virtual void ShowMessage(int textId);

    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CCheckTreeCtrl m_tree;
    CComboBox m_cboSearch;
    CVehiclePicker m_picker;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;
    std::unique_ptr<CUiImage> m_pSearchIcon;
};
