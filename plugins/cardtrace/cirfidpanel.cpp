/*
 * Runs a dialog that fills its parent with one solid colour and starts a linkdesk user-list
 * download on Cancel. The linkdesk functions are bound at the first Cancel, so the panel opens
 * without that DLL. The download in m_hDownload is closed before a new one starts, when the window
 * is destroyed and in the destructor, there ahead of FreeLibrary because the close function lives
 * in the library.
 */
#include "cirfidpanel.h"
#include <string>
#include "cardtraceres.h"
#include "langtable.h"

namespace {
const COLORREF kFace = RGB(255, 0, 0);

// The panel's controls and their texts in the plug-in's language file.
const struct ControlText {
    int control;
    int textId;
} kTexts[] = {{IDOK, 100}, {IDCANCEL, 101}};

template <typename T>
void BindName(HMODULE module, T& function, const char* name)
{
    // A library that failed to load gives null functions, which BindLinkdesk tests for.
    function = module ? reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}
}  // namespace

CIRfidPanel::CIRfidPanel()
    : CDialog(IDD_RFID_PANEL), m_hParent(nullptr), m_hDownload(nullptr), m_hLinkdesk(nullptr),
      m_pfnOpenDownUsrList(nullptr), m_pfnSetDownUsrListCB(nullptr), m_pfnStartDownUsrList(nullptr),
      m_pfnCloseDownUsrList(nullptr)
{
}

CIRfidPanel::~CIRfidPanel()
{
    CloseDownload();
    if (m_hLinkdesk)
        ::FreeLibrary(m_hLinkdesk);
}

BOOL CIRfidPanel::Create(CWnd* pParent)
{
    // Set before the base call, because creating the dialog runs OnInitDialog, which already fits
    // the panel to this parent.
    m_hParent = pParent ? pParent->m_hWnd : nullptr;
    return CDialog::Create(IDD_RFID_PANEL, pParent);
}

BOOL CIRfidPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const ControlText& t : kTexts)
        ::SetDlgItemTextW(m_hWnd, t.control, CLangTable::GetInstance()->GetString(t.textId).c_str());
    FitToParent();
    return TRUE;
}

void CIRfidPanel::FitToParent()
{
    if (!m_hWnd || !m_hParent)
        return;
    // With a parent client area of 800 x 600, client is 0, 0, 800, 600; a panel already in place
    // maps from screen coordinates to the same rectangle and is left alone.
    RECT client = {}, now = {};
    ::GetClientRect(m_hParent, &client);
    ::GetWindowRect(m_hWnd, &now);
    ::MapWindowPoints(nullptr, m_hParent, reinterpret_cast<POINT*>(&now), 2);
    // Moving sends a size change, which comes back here: only a different place moves.
    if (!::EqualRect(&client, &now))
        ::MoveWindow(m_hWnd, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
}

void CIRfidPanel::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    FitToParent();
}

// Claims the background as erased, since PaintFace fills the whole client area anyway; erasing
// first would flicker.
BOOL CIRfidPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CIRfidPanel::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintFace(dc);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CIRfidPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        PaintFace(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CIRfidPanel::PaintFace(HDC dc)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH face = ::CreateSolidBrush(kFace);
    ::FillRect(dc, &client, face);
    ::DeleteObject(face);
}

void CIRfidPanel::OnOK() {}

void CIRfidPanel::OnCancel()
{
    CloseDownload();
    if (!BindLinkdesk())
        return;
    LINKDESK_HANDLE download = nullptr;
    if (m_pfnOpenDownUsrList(&download, 0, 0) != 0 || !download)
        return;
    // Stored before the start so that CloseDownload can end it from here on. The callback is
    // likewise set first, so no record arrives without a receiver.
    m_hDownload = download;
    m_pfnSetDownUsrListCB(download, this, &CIRfidPanel::OnUserRecord);
    m_pfnStartDownUsrList(download);
}

void CIRfidPanel::OnDestroy()
{
    CloseDownload();
    CDialog::OnDestroy();
}

bool CIRfidPanel::BindLinkdesk()
{
    // While the DLL cannot be loaded, each Cancel tries again. Once it is loaded the names are not
    // looked up again, and one missing export keeps the result false.
    if (!m_hLinkdesk) {
        m_hLinkdesk = ::LoadLibraryW(L"linkdesk.dll");
        BindName(m_hLinkdesk, m_pfnOpenDownUsrList, "LINKDESK_USROpenDownUsrList");
        BindName(m_hLinkdesk, m_pfnSetDownUsrListCB, "LINKDESK_USRSetDownUsrListCB");
        BindName(m_hLinkdesk, m_pfnStartDownUsrList, "LINKDESK_USRStartDownUsrList");
        BindName(m_hLinkdesk, m_pfnCloseDownUsrList, "LINKDESK_USRCloseDownUsrList");
    }
    return m_pfnOpenDownUsrList && m_pfnSetDownUsrListCB && m_pfnStartDownUsrList && m_pfnCloseDownUsrList;
}

void CIRfidPanel::CloseDownload()
{
    // The member is cleared before the close call, so a repeated or nested call finds null and the
    // handle is closed once.
    LINKDESK_HANDLE download = m_hDownload;
    m_hDownload = nullptr;
    if (download && m_pfnCloseDownUsrList)
        m_pfnCloseDownUsrList(download);
}

void CALLBACK CIRfidPanel::OnUserRecord(int, intptr_t, void*) {}
