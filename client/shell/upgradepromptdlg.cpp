/*
 * Fills the upgrade prompt: texts come from the language table, both buttons are skinned, and the
 * release notes open in a browser control placed over a frame of the template. The address has to
 * be set before the dialog runs, because OnInitDialog navigates to it once and does not look at it
 * again. A missing frame or a browser that cannot be made ends only the notes; the dialog still
 * comes up.
 */
#include "shell/upgradepromptdlg.h"
#include "langtable.h"
#include "logwriter.h"
#include "shell/resource.h"

namespace {
// The system's WebBrowser control, {8856F961-340A-11D0-A96B-00C04FD705A2}.
const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// The browser's automation ids (IWebBrowser2).
const DISPID kDispNavigate = 104;
const DISPID kDispOffline = 550;
const DISPID kDispSilent = 551;
const DISPID kDispRegisterAsBrowser = 552;
const DISPID kDispRegisterAsDropTarget = 553;
const DISPID kDispTheaterMode = 554;
const DISPID kDispAddressBar = 555;
}  // namespace

// E_PENDING stands until ShowReleaseNotes has tried to make the browser.
CUpgradePromptDlg::CUpgradePromptDlg(CWnd* pParent)
    : CSkinDialog(IDD_UPGRADE_PROMPT, pParent), m_szAddress(), m_hrBrowser(E_PENDING)
{
}

void CUpgradePromptDlg::SetAddress(LPCWSTR address)
{
    m_szAddress[0] = 0;
    if (address)
        wcsncpy(m_szAddress, address, 259);
    // wcsncpy adds no terminator when it cuts at 259 characters, so the last element is always set
    // here.
    m_szAddress[259] = 0;
}

BOOL CUpgradePromptDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CLangTable* texts = CLangTable::GetInstance();
    SetWindowText(texts->GetString(10138).c_str());
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetCaption(texts->GetString(10135).c_str());
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetCaption(texts->GetString(10136).c_str());
    m_btnCancel.SetImages(nullptr, nullptr);
    ShowReleaseNotes();
    return TRUE;
}

void CUpgradePromptDlg::ShowReleaseNotes()
{
    HWND frame = ::GetDlgItem(m_hWnd, IDC_UPGRADE_FRAME);
    if (!frame) {
        m_hrBrowser = E_HANDLE;
        return;
    }
    RECT area;
    ::GetClientRect(frame, &area);
    m_hrBrowser = m_browser.CreateControl(kClsidWebBrowser, WS_VISIBLE, area, CWnd::FromHandle(frame), 0);
    if (FAILED(m_hrBrowser)) {
        CLogWriter::GetInstance()->Write(2, L"upgrade prompt: no browser for the release notes (0x%08lx)",
                                         static_cast<unsigned long>(m_hrBrowser));
        return;
    }
    // Offline would keep the notes from loading: they come from the server's web root.
    m_browser.PutPropertyBool(kDispAddressBar, false);
    m_browser.PutPropertyBool(kDispOffline, false);
    m_browser.PutPropertyBool(kDispRegisterAsBrowser, false);
    m_browser.PutPropertyBool(kDispRegisterAsDropTarget, false);
    m_browser.PutPropertyBool(kDispSilent, true);
    m_browser.PutPropertyBool(kDispTheaterMode, true);
    VARIANT args[5];
    for (VARIANT& arg : args)
        ::VariantInit(&arg);
    // Navigate takes the address and four optional arguments (flags, frame name, post data,
    // headers), which stay VT_EMPTY.
    args[0].vt = VT_BSTR;
    args[0].bstrVal = ::SysAllocString(m_szAddress);
    HRESULT hr = m_browser.InvokeMethod(kDispNavigate, args, 5);
    ::VariantClear(&args[0]);
    // This failure is only logged: m_hrBrowser keeps telling how the control was made.
    if (FAILED(hr))
        CLogWriter::GetInstance()->Write(2, L"upgrade prompt: the release notes did not open (0x%08lx)",
                                         static_cast<unsigned long>(hr));
}
