/*
 * Borrows a window's DC from GetDC and hands it back through ReleaseDC.
 */
#include "cclientdc.h"
#include "cwnd.h"

CClientDC::CClientDC(CWnd* pWnd) : m_hWndDC(pWnd ? pWnd->m_hWnd : nullptr)
{
    m_bDeleteOnDestroy = false;
    m_hDC = ::GetDC(m_hWndDC);
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWndDC, m_hDC);
    // Leaves nothing for the base destructor.
    m_hDC = nullptr;
}
