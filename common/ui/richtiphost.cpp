/*
 * Creates one tooltip window for an owner and registers its direct child buttons with their
 * captions as tips. Later tips and relayed messages go straight to that window.
 */
#include "richtiphost.h"
#include "cbutton.h"

CRichTipHost::CRichTipHost() : m_pOwner(nullptr) {}

CRichTipHost::~CRichTipHost()
{
    if (m_tip.IsWindow())
        m_tip.DestroyWindow();
}

void CRichTipHost::Attach(CWnd* pOwner)
{
    m_pOwner = pOwner;
    if (!pOwner || !pOwner->IsWindow())
        return;
    // An existing tooltip window is kept, so a second Attach only walks the children again instead
    // of creating another window.
    if (!m_tip.IsWindow() && !m_tip.Create(pOwner, FALSE))
        return;
    m_tip.SetDefaultDirection(0);
    m_tip.SetDefaultBehaviour(CRichTipWnd::kBehaviourForgetOnHide);
    for (HWND child = ::GetWindow(pOwner->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Only controls that are button objects of ours: a template's bare button has no object.
        CButton* button = dynamic_cast<CButton*>(CWnd::FromHandlePermanent(child));
        if (!button)
            continue;
        CString text;
        button->GetWindowText(text);
        AddTool(button, text);
    }
}

void CRichTipHost::AddTool(CWnd* pControl, LPCWSTR text) { m_tip.AddTool(pControl, text, nullptr); }

void CRichTipHost::RelayEvent(MSG* pMsg) { m_tip.RelayEvent(pMsg); }
