/*
 * Lays out and paints a dialog whose frame is drawn inside its client area. OnCreate makes two bar
 * child windows, OnSize keeps them at the edges, and PaintTo fills the border and body. OnPaint
 * and OnPrintClient both draw through PaintTo, so they give the same picture. The constructor
 * readies the shadow code, and OnInitDialog attaches the shadow once the dialog window exists.
 */
#include "skindialog.h"
#include "cpaintdc.h"
#include "cwinapp.h"
#include "uidraw.h"
#include "uitheme.h"

namespace {
const UINT kBarId = 300;

void DestroyBar(CSkinTitleBar*& pBar)
{
    if (!pBar)
        return;
    // The window goes before its object; it may already be gone together with the dialog.
    if (pBar->m_hWnd)
        pBar->DestroyWindow();
    delete pBar;
    pBar = nullptr;
}
}  // namespace

CSkinDialog::CSkinDialog(UINT templateId, CWnd* pParent)
    : CDialog(templateId, pParent), m_pTitleBar(nullptr), m_pBottomBar(nullptr)
{
    // Shadows need their one-time set-up before the first skinned dialog exists.
    CShadowWnd::Initialize(AfxGetInstanceHandle());
}

CSkinDialog::~CSkinDialog()
{
    DestroyBar(m_pTitleBar);
    DestroyBar(m_pBottomBar);
}

int CSkinDialog::OnCreateExtra(LPCREATESTRUCTW) { return 0; }
void CSkinDialog::DrawExtra(HDC) {}
void CSkinDialog::OnSizeExtra(UINT, int, int) {}

void CSkinDialog::MoveControl(int x, int y, CWnd* pChild)
{
    if (!pChild || !pChild->m_hWnd)
        return;
    RECT rc;
    pChild->GetWindowRect(&rc);
    pChild->MoveWindow(x, y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

int CSkinDialog::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    RECT rc;
    GetClientRect(&rc);
    if (!m_pTitleBar) {
        m_pTitleBar = new CSkinTitleBar();
        // In a 400 x 300 client area the title bar covers (1, 1) to (399, 31) and the bottom bar
        // (1, 289) to (399, 299).
        m_pTitleBar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE,
                            CRect(rc.left + 1, rc.top + 1, rc.right - 1, rc.top + 31), this, kBarId);
    }
    if (!m_pBottomBar) {
        m_pBottomBar = new CSkinTitleBar();
        // Set before Create, so the bar already knows its role during its first messages.
        m_pBottomBar->SetBottomBar(1);
        m_pBottomBar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE,
                             CRect(rc.left + 1, rc.bottom - 11, rc.right - 1, rc.bottom - 1), this, kBarId);
    }
    OnCreateExtra(lpCreateStruct);
    return 0;
}

BOOL CSkinDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_shadow.Create(m_hWnd);
    return TRUE;
}

void CSkinDialog::PaintTo(HDC hdc)
{
    RECT rc;
    GetClientRect(&rc);
    CUiTheme::GetInstance().FillDialogBase(hdc, rc);
    // Reaches one pixel under each bar, so no strip of base colour shows between bar and body.
    RECT body = {rc.left + 1, rc.top + 30, rc.right - 1, rc.bottom - 10};
    FillRectColor(hdc, body, RGB(255, 255, 255));
    DrawExtra(hdc);
}

void CSkinDialog::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    // Checked only after CPaintDC exists, because its BeginPaint validates the window and ends the
    // paint request.
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc.m_hDC, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    PaintTo(mem);
    ::BitBlt(dc.m_hDC, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

void CSkinDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE may arrive before both bars exist.
    if (m_pTitleBar && m_pBottomBar) {
        RECT rc;
        GetClientRect(&rc);
        int width = rc.right - rc.left - 2;
        m_pTitleBar->MoveWindow(rc.left + 1, rc.top + 1, width, 30, TRUE);
        m_pBottomBar->MoveWindow(rc.left + 1, rc.bottom - 11, width, 10, TRUE);
    }
    OnSizeExtra(type, cx, cy);
    SetRoundedWindowRegion(m_hWnd);
    Invalidate(TRUE);
}

// No system frame: the bars and the border are the frame, so the client area is the window.
void CSkinDialog::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {}

void CSkinDialog::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }
