#include "video/live/videownd.h"
#include "alarms/alarmcommands.h"
#include "core/langtext.h"
#include "uidraw.h"
#include <cstring>
#include "coledatasource.h"
#include <algorithm>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/dragdata.h"
#include "events/eventrecordpool.h"
#include "video/live/livecell.h"
#include "video/live/livesessionregistry.h"
#include "messageboxdlg.h"
#include "video/pictures/pictureholder.h"
#include "video/pictures/pictureplay.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupstore.h"
#include "video/live/realtimesessionregistry.h"
#include "video/pictures/snapshotsavedlg.h"
#include "video/control/controlpanel.h"
#include "cwinapp.h"
#include "timeutil.h"
#include "video/live/tourcell.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uiimage.h"
#include "video/core/videocommands.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"
#include "video/core/videowndhost.h"

namespace {
const UINT kTitleId = 97;
const UINT kFrameId = 98;
const UINT kPictureId = 200;
const UINT_PTR kTimerFlowRate = 1;
const UINT_PTR kTimerDrag = 2;
const int kEventKindStreamFailure = 104;
const int kFrameInset = 4;
const int kPlaySize = 64;
const COLORREF kNumberColour = 0x333333;
const COLORREF kRecordingColour = 0x0000FF;
const COLORREF kCaptionColour = 0x61BE7E;
// The control panel's voice kinds; talk names no channel.
const int kVoiceTalk = 2;
const int kVoiceListen = 3;
const int kVoiceNoChannel = 98;

bool DeviceExists(int deviceId)
{
    CDevStore& store = CDevStore::GetInstance();
    CAutoLock guard(store.GetLock());
    return store.FindById(deviceId) != nullptr;
}

bool IsEscapeOrEnter(const MSG* msg)
{
    return msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN);
}

// A picture in memory the size of the client area, copied to the window in one BitBlt.
class MemoryPaint {
public:
    explicit MemoryPaint(HWND wnd) : m_hWnd(wnd)
    {
        m_hDc = BeginPaint(wnd, &m_ps);
        GetClientRect(wnd, &m_rect);
        m_hMem = CreateCompatibleDC(m_hDc);
        m_hBitmap = CreatePaintBitmap(m_rect.right, m_rect.bottom);
        m_hOld = SelectObject(m_hMem, m_hBitmap);
    }
    ~MemoryPaint()
    {
        BitBlt(m_hDc, 0, 0, m_rect.right, m_rect.bottom, m_hMem, 0, 0, SRCCOPY);
        SelectObject(m_hMem, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hMem);
        EndPaint(m_hWnd, &m_ps);
    }
    HDC Dc() const { return m_hMem; }
    const RECT& Rect() const { return m_rect; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;
    HDC m_hDc, m_hMem;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    RECT m_rect;
};

void SetRoundRegion(HWND wnd, int left, int top, int right, int bottom)
{
    HRGN region = CreateRoundRectRgn(left, top, right, bottom, 5, 5);
    if (region && !SetWindowRgn(wnd, region, TRUE))
        DeleteObject(region);
}
}

namespace VideoWndRules {
RECT PictureRect(const RECT& client, int ratio)
{
    RECT inner = {client.left + kFrameInset, client.top + kFrameInset, client.right - kFrameInset,
                  client.bottom - kFrameInset};
    const int W = inner.right - inner.left, H = inner.bottom - inner.top;
    if ((ratio != 1 && ratio != 2) || W <= 0 || H <= 0)
        return inner;
    const double r = ratio == 1 ? 4.0 / 3.0 : 16.0 / 9.0;
    int w = W;
    int h = static_cast<int>(W / r);
    if (h > H) {
        h = H;
        w = static_cast<int>(r * h);
        while (w > W && h > 0) {
            h -= 10;
            w = static_cast<int>(r * h);
        }
    }
    h = std::max(h, 0);
    RECT picture;
    picture.left = inner.left + (W - w) / 2;
    picture.top = inner.top + (H - h) / 2;
    picture.right = picture.left + w;
    picture.bottom = picture.top + h;
    return picture;
}

std::vector<std::wstring> BreakCaption(const std::wstring& text, int width,
                                       const std::function<int(const wchar_t*, int)>& measure)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    const size_t length = text.size();
    while (start < length) {
        const wchar_t* rest = text.c_str() + start;
        const int restLength = static_cast<int>(length - start);
        if (measure(rest, restLength) < width) {
            lines.emplace_back(rest, restLength);
            break;
        }
        // The longest prefix narrower than the width.
        int fit = 0;
        for (int n = 1; n <= restLength; ++n) {
            if (measure(rest, n) >= width)
                break;
            fit = n;
        }
        // Never inside a surrogate pair, and at least one character a line.
        if (fit > 0 && fit < restLength && IS_HIGH_SURROGATE(rest[fit - 1]) && IS_LOW_SURROGATE(rest[fit]))
            --fit;
        if (fit == 0)
            fit = restLength > 1 && IS_HIGH_SURROGATE(rest[0]) && IS_LOW_SURROGATE(rest[1]) ? 2 : 1;
        lines.emplace_back(rest, fit);
        start += fit;
    }
    return lines;
}

bool ReadVideoDrag(const void* data, SIZE_T size, int windowCount, VideoDrag* drag)
{
    int index = 0, kind = 0;
    if (!DragData::DecodeVideo(data, size, &index, &kind) || index < 0 || index >= windowCount)
        return false;
    drag->index = index;
    drag->paneKind = kind;
    return true;
}

CString Replace(const CString& text, LPCWSTR token, const CString& value)
{
    int at = text.Find(token);
    if (at < 0)
        return text;
    return text.Left(at) + value + text.Mid(at + static_cast<int>(wcslen(token)));
}
}

using namespace VideoWndRules;

void RunSnapshotDialog(const std::wstring& path, const SYSTEMTIME& time, int deviceId, int channel)
{
    CWinApp* app = AfxGetApp();
    CSnapshotSaveDlg dialog(app ? app->m_pMainWnd : nullptr);
    dialog.SetDeviceChannel(deviceId, channel);
    dialog.SetTemporaryBmp(path.c_str());
    dialog.SetTime(time);
    dialog.DoModal();
}

// ---- title strip

