/*
 * Receives drags over one window and passes them to virtual handlers. Register ties the target to
 * a window and stores it in a window property, through which RevokeWindow finds it again from the
 * bare handle. The nested COM object converts the point, limits the drag effects to those the
 * source allows and stops exceptions at the COM boundary. The data object is held from DragEnter
 * until DragLeave or Drop.
 */
#include "coledroptarget.h"
#include "cwnd.h"
#include "dispatcherror.h"

namespace {
// The registered target of a window, for its revocation when the window goes.
const wchar_t kTargetProperty[] = L"VxOleDropTarget";
}  // namespace

COleDropTarget::COleDropTarget() : m_pWnd(nullptr), m_hWndRegistered(nullptr), m_dwLastEffect(DROPEFFECT_NONE)
{
    m_xDropTarget.m_pOwner = this;
}

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // One target serves one window at a time; a second Register fails until Revoke has cleared the
    // handle.
    if (!pWnd || !pWnd->m_hWnd || m_hWndRegistered)
        return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget)))
        return FALSE;
    m_pWnd = pWnd;
    m_hWndRegistered = pWnd->m_hWnd;
    ::SetPropW(m_hWndRegistered, kTargetProperty, this);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // The window may already be gone, and then only the fields are left to reset. A repeated call
    // finds a null handle and is harmless, which lets the destructor call this after RevokeWindow
    // has done so.
    if (m_hWndRegistered && ::IsWindow(m_hWndRegistered)) {
        ::RevokeDragDrop(m_hWndRegistered);
        // The property is removed only when it names this target, so another target's entry stays.
        if (::GetPropW(m_hWndRegistered, kTargetProperty) == this)
            ::RemovePropW(m_hWndRegistered, kTargetProperty);
    }
    m_hWndRegistered = nullptr;
    m_pWnd = nullptr;
    m_dataObject.Release();
}

void COleDropTarget::RevokeWindow(HWND hWnd)
{
    if (!hWnd)
        return;
    if (auto* pTarget = static_cast<COleDropTarget*>(::GetPropW(hWnd, kTargetProperty))) {
        // The property counts only if the target agrees that it is registered on this window;
        // otherwise just the stale entry is removed and the target keeps its registration.
        if (pTarget->m_hWndRegistered == hWnd)
            pTarget->Revoke();
        else
            ::RemovePropW(hWnd, kTargetProperty);
    }
}

// Entering is treated as the first drag-over, so a derived class that overrides only OnDragOver
// also answers on entry.
DWORD COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point)
{
    return OnDragOver(pWnd, pDataObject, keyState, point);
}

DWORD COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DWORD, CPoint) { return FALSE; }
// The value -1 means not handled and sends Drop on to OnDrop. It cannot be mistaken for a refusal,
// which is DROPEFFECT_NONE, that is 0.
DWORD COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DWORD, DWORD, CPoint) { return static_cast<DWORD>(-1); }
void COleDropTarget::OnDragLeave(CWnd*) {}

CPoint COleDropTarget::ToClient(POINTL screen) const
{
    POINT p = {screen.x, screen.y};
    if (m_hWndRegistered)
        ::ScreenToClient(m_hWndRegistered, &p);
    return CPoint(p);
}

HRESULT STDMETHODCALLTYPE COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *ppv = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::XDropTarget::DragEnter(IDataObject* pData, DWORD keyState, POINTL pt,
                                                                 DWORD* pEffect)
{
    if (!pEffect)
        return E_INVALIDARG;
    COleDropTarget* o = m_pOwner;
    // OLE lends the pointer for the call only. The extra reference is the one Attach takes over,
    // and it keeps the data alive for the DragOver calls, which bring no data object.
    if (pData)
        pData->AddRef();
    o->m_dataObject.Attach(pData, TRUE);
    DWORD allowed = *pEffect;
    try {
        // The handler's answer is cut down to what the source allows: copy and move (3) against a
        // copy-only source (1) leaves 1, and move (2) leaves 0, no drop.
        o->m_dwLastEffect = o->OnDragEnter(o->m_pWnd, &o->m_dataObject, keyState, o->ToClient(pt)) & allowed;
    } catch (...) {
        CDispatchError::ReportCurrent(L"OnDragEnter");
        // A handler that throws counts as a refusal; the call itself still succeeds.
        o->m_dwLastEffect = DROPEFFECT_NONE;
    }
    *pEffect = o->m_dwLastEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::XDropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* pEffect)
{
    if (!pEffect)
        return E_INVALIDARG;
    COleDropTarget* o = m_pOwner;
    // On entry pEffect holds the effects the source allows, and the answer goes out through the
    // same variable, so the input is saved first.
    DWORD allowed = *pEffect;
    try {
        o->m_dwLastEffect = o->OnDragOver(o->m_pWnd, &o->m_dataObject, keyState, o->ToClient(pt)) & allowed;
    } catch (...) {
        CDispatchError::ReportCurrent(L"OnDragOver");
        o->m_dwLastEffect = DROPEFFECT_NONE;
    }
    *pEffect = o->m_dwLastEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::XDropTarget::DragLeave()
{
    COleDropTarget* o = m_pOwner;
    try {
        o->OnDragLeave(o->m_pWnd);
    } catch (...) {
        CDispatchError::ReportCurrent(L"OnDragLeave");
    }
    // Released even when the handler threw, so the source's data is not held after the drag has
    // left.
    o->m_dataObject.Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::XDropTarget::Drop(IDataObject* pData, DWORD keyState, POINTL pt,
                                                            DWORD* pEffect)
{
    if (!pEffect)
        return E_INVALIDARG;
    COleDropTarget* o = m_pOwner;
    if (pData)
        pData->AddRef();
    // Replaces the object kept since DragEnter, whose reference is given back inside Attach.
    o->m_dataObject.Attach(pData, TRUE);
    DWORD allowed = *pEffect;
    CPoint point = o->ToClient(pt);
    DWORD effect = DROPEFFECT_NONE;
    try {
        // The effect of the last drag-over, re-asked at the drop point.
        DWORD dropDefault = o->OnDragOver(o->m_pWnd, &o->m_dataObject, keyState, point) & allowed;
        effect = o->OnDropEx(o->m_pWnd, &o->m_dataObject, dropDefault, allowed, point);
        // OnDrop only says whether it took the data, so its TRUE is turned into the effect it was
        // offered and its FALSE into none.
        if (effect == static_cast<DWORD>(-1))
            effect = o->OnDrop(o->m_pWnd, &o->m_dataObject, dropDefault, point) ? dropDefault : DROPEFFECT_NONE;
    } catch (...) {
        CDispatchError::ReportCurrent(L"OnDrop");
        effect = DROPEFFECT_NONE;
    }
    // The handlers must have read what they need by now; a pointer to m_dataObject kept beyond
    // this point finds it empty.
    o->m_dataObject.Release();
    *pEffect = effect;
    return S_OK;
}
