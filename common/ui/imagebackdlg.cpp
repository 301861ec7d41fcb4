/*
 * Paints a dialog off screen, the same way for the screen and for WM_PRINTCLIENT. Both routes meet
 * in PaintTo, which lets DrawBackground and then DrawExtra draw into one buffer limited to the
 * clip box.
 */
#include "imagebackdlg.h"
#include "buffereddc.h"
#include "cpaintdc.h"
#include "uidraw.h"
#include "uiimage.h"

CImageBackDlg::CImageBackDlg(UINT templateId, CWnd* pParent) : CDialog(templateId, pParent), m_pBackground(nullptr) {}

CImageBackDlg::~CImageBackDlg() {}

void CImageBackDlg::DrawBackground(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    if (m_pBackground && m_pBackground->IsValid()) {
        m_pBackground->DrawRect(*pDC, rc);
        return;
    }
    // The off-screen bitmap starts undefined: never show it.
    FillRectColor(*pDC, rc, GetSysColor(COLOR_3DFACE));
}

void CImageBackDlg::DrawExtra(CDC*) {}

// Keeps the bare pointer and asks for no repaint. The picture must outlive its use here, or be
// replaced by null first.
void CImageBackDlg::SetBackgroundImage(CUiImage* pImage) { m_pBackground = pImage; }

void CImageBackDlg::OnPaint()
{
    CPaintDC paint(this);
    PaintTo(&paint);
}

LRESULT CImageBackDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        PaintTo(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CImageBackDlg::PaintTo(CDC* pDC)
{
    RECT clip = {};
    pDC->GetClipBox(&clip);
    if (::IsRectEmpty(&clip))
        return;
    CBufferedDC dc(pDC, clip, FALSE);
    DrawBackground(&dc);
    DrawExtra(&dc);
}

BOOL CImageBackDlg::PreTranslateMessage(MSG* pMsg)
{
    // Returning before CDialog sees the key keeps the dialog manager from turning it into IDOK or
    // IDCANCEL.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_tipHost.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}