void CVideoStatusBar::SetLeftText(const CString& text)
{
    m_strLeft = text;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoStatusBar::SetCenterText(const CString& text)
{
    // Titles come again and again from the cells' threads; an unchanged one repaints nothing.
    if (text == m_strCenter)
        return;
    m_strCenter = text;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CVideoStatusBar::SetFlowRate(bool on)
{
    m_bFlowRate = on;
    if (!m_hWnd)
        return;
    if (on)
        SetTimer(kTimerFlowRate, 1000);
    else
        KillTimer(kTimerFlowRate);
    Invalidate(FALSE);
}

void CVideoStatusBar::OnTimer(UINT_PTR id)
{
    if (id == kTimerFlowRate)
        Invalidate(FALSE);
}

void CVideoStatusBar::DrawInto(HDC dc, const RECT& client)
{
    if (!m_pOwner)
        return;
    CUiColorStore::GetInstance().PaintVideoTitle(dc, m_hWnd, m_pOwner->IsSelected());
    if (!CVideoServices::Get().GetShowViewTitle())
        return;
    HGDIOBJ oldFont = SelectObject(dc, CUiFonts::GetNormalFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_pOwner->IsRecording() ? kRecordingColour : kNumberColour);
    RECT left = client;
    left.left += 6;
    DrawTextW(dc, m_strLeft.GetString(), -1, &left, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    CString centre = m_strCenter;
    if (m_bFlowRate) {
        wchar_t rate[32];
        _snwprintf(rate, 32, L" - %d KB/S", m_pOwner->GetFlowRateValue());
        rate[31] = 0;
        centre += rate;
    }
    RECT middle = client;
    DrawTextW(dc, centre.GetString(), -1, &middle, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void CVideoStatusBar::OnPaint()
{
    MemoryPaint paint(m_hWnd);
    DrawInto(paint.Dc(), paint.Rect());
}

void CVideoStatusBar::OnLButtonDown(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->Select();
}

void CVideoStatusBar::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->OnDoubleClick();
}

void CVideoStatusBar::OnRButtonDown(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->ShowMenu();
}

BOOL CVideoStatusBar::PreTranslateMessage(MSG* pMsg)
{
    return IsEscapeOrEnter(pMsg) ? FALSE : CWnd::PreTranslateMessage(pMsg);
}

// ---- picture area

int CVideoPictureWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    RECT button = {client.right - 25, client.top + 4, client.right - 5, client.top + 26};
    m_playButton.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, button, this, kPlayButtonId);
    m_playButton.SetIconIds(IDI_VIDEO_PLAY, IDI_VIDEO_PLAY_HOT);
    m_playButton.SetFlatHotBorder(FALSE);
    m_playButton.Invalidate();
    return 0;
}

void CVideoPictureWnd::CentrePlayButton()
{
    if (!m_playButton.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    int x = client.left + (client.right - client.left - kPlaySize) / 2;
    int y = client.top + (client.bottom - client.top - kPlaySize) / 2;
    m_playButton.MoveWindow(x, y, kPlaySize, kPlaySize, TRUE);
    m_playButton.ReleaseBackground(FALSE);
}

void CVideoPictureWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    CentrePlayButton();
}

void CVideoPictureWnd::ShowPlayButton(bool show)
{
    if (m_playButton.GetSafeHwnd())
        m_playButton.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CVideoPictureWnd::SetCaption(const CString& text)
{
    ShowPlayButton(!m_bHasVideo && !text.IsEmpty());
    if (text == m_strCaption)
        return;
    m_strCaption = text;
    // The caption is drawn only over the idle picture. Repainting a window the player draws into
    // would wipe its picture and have the player redraw it on the main thread (FlashWnd): the
    // caption shows at the next repaint once the window is idle again.
    if (m_hWnd && (!m_pOwner || !m_pOwner->HasVideo() || m_pOwner->GetMode() == CVideoWnd::kStill ||
                   m_pOwner->GetMode() == CVideoWnd::kPictures))
        Invalidate(FALSE);
}

void CVideoPictureWnd::DrawInto(HDC dc, const RECT& client)
{
    if (m_pOwner && m_pOwner->HasVideo()) {
        if (m_pOwner->GetMode() == CVideoWnd::kStill)
            m_pOwner->GetPictureHolder()->Draw(dc, client);
        else if (m_pOwner->GetMode() == CVideoWnd::kPictures && m_pOwner->GetPictureFeed()) {
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            m_pOwner->GetPictureFeed()->Draw(dc, client);
        }
        return;
    }
    const CVideoServices& services = CVideoServices::Get();
    if (CUiImage* idle = services.GetIdlePicture())
        idle->DrawRect(dc, client);
    else
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (CUiImage* logo = services.GetIdleLogo()) {
        RECT square = {client.left + (client.right - client.left - kPlaySize) / 2,
                       client.top + (client.bottom - client.top - kPlaySize) / 2, 0, 0};
        square.right = square.left + kPlaySize;
        square.bottom = square.top + kPlaySize;
        logo->DrawRect(dc, square);
    }
    if (m_strCaption.IsEmpty())
        return;
    HGDIOBJ oldFont = SelectObject(dc, CUiFonts::GetNormalFont());
    SetTextColor(dc, kCaptionColour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    const int width = client.right - client.left;
    std::vector<std::wstring> lines = BreakCaption(m_strCaption.GetString(), width,
                                                   [dc](const wchar_t* text, int count) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, count, &size);
        return static_cast<int>(size.cx);
    });
    SIZE whole = {};
    GetTextExtentPoint32W(dc, m_strCaption.GetString(), m_strCaption.GetLength(), &whole);
    const int lineHeight = whole.cy;
    const int n = static_cast<int>(lines.size());
    int y = client.top + (n * lineHeight + (client.bottom - client.top) + 48) / 2;
    for (const std::wstring& line : lines) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        TextOutW(dc, client.left + (width - size.cx) / 2, y, line.c_str(), static_cast<int>(line.size()));
        y += lineHeight;
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void CVideoPictureWnd::OnPaint()
{
    {
        MemoryPaint paint(m_hWnd);
        DrawInto(paint.Dc(), paint.Rect());
    }
    if (m_pOwner)
        m_pOwner->FlashWnd();
}

void CVideoPictureWnd::OnLButtonDown(UINT, CPoint)
{
    if (!m_pOwner)
        return;
    m_pOwner->Select();
    SetTimer(kTimerDrag, 250);
}

void CVideoPictureWnd::OnLButtonUp(UINT, CPoint)
{
    if (m_pOwner && m_pOwner->HasVideo())
        KillTimer(kTimerDrag);
}

void CVideoPictureWnd::OnTimer(UINT_PTR id)
{
    if (id != kTimerDrag)
        return;
    KillTimer(kTimerDrag);
    if (m_pOwner)
        m_pOwner->StartDrag();
}

void CVideoPictureWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->OnDoubleClick();
}

void CVideoPictureWnd::OnRButtonDown(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->ShowMenu();
}

BOOL CVideoPictureWnd::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == kPlayButtonId && HIWORD(wParam) == BN_CLICKED && m_pOwner) {
        m_pOwner->OnPlayButton();
        return TRUE;
    }
    return FALSE;
}

