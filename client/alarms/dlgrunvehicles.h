#pragma once
#include <windows.h>
#include <cstddef>
#include "cdialog.h"
#include "statuslistctrl.h"

// The running vehicles of one row state (template 269), filled by the event panel with one row block
// per vehicle: seven ANSI texts at fixed offsets, each ending within its field.
class CDlgRunVehicles : public CDialog {
public:
    enum { IDD = 269 };
    static constexpr size_t kRowBytes = 656;

    explicit CDlgRunVehicles(CWnd* pParent = nullptr);

    // The block's texts, read within their fields, as the newest last row.
    void AddRow(const char* block);
    // "%s:%d" of the state's text and the row count, as the window's title and caption line.
    void SetTitle(const CString& stateText);
    CStatusListCtrl& GetList() { return m_list; }

    BOOL OnInitDialog() override;

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    CStatusListCtrl m_list;
};
