/*
 * Hosts an in-process ActiveX control in a window and drives it through IDispatch. CreateControl
 * makes the window if there is none, creates the COM object and calls Activate, which gives it a
 * COleControlSite, initialises it and activates it in place over the client area. After that, size
 * changes reach the control through SetObjectRects, and properties and methods go through the
 * cached dispatch pointer. DestroyControl undoes this in a fixed order and serves the destructor,
 * OnDestroy, a failed activation and the replacement of a control.
 */
#include "colecontrolhost.h"
#include <ocidl.h>
#include <string>
#include <vector>

// The container side the control talks to: client site and in-place site on one object, the frame
// on a second face of it (its window is the top-level one). Reference-counted: a control may keep
// the site a little longer than the host keeps the control, so the host only detaches it.
class COleControlSite final : public IOleClientSite, public IOleInPlaceSite {
public:
    explicit COleControlSite(HWND host) : m_hHost(host) { m_xFrame.m_pOwner = this; }
    COleControlSite(const COleControlSite&) = delete;
    COleControlSite& operator=(const COleControlSite&) = delete;

    // From here on the site reports no window, and its null checks turn late calls from the
    // control into harmless answers.
    void Detach()
    {
        m_hHost = nullptr;
        m_pControl = nullptr;
    }
    void SetControl(IOleObject* control) { m_pControl = control; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        LONG refs = InterlockedDecrement(&m_nRefs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** ppmk) override
    {
        if (ppmk)
            *ppmk = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) override
    {
        if (ppContainer)
            *ppContainer = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of the in-place site): the host window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override
    {
        if (!phwnd)
            return E_POINTER;
        *phwnd = m_hHost;
        // After Detach the caller gets a null window together with E_FAIL.
        return m_hHost ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return m_hHost ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                               LPRECT lprcPosRect, LPRECT lprcClipRect,
                                               LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT lprcPosRect) override;

private:
    // Private, so only Release can end the object; a local variable or an outside delete does not
    // compile.
    ~COleControlSite() = default;

    // The frame: no menus, no toolbars, no border space, no accelerators of ours.
    struct XFrame : IOleInPlaceFrame {
        COleControlSite* m_pOwner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
        {
            // COM expects every interface of one object to lead to the same identity, so the frame
            // passes its IUnknown calls to the owner. It is embedded in the site, and a reference
            // to it thereby keeps the whole site alive.
            return m_pOwner->QueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_pOwner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_pOwner->Release(); }
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override
        {
            if (!phwnd)
                return E_POINTER;
            *phwnd = m_pOwner->m_hHost ? ::GetAncestor(m_pOwner->m_hHost, GA_ROOT) : nullptr;
            return *phwnd ? S_OK : E_FAIL;
        }
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
        HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
        HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override
        {
            // A null pointer means the control wants no border space, which is fine; an actual
            // request is refused.
            return widths ? OLE_E_INVALIDRECT : S_OK;
        }
        HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
        // S_FALSE says the key was not used here, so the control may go on handling it.
        HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
    } m_xFrame;

    // Starts at 1 for the host that creates the site; DestroyControl gives this reference back.
    LONG m_nRefs = 1;
    HWND m_hHost;
    IOleObject* m_pControl = nullptr;  // the host's reference, not one of ours
};

// The site inherits IUnknown twice, so a plain cast to it would be ambiguous. IUnknown is always
// answered through IOleClientSite, which lets clients compare pointers for identity. The casts
// also matter because each interface has its own address within the object.
HRESULT STDMETHODCALLTYPE COleControlSite::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
        *ppv = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame))
        *ppv = static_cast<IOleInPlaceFrame*>(&m_xFrame);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                            LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                            LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    // The output pointers are cleared before any check can fail, so a caller never finds garbage
    // in them after an error.
    if (ppFrame)
        *ppFrame = nullptr;
    if (ppDoc)
        *ppDoc = nullptr;
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo)
        return E_INVALIDARG;
    if (!m_hHost)
        return E_FAIL;
    // The frame is also the document window: no separate one.
    m_xFrame.AddRef();
    *ppFrame = &m_xFrame;
    ::GetClientRect(m_hHost, lprcPosRect);
    *lprcClipRect = *lprcPosRect;
    lpFrameInfo->fMDIApp = FALSE;
    lpFrameInfo->hwndFrame = ::GetAncestor(m_hHost, GA_ROOT);
    lpFrameInfo->haccel = nullptr;
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}

