/*
 * Runs an animated picture in a dialog whose white parts vanish. OnInitDialog attaches the
 * controls, loads the file, makes white the transparent colour and starts playing; ShowCentered
 * and HideAnimation then start and stop the animation along with the window.
 */
#include "loadingdlg.h"
#include "cdc.h"
#include "uitheme.h"

namespace {
const int kTextControl = 342;
const int kGifId = 1439;
typedef BOOL(WINAPI* SetLayeredWindowAttributesFn)(HWND, COLORREF, BYTE, DWORD);
}  // namespace

CLoadingDlg::CLoadingDlg(CWnd* pParent) : CDialog(IDD, pParent), m_hWhiteBrush(CreateSolidBrush(RGB(255, 255, 255))) {}

CLoadingDlg::~CLoadingDlg()
{
    // Destroyed here, while OnDestroy of this class can still run and before the brush used for
    // painting goes.
    if (m_hWnd)
        DestroyWindow();
    DeleteObject(m_hWhiteBrush);
}

BOOL CLoadingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_text.SubclassDlgItem(kTextControl, this);
    if (m_gif.SubclassDlgItem(kGifId, this)) {
        CString path = GetSkinPath() + L"loading.gif";
        if (m_gif.LoadFile(path))
            m_gif.SetBkColor(RGB(255, 255, 255));
    }
    CenterWindow();
    ModifyStyleEx(0, WS_EX_LAYERED);
    // Looked up at run time: older systems have no layered windows.
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        auto setLayered = reinterpret_cast<SetLayeredWindowAttributesFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetLayeredWindowAttributes")));
        // The layered style must already be set for this call to work. LWA_COLORKEY alone makes
        // the colour count and the alpha of 128 not.
        if (setLayered)
            setLayered(m_hWnd, RGB(255, 255, 255), 128, LWA_COLORKEY);
    }
    m_gif.Play();
    return TRUE;
}

void CLoadingDlg::ShowCentered(CWnd* pWnd)
{
    if (!m_gif.IsPlaying())
        m_gif.Play();
    CenterWindow(pWnd);
    ShowWindow(SW_SHOW);
}

void CLoadingDlg::HideAnimation()
{
    if (m_gif.IsPlaying())
        m_gif.Stop();
    ShowWindow(SW_HIDE);
}

// Neither Enter nor Escape closes the animation.
void CLoadingDlg::OnOK() {}
void CLoadingDlg::OnCancel() {}

void CLoadingDlg::OnDestroy()
{
    // The parent gets WM_DESTROY before its children are destroyed, so the control still has its
    // window.
    m_gif.Stop();
    m_gif.UnLoad();
    CDialog::OnDestroy();
}

HBRUSH CLoadingDlg::OnCtlColor(CDC* pDC, CWnd*, UINT)
{
    pDC->SetBkMode(TRANSPARENT);
    // This white must equal the colour key, or the background would show.
    return m_hWhiteBrush;
}

BOOL CLoadingDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != kCloseMessage)
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    EndDialog(IDOK);
    *pResult = 0;
    return TRUE;
}
