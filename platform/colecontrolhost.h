#pragma once
#include <ole2.h>
#include <oaidl.h>
#include "cwnd.h"

class COleControlSite;

// A child window that hosts one ActiveX control, in-place active and filling the window. The
// window is the control's container: client site, in-place site and frame are ours (no menus,
// toolbars, border space, property pages or licensing; events are not taken). The thread needs
// OLE (AfxOleInit). The control is deactivated and released with the window, or by DestroyControl.
class COleControlHost : public CWnd {
public:
    COleControlHost();
    ~COleControlHost() override;

    // Makes the window, then the control by class id (in-process), and activates it in place. The
    // window stays when the control cannot be made or activated: the failure is returned and
    // HasControl is false. A second call on a live window only replaces the control.
    HRESULT CreateControl(REFCLSID clsid, DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    bool HasControl() const { return m_pObject != nullptr; }
    // The control's objects, not add-ref'd; null without a control or when it lacks them.
    IOleObject* GetOleObject() const { return m_pObject; }
    IDispatch* GetDispatch() const { return m_pDispatch; }
    void DestroyControl();

    // Automation by dispatch id; without a control or a dispatch interface: E_NOINTERFACE.
    HRESULT PutProperty(DISPID id, const VARIANT& value);
    HRESULT PutPropertyBool(DISPID id, bool value);
    HRESULT PutPropertyLong(DISPID id, long value);
    HRESULT PutPropertyText(DISPID id, LPCWSTR value);
    // Arguments in the order of the method's parameters; `result` may be null.
    HRESULT InvokeMethod(DISPID id, const VARIANT* args, UINT count, VARIANT* result = nullptr);

    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    HRESULT Activate();

    COleControlSite* m_pSite;
    IOleObject* m_pObject;
    IOleInPlaceObject* m_pInPlace;
    IDispatch* m_pDispatch;
};
