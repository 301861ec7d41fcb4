/*
 * Steers a running drag and supplies its cursors. OLE calls the nested COM object, which forwards
 * to the owner's virtual methods, so a derived class changes the behaviour by overriding those. An
 * exception from an override is reported and replaced by an answer that OLE understands.
 */
#include "coledropsource.h"
#include "dispatcherror.h"

COleDropSource::COleDropSource() { m_xDropSource.m_pOwner = this; }

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Esc is tested first, so it cancels even when the button is released at the same moment.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    // Either button keeps the drag going: MK_RBUTTON | MK_CONTROL continues, MK_CONTROL alone
    // drops.
    if (!(keyState & (MK_LBUTTON | MK_RBUTTON)))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

HRESULT STDMETHODCALLTYPE COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
        *ppv = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE COleDropSource::XDropSource::QueryContinueDrag(BOOL escape, DWORD keyState)
{
    try {
        return m_pOwner->QueryContinueDrag(escape, keyState);
    } catch (...) {
        CDispatchError::ReportCurrent(L"QueryContinueDrag");
        // Cancelling ends the drag, where S_OK would have OLE ask the failing override again.
        return DRAGDROP_S_CANCEL;
    }
}

HRESULT STDMETHODCALLTYPE COleDropSource::XDropSource::GiveFeedback(DWORD effect)
{
    try {
        return m_pOwner->GiveFeedback(effect);
    } catch (...) {
        CDispatchError::ReportCurrent(L"GiveFeedback");
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
}
