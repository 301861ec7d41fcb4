/*
 * Runs a button that shows a colour and opens a pop-up palette to change it. A press creates the
 * palette, gives it the mouse capture and posts it the current colour and the press itself. The
 * palette follows the mouse in one shared state record, taking colours from its grid or from the
 * screen outside it. It ends a pick by posting a button-up message with the colour to the button,
 * which closes the palette, stores the colour and notifies its parent. A small button in the
 * palette leads to the standard colour dialog instead.
 */
#include "colorbutton.h"
#include <windowsx.h>
#include <vector>
#include "ccolordialog.h"
#include "cdc.h"

namespace {

const wchar_t kClassName[] = L"ColorPalette";
const int kColumns = 19;
const int kRows = 12;
const int kGridHeight = 120;
const int kDialogButtonId = 100;
// One level for each row of the first column, used for red, green and blue alike.
const BYTE kGreys[kRows] = {255, 232, 209, 186, 163, 140, 117, 94, 71, 48, 23, 0};

// The process-wide pens of the button and the palette.
struct Pens {
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    ~Pens()
    {
        DeleteObject(black);
        DeleteObject(white);
        DeleteObject(shadow);
    }
};
Pens g_pens;

// The palette's state: one palette is open at a time.
struct PaletteState {
    HWND owner = nullptr;
    // What a pick would deliver now; initial is the value it falls back to when the mouse is over
    // the strip below the grid.
    COLORREF current = 0;
    COLORREF initial = 0;
    // Index row by row, row * 19 + column; -1 when no cell is marked.
    int cell = -1;
    POINT down = {0, 0};  // screen coordinates
    bool moved = false;
    // The press that opened the palette went down on the button, which passes it on in screen
    // coordinates; its release without a move leaves the palette open for a pick.
    bool openingPress = false;
    bool pressFromButton = false;
    HWND dialogButton = nullptr;
    HFONT font = nullptr;
};
PaletteState g_palette;

void Line(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    RECT rc = {l, t, r, b};
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

void Draw3dRect(HDC hdc, const RECT& rc, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short, so the top right and bottom left corners take
    // the second colour.
    Fill(hdc, rc.left, rc.top, rc.right - 1, rc.top + 1, topLeft);
    Fill(hdc, rc.left, rc.top, rc.left + 1, rc.bottom - 1, topLeft);
    Fill(hdc, rc.right - 1, rc.top, rc.right, rc.bottom, bottomRight);
    Fill(hdc, rc.left, rc.bottom - 1, rc.right, rc.bottom, bottomRight);
}

RECT CellRect(int cell)
{
    int col = cell % kColumns, row = cell / kColumns;
    // Cells repeat every 10 pixels but fill only 9, leaving one for the grid line: cell 20 is
    // column 1, row 1 and covers 10 to 18 both ways.
    return RECT{col * 10, row * 10, col * 10 + 9, row * 10 + 9};
}

void RedrawCell(HWND hWnd, int cell)
{
    if (cell < 0)
        return;
    RECT rc = CellRect(cell);
    // The focus frame reaches one pixel past the cell on the right and bottom, so the cell alone
    // would be too small an area.
    InflateRect(&rc, 1, 1);
    InvalidateRect(hWnd, &rc, FALSE);
}

void RedrawPreview(HWND hWnd)
{
    RECT rc = {4, 124, 191, 150};
    InvalidateRect(hWnd, &rc, FALSE);
}

void PaintPalette(HWND hWnd, HDC hdc)
{
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        RECT rc = CellRect(cell);
        Fill(hdc, rc.left, rc.top, rc.right, rc.bottom, CColorButton::CellColor(cell));
    }
    if (g_palette.cell >= 0) {
        RECT rc = CellRect(g_palette.cell);
        rc.right += 1;
        rc.bottom += 1;
        DrawFocusRect(hdc, &rc);
    }
    Fill(hdc, 5, 125, 40, 143, g_palette.current);
    wchar_t code[8];
    _snwprintf(code, 8, L"%02X%02X%02X", GetRValue(g_palette.current), GetGValue(g_palette.current),
               GetBValue(g_palette.current));
    code[7] = 0;
    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ old = SelectObject(hdc, g_palette.font);
    TextOutW(hdc, 80, 127, code, 6);
    SelectObject(hdc, old);
    (void)hWnd;
}

void EraseGrid(HDC hdc)
{
    HGDIOBJ old = SelectObject(hdc, g_pens.black);
    // Lines run on the tenth pixel of each cell, 9, 19 and so on, just where CellRect leaves room.
    // The last horizontal one, at 119, closes the grid towards the strip.
    for (int x = 9; x <= 179; x += 10)
        Line(hdc, x, 0, x, kGridHeight);
    for (int y = 9; y <= 119; y += 10)
        Line(hdc, 0, y, 190, y);
    SelectObject(hdc, old);
    RECT strip = {0, 120, 191, 150};
    FillRect(hdc, &strip, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    // With the null brush the rectangle is only an outline, one pixel around the area PaintPalette
    // fills with the current colour.
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, 4, 124, 41, 144);
    SelectObject(hdc, oldBrush);
}

void DrawDialogButton(const DRAWITEMSTRUCT* item)
{
    HDC hdc = item->hDC;
    RECT rc = item->rcItem;
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawEdge(hdc, &rc, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    int shift = pressed ? 1 : 0;
    const COLORREF colors[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)};
    for (int i = 0; i < 3; ++i) {
        // Three overlapping squares, each 2 pixels further right and down; a pressed button moves
        // them all by one more.
        int x = 3 + 2 * i + shift, y = 3 + 2 * i + shift;
        Fill(hdc, x, y, x + 5, y + 5, colors[i]);
    }
}

void PostPickEnd(HWND hWnd)
{
    (void)hWnd;
    // Posted rather than sent, because the owner destroys this window in response and the
    // palette's handler should have returned by then. The colour travels in wParam.
    PostMessageW(g_palette.owner, WM_LBUTTONUP, g_palette.current, 0);
}

void OnPaletteMouseMove(HWND hWnd, LPARAM lParam)
{
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hWnd, &pt);
    // Windows also sends move messages when the mouse has not moved, for instance when a window
    // appears under it. Counting those would make the release of the opening press a pick.
    if (pt.x == g_palette.down.x && pt.y == g_palette.down.y)
        return;
    g_palette.moved = true;
    HDC screen = GetDC(nullptr);
    COLORREF pixel = GetPixel(screen, pt.x, pt.y);
    ReleaseDC(nullptr, screen);
    RECT wr;
    GetWindowRect(hWnd, &wr);
    bool arrow = false;
    if (PtInRect(&wr, pt)) {
        // Measured from the window's outer corner, so the border counts as pixel 0 and a cell's
        // pixels start at 1; CellAt relies on this.
        int dx = pt.x - wr.left, dy = pt.y - wr.top;
        int cell = -1;
        if (dy < kGridHeight) {
            cell = CColorButton::CellAt(dx, dy);
        } else {
            // Over the strip no colour is being pointed at, so the starting colour returns. Over
            // the dialog button the capture is given up, as the child button would otherwise get
            // no mouse input.
            g_palette.current = g_palette.initial;
            RECT button;
            GetWindowRect(g_palette.dialogButton, &button);
            if (PtInRect(&button, pt))
                ReleaseCapture();
            else
                arrow = true;
        }
        // On a grid line the cell is -1: the marked cell loses its frame, but the current colour
        // stays that of the last cell.
        if (cell != g_palette.cell) {
            RedrawCell(hWnd, g_palette.cell);
            RedrawCell(hWnd, cell);
            g_palette.cell = cell;
            // The cell's own colour: what it shows once painted, read without a screen round trip.
            if (cell >= 0)
                g_palette.current = CColorButton::CellColor(cell);
        }
        RedrawPreview(hWnd);
    } else {
        if (pixel != CLR_INVALID)
            g_palette.current = pixel;
        RedrawPreview(hWnd);
    }
    // While the mouse is captured Windows sends no cursor messages, so the owner is asked to set
    // the cursor; 1 stands for the arrow and 0 for the eyedropper.
    PostMessageW(g_palette.owner, WM_SETCURSOR, 0, arrow ? 1 : 0);
}

