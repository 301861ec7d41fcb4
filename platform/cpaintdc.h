#pragma once
#include "cdc.h"

class CWnd;

// BeginPaint/EndPaint for the length of an OnPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;
private:
    HWND m_hWndPaint;
};