// Only the user interface is deactivated, as the site keeps no undo state. S_OK is returned even
// without a control or in-place interface.
HRESULT STDMETHODCALLTYPE COleControlSite::DeactivateAndUndo()
{
    IOleInPlaceObject* inPlace = nullptr;
    if (m_pControl &&
        SUCCEEDED(m_pControl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
        inPlace->UIDeactivate();
        inPlace->Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControlSite::OnPosRectChange(LPCRECT)
{
    // The control fills the host whatever it asks for.
    IOleInPlaceObject* inPlace = nullptr;
    // The site holds only the IOleObject, so it asks for the in-place interface on each call and
    // releases it afterwards.
    if (!m_hHost || !m_pControl ||
        FAILED(m_pControl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
        return S_OK;
    RECT rect;
    ::GetClientRect(m_hHost, &rect);
    inPlace->SetObjectRects(&rect, &rect);
    inPlace->Release();
    return S_OK;
}

// A class registered for the current user only (HKCU\Software\Classes) is made by hand from its
// InprocServer32 entry. Windows reads that key itself; Wine's CoCreateInstance does not (measured with
// Wine 8.0: REGDB_E_CLASSNOTREG), so a control a client registered without administrator rights would
// not be found there. The module stays loaded, as COM keeps it.
static HRESULT CreatePerUserInstance(REFCLSID clsid, REFIID riid, void** ppv)
{
    *ppv = nullptr;
    // A GUID in text form takes 38 characters plus the null, so 40 is enough.
    wchar_t guid[40] = {};
    if (!::StringFromGUID2(clsid, guid, 40))
        return REGDB_E_CLASSNOTREG;
    std::wstring key = std::wstring(L"Software\\Classes\\CLSID\\") + guid + L"\\InprocServer32";
    wchar_t path[MAX_PATH + 1] = {};
    // The size is in bytes: 261 wide characters take 522, and less one character that is 520. The
    // last element thus stays out of the registry call's reach and can hold the final null.
    DWORD bytes = sizeof(path) - sizeof(wchar_t);
    // The null value name reads the key's default value, where InprocServer32 keeps the path of
    // the DLL.
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    path[MAX_PATH] = 0;
    HMODULE module = ::LoadLibraryW(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    using GetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // A success code without a factory becomes E_NOINTERFACE, so the null pointer is never used or
    // reported as success.
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
}

COleControlHost::COleControlHost() : m_pSite(nullptr), m_pObject(nullptr), m_pInPlace(nullptr), m_pDispatch(nullptr) {}

// DestroyControl nulls each pointer it releases, so running it again after OnDestroy does nothing.
COleControlHost::~COleControlHost() { DestroyControl(); }

HRESULT COleControlHost::CreateControl(REFCLSID clsid, DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    // An existing window is kept, and style, rect, pParent and id are then ignored; only the
    // control is replaced. WS_CLIPCHILDREN keeps the host from painting over the control.
    if (!m_hWnd && !Create(nullptr, L"", style | WS_CHILD | WS_CLIPCHILDREN, rect, pParent, id)) {
        DWORD error = ::GetLastError();
        // An error code of 0 would turn into S_OK through HRESULT_FROM_WIN32, so it is replaced by
        // E_FAIL.
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    // The old control must go before m_pObject is overwritten, or its references would be lost.
    DestroyControl();
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&m_pObject));
    if (hr == REGDB_E_CLASSNOTREG)
        hr = CreatePerUserInstance(clsid, IID_IOleObject, reinterpret_cast<void**>(&m_pObject));
    if (FAILED(hr)) {
        m_pObject = nullptr;
        return hr;
    }
    hr = Activate();
    // Activate can stop halfway with the site and object already set; DestroyControl tests each
    // pointer, so it cleans up from any stage.
    if (FAILED(hr))
        DestroyControl();
    return hr;
}

HRESULT COleControlHost::Activate()
{
    m_pSite = new COleControlSite(m_hWnd);
    m_pSite->SetControl(m_pObject);
    // The site goes first: some controls (the browser among them) read it while they initialise.
    HRESULT hr = m_pObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite));
    if (FAILED(hr))
        return hr;
    IPersistStreamInit* persist = nullptr;
    // The interface is optional: a control without it goes on to activation. One that has it must
    // be initialised first, and E_NOTIMPL is accepted as having nothing to initialise.
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
        hr = persist->InitNew();
        persist->Release();
        if (FAILED(hr) && hr != E_NOTIMPL)
            return hr;
    }
    m_pObject->SetHostNames(L"vexra", nullptr);
    RECT rect;
    ::GetClientRect(m_hWnd, &rect);
    // The control may call back into the site during this call, for example for its window and
    // frame, so the site has to be in place already.
    hr = m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite), 0, m_hWnd, &rect);
    if (FAILED(hr))
        return hr;
    // Neither interface is required. Without the in-place one, OnSize leaves the control alone;
    // without IDispatch, property and method calls return E_NOINTERFACE.
    if (FAILED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pInPlace))))
        m_pInPlace = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_pDispatch))))
        m_pDispatch = nullptr;
    if (m_pInPlace)
        m_pInPlace->SetObjectRects(&rect, &rect);
    return S_OK;
}

