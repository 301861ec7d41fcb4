#include "richtiphost.h"

CRichTipHost::CRichTipHost() {}

CRichTipHost::~CRichTipHost()
{
    if (m_tip.IsWindow())
        m_tip.DestroyWindow();
}

void CRichTipHost::Attach(CWnd* pOwner)
{
    if (!pOwner || !pOwner->IsWindow())
        return;
    if (!m_tip.IsWindow() && !m_tip.Create(pOwner, TTS_ALWAYSTIP))
        return;
    for (HWND child = ::GetWindow(pOwner->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        if (lstrcmpiW(cls, L"Button") != 0)
            continue;
        CString text;
        CWnd::FromHandle(child)->GetWindowText(text);
        AddTool(CWnd::FromHandle(child), text);
    }
}

void CRichTipHost::AddTool(CWnd* pControl, LPCWSTR text)
{
    if (!m_tip.IsWindow() || !pControl || !pControl->IsWindow())
        return;
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = ::GetParent(pControl->m_hWnd);
    ti.uId = reinterpret_cast<UINT_PTR>(pControl->m_hWnd);
    if (m_tip.SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)))
        m_tip.UpdateTipText(text, pControl);
    else
        m_tip.AddTool(pControl, text);
}

void CRichTipHost::RelayEvent(MSG* pMsg)
{
    if (m_tip.IsWindow() && pMsg)
        m_tip.RelayEvent(pMsg);
}