BOOL CVideoPictureWnd::PreTranslateMessage(MSG* pMsg)
{
    return IsEscapeOrEnter(pMsg) ? FALSE : CWnd::PreTranslateMessage(pMsg);
}

// ---- frame

void CVideoFrameWnd::SetOwner(CVideoWnd* owner)
{
    m_pOwner = owner;
    m_picture.SetOwner(owner);
}

int CVideoFrameWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    RECT rect = {0, 0, 0, 0};
    m_picture.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, this, kPictureId);
    m_dropTarget.Register(this);
    return 0;
}

void CVideoFrameWnd::Relayout()
{
    if (!m_hWnd || !m_picture.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    RECT picture = PictureRect(client, m_pOwner ? m_pOwner->GetRatio() : 0);
    m_borders[0] = {client.left, client.top, client.right, picture.top};
    m_borders[1] = {client.left, picture.bottom - 1, client.right, client.bottom};
    m_borders[2] = {client.left, picture.top, picture.left, picture.bottom};
    m_borders[3] = {picture.right - 1, picture.top, client.right, picture.bottom};
    m_picture.MoveWindow(picture, TRUE);
    if (m_pOwner)
        m_pOwner->AdjustPlayRect();
    SetRoundRegion(m_hWnd, client.left + 1, client.top - 5, client.right, client.bottom);
    RECT inner = {0, 0, picture.right - picture.left, picture.bottom - picture.top};
    SetRoundRegion(m_picture.GetSafeHwnd(), inner.left, inner.top, inner.right, inner.bottom);
    Invalidate(FALSE);
}

void CVideoFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Relayout();
}

void CVideoFrameWnd::FillBorders(HDC dc)
{
    HBRUSH brush = CreateSolidBrush(CUiColorStore::GetInstance().GetVideoViewColor(m_bSelected));
    for (const RECT& r : m_borders)
        FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void CVideoFrameWnd::SetSelected(bool selected)
{
    m_bSelected = selected;
    if (!m_hWnd)
        return;
    HDC dc = ::GetDC(m_hWnd);
    FillBorders(dc);
    ::ReleaseDC(m_hWnd, dc);
    Invalidate(FALSE);
}

void CVideoFrameWnd::OnPaint()
{
    MemoryPaint paint(m_hWnd);
    CUiColorStore::GetInstance().PaintVideoView(paint.Dc(), m_hWnd, m_bSelected);
}

void CVideoFrameWnd::OnLButtonDown(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->Select();
}

void CVideoFrameWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->OnDoubleClick();
}

void CVideoFrameWnd::OnRButtonDown(UINT, CPoint)
{
    if (m_pOwner)
        m_pOwner->ShowMenu();
}

BOOL CVideoFrameWnd::OnAppMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult)
{
    COleDropInfo* info = reinterpret_cast<COleDropInfo*>(wParam);
    auto effect = [&] {
        return m_pOwner && info && m_pOwner->CanAccept(info->m_pDataObject) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    };
    switch (message) {
    case WM_DROP_DRAGENTER:
        // Read once per drag: the data stays the same while it moves over the window, and reading it
        // from another process copies the whole block each time.
        m_dwDragEffect = effect();
        m_bDragAnswered = true;
        *pResult = m_dwDragEffect;
        return TRUE;
    case WM_DROP_DRAGOVER:
        *pResult = m_bDragAnswered ? m_dwDragEffect : effect();
        return TRUE;
    case WM_DROP_DRAGLEAVE:
        m_bDragAnswered = false;
        *pResult = 0;
        return TRUE;
    case WM_DROP_DROP:
        m_bDragAnswered = false;
        *pResult = m_pOwner && info ? m_pOwner->Drop(info->m_pDataObject) : 0;
        return TRUE;
    case WM_DROP_DROPEX:
        *pResult = static_cast<LRESULT>(static_cast<DWORD>(-1));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CVideoFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    return IsEscapeOrEnter(pMsg) ? FALSE : CWnd::PreTranslateMessage(pMsg);
}

// ---- video window

CVideoWnd::CVideoWnd()
    : m_pPane(nullptr), m_nIndex(0), m_pCurCell(nullptr), m_pLiveCell(nullptr), m_pTourCell(nullptr),
      m_pPicture(nullptr), m_pFeed(nullptr), m_nMode(kIdle), m_pTitle(nullptr), m_pFrame(nullptr), m_nAutoClose(0),
      m_nAutoCloseSec(30), m_nRatio(-1)
{
}

CVideoWnd::~CVideoWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

int CVideoWnd::PaneKind() const { return m_pPane ? m_pPane->GetKind() : 0; }

int CVideoWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    RECT rect = {0, 0, 0, 0};
    m_pTitle = new CVideoStatusBar;
    m_pTitle->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, this, kTitleId);
    m_pTitle->SetOwner(this);
    m_pFrame = new CVideoFrameWnd;
    m_pFrame->SetOwner(this);
    m_pFrame->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, this, kFrameId);
    m_pFrame->SetSelected(false);
    m_pLiveCell = new CLiveCell;
    m_pLiveCell->SetOwner(this);
    m_pLiveCell->SetRememberPlace(PaneKind(), m_pPane ? m_pPane->GetPaneNumber() : 0, m_nIndex);
    m_pTourCell = new CTourCell;
    m_pTourCell->SetOwner(this);
    m_pPicture = new CPictureHolder;
    m_pFeed = new CPicturePlay;
    m_pFeed->SetOwner(this);
    SetTitle(CString());
    return 0;
}

