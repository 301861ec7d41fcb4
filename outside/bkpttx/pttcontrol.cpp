/*
 * Implements the control as the host sees it: an OLE object with a window of its own, driven by
 * numbered dispatch calls. Invoke puts the arguments in call order and Call logs them, then
 * changes the settings or passes the request to m_link. Activate creates the panel inside the
 * host's window and gives m_link that window to notify; the message only asks for a repaint, and
 * Paint then reads the current state. The window can go away before the control does, so m_hWnd is
 * null whenever there is no panel, and the code that uses it checks that first.
 */
#include "pttcontrol.h"
#include <vector>
#include "pttmodule.h"

const CLSID CLSID_BKPttX = {0xf14c33db, 0x83d1, 0x4d3d, {0x82, 0x6f, 0x85, 0x08, 0x2c, 0x76, 0xa0, 0x12}};

namespace {
// Given to m_link together with the panel's window. WM_APP and above is the range Windows leaves
// to applications, so it cannot meet a system message.
const UINT WM_PTT_STATE = WM_APP + 1;
// Must match the place where Call reads the password, args[3]. If the order of the arguments
// changes, change both, or the password shows up in the log.
const int kPasswordArgument = 3;  // of method 14, in call order

// A value that cannot become text gives an empty string, so the caller cannot tell it from an
// empty argument. The conversion makes a BSTR of its own, which is cleared before returning; the
// host's value is left as it was.
std::string Utf8(const VARIANT& value)
{
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)) || !text.bstrVal)
        return std::string();
    int chars = static_cast<int>(SysStringLen(text.bstrVal));
    int size = chars ? WideCharToMultiByte(CP_UTF8, 0, text.bstrVal, chars, nullptr, 0, nullptr, nullptr) : 0;
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.bstrVal, chars, &out[0], size, nullptr, nullptr);
    VariantClear(&text);
    return out;
}

// On failure the target is not touched, so a property given a bad value keeps its old one.
bool Number(const VARIANT& value, long& number)
{
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_I4)))
        return false;
    number = converted.lVal;
    return true;
}

std::wstring Wide(const std::string& text)
{
    // Length -1 makes the call count the closing zero as well; the resize below takes it off
    // again. If the conversion fails, the one zero character left makes the result empty.
    int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], size);
    out.resize(wcslen(out.c_str()));
    return out;
}

// One line of the panel: a coloured lamp, a label and its value.
void DrawRow(HDC hdc, int x, int y, COLORREF lamp, const wchar_t* label, const std::wstring& value)
{
    HBRUSH brush = CreateSolidBrush(lamp);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Ellipse(hdc, x, y + 3, x + 11, y + 14);
    // A brush still selected into a device context cannot be deleted, so the old objects go back
    // first.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    SetTextColor(hdc, RGB(150, 170, 190));
    TextOutW(hdc, x + 16, y, label, static_cast<int>(wcslen(label)));
    SetTextColor(hdc, RGB(235, 240, 245));
    TextOutW(hdc, x + 96, y, value.c_str(), static_cast<int>(value.size()));
}

const COLORREF kGreen = RGB(60, 200, 90);
const COLORREF kRed = RGB(220, 60, 50);
const COLORREF kAmber = RGB(240, 170, 40);
const COLORREF kGrey = RGB(110, 120, 130);
}  // namespace

// The count starts at 1 for whoever called new; the factory gives that reference up once the host
// has its own.
CPttControl::CPttControl()
    : m_nRefs(1), m_pSite(nullptr), m_pInPlaceSite(nullptr), m_hWnd(nullptr), m_log(PttModule()), m_nTalkLimit(0),
      m_nLanguage(0), m_nSerialPort(0), m_nBaudRate(0), m_serial(SerialState::NotSet)
{
    PttModuleAddRef();
}

CPttControl::~CPttControl()
{
    // Notifications are switched off before the link stops and the window goes, so m_link is no
    // longer holding a window that is being destroyed. DestroyWindow still runs PanelProc with
    // this object; that works because the members live until the destructor's body has ended.
    m_link.SetNotify(nullptr, 0);
    m_link.Stop();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    PttModuleRelease();
}

