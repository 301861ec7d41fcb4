/*
 * Pairs BeginPaint with EndPaint over the object's life, keeping the window handle for the second
 * call.
 */
#include "cpaintdc.h"
#include "cwnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWndPaint(pWnd ? pWnd->m_hWnd : nullptr)
{
    // The DC comes from BeginPaint and goes back through EndPaint, not DeleteDC.
    m_bDeleteOnDestroy = false;
    m_hDC = ::BeginPaint(m_hWndPaint, &m_ps);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
        ::EndPaint(m_hWndPaint, &m_ps);
    // Cleared because the base destructor runs next.
    m_hDC = nullptr;
}