void COleControlHost::DestroyControl()
{
    if (m_pDispatch) {
        m_pDispatch->Release();
        m_pDispatch = nullptr;
    }
    if (m_pInPlace) {
        // Deactivation comes before Close, while the object and its site are still connected.
        m_pInPlace->InPlaceDeactivate();
        m_pInPlace->Release();
        m_pInPlace = nullptr;
    }
    if (m_pObject) {
        m_pObject->Close(OLECLOSE_NOSAVE);
        // This makes the control drop its reference to the site before the host gives up the
        // object.
        m_pObject->SetClientSite(nullptr);
        m_pObject->Release();
        m_pObject = nullptr;
    }
    if (m_pSite) {
        m_pSite->Detach();
        m_pSite->Release();
        m_pSite = nullptr;
    }
}

HRESULT COleControlHost::PutProperty(DISPID id, const VARIANT& value)
{
    if (!m_pDispatch)
        return E_NOINTERFACE;
    // The copy is shallow and exists because DISPPARAMS wants a non-const pointer. A string or
    // object inside still belongs to the caller and is not freed here.
    VARIANT arg = value;
    // Automation requires the new value of a property to be passed as an argument named
    // DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    return m_pDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                               nullptr);
}

HRESULT COleControlHost::PutPropertyBool(DISPID id, bool value)
{
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is translated rather than assigned.
    arg.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return PutProperty(id, arg);
}

HRESULT COleControlHost::PutPropertyLong(DISPID id, long value)
{
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = value;
    return PutProperty(id, arg);
}

HRESULT COleControlHost::PutPropertyText(DISPID id, LPCWSTR value)
{
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BSTR;
    // Null text is sent as an empty string, so a null BSTR here can only mean that memory ran out.
    arg.bstrVal = ::SysAllocString(value ? value : L"");
    if (!arg.bstrVal)
        return E_OUTOFMEMORY;
    // The result is kept while the string is freed, since arguments stay the caller's property
    // after Invoke, whether it succeeds or not.
    HRESULT hr = PutProperty(id, arg);
    ::VariantClear(&arg);
    return hr;
}

HRESULT COleControlHost::InvokeMethod(DISPID id, const VARIANT* args, UINT count, VARIANT* result)
{
    if (!m_pDispatch)
        return E_NOINTERFACE;
    if (count && !args)
        return E_INVALIDARG;
    // Automation takes the arguments last first.
    std::vector<VARIANT> reversed(args ? args : nullptr, args ? args + count : nullptr);
    // Swaps from both ends inward. With three arguments, i = 0 and j = 3 swap the first and last;
    // then i = 1 and j = 2 end the loop with the middle one in place. An empty list fails the
    // first test. The elements are shallow copies, so the caller still owns their contents.
    for (size_t i = 0, j = reversed.size(); i + 1 < j; ++i, --j)
        std::swap(reversed[i], reversed[j - 1]);
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, count, 0};
    // An output that was never initialised thus reads as empty if the call fails. Old contents are
    // not freed, so clear a reused VARIANT first.
    if (result)
        ::VariantInit(result);
    return m_pDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

void COleControlHost::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The window gets its first size while being created, before there is a control to resize.
    if (!m_pInPlace)
        return;
    RECT rect = {0, 0, cx, cy};
    m_pInPlace->SetObjectRects(&rect, &rect);
}

void COleControlHost::OnDestroy()
{
    // The control's own window is a child of ours: it goes first.
    DestroyControl();
    CWnd::OnDestroy();
}
