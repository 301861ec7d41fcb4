/*
 * Paints a header control itself, cell by cell into an off-screen bitmap, and adjusts its height
 * during layout. The titles come from m_arrTitles, matched to the header's items by index, not
 * from the items. SetSortMark stores the column and direction that PaintItems reads at the next
 * paint. Serialize works on the live header items, so the columns must exist before widths are
 * loaded.
 */
#include "statusheaderctrl.h"
#include "cpaintdc.h"
#include "uidraw.h"
#include "uifonts.h"

namespace {
const COLORREF kGradTop = RGB(0xE1, 0xE1, 0xE1);
const COLORREF kGradBottom = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kSortTop = 0xB2ADAB;
const COLORREF kSortBottom = 0xEFE9E6;
const COLORREF kMark = 0x4E4C4A;
const COLORREF kFrame = 0xA6A6A6;
}  // namespace

CStatusHeaderCtrl::CStatusHeaderCtrl()
    : m_fHeightScale(1.0f), m_crText(RGB(0, 0, 0)), m_nSortColumn(-1), m_bAscending(TRUE)
{
}

void CStatusHeaderCtrl::SetSortMark(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (!IsWindow())
        return;
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    // For a column that does not exist, such as -1, GetItem fails and no format is changed; the
    // repaint still removes the old mark.
    if (GetItem(column, &item)) {
        item.fmt |= HDF_OWNERDRAW;
        SetItem(column, &item);
    }
    Invalidate();
}

void CStatusHeaderCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        int count = GetItemCount();
        ar << static_cast<UINT32>(count);
        for (int i = 0; i < count; ++i) {
            HDITEMW item = {};
            item.mask = HDI_WIDTH;
            GetItem(i, &item);
            ar << static_cast<UINT32>(item.cxy);
        }
        return;
    }
    UINT32 count = 0;
    ar >> count;
    // Tested before the vector is allocated, so a count read from the archive cannot set its size
    // unless it equals the header's own count.
    if (ar.Failed() || count != static_cast<UINT32>(GetItemCount()))
        return;
    // All widths are read before the first is applied, which is what lets a failed read leave the
    // columns alone.
    std::vector<UINT32> widths(count);
    for (UINT32& w : widths)
        ar >> w;
    if (ar.Failed())
        return;  // a short archive changes nothing
    for (UINT32 i = 0; i < count; ++i) {
        HDITEMW item = {};
        item.mask = HDI_WIDTH;
        item.cxy = static_cast<int>(widths[i]);
        SetItem(static_cast<int>(i), &item);
    }
}

LRESULT CStatusHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == HDM_LAYOUT) {
        // The default handling must run first, since it fills in the structures changed below.
        LRESULT result = Default();
        HDLAYOUT* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (layout && layout->pwpos && layout->prc) {
            // The fraction is cut off: a height of 25 at scale 1.5 gives 37. The rectangle's top
            // gets the same value, so the list's rows begin right below the header.
            int height = static_cast<int>(layout->pwpos->cy * m_fHeightScale);
            layout->pwpos->cy = height;
            layout->prc->top = height;
        }
        return result;
    }
    if (message == WM_PRINTCLIENT) {
        PaintTo(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

BOOL CStatusHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CStatusHeaderCtrl::OnPaint()
{
    CPaintDC dc(this);
    PaintTo(dc);
}

void CStatusHeaderCtrl::PaintTo(HDC dc)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    PaintItems(mem, client);
    BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

void CStatusHeaderCtrl::PaintItems(HDC hdc, const RECT& client)
{
    // The buffer bitmap starts with undefined content, so it is filled before anything else is
    // drawn.
    FillRectColor(hdc, client, kGradBottom);
    HGDIOBJ oldFont = SelectObject(hdc, CUiFonts::GetNormalFont());
    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, m_crText);
    const int count = GetItemCount();
    // Follows the right edge of the last cell painted; the strip from there to the window's edge
    // is filled after the loop.
    int lastRight = client.left;
    for (int i = 0; i < count; ++i) {
        CRect rc;
        if (!GetItemRect(i, &rc))
            continue;
        lastRight = rc.right;
        FillGradientV(hdc, rc, kGradTop, kGradBottom);
        if (i == m_nSortColumn) {
            FillGradientV(hdc, rc, kSortTop, kSortBottom);
            // Offsets from the cell's top right corner. As y grows downward, the ascending mark
            // has its base at 11 and its tip at 6, and the descending one is the reverse.
            POINT up[3] = {{rc.right - 10, rc.top + 11}, {rc.right - 4, rc.top + 11}, {rc.right - 7, rc.top + 6}};
            POINT down[3] = {{rc.right - 10, rc.top + 6}, {rc.right - 4, rc.top + 6}, {rc.right - 7, rc.top + 11}};
            HBRUSH brush = CreateSolidBrush(kMark);
            HPEN pen = CreatePen(PS_SOLID, 1, kMark);
            HGDIOBJ oldBrush = SelectObject(hdc, brush);
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            Polygon(hdc, m_bAscending ? up : down, 3);
            SelectObject(hdc, oldPen);
            SelectObject(hdc, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        }
        // Frames are widened so that neighbours share borders. For cells 0-100, 100-200 and
        // 200-300, the first frame spans -1 to 101, so its right line falls on column 100, where
        // the second frame's left line is drawn. The last cell keeps its own width.
        CRect frame = rc;
        if (i == 0) {
            frame.left -= 1;
            frame.right += 1;
        } else if (i != count - 1) {
            frame.right += 2;
        }
        frame.top -= 1;
        frame.bottom += 1;
        HBRUSH frameBrush = CreateSolidBrush(kFrame);
        FrameRect(hdc, &frame, frameBrush);
        DeleteObject(frameBrush);

        // There may be fewer titles than items; cells beyond the titles stay without text.
        if (i < static_cast<int>(m_arrTitles.size())) {
            CRect text = rc;
            text.left += 6;
            // Lowers the centred text by a quarter of the spare height: 4 pixels for a cell of 30
            // and text of 14.
            text.OffsetRect(1, (rc.Height() - tm.tmHeight) / 4);
            DrawTextW(hdc, m_arrTitles[i], m_arrTitles[i].GetLength(), &text, DT_SINGLELINE | DT_VCENTER);
        }
    }
    if (lastRight < client.right)
        FillGradientV(hdc, CRect(lastRight, client.top, client.right, client.bottom), kGradTop, kGradBottom);
    SelectObject(hdc, oldFont);
}