LRESULT CALLBACK PaletteProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Each new palette starts from a clean record, so whatever the button wants to leave in it
        // must be set after the window is created.
        g_palette = PaletteState();
        g_palette.owner = static_cast<HWND>(cs->lpCreateParams);
        g_palette.current = GetSysColor(COLOR_BTNFACE);
        g_palette.font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 134, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
                                     DRAFT_QUALITY, VARIABLE_PITCH, L"\x5B8B\x4F53");
        g_palette.dialogButton = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 167, 126, 16,
                                                 16, hWnd, reinterpret_cast<HMENU>(kDialogButtonId), nullptr, nullptr);
        return 0;
    }
    case CColorButton::kSetColorMessage:
        g_palette.current = g_palette.initial = static_cast<COLORREF>(wParam);
        InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        // A press passed on by the button is already in screen coordinates; one made on the
        // palette itself is in client coordinates and is converted below.
        g_palette.down = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        g_palette.openingPress = g_palette.pressFromButton;
        g_palette.pressFromButton = false;
        if (!g_palette.openingPress)
            ClientToScreen(hWnd, &g_palette.down);
        g_palette.moved = false;
        RedrawPreview(hWnd);
        return 0;
    case WM_MOUSEMOVE:
        OnPaletteMouseMove(hWnd, lParam);
        return 0;
    case WM_LBUTTONUP: {
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &pt);
        // Pressing the button and letting go at once gives neither a move nor a click, so the
        // palette stays open. Dragging to a colour and releasing picks it, and so does a later
        // press and release on one spot.
        bool click = !g_palette.openingPress && pt.x == g_palette.down.x && pt.y == g_palette.down.y;
        if (g_palette.moved || click)
            PostPickEnd(hWnd);
        return 0;
    }
    case WM_ACTIVATE:
        // Switching to another window after a move ends the pick with the current colour, just as
        // a release would.
        if (LOWORD(wParam) == WA_INACTIVE && g_palette.moved)
            PostPickEnd(hWnd);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kDialogButtonId)
            PostMessageW(g_palette.owner, CColorButton::kDialogMessage, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        EraseGrid(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        PaintPalette(hWnd, hdc);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_DRAWITEM:
        if (wParam == kDialogButtonId) {
            DrawDialogButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (g_palette.font)
            DeleteObject(g_palette.font);
        g_palette.font = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

CColorButton::CColorButton()
    : m_hCompanion(nullptr), m_crColor(RGB(255, 0, 0)), m_hPalette(nullptr), m_bPaletteOpen(FALSE),
      m_hEyedropper(MakeEyedropper())
{
}

CColorButton::~CColorButton()
{
    // Closed while the button's window still exists, because ClosePalette also asks that window to
    // repaint.
    if (m_hPalette)
        ClosePalette();
    if (m_hEyedropper)
        DestroyCursor(m_hEyedropper);
    if (m_hWnd)
        DestroyWindow();
}

HCURSOR CColorButton::MakeEyedropper()
{
    static const WORD andRows[16] = {0xFFF1, 0xFFE0, 0xFFC0, 0xFF00, 0xFF81, 0xFF03, 0xFE07, 0xFC17,
                                     0xF83F, 0xF07F, 0xE0FF, 0xC1FF, 0x83FF, 0x87FF, 0x0FFF, 0x3FFF};
    static const WORD xorRows[16] = {0x0000, 0x000C, 0x0008, 0x0010, 0x0000, 0x0040, 0x00E0, 0x01C0,
                                     0x0380, 0x0700, 0x0E00, 0x1C00, 0x3800, 0x3000, 0x4000, 0x0000};
    int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
    // The image is 16 by 16, so a smaller cursor could not hold it. With no cursor made,
    // OnSetCursor falls back to the arrow.
    if (cx < 16 || cx > 99 || cy < 16 || cy > 99)
        return nullptr;
    // Rows of a cursor mask are padded to whole 16-bit words: a width of 32 gives 4 bytes, a width
    // of 40 gives 6.
    int stride = (cx + 15) / 16 * 2;
    // An AND bit of 1 with an XOR bit of 0 leaves the screen as it is, so everything outside the
    // 16 by 16 image is transparent.
    std::vector<BYTE> andMask(stride * cy, 0xFF), xorMask(stride * cy, 0);
    for (int row = 0; row < 16; ++row) {
        // The high byte goes first because the leftmost pixel is the top bit of a row's first
        // byte.
        andMask[row * stride] = static_cast<BYTE>(andRows[row] >> 8);
        andMask[row * stride + 1] = static_cast<BYTE>(andRows[row] & 0xFF);
        xorMask[row * stride] = static_cast<BYTE>(xorRows[row] >> 8);
        xorMask[row * stride + 1] = static_cast<BYTE>(xorRows[row] & 0xFF);
    }
    // The hot spot (0, 15) is the lower left corner of the image.
    return CreateCursor(GetModuleHandleW(nullptr), 0, 15, cx, cy, andMask.data(), xorMask.data());
}

CString CColorButton::GetColorText() const
{
    wchar_t text[8];
    // Red comes first in the text although it is the low byte of a COLORREF: RGB(255, 0, 0) gives
    // FF0000.
    _snwprintf(text, 8, L"%02X%02X%02X", GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor));
    text[7] = 0;
    return CString(text);
}

void CColorButton::SetColor(COLORREF color)
{
    // Stored before the parent is notified, so a handler that asks for the colour gets the new
    // one. Without a window this is all that happens.
    m_crColor = color;
    if (m_hWnd) {
        ::PostMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_hWnd));
        if (m_hCompanion)
            ::SetWindowTextW(m_hCompanion, GetColorText());
        Invalidate();
    }
}

