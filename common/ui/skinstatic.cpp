/*
 * Shows an image scaled to the client area, drawn through an off-screen bitmap so that picture and
 * DrawExtra appear in one blit. SetImage loads and invalidates; OnPaint and WM_PRINTCLIENT share
 * PaintTo. The image object is owned from constructor to destructor, and its pointer is tested
 * before each use.
 */
#include "skinstatic.h"
#include "cpaintdc.h"
#include "uidraw.h"
#include "uiimage.h"

CSkinStatic::CSkinStatic() : m_pImage(CUiImage::Create(1)) {}

CSkinStatic::~CSkinStatic() { delete m_pImage; }

BOOL CSkinStatic::SetImage(LPCWSTR path)
{
    bool loaded = m_pImage && m_pImage->LoadFile(path);
    if (loaded && IsWindow())
        Invalidate(TRUE);
    return loaded;
}

int CSkinStatic::GetImageWidth() const { return m_pImage ? static_cast<int>(m_pImage->GetWidth()) : 0; }
int CSkinStatic::GetImageHeight() const { return m_pImage ? static_cast<int>(m_pImage->GetHeight()) : 0; }

void CSkinStatic::DrawExtra(HDC, int, int, int, int) {}

BOOL CSkinStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinStatic::OnPaint()
{
    CPaintDC dc(this);
    PaintTo(dc);
}

LRESULT CSkinStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        PaintTo(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CSkinStatic::PaintTo(HDC dc)
{
    CRect rc;
    GetClientRect(&rc);
    // An empty rectangle leaves here too, before a bitmap of zero size would be requested.
    if (!m_pImage || !m_pImage->IsValid() || rc.IsRectEmpty()) {
        FillRectColor(dc, rc, 0xFFDBBF);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, rc.Width(), rc.Height());
    HGDIOBJ old = SelectObject(mem, bitmap);
    m_pImage->Draw(mem, 0, 0, rc.Width(), rc.Height());
    DrawExtra(mem, rc.left, rc.top, rc.right, rc.bottom);
    BitBlt(dc, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    // The bitmap must be deselected before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}
