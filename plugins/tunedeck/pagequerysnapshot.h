#pragma once
#include "pagesearchdlg.h"

// The pictures stored on the device for one channel, day and time range: file, time, size.
class CPageQuerySnapshot : public CPageSearchDlg {
public:
    CPageQuerySnapshot();

protected:
    void AddResult(const uint8_t* entry) override;
    void SetUpLists() override;
    void OnShowWindow(BOOL show, UINT status) override;
};
