#pragma once
#include "pagesearchdlg.h"

// The recordings stored on the device for one channel, day and time range: file, start, end, size.
class CPageQueryRecordDlg : public CPageSearchDlg {
public:
    CPageQueryRecordDlg();

protected:
    void AddResult(const uint8_t* entry) override;
    void SetUpLists() override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bListFilled;
};
