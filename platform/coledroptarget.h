#pragma once
#include <ole2.h>
#include "coledataobject.h"
#include "cpoint.h"

class CWnd;

// A window's drop target. Points given to the handlers are in the window's client coordinates.
// On a drop, OnDropEx comes first; when it returns (DROPEFFECT)-1, OnDrop is called with the
// effect of the last OnDragEnter/OnDragOver. Register needs OLE initialised on the thread
// (AfxOleInit). The target is revoked when its window is destroyed (the window must be attached
// to a CWnd, whose dispatch does it) or when the target goes, whichever comes first.
class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* pWnd);
    void Revoke();
    bool IsRegistered() const { return m_hWndRegistered != nullptr; }
    // Revokes the target registered on this window, if any; called while the window is destroyed.
    static void RevokeWindow(HWND hWnd);

    virtual DWORD OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point);
    virtual DWORD OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropEffect, CPoint point);
    virtual DWORD OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);

    IDropTarget* GetInterface() { return &m_xDropTarget; }

private:
    CPoint ToClient(POINTL screen) const;

    struct XDropTarget : IDropTarget {
        COleDropTarget* m_pOwner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pData, DWORD keyState, POINTL pt, DWORD* pEffect) override;
        HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* pEffect) override;
        HRESULT STDMETHODCALLTYPE DragLeave() override;
        HRESULT STDMETHODCALLTYPE Drop(IDataObject* pData, DWORD keyState, POINTL pt, DWORD* pEffect) override;
    } m_xDropTarget;

    CWnd* m_pWnd;
    HWND m_hWndRegistered;
    COleDataObject m_dataObject;
    DWORD m_dwLastEffect;
};