COLORREF CColorButton::CellColor(int cell)
{
    if (cell < 0 || cell >= kColumns * kRows)
        return CLR_INVALID;
    int col = cell % kColumns, row = cell / kColumns;
    if (col == 0)
        return RGB(kGreys[row], kGreys[row], kGreys[row]);
    // The other 18 columns hold 216 colours in steps of 51. Green rises within each block of six
    // columns, blue rises down each six rows, and red depends on the block and the half. Cell 20
    // has c, k and j of 0, 0 and 1, giving (0, 0, 51); cell 227 has 17, 1 and 5, giving white.
    int c = col - 1, k = row / 6, j = row % 6;
    return RGB(51 * (3 * k + c / 6), 51 * (c % 6), 51 * j);
}

int CColorButton::CellAt(int dx, int dy)
{
    if (dx < 0 || dy < 0 || dy >= kGridHeight || dx >= kColumns * 10)
        return -1;
    // Multiples of 10 are the border or a grid line and belong to no cell. Otherwise (25, 13) is
    // column 2, row 1, which is cell 21.
    if (dx % 10 == 0 || dy % 10 == 0)
        return -1;
    return dx / 10 + (dy / 10) * kColumns;
}

POINT CColorButton::PalettePosition(const RECT& button, int screenWidth, int screenHeight)
{
    // One pixel up, so the palette overlaps the button's last row instead of leaving a gap.
    POINT p = {button.left, button.bottom - 1};
    if (p.x > screenWidth - kPaletteWidth)
        p.x = screenWidth - kPaletteWidth;
    else if (p.x < 0)
        p.x = 0;
    if (p.y > screenHeight - kPaletteHeight)
        p.y = button.bottom - 151;
    return p;
}