// The casts choose the base whose method table the caller expects. IUnknown gives the IOleObject
// pointer each time, because COM compares objects by that pointer.
HRESULT STDMETHODCALLTYPE CPttControl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
        *ppv = static_cast<IOleObject*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
        *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(riid, IID_IDispatch))
        *ppv = static_cast<IDispatch*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CPttControl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }

ULONG STDMETHODCALLTYPE CPttControl::Release()
{
    // The result is kept in a local variable, since m_nRefs no longer exists after the delete.
    LONG refs = InterlockedDecrement(&m_nRefs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// The new site is taken before the old one is released. If the host sets the same site again, its
// count therefore cannot fall to zero in between. Null just lets go of the old site.
HRESULT STDMETHODCALLTYPE CPttControl::SetClientSite(IOleClientSite* pClientSite)
{
    if (pClientSite)
        pClientSite->AddRef();
    if (m_pSite)
        m_pSite->Release();
    m_pSite = pClientSite;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetClientSite(IOleClientSite** ppClientSite)
{
    if (!ppClientSite)
        return E_POINTER;
    *ppClientSite = m_pSite;
    if (m_pSite)
        m_pSite->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetMoniker(DWORD, DWORD, IMoniker** ppmk)
{
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetClipboardData(DWORD, IDataObject** ppDataObject)
{
    if (ppDataObject)
        *ppDataObject = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPttControl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb)
{
    if (ppEnumOleVerb)
        *ppEnumOleVerb = nullptr;
    // Tells the host to look for the verbs in the registry.
    return OLE_S_USEREG;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetUserClassID(CLSID* pClsid)
{
    if (!pClsid)
        return E_POINTER;
    *pClsid = CLSID_BKPttX;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetExtent(DWORD, SIZEL* psizel)
{
    if (!psizel)
        return E_POINTER;
    // 600 x 73 pixels at 96 dpi, in HIMETRIC.
    psizel->cx = 15875;
    // HIMETRIC has 2540 units to the inch: 600 * 2540 / 96 = 15875 and 73 * 2540 / 96 = 1931.46,
    // cut to 1931. The same 600 x 73 is the fallback size in Activate.
    psizel->cy = 1931;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::Advise(IAdviseSink*, DWORD* pdwConnection)
{
    if (pdwConnection)
        *pdwConnection = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPttControl::EnumAdvise(IEnumSTATDATA** ppenumAdvise)
{
    if (ppenumAdvise)
        *ppenumAdvise = nullptr;
    return E_NOTIMPL;
}

// The host is asked to set the client site first, which DoVerb falls back on when it gets no
// active site, and to activate the control as soon as it is visible.
HRESULT STDMETHODCALLTYPE CPttControl::GetMiscStatus(DWORD, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return E_POINTER;
    *pdwStatus = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
                 OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND hwndParent,
                                              LPCRECT lprcPosRect)
{
    switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
        return Activate(pActiveSite ? pActiveSite : m_pSite, hwndParent, lprcPosRect);
    // Hiding keeps the window and the activation. A later show verb finds m_hWnd set and only
    // shows the window again.
    case OLEIVERB_HIDE:
        if (m_hWnd)
            ShowWindow(m_hWnd, SW_HIDE);
        return S_OK;
    default:
        return OLEOBJ_S_INVALIDVERB;
    }
}

// Takes the control from loaded to visible: ask the site, announce the activation, find parent and
// place, create the window. The host must hear of the activation before the window exists, and a
// failure after that point has to be answered with OnInPlaceDeactivate.
HRESULT CPttControl::Activate(IOleClientSite* site, HWND parent, LPCRECT rect)
{
    if (m_hWnd) {
        ShowWindow(m_hWnd, SW_SHOWNA);
        return S_OK;
    }
    if (!site)
        return E_INVALIDARG;
    IOleInPlaceSite* inPlace = nullptr;
    // This reference passes to m_pInPlaceSite on success. The failure paths after it release it
    // themselves.
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
        return E_NOINTERFACE;
    if (inPlace->CanInPlaceActivate() != S_OK) {
        inPlace->Release();
        return E_FAIL;
    }
    inPlace->OnInPlaceActivate();
    HWND siteWindow = nullptr;
    // The site's own window is preferred as parent; the one given to DoVerb serves only if the
    // site has none.
    if (SUCCEEDED(inPlace->GetWindow(&siteWindow)) && siteWindow)
        parent = siteWindow;
    // Three sources for the place, the best last: the default size, the caller's rectangle, then
    // the position from the site's window context.
    RECT place = rect ? *rect : RECT{0, 0, 600, 73};
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT pos, clip;
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof info;
    if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &pos, &clip, &info)))
        place = pos;
    // GetWindowContext hands over references to the frame and document windows. Neither is used
    // here, so both are released at once.
    if (frame)
        frame->Release();
    if (document)
        document->Release();
    // The last argument reaches PanelProc in WM_NCCREATE, which is how the window finds its
    // control.
    m_hWnd = CreateWindowExW(0, PanelClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, parent, nullptr, PttModule(), this);
    if (!m_hWnd) {
        inPlace->OnInPlaceDeactivate();
        inPlace->Release();
        return HRESULT_FROM_WIN32(GetLastError());
    }
    m_pInPlaceSite = inPlace;
    m_link.SetNotify(m_hWnd, WM_PTT_STATE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetWindow(HWND* phwnd)
{
    if (!phwnd)
        return E_POINTER;
    *phwnd = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

// Also called by Close, and does nothing when there is no window, so repeated calls are harmless.
HRESULT STDMETHODCALLTYPE CPttControl::InPlaceDeactivate()
{
    if (!m_hWnd)
        return S_OK;
    m_link.SetNotify(nullptr, 0);
    HWND window = m_hWnd;
    // Cleared before the window is destroyed: WM_NCDESTROY then sees a different handle and leaves
    // the cleanup to this method, and a nested call returns at the top.
    m_hWnd = nullptr;
    DestroyWindow(window);
    if (m_pInPlaceSite) {
        m_pInPlaceSite->OnInPlaceDeactivate();
        m_pInPlaceSite->Release();
        m_pInPlaceSite = nullptr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT)
{
    if (!lprcPosRect)
        return E_POINTER;
    if (m_hWnd)
        MoveWindow(m_hWnd, lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
                   lprcPosRect->bottom - lprcPosRect->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPttControl::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

// Names are not resolved: each entry is marked unknown, so a host has to call by number.
HRESULT STDMETHODCALLTYPE CPttControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids)
{
    for (UINT i = 0; ids && i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

// Turns the host's argument block into a plain array for Call. The copies are shallow: strings
// still belong to the host, and the vector frees only its own storage.
HRESULT STDMETHODCALLTYPE CPttControl::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                              VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr)
{
    if (puArgErr)
        *puArgErr = 0;
    UINT count = pDispParams ? pDispParams->cArgs : 0;
    if (count && !pDispParams->rgvarg)
        return E_INVALIDARG;
    // Automation hands the arguments over last first.
    std::vector<VARIANT> args(count);
    for (UINT i = 0; i < count; ++i)
        args[i] = pDispParams->rgvarg[count - 1 - i];
    if (pVarResult)
        VariantInit(pVarResult);
    return Call(dispIdMember, wFlags, args.data(), count, pVarResult);
}

// Properties 11 and 12 are handled first, then methods 13 to 19 without 17. Calls with a known
// number are logged before their arguments are checked, so a refused one is on record too; reading
// a property is not logged.
HRESULT CPttControl::Call(DISPID id, WORD flags, const VARIANT* args, UINT count, VARIANT* result)
{
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (id == 11 || id == 12) {
        long* property = id == 11 ? &m_nTalkLimit : &m_nLanguage;
        if (!put) {
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            if (result) {
                result->vt = VT_I4;
                result->lVal = *property;
            }
            return S_OK;
        }
        m_log.Write(id, true, args, count, -1);
        if (count != 1)
            return DISP_E_BADPARAMCOUNT;
        if (!Number(args[0], *property))
            return DISP_E_TYPEMISMATCH;
        Redraw();
        return S_OK;
    }
    // Indexed by id - 13: method 14 finds 6 at index 1. The entry for 17 only keeps the places
    // right, as that number is refused below. A new method needs its entry here and the range
    // check widened.
    static const UINT kArguments[] = {2, 6, 0, 0, 0, 2, 1};  // methods 13 to 19
    if (id < 13 || id > 19 || id == 17 || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    m_log.Write(id, false, args, count, id == 14 ? kPasswordArgument : -1);
    if (count != kArguments[id - 13])
        return DISP_E_BADPARAMCOUNT;
    switch (id) {
    case 13:
        if (!Number(args[0], m_nSerialPort) || !Number(args[1], m_nBaudRate))
            return DISP_E_TYPEMISMATCH;
        // The result of an earlier try belongs to the old port, so it is dropped. The panel says
        // "set" until method 15 tries the new one.
        m_serial = SerialState::NotSet;
        break;
    case 14: {
        CPttLink::Account account;
        long port = 0;
        // The port is checked before anything is stored, so a wrong type leaves the link's account
        // as it was. The texts cannot fail here; a value that will not convert arrives empty.
        if (!Number(args[1], port))
            return DISP_E_TYPEMISMATCH;
        account.server = Utf8(args[0]);
        account.port = static_cast<int>(port);
        account.deviceId = Utf8(args[2]);
        account.password = Utf8(args[3]);
        account.alias = Utf8(args[4]);
        account.groupId = Utf8(args[5]);
        // If the link refuses the account, the host gets the error and the panel is not redrawn.
        if (!m_link.SetAccount(account))
            return E_INVALIDARG;
        break;
    }
    case 15:
        OpenSerialPort();
        break;
    case 16:
        m_link.Connect();
        break;
    case 18:
        m_link.Join();
        break;
    case 19:
        m_link.Leave();
        break;
    }
    Redraw();
    return S_OK;
}

void CPttControl::OpenSerialPort()
{
    // Only whether the radio's port is there: without a radio there is nothing to say to it.
    wchar_t name[32];
    _snwprintf(name, 32, L"\\\\.\\COM%ld", m_nSerialPort);
    name[31] = 0;
    HANDLE port = m_nSerialPort > 0
                      ? CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    // Any failure to open counts as missing, including a port another program holds. The handle is
    // closed right away, so Open means only that the port could be opened at that moment.
    m_serial = port == INVALID_HANDLE_VALUE ? SerialState::Missing : SerialState::Open;
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
}

// Only marks the panel as out of date; the drawing comes with the next WM_PAINT. No erasing is
// asked for, since Paint fills the whole area.
void CPttControl::Redraw() const
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Draws the whole panel from the current state, for both WM_PAINT and WM_PRINTCLIENT. It changes
// nothing in the control, so it may run at any time and as often as Windows likes.
void CPttControl::Paint(HDC hdc, const RECT& client) const
{
    HBRUSH back = CreateSolidBrush(RGB(28, 36, 46));
    FillRect(hdc, &client, back);
    DeleteObject(back);
    RECT strip = {client.left, client.top, client.right, client.top + 3};
    HBRUSH accent = CreateSolidBrush(RGB(40, 120, 200));
    FillRect(hdc, &strip, accent);
    DeleteObject(accent);
    SetBkMode(hdc, TRANSPARENT);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(hdc, font);

    wchar_t text[160];
    // Without a port number the row says "not set", but only until method 15 has been tried; after
    // that the result is shown even for port 0. Port 3 at 9600 before a try reads "COM3, 9600
    // baud: set".
    if (m_serial == SerialState::NotSet && m_nSerialPort <= 0)
        DrawRow(hdc, 8, 10, kGrey, L"Serial port", L"not set");
    else {
        const wchar_t* how = m_serial == SerialState::Open      ? L"open"
                             : m_serial == SerialState::Missing ? L"not found"
                                                                : L"set";
        _snwprintf(text, 160, L"COM%ld, %ld baud: %ls", m_nSerialPort, m_nBaudRate, how);
        text[159] = 0;
        DrawRow(hdc, 8, 10,
                m_serial == SerialState::Open      ? kGreen
                : m_serial == SerialState::Missing ? kRed
                                                   : kGrey,
                L"Serial port", text);
    }

    // Read once into locals, so that the rows drawn below agree with each other within one
    // painting.
    CPttLink::State state = m_link.GetState();
    CPttLink::Account account = m_link.GetAccount();
    static const wchar_t* const kPhases[] = {L"not connected", L"connecting",  L"connected",
                                             L"login refused", L"unreachable", L"connection lost"};
    static const COLORREF kPhaseLamps[] = {kGrey, kAmber, kGreen, kRed, kRed, kRed};
    // The phase is the index into both tables above, so their order must follow CPttLink::Phase. A
    // new phase needs a text and a lamp, or the index runs past the end.
    size_t phase = static_cast<size_t>(state.phase);
    if (account.server.empty())
        DrawRow(hdc, 8, 30, kGrey, L"Server", L"not set");
    else {
        _snwprintf(text, 160, L"%ls:%d: %ls", Wide(account.server).c_str(), account.port, kPhases[phase]);
        // Long names are cut at 159 characters; the zero set by hand ends the text when the buffer
        // is full. The rows below do the same.
        text[159] = 0;
        DrawRow(hdc, 8, 30, kPhaseLamps[phase], L"Server", text);
    }
    const bool in = state.phase == CPttLink::Phase::LoggedIn;
    if (in) {
        _snwprintf(text, 160, L"yes, %ls (%ls)", Wide(account.deviceId).c_str(), Wide(account.alias).c_str());
        text[159] = 0;
    }
    // The text buffer holds this row's words only when logged in; otherwise it still has those of
    // an earlier row, so "no" is passed instead.
    DrawRow(hdc, 8, 50, in ? kGreen : kGrey, L"Logged in", in ? std::wstring(text) : std::wstring(L"no"));

    const int right = 340;
    if (account.groupId.empty())
        DrawRow(hdc, right, 10, kGrey, L"Group", L"not set");
    else {
        _snwprintf(text, 160, L"%ls: %ls", Wide(account.groupId).c_str(), state.joined ? L"joined" : L"not joined");
        text[159] = 0;
        DrawRow(hdc, right, 10, state.joined ? kGreen : kGrey, L"Group", text);
    }
    _snwprintf(text, 160, L"%ld s", m_nTalkLimit);
    text[159] = 0;
    DrawRow(hdc, right, 30, kGrey, L"Talk limit", text);
    DrawRow(hdc, right, 50, kGrey, L"Voice", L"none (no radio here)");
    // The font must be out of the device context before it can be deleted.
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

const wchar_t* CPttControl::PanelClassName() { return L"BKPttXPanel"; }

LRESULT CALLBACK CPttControl::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it, which
    // is why the cases below test self.
    auto* self = reinterpret_cast<CPttControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        // Goes on to DefWindowProcW, whose result lets the creation continue; returning 0 here
        // would make CreateWindowExW fail.
        break;
    case WM_NCDESTROY:
        // Also when the host's window takes ours down before deactivating the control.
        if (self && self->m_hWnd == hwnd) {
            // The link must forget the handle, since Windows may give the same value to another
            // window later.
            self->m_link.SetNotify(nullptr, 0);
            self->m_hWnd = nullptr;
        }
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_PTT_STATE:
        // The message carries no state. Several in a row merge into one WM_PAINT, which shows the
        // latest.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is done, because Paint covers it all. Letting Windows erase it
        // first would bring the flicker back.
        return 1;
    case WM_PRINTCLIENT:
        if (self) {
            RECT client;
            GetClientRect(hwnd, &client);
            // The caller supplies the device context here, so it is drawn on directly, without
            // BeginPaint or the bitmap.
            self->Paint(reinterpret_cast<HDC>(wParam), client);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Runs even without a control: BeginPaint clears the update region, and without it Windows
        // would keep sending WM_PAINT.
        HDC hdc = BeginPaint(hwnd, &ps);
        if (self) {
            RECT client;
            GetClientRect(hwnd, &client);
            // Off screen first, so the lamps do not flicker on every state change.
            HDC memory = CreateCompatibleDC(hdc);
            // Made to match the window's context, not the memory one: a fresh memory context holds
            // a monochrome bitmap, and a copy of that kind would lose the colours.
            HBITMAP bitmap = CreateCompatibleBitmap(hdc, client.right, client.bottom);
            HGDIOBJ old = SelectObject(memory, bitmap);
            self->Paint(memory, client);
            BitBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            // The first bitmap goes back in, so that ours is free to be deleted.
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
