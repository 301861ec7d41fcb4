/*
 * Packs an OLE drop notice into a COleDropInfo on the stack, sends it to the window and returns
 * the window's answer as the result. Fields a notice does not carry stay 0, such as the key state
 * of a drop. SendMessage returns after the window has answered, so the stack object lasts long
 * enough.
 */
#include "droptarget.h"
#include "cwnd.h"

IMPLEMENT_DYNAMIC(COleDropInfo, CObject)

namespace {
LRESULT Send(CWnd* pWnd, UINT message, COleDropInfo* pInfo)
{
    // A missing window answers 0, which reads as DROPEFFECT_NONE or as not dropped.
    if (!pWnd || !pWnd->IsWindow())
        return 0;
    return pWnd->SendMessage(message, reinterpret_cast<WPARAM>(pInfo), 0);
}
}  // namespace

DWORD CDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point)
{
    COleDropInfo info;
    info.m_pDataObject = pDataObject;
    info.m_dwKeyState = keyState;
    info.m_x = point.x;
    info.m_y = point.y;
    return static_cast<DWORD>(Send(pWnd, WM_DROP_DRAGENTER, &info));
}

DWORD CDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point)
{
    COleDropInfo info;
    info.m_pDataObject = pDataObject;
    info.m_dwKeyState = keyState;
    info.m_x = point.x;
    info.m_y = point.y;
    return static_cast<DWORD>(Send(pWnd, WM_DROP_DRAGOVER, &info));
}

BOOL CDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropEffect, CPoint point)
{
    COleDropInfo info;
    info.m_pDataObject = pDataObject;
    info.m_dropEffect = dropEffect;
    info.m_x = point.x;
    info.m_y = point.y;
    return Send(pWnd, WM_DROP_DROP, &info) != 0;
}

DWORD CDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList, CPoint point)
{
    COleDropInfo info;
    info.m_pDataObject = pDataObject;
    info.m_dropEffect = dropDefault;
    info.m_dropEffectList = dropList;
    info.m_x = point.x;
    info.m_y = point.y;
    // An unhandled message answers 0, not -1, so a window that relies on WM_DROP_DROP has to
    // answer -1 here explicitly.
    return static_cast<DWORD>(Send(pWnd, WM_DROP_DROPEX, &info));
}

void CDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (pWnd && pWnd->IsWindow())
        pWnd->SendMessage(WM_DROP_DRAGLEAVE, 0, 0);
}
