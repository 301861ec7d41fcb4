#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <string>
#include <vector>

// A stand-in ActiveX control for container tests. It activates in place as a real control does (asks
// the client site for its in-place site, window and context, and makes a child window of its own
// at the given place) and records what its container and callers did with it.
class CFakeOleControl final : public IOleObject, public IOleInPlaceObject, public IDispatch, public IPersistStreamInit {
public:
    struct Arg {
        VARTYPE vt;
        std::wstring text;  // VT_BSTR
        long number;        // VT_I4, VT_BOOL (VARIANT_TRUE is -1)
    };
    struct Call {
        DISPID id;
        WORD flags;
        std::vector<DISPID> named;
        std::vector<Arg> args;  // in the method's parameter order
    };

    CFakeOleControl();
    CFakeOleControl(const CFakeOleControl&) = delete;
    CFakeOleControl& operator=(const CFakeOleControl&) = delete;

    // What happened, in order: "SetClientSite", "InitNew", "DoVerb", "SetObjectRects", "Invoke",
    // "InPlaceDeactivate", "Close", "SetClientSite(null)".
    std::vector<std::string> events;
    std::vector<Call> calls;
    // Seen while activating.
    HWND siteWindow = nullptr;   // the in-place site's GetWindow
    HWND frameWindow = nullptr;  // the frame's GetWindow
    HWND doVerbParent = nullptr;
    RECT posRect = {};
    RECT clipRect = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    bool gotDocWindow = false;
    HRESULT canActivate = E_FAIL;
    DWORD closeOption = 0;
    RECT lastObjectRect = {};
    HWND window = nullptr;  // the control's own window while active
    // Set before activation to make DoVerb fail.
    HRESULT doVerbResult = S_OK;

    // References held now: 1 once every container let go (the class object keeps the last control).
    LONG RefCount() const { return m_nRefs; }
    IOleClientSite* Site() const { return m_pSite; }
    IOleInPlaceSite* InPlaceSite() const { return m_pInPlaceSite; }
    IOleInPlaceFrame* Frame() const { return m_pFrame; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override;

private:
    ~CFakeOleControl();

    LONG m_nRefs = 1;
    IOleClientSite* m_pSite = nullptr;
    IOleInPlaceSite* m_pInPlaceSite = nullptr;
    IOleInPlaceFrame* m_pFrame = nullptr;
};

// Makes CoCreateInstance of `clsid` on this thread's process give fake controls for its lifetime
// (a class object registered in process, which wins over the registry). Needs COM on the thread.
class CFakeOleControlClass : public IClassFactory {
public:
    explicit CFakeOleControlClass(REFCLSID clsid);
    ~CFakeOleControlClass();
    CFakeOleControlClass(const CFakeOleControlClass&) = delete;
    CFakeOleControlClass& operator=(const CFakeOleControlClass&) = delete;

    bool IsRegistered() const { return m_dwCookie != 0; }
    // The control made last (kept alive by the registration until the next one or the end).
    CFakeOleControl* Last() const { return m_pLast; }
    // DoVerb result of the controls made from now on.
    void SetDoVerbResult(HRESULT hr) { m_hrDoVerb = hr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    DWORD m_dwCookie = 0;
    CFakeOleControl* m_pLast = nullptr;
    HRESULT m_hrDoVerb = S_OK;
};