void CVideoWnd::OnDestroy()
{
    if (m_pLiveCell) {
        m_pLiveCell->Close();
        delete m_pLiveCell;
        m_pLiveCell = nullptr;
    }
    if (m_pTourCell) {
        m_pTourCell->Stop();
        m_pTourCell->Close();
        delete m_pTourCell;
        m_pTourCell = nullptr;
    }
    if (m_pFeed) {
        m_pFeed->Stop();
        delete m_pFeed;
        m_pFeed = nullptr;
    }
    m_pCurCell = nullptr;
    {
        // Messages still queued die with the window.
        CAutoLock guard(&m_textLock);
        m_bCaptionPosted = m_bTitlePosted = false;
    }
    if (m_pPicture) {
        m_pPicture->Detach();
        delete m_pPicture;
        m_pPicture = nullptr;
    }
    if (m_pTitle) {
        m_pTitle->DestroyWindow();
        delete m_pTitle;
        m_pTitle = nullptr;
    }
    if (m_pFrame) {
        m_pFrame->DestroyWindow();
        delete m_pFrame;
        m_pFrame = nullptr;
    }
    CWnd::OnDestroy();
}

void CVideoWnd::Relayout()
{
    if (!m_pFrame || !m_pFrame->GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const bool titled = CVideoServices::Get().GetShowViewTitle();
    const int stripHeight = titled ? 24 : 6;
    const int pictureTop = titled ? 23 : 6;
    HDWP batch = BeginDeferWindowPos(2);
    batch = DeferWindowPos(batch, m_pTitle->GetSafeHwnd(), nullptr, client.left, client.top, client.right - client.left,
                           stripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    batch = DeferWindowPos(batch, m_pFrame->GetSafeHwnd(), nullptr, client.left, client.top + pictureTop,
                           client.right - client.left, std::max<LONG>(0, client.bottom - client.top - pictureTop),
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (batch)
        EndDeferWindowPos(batch);
    SetRoundRegion(m_pTitle->GetSafeHwnd(), 1, 1, client.right - client.left, stripHeight + 5);
}

void CVideoWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Relayout();
}

void CVideoWnd::OnPaint()
{
    MemoryPaint paint(m_hWnd);
    CUiColorStore::GetInstance().PaintVideoFrame(paint.Dc(), m_hWnd);
}

BOOL CVideoWnd::PreTranslateMessage(MSG* pMsg)
{
    return IsEscapeOrEnter(pMsg) ? FALSE : CWnd::PreTranslateMessage(pMsg);
}

BOOL CVideoWnd::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_VIDEO_CELL_STATUS:
        // Only the live cell's failures close the window; a stale notice of another cell is dropped.
        if (reinterpret_cast<CVideoCell*>(wParam) == m_pLiveCell && m_nMode == kLive)
            OnCellFailure(lParam);
        *pResult = 0;
        return TRUE;
    case WM_PICTURE_FEED_SHOWN:
        if (m_nMode == kPictures)
            RepaintPicture();
        *pResult = 0;
        return TRUE;
    case WM_VIDEO_CAPTION_TEXT: {
        CString text;
        {
            CAutoLock guard(&m_textLock);
            text = m_strPostedCaption;
            m_bCaptionPosted = false;
        }
        SetCaption(text);
        *pResult = 0;
        return TRUE;
    }
    case WM_VIDEO_TITLE_TEXT: {
        CString text;
        {
            CAutoLock guard(&m_textLock);
            text = m_strPostedTitle;
            m_bTitlePosted = false;
        }
        SetTitle(text);
        *pResult = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// One message of each kind is queued at a time: a text posted while one waits only replaces the
// stored text, which the waiting message applies. With 64 windows the cells' posts would otherwise
// queue far faster than the main thread applies them.
void CVideoWnd::PostText(CString& slot, bool& posted, const CString& text, UINT message)
{
    CAutoLock guard(&m_textLock);
    slot = text;
    HWND wnd = m_hWnd;
    if (posted || !wnd)
        return;
    // Posted under the text lock, so the handler cannot clear the flag before it is set.
    posted = ::PostMessageW(wnd, message, 0, 0) != FALSE;
}

void CVideoWnd::PostCaptionText(const CString& text)
{
    PostText(m_strPostedCaption, m_bCaptionPosted, text, WM_VIDEO_CAPTION_TEXT);
}

void CVideoWnd::PostTitle(const CString& title) { PostText(m_strPostedTitle, m_bTitlePosted, title, WM_VIDEO_TITLE_TEXT); }

void CVideoWnd::ForgetInOthers(int deviceId, int channel)
{
    if (m_pPane)
        m_pPane->ForgetChannelInOthers(m_nIndex, deviceId, channel);
}

void CVideoWnd::AfterLiveStart()
{
    m_pFrame->GetPicture().ShowPlayButton(false);
    m_pFrame->GetPicture().SetHasVideo(true);
    m_nMode = kLive;
    m_pCurCell = m_pLiveCell;
    m_pTitle->SetFlowRate(true);
    if (m_pPane)
        m_pPane->RefreshActiveState();
    SoundRule();
    m_pLiveCell->UpdateTitle();
}

void CVideoWnd::SoundRule()
{
    const CVideoServices& services = CVideoServices::Get();
    if (services.IsLiveSoundOn())
        PlaySound();
    else if (services.GetSoundOpen() && m_pPane)
        m_pPane->OnSoundButton();
}

void CVideoWnd::OpenLive(int deviceId, int channel, int mainStream, int kind)
{
    if (m_nMode != kIdle || !m_pLiveCell)
        return;
    if (kind == 3) {
        OpenPictures(deviceId);
        return;
    }
    if (kind != 0)
        return;
    if (m_pLiveCell->Open(deviceId, channel, mainStream))
        AfterLiveStart();
    ForgetInOthers(deviceId, channel);
}

void CVideoWnd::OpenPictures(int deviceId)
{
    int channels = 0;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        channels = device->GetChannelCount();
    }
    // A feed left running by a reset that did not stop it must not take a new device under way.
    m_pFeed->Stop();
    m_nMode = kPictures;
    m_pFeed->SetDevice(deviceId, channels);
    m_pFeed->Start();
    if (!m_pFeed->IsRunning()) {
        Reset();
        return;
    }
    m_pFrame->GetPicture().ShowPlayButton(false);
    m_pFrame->GetPicture().SetHasVideo(true);
    // The feed names the channel it shows; until then no earlier title stays.
    SetTitle(CString());
    if (m_pPane)
        m_pPane->RefreshActiveState();
    RepaintPicture();
}

bool CVideoWnd::IsShowingPictures(int deviceId) const
{
    return m_nMode == kPictures && m_pFeed && m_pFeed->IsRunning() && m_pFeed->GetDeviceId() == deviceId;
}

void CVideoWnd::NotifyPicture(int deviceId, const RecordFileInfo& notice)
{
    if (IsShowingPictures(deviceId))
        m_pFeed->NotifyNewPicture(notice);
}

void CVideoWnd::OpenLiveFromDrop(int deviceId, int channel)
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    {
        // The pair may come from another program: a channel the device does not have opens nothing.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device || channel < 0 || channel >= device->GetChannelCount()) {
            SetCursor(old);
            return;
        }
    }
    if (m_pPane)
        m_pPane->SelectWindow(m_nIndex);
    const int stream = CVideoServices::Get().GetDragMainStream();
    if (IsShowing(deviceId, channel, stream)) {
        SetCursor(old);
        return;
    }
    if (int other = m_pPane ? m_pPane->FindOtherWindow(m_nIndex, deviceId, channel, stream) : 0) {
        SetCursor(old);
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", other);
        number[15] = 0;
        ShowMessageText(Replace(LangText(VideoWndText::kOpenedAlready), L"%d", number), 0);
        return;
    }
    if (HasVideo()) {
        StopCurrent();
        Reset();
    }
    if (m_pLiveCell->Open(deviceId, channel, stream))
        AfterLiveStart();
    ForgetInOthers(deviceId, channel);
    SetCursor(old);
}