BOOL CColorButton::OpenPalette()
{
    // An open palette is reused: it only gets the colour, is shown and takes the capture again.
    if (!m_bPaletteOpen) {
        WNDCLASSW wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PaletteProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClassName;
        // A class left registered by a palette of another button is fine; any other failure opens nothing.
        if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return FALSE;
        RECT button;
        GetWindowRect(&button);
        POINT at = PalettePosition(button, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        // The button's window is passed twice: as the owner, and as the creation parameter that
        // WM_CREATE stores for posting messages back.
        m_hPalette = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"Palatte", WS_POPUP | WS_BORDER, at.x, at.y,
                                     kPaletteWidth, kPaletteHeight, m_hWnd, nullptr, GetModuleHandleW(nullptr), m_hWnd);
        if (!m_hPalette) {
            UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
            return FALSE;
        }
    }
    ::PostMessageW(m_hPalette, kSetColorMessage, m_crColor, 0);
    ::ShowWindow(m_hPalette, SW_SHOW);
    ::SetCapture(m_hPalette);
    m_bPaletteOpen = TRUE;
    return TRUE;
}

void CColorButton::ClosePalette()
{
    // The window must go first, since a class cannot be unregistered while a window of it exists.
    if (m_hPalette)
        ::DestroyWindow(m_hPalette);
    m_hPalette = nullptr;
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    m_bPaletteOpen = FALSE;
    if (m_hWnd)
        Invalidate();
}

