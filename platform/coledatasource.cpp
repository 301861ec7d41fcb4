/*
 * Serves cached global memory blocks to a drag as an IDataObject. CacheGlobalData fills a list of
 * entries by clipboard format, and Find matches a requested FORMATETC against it for both GetData
 * and QueryGetData. DoDragDrop hands the nested COM object, which points back to its owner, to OLE
 * and turns the outcome into a single effect. The blocks stay with the owner until they are
 * replaced or emptied.
 */
#include "coledatasource.h"
#include <shlobj.h>
#include <cstring>
#include "cwnd.h"

COleDataSource::COleDataSource() { m_xDataObject.m_pOwner = this; }

COleDataSource::~COleDataSource() { Empty(); }

// A format has at most one entry: caching it again frees the old block and keeps the entry's place
// in the list, which is also the order in which EnumFormatEtc offers the formats. After the call
// the caller must neither free nor reuse the handle.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL hGlobal)
{
    for (auto& e : m_entries) {
        if (e.format == format) {
            if (e.hGlobal)
                GlobalFree(e.hGlobal);
            e.hGlobal = hGlobal;
            return;
        }
    }
    m_entries.push_back(Entry{format, hGlobal});
}

void COleDataSource::Empty()
{
    for (auto& e : m_entries)
        if (e.hGlobal)
            GlobalFree(e.hGlobal);
    m_entries.clear();
}

const COleDataSource::Entry* COleDataSource::Find(const FORMATETC* pFormat) const
{
    // The tymed field is a set of bits, so a request for TYMED_HGLOBAL | TYMED_ISTREAM still
    // matches; one for a stream alone does not.
    if (!pFormat || !(pFormat->tymed & TYMED_HGLOBAL))
        return nullptr;
    if (pFormat->dwAspect != DVASPECT_CONTENT)
        return nullptr;
    for (const auto& e : m_entries)
        if (e.format == pFormat->cfFormat)
            return &e;
    return nullptr;
}

DWORD COleDataSource::DoDragDrop(DWORD effects, COleDropSource* pDropSource)
{
    // The default source can live on the stack because the OLE call returns only when the drag is
    // over.
    COleDropSource defaultSource;
    COleDropSource* pSource = pDropSource ? pDropSource : &defaultSource;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(GetInterface(), pSource->GetInterface(), effects, &effect);
    // A cancelled drag also returns a success code, so the test is for DRAGDROP_S_DROP itself and
    // not for SUCCEEDED.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

DWORD COleDataSource::DetectAndDoDragDrop(CWnd* pWnd, POINT ptStart, DWORD effects, COleDropSource* pDropSource)
{
    if (!pWnd || !pWnd->m_hWnd)
        return DROPEFFECT_NONE;
    // With the button already up, DragDetect would wait for a release that has come and gone.
    if (!(::GetKeyState(VK_LBUTTON) & 0x8000))
        return DROPEFFECT_NONE;
    if (!::DragDetect(pWnd->m_hWnd, ptStart))
        return DROPEFFECT_NONE;
    return DoDragDrop(effects, pDropSource);
}

HRESULT STDMETHODCALLTYPE COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *ppv = static_cast<IDataObject*>(this);
        // No reference is counted here: AddRef and Release return fixed numbers, and the object
        // lives as long as the owner that contains it.
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE COleDataSource::XDataObject::GetData(FORMATETC* pFormat, STGMEDIUM* pMedium)
{
    if (!pMedium)
        return E_POINTER;
    const Entry* e = m_pOwner->Find(pFormat);
    if (!e || !e->hGlobal)
        return DV_E_FORMATETC;
    SIZE_T size = GlobalSize(e->hGlobal);
    // Every request gets a fresh block, so the receiver may change or free it while the cached one
    // stays ready for the next request.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return E_OUTOFMEMORY;
    void* from = GlobalLock(e->hGlobal);
    void* to = GlobalLock(copy);
    if (from && to && size)
        memcpy(to, from, size);
    if (to)
        GlobalUnlock(copy);
    if (from)
        GlobalUnlock(e->hGlobal);
    pMedium->tymed = TYMED_HGLOBAL;
    pMedium->hGlobal = copy;
    // A null pUnkForRelease tells the receiver that the block is its own to free.
    pMedium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDataSource::XDataObject::QueryGetData(FORMATETC* pFormat)
{
    return m_pOwner->Find(pFormat) ? S_OK : DV_E_FORMATETC;
}

HRESULT STDMETHODCALLTYPE COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut)
{
    // The one field filled in is the target device, null because the data does not depend on a
    // device.
    if (pOut)
        pOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT STDMETHODCALLTYPE COleDataSource::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    // Only the formats that can be read are listed; the other direction asks what SetData accepts,
    // and that is not implemented.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const auto& e : m_pOwner->m_entries)
        formats.push_back(FORMATETC{e.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.empty() ? nullptr : formats.data(), ppEnum);
}