void CVideoWnd::StopCurrent()
{
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kTour)
        m_pTourCell->Stop();
}

void CVideoWnd::Reset()
{
    m_nMode = kIdle;
    m_pCurCell = nullptr;
    if (m_pTitle)
        m_pTitle->SetFlowRate(false);
    if (m_pPane)
        m_pPane->RefreshActiveState();
}

void CVideoWnd::FullReset()
{
    m_pFrame->GetPicture().SetHasVideo(false);
    Reset();
    FlashWnd();
    Invalidate(FALSE);
    m_pFrame->GetPicture().Invalidate(FALSE);
}

void CVideoWnd::CloseVideo()
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m_pFrame->GetPicture().ShowPlayButton(true);
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kTour)
        StopTour();
    else if (m_nMode == kPictures)
        m_pFeed->Stop();
    FullReset();
    SetCursor(old);
}

void CVideoWnd::CloseCell()
{
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kPictures)
        m_pFeed->Stop();
    FullReset();
}

void CVideoWnd::ReopenLast()
{
    if (m_nMode != kIdle || !m_pLiveCell->Reopen())
        return;
    AfterLiveStart();
}

void CVideoWnd::StartTour(const CString& groupName)
{
    std::vector<PollEntry> entries;
    {
        CPollGroup* group = CPollGroupStore::GetInstance().FindByName(groupName.GetString());
        if (!group || group->GetCount() == 0)
            return;
        entries = group->GetEntries();
    }
    if (HasVideo()) {
        StopCurrent();
        Reset();
    }
    if (entries.size() == 1) {
        OpenLiveFromDrop(entries[0].first, entries[0].second);
        return;
    }
    m_pTourCell->LoadGroup(groupName.GetString());
    m_pFrame->GetPicture().ShowPlayButton(false);
    m_nMode = kTour;
    m_pCurCell = m_pTourCell;
    if (m_pPane)
        m_pPane->RefreshActiveState();
}

void CVideoWnd::StopTour()
{
    if (m_nMode != kTour)
        return;
    m_pFrame->GetPicture().ShowPlayButton(true);
    m_pTourCell->Stop();
    Reset();
    SetTitle(CString());
    Invalidate(FALSE);
}

void CVideoWnd::ToggleTour()
{
    if (m_nMode == kIdle) {
        if (m_pTourCell->Start()) {
            m_pFrame->GetPicture().ShowPlayButton(false);
            m_nMode = kTour;
            m_pCurCell = m_pTourCell;
            if (m_pPane)
                m_pPane->RefreshActiveState();
        }
    } else if (m_nMode == kTour) {
        StopTour();
    }
}

void CVideoWnd::DropGroup(const std::string& nameA)
{
    CString name;
    int wide = MultiByteToWideChar(CP_ACP, 0, nameA.c_str(), -1, nullptr, 0);
    if (wide > 0) {
        std::wstring buffer(wide, L'\0');
        MultiByteToWideChar(CP_ACP, 0, nameA.c_str(), -1, &buffer[0], wide);
        name = buffer.c_str();
    }
    CPollGroup* group = CPollGroupStore::GetInstance().FindByName(name.GetString());
    if (!group || group->GetCount() == 0)
        return;
    int index = -1;
    if (m_pPane && m_pPane->FindTourGroup(name, &index)) {
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", index + 1);
        number[15] = 0;
        CString text = Replace(LangText(VideoWndText::kGroupRunning), L"%s", name);
        ShowMessageText(Replace(text, L"%d", number), 0);
        return;
    }
    StartTour(name);
}

void CVideoWnd::ShowPictureFile(LPCWSTR path)
{
    m_nMode = kStill;
    m_pCurCell = nullptr;
    m_pPicture->Load(path);
    m_pFrame->GetPicture().SetHasVideo(true);
    m_pFrame->GetPicture().ShowPlayButton(false);
    RepaintPicture();
}

void CVideoWnd::LeaveStill()
{
    if (m_nMode == kStill)
        FullReset();
}

void CVideoWnd::SetSelected(bool selected)
{
    if (!m_pFrame)
        return;
    m_pFrame->SetSelected(selected);
    if (m_pTitle)
        m_pTitle->Invalidate(FALSE);
}

bool CVideoWnd::IsSelected() const { return m_pFrame && m_pFrame->IsSelected(); }

void CVideoWnd::Select()
{
    if (m_pPane)
        m_pPane->SelectWindow(m_nIndex);
    // The PTZ page's light and wiper follow the selected channel.
    CControlPanel* panel = CVideoServices::Get().GetControlPanel();
    if (!panel)
        return;
    int device = 0, channel = 0, light = 0, wiper = 0;
    m_pLiveCell->GetDeviceChannel(&device, &channel);
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (CDevBase* dev = store.FindById(device)) {
            light = dev->GetPtzSwitchBit(0, channel);
            wiper = dev->GetPtzSwitchBit(1, channel);
        }
    }
    panel->SetPtzSwitchState(light, wiper, 0);
}

void CVideoWnd::OnDoubleClick()
{
    if (!m_pPane)
        return;
    m_pPane->SelectWindow(m_nIndex);
    m_pPane->ToggleMaximise();
}