void CColorButton::DrawFace(HDC hdc, const RECT& client)
{
    RECT rc = client;
    // The raised edge is drawn only while the palette is closed, which is why opening and closing
    // both cause a repaint.
    if (!m_bPaletteOpen) {
        Draw3dRect(hdc, rc, RGB(255, 255, 255), GetSysColor(COLOR_3DDKSHADOW));
        InflateRect(&rc, -1, -1);
        Draw3dRect(hdc, rc, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    }
    RECT swatch = client;
    InflateRect(&swatch, -3, -3);
    Fill(hdc, swatch.left, swatch.top, swatch.right, swatch.bottom, m_crColor);
    HGDIOBJ old = SelectObject(hdc, g_pens.shadow);
    Line(hdc, swatch.left - 1, swatch.bottom, swatch.left - 1, swatch.top - 1);
    Line(hdc, swatch.left - 1, swatch.top - 1, swatch.right, swatch.top - 1);
    SelectObject(hdc, g_pens.white);
    // The white line steps around a notch 6 wide and 4 high in the lower right corner, where the
    // arrow goes.
    MoveToEx(hdc, swatch.left, swatch.bottom, nullptr);
    LineTo(hdc, swatch.right - 6, swatch.bottom);
    LineTo(hdc, swatch.right - 6, swatch.bottom - 4);
    LineTo(hdc, swatch.right, swatch.bottom - 4);
    Line(hdc, swatch.right, swatch.top, swatch.right, swatch.bottom - 3);
    SelectObject(hdc, old);
    // The notch with its down arrow.
    Fill(hdc, swatch.right - 6, swatch.bottom - 4, swatch.right, swatch.bottom, GetSysColor(COLOR_BTNFACE));
    const int widths[3] = {5, 3, 1};
    for (int i = 0; i < 3; ++i) {
        // Centres each row of the arrow: widths 5, 3 and 1 start 0, 1 and 2 pixels in.
        int left = swatch.right - 6 + (5 - widths[i]) / 2;
        Fill(hdc, left, swatch.bottom - 4 + i, left + widths[i], swatch.bottom - 3 + i, RGB(0, 0, 0));
    }
}

BOOL CColorButton::OnEraseBkgnd(CDC* pDC)
{
    RECT client;
    GetClientRect(&client);
    DrawFace(pDC->m_hDC, client);
    return TRUE;
}

void CColorButton::OnLButtonDown(UINT flags, CPoint point)
{
    CButton::OnLButtonDown(flags, point);
    POINT screen = point;
    ClientToScreen(&screen);
    if (OpenPalette()) {
        // Set only after OpenPalette, because creating the palette resets the shared record. The
        // press is posted behind the colour message, so the palette knows its colour before it
        // handles the press.
        g_palette.pressFromButton = true;
        ::PostMessageW(m_hPalette, WM_LBUTTONDOWN, m_crColor, MAKELPARAM(screen.x, screen.y));
    }
    RECT area;
    GetWindowRect(&area);
    // The button's screen rectangle is converted to the parent's client coordinates, so that the
    // parent repaints the area under the button.
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    ::InvalidateRect(parent, &area, TRUE);
}

BOOL CColorButton::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (m_bPaletteOpen && m_hEyedropper && hitTest != 1)
        ::SetCursor(m_hEyedropper);
    else
        ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
}

LRESULT CColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // While the palette is open this message is its pick, with a colour in wParam instead of key
    // flags.
    if (message == WM_LBUTTONUP && m_bPaletteOpen) {
        ClosePalette();
        COLORREF picked = static_cast<COLORREF>(wParam);
        // Picking the same colour again only repaints; the parent gets no click notification.
        if (picked == m_crColor)
            Invalidate();
        else
            SetColor(picked);
        return 0;
    }
    if (message == kDialogMessage) {
        // The palette is a topmost window and would lie over the dialog, so it closes first.
        // Cancelling the dialog leaves the colour as it was.
        ClosePalette();
        CColorDialog dialog(m_crColor, CC_FULLOPEN, this);
        if (dialog.DoModal() == IDOK)
            SetColor(dialog.GetColor());
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}
