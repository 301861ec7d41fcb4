/*
 * Reads global memory out of an IDataObject that is either borrowed or held by one reference.
 * Attach, Detach and Release move the pointer together with the flag that says whether a reference
 * must be given back. The format queries build one FORMATETC from the clipboard format and fail
 * quietly without an interface. GetGlobalData goes through GetData and turns the medium it
 * receives into a block the caller owns.
 */
#include "coledataobject.h"
#include <cstring>

namespace {
FORMATETC MakeFormat(CLIPFORMAT format)
{
    FORMATETC fe = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return fe;
}
}  // namespace

void COleDataObject::Attach(IDataObject* pDataObject, BOOL autoRelease)
{
    // Whatever was attached before is let go first, so a reference handed over with autoRelease
    // must already be taken when this is called.
    Release();
    m_lpDataObject = pDataObject;
    m_bAutoRelease = autoRelease;
}

IDataObject* COleDataObject::Detach()
{
    // A held reference passes to the caller with the pointer; clearing the flag leaves nothing for
    // Release to give back.
    IDataObject* p = m_lpDataObject;
    m_lpDataObject = nullptr;
    m_bAutoRelease = FALSE;
    return p;
}

void COleDataObject::Release()
{
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
    m_bAutoRelease = FALSE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC fe = MakeFormat(format);
    return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, STGMEDIUM* pMedium) const
{
    if (!m_lpDataObject || !pMedium)
        return FALSE;
    FORMATETC fe = MakeFormat(format);
    return SUCCEEDED(m_lpDataObject->GetData(&fe, pMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const
{
    STGMEDIUM medium = {};
    if (!GetData(format, &medium))
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    if (!medium.pUnkForRelease)
        return medium.hGlobal;  // already ours
    // The block still belongs to the source: hand out a copy.
    SIZE_T size = GlobalSize(medium.hGlobal);
    // At least one byte, because a movable allocation of zero bytes yields a discarded block that
    // cannot be locked.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (copy) {
        void* from = GlobalLock(medium.hGlobal);
        void* to = GlobalLock(copy);
        if (from && to && size)
            memcpy(to, from, size);
        if (to)
            GlobalUnlock(copy);
        if (from)
            GlobalUnlock(medium.hGlobal);
    }
    // The source's block may go only now, after the copy; this also runs when the allocation
    // failed and null is returned.
    ReleaseStgMedium(&medium);
    return copy;
}