void CVideoWnd::PlaySound()
{
    if (!m_pCurCell || m_pCurCell->GetSoundFlag())
        return;
    CVideoServices::Get().StopSoundEverywhere();
    if (m_nMode == kLive) {
        int device = 0, channel = 0;
        m_pLiveCell->GetDeviceChannel(&device, &channel);
        CLiveSessionRegistry::GetInstance().PlaySound(device, channel, m_pLiveCell->GetStreamType());
    }
    m_pCurCell->PlaySound(0);
    m_pCurCell->SetVolume(100);
}

void CVideoWnd::StopSound()
{
    if (m_pCurCell)
        m_pCurCell->StopSound();
}

void CVideoWnd::SetTitle(const CString& text)
{
    if (!m_pTitle)
        return;
    switch (m_nMode) {
    case kIdle:
        m_pTitle->SetCenterText(CString());
        SetCaption(text);
        break;
    case kTour:
        m_pTitle->SetCenterText(text.IsEmpty() ? CString() : LangText(VideoWndText::kTourPrefix) + text);
        break;
    default:
        m_pTitle->SetCenterText(text);
        if (m_nMode == kPictures)
            SetCaption(CString());
        break;
    }
}

void CVideoWnd::SetWindowNumberText(const CString& text)
{
    if (m_pTitle)
        m_pTitle->SetLeftText(text);
}

void CVideoWnd::SetCenterText(const CString& text)
{
    if (m_pTitle)
        m_pTitle->SetCenterText(text);
}

void CVideoWnd::SetCaption(const CString& text)
{
    if (m_pFrame)
        m_pFrame->GetPicture().SetCaption(text);
}

CString CVideoWnd::GetCaption() const { return m_pFrame ? m_pFrame->GetPicture().GetCaption() : CString(); }

void CVideoWnd::RepaintPicture()
{
    if (m_pFrame && m_pFrame->GetPicture().GetSafeHwnd())
        m_pFrame->GetPicture().Invalidate(FALSE);
}

int CVideoWnd::GetChannel(int* deviceId, int* channel)
{
    if (m_nMode == kLive || m_nMode == kTour)
        return m_pCurCell->GetDeviceChannel(deviceId, channel) ? 1 : 0;
    if (m_nMode == kIdle) {
        m_pLiveCell->GetDeviceChannel(deviceId, channel);
        return 0;
    }
    return 0;
}

bool CVideoWnd::IsShowing(int deviceId, int channel, int mainStream)
{
    if (m_nMode != kLive)
        return false;
    int device = 0, chn = 0;
    m_pLiveCell->GetDeviceChannel(&device, &chn);
    return device == deviceId && chn == channel && (m_pLiveCell->GetMainStream() != 0) == (mainStream != 0);
}

void CVideoWnd::SetAutoClose(int on, int seconds)
{
    m_nAutoClose = on;
    m_nAutoCloseSec = seconds;
}

void CVideoWnd::CheckAutoClose(int paneKind)
{
    if (m_nMode != kLive)
        return;
    uint32_t interval = 0;
    if (paneKind == 1)
        interval = m_nAutoClose ? static_cast<uint32_t>(m_nAutoCloseSec) * 1000 : 0;
    else if (paneKind == 0)
        interval = static_cast<uint32_t>(std::max(0, CVideoServices::Get().GetVideoClose())) * 1000;
    if (interval && HasTickElapsed(m_pLiveCell->GetOpenTick(), interval))
        CloseVideo();
}

void CVideoWnd::SetRatioOverride(int value)
{
    m_nRatio = value;
    if (m_pFrame)
        m_pFrame->Relayout();
}

int CVideoWnd::GetRatio() const { return m_nRatio == -1 ? CVideoServices::Get().GetViewSize() : m_nRatio; }

void CVideoWnd::SetDisplayModeOverride(int value)
{
    if (m_pLiveCell)
        m_pLiveCell->SetModeValue(value);
}

void CVideoWnd::SetStreamMode(int flag)
{
    if (m_pLiveCell)
        m_pLiveCell->SetStreamMode(flag);
}

void CVideoWnd::ApplyDelayTimes()
{
    if (m_pLiveCell)
        m_pLiveCell->ApplyDelayTime();
}

void CVideoWnd::ForgetChannelIf(int deviceId, int channel)
{
    if (m_pLiveCell)
        m_pLiveCell->Forget(deviceId, channel);
}

void CVideoWnd::ForgetChannel() { m_pLiveCell->ClearRemembered(); }

void CVideoWnd::SaveChannel()
{
    m_pLiveCell->SetRememberPlace(PaneKind(), m_pPane ? m_pPane->GetPaneNumber() : 0, m_nIndex);
    m_pLiveCell->SaveLast();
}

void CVideoWnd::RefreshTitle() { m_pLiveCell->UpdateTitle(); }

void CVideoWnd::LoadLastChannel()
{
    m_pLiveCell->SetRememberPlace(PaneKind(), m_pPane ? m_pPane->GetPaneNumber() : 0, m_nIndex);
    m_pLiveCell->LoadLast();
}

void CVideoWnd::StampOpenTick() { m_pLiveCell->StampOpenTick(); }

HWND CVideoWnd::GetPictureHwnd() const { return m_pFrame ? m_pFrame->GetPicture().GetSafeHwnd() : nullptr; }

void CVideoWnd::FlashWnd()
{
    if (m_pCurCell)
        m_pCurCell->FlashWnd();
}

void CVideoWnd::AdjustPlayRect()
{
    // The player keeps to the picture area's client size; a redraw of the last picture follows it.
    FlashWnd();
}

bool CVideoWnd::IsRecording()
{
    if (m_nMode != kLive)
        return false;
    return m_pLiveCell->IsRecording() != 0;
}

int CVideoWnd::GetFlowRateValue()
{
    if (m_nMode != kLive)
        return 0;
    int rate = 0;
    m_pLiveCell->GetFlowRate(&rate);
    return rate;
}

void CVideoWnd::OnPlayButton()
{
    if (!CVideoServices::Get().CheckRight(VideoWndText::kRightPlay))
        return;
    m_pFrame->GetPicture().ShowPlayButton(false);
    ReopenLast();
    Select();
}

void CVideoWnd::Capture()
{
    if (!m_pCurCell)
        return;
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"Ostrelbmp", 0, path))
        return;
    int device = 0, channel = 0;
    if (!m_pCurCell->CaptureBMP(path) || !m_pCurCell->GetDeviceChannel(&device, &channel)) {
        DeleteFileW(path);
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    RunSnapshotDialog(path, now, device, channel);
}

