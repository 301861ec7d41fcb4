#pragma once
#include <windows.h>
#include "cobject.h"
#include "coledroptarget.h"

// Sent to the window a CDropTarget serves, wParam a COleDropInfo* (lParam 0).
const UINT WM_DROP_DRAGENTER = 3000;  // answer: the drop effect
const UINT WM_DROP_DRAGOVER = 3001;   // answer: the drop effect
const UINT WM_DROP_DROP = 3002;       // answer: non-zero when dropped
const UINT WM_DROP_DROPEX = 3003;     // answer: the drop effect, (DROPEFFECT)-1 for WM_DROP_DROP
const UINT WM_DROP_DRAGLEAVE = 3004;  // wParam and lParam 0

// One drop notice; lives on the drop target's stack for the length of the message.
class COleDropInfo : public CObject {
    DECLARE_DYNAMIC(COleDropInfo)
public:
    COleDropInfo() : m_pDataObject(nullptr), m_dwKeyState(0), m_dropEffect(0), m_dropEffectList(0), m_x(0), m_y(0) {}
    COleDataObject* m_pDataObject;
    DWORD m_dwKeyState;
    DWORD m_dropEffect;
    DWORD m_dropEffectList;
    LONG m_x;
    LONG m_y;
};

// A drop target that turns every OLE drop notice into a message to the window it serves.
class CDropTarget : public COleDropTarget {
public:
    DWORD OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropEffect, CPoint point) override;
    DWORD OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
};
