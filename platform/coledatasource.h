#pragma once
#include <ole2.h>
#include <vector>
#include "coledropsource.h"

class CWnd;

// Data offered by a drag (or the clipboard): global memory blocks by clipboard format.
// The object must outlive DoDragDrop; its COM face does not delete it.
class COleDataSource {
public:
    COleDataSource();
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes over the block. A receiver gets its own copy of it.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL hGlobal);
    void Empty();
    // The effect the target chose, DROPEFFECT_NONE when the drag was cancelled or refused.
    // Starts at once: for a drag the caller has already detected (a list's or tree's begin-drag
    // notice comes after the control's own detection).
    DWORD DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE, COleDropSource* pDropSource = nullptr);
    // For a drag begun on a press: starts only when DragDetect sees the mouse leave the drag
    // rectangle around ptStart (screen coordinates) with the left button held, the mouse captured
    // by pWnd meanwhile. A release first, or a button no longer down, answers DROPEFFECT_NONE
    // without any drag.
    DWORD DetectAndDoDragDrop(CWnd* pWnd, POINT ptStart, DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE,
                              COleDropSource* pDropSource = nullptr);
    IDataObject* GetInterface() { return &m_xDataObject; }

private:
    struct Entry {
        CLIPFORMAT format;
        HGLOBAL hGlobal;
    };
    const Entry* Find(const FORMATETC* pFormat) const;

    struct XDataObject : IDataObject {
        COleDataSource* m_pOwner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override;
        HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pFormat) override;
        HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override;
        HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** ppEnum) override;
        HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
        {
            return OLE_E_ADVISENOTSUPPORTED;
        }
        HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    } m_xDataObject;

    std::vector<Entry> m_entries;
};