void CVideoWnd::ShowRecordLimit()
{
    // The plain system box, owned by the main window like every box of the application.
    CWinApp* app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    const CString text = Replace(LangText(VideoWndText::kRecordLimit), L"%d", L"64");
    MessageBoxW(owner, text, app ? app->m_strAppName.GetString() : L"", MB_OK);
}

void CVideoWnd::DeviceSnapshot()
{
    int device = 0, channel = 0;
    if (!m_pCurCell || !m_pCurCell->GetDeviceChannel(&device, &channel) || !DeviceExists(device))
        return;
    CVideoServices::Get().CaptureAndSaveSnapshot(device, channel);
}

void CVideoWnd::Voice(UINT command)
{
    int device = 0, channel = 0;
    if (m_nMode != kLive || !m_pLiveCell->GetDeviceChannel(&device, &channel) || !DeviceExists(device))
        return;
    CControlPanel* panel = CVideoServices::Get().GetControlPanel();
    if (!panel)
        return;
    if (command == ID_DEV_TALK)
        panel->OpenVoiceTab(device, kVoiceTalk, kVoiceNoChannel);
    else if (command == ID_DEV_LISTEN)
        panel->OpenVoiceTab(device, kVoiceListen, channel);
    else
        panel->StopVoice(device);
}

void CVideoWnd::OnCellFailure(LPARAM code)
{
    CString reason = LangText(code == -2 ? VideoWndText::kStreamLost : VideoWndText::kStreamFailed);
    int device = 0, channel = 0;
    m_pLiveCell->GetDeviceChannel(&device, &channel);
    CString text;
    bool known = false;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (CDevBase* dev = store.FindById(device)) {
            CString name = dev->GetName();
            CString channelName = dev->GetChannelName(channel);
            text.Format(L"%s(%s):%s", name.GetString(), channelName.GetString(), reason.GetString());
            known = true;
        }
    }
    if (known) {
        if (EventRecord* record = CEventRecordPool::GetInstance().Take()) {
            record->nKind = kEventKindStreamFailure;
            record->nHighlight = 1;
            record->strText = text;
            GetLocalTime(&record->stTime);
            HWND events = CVideoServices::Get().GetEventPanelWnd();
            if (!events || !::IsWindow(events) ||
                !::PostMessageW(events, WM_EVENT_RECORD, reinterpret_cast<WPARAM>(record), 0))
                CEventRecordPool::GetInstance().Release(record);
        }
        CVideoServices::Get().ShowPopupNotice(text, LangText(VideoWndText::kFailureTitle));
    }
    CloseVideo();
}

BOOL CVideoWnd::CanAccept(COleDataObject* data)
{
    if (!data)
        return FALSE;
    CDragFormats& formats = CDragFormats::GetInstance();
    const int kind = PaneKind();
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetDevChnDragFormat())))
        return kind == 0;
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetVideoDragFormat()))) {
        std::string bytes;
        VideoDrag drag;
        return DragData::ReadBlock(data, formats.GetVideoDragFormat(), DragData::kVideoSize, &bytes) &&
               ReadVideoDrag(bytes.data(), bytes.size(), m_pPane ? m_pPane->GetWindowCount() : 0, &drag) &&
               drag.index != m_nIndex && drag.paneKind == kind;
    }
    if (data->IsDataAvailable(static_cast<CLIPFORMAT>(formats.GetChnGroupDragFormat())))
        return kind == 0;
    return FALSE;
}

BOOL CVideoWnd::Drop(COleDataObject* data)
{
    if (!CanAccept(data))
        return FALSE;
    CDragFormats& formats = CDragFormats::GetInstance();
    std::string bytes;
    if (DragData::ReadBlock(data, formats.GetDevChnDragFormat(), DragData::kDevChnSize, &bytes)) {
        int device = 0, channel = 0;
        if (!DragData::DecodeDevChn(bytes.data(), bytes.size(), &device, &channel))
            return FALSE;
        OpenLiveFromDrop(device, channel);
        return TRUE;
    }
    if (DragData::ReadBlock(data, formats.GetVideoDragFormat(), DragData::kVideoSize, &bytes)) {
        VideoDrag drag;
        if (!m_pPane || !ReadVideoDrag(bytes.data(), bytes.size(), m_pPane->GetWindowCount(), &drag))
            return FALSE;
        m_pPane->SwapWindows(drag.index, m_nIndex);
        return TRUE;
    }
    if (DragData::ReadBlock(data, formats.GetChnGroupDragFormat(), DragData::kChnGroupSize, &bytes)) {
        std::string name;
        if (!DragData::DecodeChnGroup(bytes.data(), bytes.size(), &name))
            return FALSE;
        DropGroup(name);
        return TRUE;
    }
    return FALSE;
}

void CVideoWnd::StartDrag()
{
    const std::string record = DragData::EncodeVideo(m_nIndex, PaneKind());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, record.size());
    if (!block)
        return;
    if (void* p = GlobalLock(block)) {
        memcpy(p, record.data(), record.size());
        GlobalUnlock(block);
    }
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(CDragFormats::GetInstance().GetVideoDragFormat()), block);
    source.DoDragDrop(DROPEFFECT_COPY);
}

// ---- menu and its commands

void CVideoWnd::BuildMenu(HMENU menu)
{
    const CVideoServices& services = CVideoServices::Get();
    int position = 0;
    Select();
    switch (m_nMode) {
    case kTour:
        m_pTourCell->AppendTourMenuItem(menu, position);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_SETUP, LangText(VideoWndText::kTourSetup).GetString());
        break;
    case kLive:
        m_pLiveCell->AppendMenuItems(menu, position);
        break;
    case kPictures:
        m_pFeed->AddMenuItems(menu, position);
        break;
    case kIdle:
        if (m_pTourCell->HasGroup()) {
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_TOGGLE, LangText(VideoWndText::kStartTour).GetString());
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_TOUR_SETUP, LangText(VideoWndText::kTourSetup).GetString());
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        }
        break;
    default:
        break;
    }
    if (m_nMode != kPictures && PaneKind() != 2) {
        HMENU modes = CreatePopupMenu();
        int inner = 0;
        services.AddModeChoice(modes, inner, services.GetViewMode());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(modes),
                    LangText(VideoWndText::kModeMenu).GetString());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    HMENU ratios = CreatePopupMenu();
    int inner = 0;
    services.AddRatioChoice(ratios, inner, GetRatio());
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(ratios),
                LangText(VideoWndText::kRatioMenu).GetString());
    if (PaneKind() == 0 && m_pPane && m_pPane->IsColumnMode()) {
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_PAGE_BACK, LangText(VideoWndText::kPageBack).GetString());
        InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, ID_VIDEO_PAGE_FORWARD, LangText(VideoWndText::kPageForward).GetString());
    }
    services.AddMenuSeparator(menu, position);
    services.AddViewTitleItem(menu, position);
}

