/*
 * Gets a window's DC and releases it, rather than deleting it, on destruction.
 */
#include "cwindowdc.h"
#include "cwnd.h"

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWndDC(pWnd ? pWnd->m_hWnd : nullptr)
{
    m_bDeleteOnDestroy = false;
    // A null window gives the DC of the whole screen.
    m_hDC = ::GetWindowDC(m_hWndDC);
}

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWndDC, m_hDC);
    m_hDC = nullptr;
}
