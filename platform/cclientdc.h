#pragma once
#include "cdc.h"

class CWnd;

// The client area's DC (the screen's for a null window), released with the object.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
private:
    HWND m_hWndDC;
};