void CVideoWnd::ShowMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    BuildMenu(menu);
    POINT at;
    GetCursorPos(&at);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

BOOL CVideoWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0 && RunCommand(LOWORD(wParam)))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CVideoWnd::RunCommand(UINT command)
{
    // The handlers; a lambda here has the member's access.
    using Handler = void (*)(CVideoWnd&, UINT);
    static const Handler Sound = [](CVideoWnd& wnd, UINT id) {
        const CVideoServices& services = CVideoServices::Get();
        if (id == ID_VIDEO_SOUND_ON) {
            if (!services.GetTalkPanelState())
                return;
            wnd.PlaySound();
        } else {
            wnd.StopSound();
        }
        if (wnd.m_pPane)
            wnd.m_pPane->SetSoundButton(wnd.m_pLiveCell->GetSoundFlag() != 0);
        services.SetLiveSoundOn(!services.IsLiveSoundOn());
    };
    static const Handler Tours = [](CVideoWnd& wnd, UINT id) {
        if (wnd.m_pPane && id == ID_VIDEO_TOURS_START)
            wnd.m_pPane->StartAllTours();
        else if (wnd.m_pPane)
            wnd.m_pPane->StopAllTours();
    };
    static const Handler Page = [](CVideoWnd& wnd, UINT id) {
        if (wnd.m_pPane)
            wnd.m_pPane->Page(id == ID_VIDEO_PAGE_FORWARD, true);
    };
    static const Handler ViewSize = [](CVideoWnd&, UINT id) {
        CVideoServices::Get().StoreViewSize(id == ID_VIEW_SIZE_FILL ? 0 : id == ID_VIEW_SIZE_4_3 ? 1 : 2);
    };
    static const Handler ViewMode = [](CVideoWnd& wnd, UINT id) {
        if (wnd.m_nMode == kIdle || wnd.m_nMode == kLive)
            CVideoServices::Get().StoreViewMode(id == ID_VIEW_MODE_REALTIME ? 0 : 1);
    };
    static const Handler Record = [](CVideoWnd& wnd, UINT id) {
        if (wnd.m_nMode != kLive)
            return;
        int device = 0, channel = 0;
        wnd.m_pLiveCell->GetDeviceChannel(&device, &channel);
        CRealtimeSessionRegistry& registry = CRealtimeSessionRegistry::GetInstance();
        const int stream = wnd.m_pLiveCell->GetMainStream();
        if (id == ID_DEV_RECORD_STOP) {
            registry.Remove(device, channel, stream);
            CVideoServices::Get().RefreshDeviceItem(device, 0);
        } else if (registry.GetCount() < VideoWndText::kMaxRecordings) {
            registry.Add(device, channel, stream, 0);
        } else {
            wnd.ShowRecordLimit();
        }
        if (wnd.m_pTitle)
            wnd.m_pTitle->Invalidate(FALSE);
    };
    static const Handler Titles = [](CVideoWnd& wnd, UINT) {
        const CVideoServices& services = CVideoServices::Get();
        services.SetShowViewTitle(!services.GetShowViewTitle());
        // The program lays out the grid's panes and its other windows; a pane of its own goes too.
        if (wnd.m_pPane)
            wnd.m_pPane->RelayoutAllWindows();
        services.RelayoutViewTitles();
    };
    static const Handler Ignore = [](CVideoWnd&, UINT) {};
    // Every command a video window takes, with its handler.
    // clang-format off
    static const struct {
        UINT id;
        Handler run;
    } kCommands[] = {
        {ID_VIDEO_CLOSE, [](CVideoWnd& wnd, UINT) { wnd.CloseVideo(); }},
        {ID_VIDEO_SOUND_ON, Sound},
        {ID_VIDEO_SOUND_OFF, Sound},
        {ID_DEV_CAPTURE, [](CVideoWnd& wnd, UINT) { wnd.Capture(); }},
        {ID_DEV_SNAPSHOT, [](CVideoWnd& wnd, UINT) { wnd.DeviceSnapshot(); }},
        {ID_DEV_TALK, [](CVideoWnd& wnd, UINT id) { wnd.Voice(id); }},
        {ID_DEV_LISTEN, [](CVideoWnd& wnd, UINT id) { wnd.Voice(id); }},
        {ID_DEV_TALK_STOP, [](CVideoWnd& wnd, UINT id) { wnd.Voice(id); }},
        {ID_DEV_LISTEN_STOP, [](CVideoWnd& wnd, UINT id) { wnd.Voice(id); }},
        {ID_VIDEO_TOUR_TOGGLE, [](CVideoWnd& wnd, UINT) { wnd.ToggleTour(); }},
        {ID_VIDEO_TOUR_SETUP, [](CVideoWnd& wnd, UINT) { CVideoServices::Get().ShowPollSetupDlg(wnd.m_nIndex); }},
        {ID_VIDEO_TOURS_START, Tours},
        {ID_VIDEO_TOURS_STOP, Tours},
        {ID_VIDEO_PAGE_FORWARD, Page},
        {ID_VIDEO_PAGE_BACK, Page},
        {ID_VIEW_SIZE_FILL, ViewSize},
        {ID_VIEW_SIZE_4_3, ViewSize},
        {ID_VIEW_SIZE_16_9, ViewSize},
        {ID_VIEW_MODE_REALTIME, ViewMode},
        {ID_VIEW_MODE_SMOOTH, ViewMode},
        {ID_DEV_RECORD, Record},
        {ID_DEV_RECORD_STOP, Record},
        {ID_DEV_PICTURES_CLOSE, [](CVideoWnd& wnd, UINT) { wnd.CloseCell(); }},
        {ID_VIEW_TITLES, Titles},
        // The event list's track commands: no menu of a video window offers them; taken and dropped.
        {ID_EVENTS_TRACK_VEHICLE, Ignore},
        {ID_EVENTS_STOP_TRACKING, Ignore},
    };
    // clang-format on
    for (const auto& c : kCommands) {
        if (c.id == command) {
            c.run(*this, command);
            return TRUE;
        }
    }
    return FALSE;
}
