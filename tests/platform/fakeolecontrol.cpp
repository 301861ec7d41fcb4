/*
 * Implements a COM control that activates in place, and a class factory that makes such controls;
 * the controls log what callers do so that tests can check it afterwards. The factory registers
 * itself on construction and hands its current DoVerb result to each control it makes.
 * SetClientSite stores the container's site, DoVerb gets from it an in-place site, a frame and a
 * child window, and InPlaceDeactivate gives these up again. A non-null m_pInPlaceSite marks that
 * there is something to give up. Site and frame pointers are counted references that the control
 * must release.
 */
#include "fakeolecontrol.h"

CFakeOleControl::CFakeOleControl() {}

CFakeOleControl::~CFakeOleControl()
{
    // Comes before the client site is released, and returns at once if the control is already
    // inactive.
    InPlaceDeactivate();
    if (m_pSite)
        m_pSite->Release();
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Each base interface carries its own IUnknown, so the casts fix which pointer the caller
    // gets. COM compares IUnknown pointers for identity, so that request must give the same one
    // each time, here the IOleObject one.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
        *ppv = static_cast<IOleObject*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
        *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(riid, IID_IDispatch))
        *ppv = static_cast<IDispatch*>(this);
    else if (IsEqualIID(riid, IID_IPersistStreamInit))
        *ppv = static_cast<IPersistStreamInit*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CFakeOleControl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }

ULONG STDMETHODCALLTYPE CFakeOleControl::Release()
{
    // Kept in a local because m_nRefs is gone once the object has deleted itself.
    LONG refs = InterlockedDecrement(&m_nRefs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::SetClientSite(IOleClientSite* site)
{
    events.push_back(site ? "SetClientSite" : "SetClientSite(null)");
    // The new site is referenced before the old one is released, so setting the same site again
    // can't drop its last reference in between.
    if (site)
        site->AddRef();
    if (m_pSite)
        m_pSite->Release();
    m_pSite = site;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::GetClientSite(IOleClientSite** site)
{
    if (!site)
        return E_POINTER;
    *site = m_pSite;
    if (m_pSite)
        m_pSite->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::Close(DWORD option)
{
    events.push_back("Close");
    closeOption = option;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::GetMiscStatus(DWORD, DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT)
{
    events.push_back("DoVerb");
    // Checked after logging, so a DoVerb made to fail still shows in events.
    if (FAILED(doVerbResult))
        return doVerbResult;
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
        return E_NOTIMPL;
    // A null argument falls back to the site from SetClientSite. The reference gained below stays
    // in m_pInPlaceSite until InPlaceDeactivate.
    if (!site)
        site = m_pSite;
    if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&m_pInPlaceSite)))) {
        m_pInPlaceSite = nullptr;
        return E_NOINTERFACE;
    }
    doVerbParent = parent;
    canActivate = m_pInPlaceSite->CanInPlaceActivate();
    // S_FALSE is how a site refuses, and a FAILED test would let it through.
    if (canActivate != S_OK)
        return E_FAIL;
    m_pInPlaceSite->OnInPlaceActivate();
    m_pInPlaceSite->GetWindow(&siteWindow);
    IOleInPlaceUIWindow* doc = nullptr;
    frameInfo.cb = sizeof(frameInfo);
    HRESULT hr = m_pInPlaceSite->GetWindowContext(&m_pFrame, &doc, &posRect, &clipRect, &frameInfo);
    if (FAILED(hr))
        return hr;
    // Only the presence of a document window is recorded, so its reference is returned at once;
    // the frame's is kept until deactivation.
    gotDocWindow = doc != nullptr;
    if (doc)
        doc->Release();
    if (m_pFrame)
        m_pFrame->GetWindow(&frameWindow);
    // The rectangle holds edges, not sizes: left 10 and right 110 give x 10 and width 100 within
    // the site's window.
    window = ::CreateWindowExW(0, L"STATIC", L"fake control", WS_CHILD | WS_VISIBLE, posRect.left, posRect.top,
                               posRect.right - posRect.left, posRect.bottom - posRect.top, siteWindow, nullptr, nullptr,
                               nullptr);
    return window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::GetWindow(HWND* phwnd)
{
    if (!phwnd)
        return E_POINTER;
    *phwnd = window;
    return window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::InPlaceDeactivate()
{
    // A repeated call, such as the destructor's after an explicit one, ends here and logs no
    // second event.
    if (!m_pInPlaceSite)
        return S_OK;
    events.push_back("InPlaceDeactivate");
    if (window)
        ::DestroyWindow(window);
    window = nullptr;
    // The site hears of it once the window is gone, and its reference must last until after this
    // call.
    m_pInPlaceSite->OnInPlaceDeactivate();
    if (m_pFrame)
        m_pFrame->Release();
    m_pFrame = nullptr;
    m_pInPlaceSite->Release();
    m_pInPlaceSite = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::SetObjectRects(LPCRECT pos, LPCRECT)
{
    if (!pos)
        return E_INVALIDARG;
    events.push_back("SetObjectRects");
    lastObjectRect = *pos;
    if (window)
        ::MoveWindow(window, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                  VARIANT* result, EXCEPINFO*, UINT*)
{
    events.push_back("Invoke");
    if (!params)
        return E_INVALIDARG;
    Call call;
    call.id = id;
    call.flags = flags;
    call.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    // Automation hands the arguments last first.
    for (UINT i = params->cArgs; i-- > 0;) {
        // With two arguments i runs 1, 0, so rgvarg[1], the first parameter, is stored first. With
        // none, the test fails before the unsigned index is used.
        const VARIANT& v = params->rgvarg[i];
        // Types not handled below keep only their vt, with empty text and number 0; so does a null
        // BSTR.
        Arg arg = {v.vt, L"", 0};
        if (v.vt == VT_BSTR && v.bstrVal)
            arg.text = v.bstrVal;
        if (v.vt == VT_I4)
            arg.number = v.lVal;
        if (v.vt == VT_BOOL)
            arg.number = v.boolVal;
        call.args.push_back(arg);
    }
    calls.push_back(call);
    if (result)
        ::VariantInit(result);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeOleControl::InitNew()
{
    events.push_back("InitNew");
    return S_OK;
}

CFakeOleControlClass::CFakeOleControlClass(REFCLSID clsid)
{
    // A cookie of 0 stands for a failed registration, which IsRegistered reports and the
    // destructor checks.
    if (FAILED(::CoRegisterClassObject(clsid, static_cast<IClassFactory*>(this), CLSCTX_INPROC_SERVER,
                                       REGCLS_MULTIPLEUSE, &m_dwCookie)))
        m_dwCookie = 0;
}

CFakeOleControlClass::~CFakeOleControlClass()
{
    if (m_dwCookie)
        ::CoRevokeClassObject(m_dwCookie);
    if (m_pLast)
        m_pLast->Release();
}

HRESULT STDMETHODCALLTYPE CFakeOleControlClass::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        // No AddRef here: the factory's counts are fixed numbers, and its owner's scope ends its
        // life.
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CFakeOleControlClass::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    CFakeOleControl* control = new CFakeOleControl();
    // Copied at creation, so a later SetDoVerbResult leaves this control as it is.
    control->doVerbResult = m_hrDoVerb;
    HRESULT hr = control->QueryInterface(riid, ppv);
    if (m_pLast)
        m_pLast->Release();
    // After a successful QueryInterface the count is 2, ours and the caller's, so Last() stays
    // valid when the container lets go.
    m_pLast = control;  // our reference, from construction
    return hr;
}
