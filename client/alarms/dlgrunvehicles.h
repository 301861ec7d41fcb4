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
    static constexpr size_t kFieldOffsets[7] = {0, 32, 64, 96, 256, 384, 528};
    static constexpr size_t kFieldWidths[7] = {32, 32, 32, 160, 128, 144, 128};

    // The row block of seven texts, each cut to its field.
    static void MakeRow(const CString (&columns)[7], char (&block)[kRowBytes]);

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
