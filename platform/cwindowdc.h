#pragma once
#include "cdc.h"

class CWnd;

// The whole window's DC, non-client area included; released with the object.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;
private:
    HWND m_hWndDC;
};
