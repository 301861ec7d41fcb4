/*
 * Drives a tooltip window through a cycle of hidden, appearing, shown and disappearing, kept in
 * m_nState and moved on by timers. Relayed mouse moves look up the tool under the pointer and put
 * it in m_next; once the pointer has rested, ShowStep has PrepareAndShow measure, place and show
 * the window. The first WM_PAINT then makes m_next the current tool, which later moves are
 * compared with. Painting blends a cached body over a cached picture of the screen, so a fade step
 * repeats little work. Create must come before RelayEvent has any effect.
 */
#include "richtipwnd.h"
#include <algorithm>
#include <stdexcept>
#include "cpaintdc.h"
#include "drawmanager.h"
#include "htmldrawer.h"

namespace {
const wchar_t kClassName[] = L"CRichTipWnd";
// Entries 2 and 3 are the margins round the text and 5 is the height of the anchor strip. Entries
// 0 and 1 go to BuildTipRegion and 6 goes to PlaceTip.
const int kBalloonSizes[9] = {0, 0, 12, 12, 12, 16, 16, 0, 0};
const int kSquareSizes[7] = {0, 0, 4, 4, 12, 16, 0};  // 7 and 8 stay as they are

// Finds the module by an address inside it, so the class belongs to the DLL when this code is
// linked into one, not to the executable. The reference count is left alone, so the handle needs
// no FreeLibrary.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

void RegisterTipClass()
{
    const HINSTANCE module = ThisModule();
    WNDCLASSW wc = {};
    // Each tip object runs this from its constructor. Registering the same name twice in one
    // module fails, so a class that already exists ends the work here.
    if (::GetClassInfoW(module, kClassName, &wc))
        return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = module;
    // The arrow of our own module, when it has one; WM_SETCURSOR sets the cursor in any case.
    wc.hCursor = ::LoadCursorW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    if (!::RegisterClassW(&wc))
        throw std::runtime_error("the tooltip window class could not be registered");
}

// The screen reads under the tip as the user sees it: the window's own DC shows nothing of what
// lies beneath under Wine or a compositor, and the shadow would darken black.
void SnapshotFromScreen(HDC target, const RECT& screenRect)
{
    // The top left of screenRect lands at 0, 0 of the target. CAPTUREBLT brings in layered windows
    // lying over the area. Without a screen DC the target keeps what it held.
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return;
    ::BitBlt(target, 0, 0, screenRect.right - screenRect.left, screenRect.bottom - screenRect.top, screen,
             screenRect.left, screenRect.top, SRCCOPY | CAPTUREBLT);
    ::ReleaseDC(nullptr, screen);
}

// Bounds of the desktop across the monitors. Left and top are negative when a monitor sits left of
// or above the primary one, so the right and bottom edges must be counted from them and not from
// zero.
CRect VirtualScreen()
{
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return CRect(left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
}
}  // namespace

// The shaded transparency starts at -1, outside the 0 to 100 that PaintTip uses, so the first
// paint has to build the background. The default middle and end colours copy the begin colour,
// which works because that member is declared before them.
CRichTipWnd::CRichTipWnd()
    : m_pOwner(nullptr), m_pDrawer(new CHtmlDrawer), m_nAutoPopDelay(5000), m_nInitialDelay(500), m_nFadeInTime(0),
      m_nFadeOutTime(0), m_bFadeIn(TRUE), m_bFadeOut(TRUE), m_nAnimationPeriod(100), m_nDefaultBehaviour(0),
      m_nDefaultDirection(16), m_nDefaultEffect(0), m_nDefaultGranularity(0), m_nDefaultTransparency(0),
      m_crDefaultBegin(::GetSysColor(COLOR_INFOBK)), m_crDefaultMiddle(m_crDefaultBegin),
      m_crDefaultEnd(m_crDefaultBegin), m_nBorderWidth(1), m_nBorderHeight(1), m_nShadowDx(6), m_nShadowDy(6),
      m_nShadowDarkness(50), m_bShadowGradient(TRUE), m_nShadowDepthX(7), m_nShadowDepthY(7), m_bRepaintOnRequest(TRUE),
      m_nState(kHidden), m_ptLast(-1, -1), m_hCurrentTool(nullptr), m_hNextTool(nullptr), m_bPending(false),
      m_bPendingDelay(false), m_nTransparency(0), m_nFinalDirection(0), m_bComposedValid(false),
      m_nShadedTransparency(-1), m_snapshotSource(SnapshotFromScreen)
{
    m_brBorder.CreateSysColorBrush(COLOR_INFOTEXT);
    std::copy(std::begin(kBalloonSizes), std::end(kBalloonSizes), m_nSizes);
    RegisterTipClass();
}

CRichTipWnd::~CRichTipWnd()
{
    // The window goes while the renderer and the GDI members still exist. A virtual call made in a
    // destructor resolves to this class, so an override of DestroyWindow in a derived class does
    // not run here.
    if (IsWindow())
        DestroyWindow();
}

void CRichTipWnd::ApplySizes(BOOL balloon)
{
    if (balloon)
        std::copy(std::begin(kBalloonSizes), std::end(kBalloonSizes), m_nSizes);
    else
        std::copy(std::begin(kSquareSizes), std::end(kSquareSizes), m_nSizes);
}

BOOL CRichTipWnd::Create(CWnd* pOwner, BOOL balloon)
{
    // The pop-up is created hidden and with no size; PrepareAndShow gives it both place and size
    // at each show. On failure the owner and the size set stay as they were.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, nullptr, WS_POPUP, 0, 0, 0, 0,
                  pOwner ? pOwner->m_hWnd : nullptr, nullptr))
        return FALSE;
    m_pOwner = pOwner;
    ApplySizes(balloon);
    m_pDrawer->GetLinks().SetCallbackRepaint(m_hWnd, kRepaintMessage, 0);
    // This timer also runs while the tip is hidden; AnimationStep ignores those ticks.
    SetTimer(kAnimationTimer, m_nAnimationPeriod);
    return TRUE;
}

BOOL CRichTipWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // The order matters: the timers are stopped and the renderer's callback is cleared while the
    // handle is still valid, so the renderer is left with no handle of a destroyed window.
    HideTooltip();
    SetDelayTime(kDelayAnimation, 0);
    m_pDrawer->GetLinks().SetCallbackRepaint(nullptr, 0, 0);
    return CWnd::DestroyWindow();
}

// A tool is identified by its window and its exact rectangle, so adding the same pair again
// replaces the text instead of making a second entry. The mask stays 0, so the look and behaviour
// come from the window's defaults at show time.
void CRichTipWnd::AddTool(CWnd* pWnd, LPCWSTR text, LPCRECT rect)
{
    if (!pWnd || !pWnd->m_hWnd)
        return;
    TipToolInfo info;
    if (rect)
        info.rcArea = *rect;
    info.strText = text ? text : L"";
    std::vector<TipToolInfo>& list = m_tools[pWnd->m_hWnd];
    for (TipToolInfo& tool : list) {
        if (tool.rcArea == info.rcArea) {
            tool = info;
            return;
        }
    }
    list.push_back(info);
}

int CRichTipWnd::GetToolCount() const
{
    size_t count = 0;
    for (const auto& entry : m_tools)
        count += entry.second.size();
    return static_cast<int>(count);
}

bool CRichTipWnd::GetToolText(HWND hWnd, LPCRECT rect, CString& text) const
{
    const auto it = m_tools.find(hWnd);
    if (it == m_tools.end())
        return false;
    // A null rectangle stands for the empty one, matching what AddTool stores when it is given
    // none.
    const CRect area = rect ? CRect(*rect) : CRect();
    for (const TipToolInfo& tool : it->second) {
        if (tool.rcArea == area) {
            text = tool.strText;
            return true;
        }
    }
    return false;
}

void CRichTipWnd::SetShadow(int dx, int dy, int darkness, BOOL gradient, int depthX, int depthY)
{
    // Negative offsets become 0 and darkness is held within 0 to 100, so 130 becomes 100. PaintTip
    // relies on this when it subtracts the offsets from the window size and computes the grey of
    // the shadow.
    m_nShadowDx = std::max(0, dx);
    m_nShadowDy = std::max(0, dy);
    m_nShadowDarkness = std::max(0, std::min(darkness, 100));
    m_bShadowGradient = gradient;
    m_nShadowDepthX = depthX;
    m_nShadowDepthY = depthY;
    // Forces the next paint to rebuild the background, which would otherwise keep the old shadow.
    m_nShadedTransparency = -1;
}

// The delays are in milliseconds and take effect when their timer is next set; only the animation
// period restarts its timer at once, and 0 stops it. The fade values are the time of one step, not
// of the whole fade. Unknown kinds are ignored.
void CRichTipWnd::SetDelayTime(UINT kind, UINT ms)
{
    switch (kind) {
    case kDelayAutoPop:
        m_nAutoPopDelay = ms;
        break;
    case kDelayInitial:
        m_nInitialDelay = ms;
        break;
    case kDelayFadeIn:
        m_nFadeInTime = ms;
        break;
    case kDelayFadeOut:
        m_nFadeOutTime = ms;
        break;
    case kDelayAnimation:
        m_nAnimationPeriod = ms;
        if (m_hWnd) {
            KillTimer(kAnimationTimer);
            if (ms)
                SetTimer(kAnimationTimer, ms);
        }
        break;
    default:
        break;
    }
}

BOOL CRichTipWnd::PreTranslateMessage(MSG* pMsg)
{
    RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CRichTipWnd::RelayEvent(MSG* pMsg)
{
    if (!m_hWnd || !pMsg)
        return FALSE;
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
        OnMouseMoveRelayed(pMsg->pt);
        break;
    case WM_LBUTTONDOWN:
        // The link gets the click before the tip is hidden, since IsPointerOverTip and the client
        // coordinates need the tip still in place.
        if (IsPointerOverTip()) {
            POINT pt = {};
            ::GetCursorPos(&pt);
            ScreenToClient(&pt);
            m_pDrawer->GetLinks().OnLButtonDown(pt);
        }
        HideTooltip();
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        HideTooltip();
        break;
    default:
        break;
    }
    return FALSE;
}

// Asks the system which window is topmost at the cursor, so a tip that is hidden or covered there
// by another window does not count.
bool CRichTipWnd::IsPointerOverTip() const
{
    if (!m_hWnd || !::IsWindowVisible(m_hWnd))
        return false;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    return ::WindowFromPoint(cursor) == m_hWnd;
}

void CRichTipWnd::OnMouseMoveRelayed(POINT pt)
{
    // Windows also sends WM_MOUSEMOVE when the pointer has not moved, for example after a window
    // appears under it. Without this test the tip's own appearance could dismiss it.
    if (m_ptLast == pt)
        return;
    m_ptLast = pt;
    // A tracking tip follows the pointer and is often beneath it, so it skips this branch and goes
    // on to the tool lookup.
    if (IsPointerOverTip() && !(m_current.nBehaviour & kBehaviourTrack)) {
        if (m_current.nBehaviour & kBehaviourKeepOnTip)
            StartAutoPop();
        else
            Pop();
        return;
    }
    HWND hTool = nullptr;
    TipToolInfo found;
    POINT client = pt;
    if (m_pOwner && m_pOwner->m_hWnd)
        ::ScreenToClient(m_pOwner->m_hWnd, &client);
    if (!FindTool(client, &hTool, &found)) {
        ClearCurrentTool();
        // A tip still waiting for its initial delay has state kHidden, which Pop ignores, so its
        // timer must be stopped separately.
        KillTimer(kShowTimer);
        Pop();
        return;
    }
    // The current tool stays set after an ordinary tip times out, so further moves inside the tool
    // end in a Pop that does nothing, and the tip returns only after the pointer has left. With
    // kBehaviourForgetOnHide the tool is cleared on hiding, so the next move starts a new show.
    if (hTool == m_hCurrentTool && found.rcArea == m_current.rcArea) {
        const UINT behaviour = m_current.nBehaviour;
        if (behaviour & kBehaviourTrack) {
            StartAutoPop();
            SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (behaviour & kBehaviourKeepInTool) {
            StartAutoPop();
        } else if (behaviour & kBehaviourForgetOnHide) {
            SetNewTooltip(hTool, found, true);
        } else {
            Pop();
        }
        return;
    }
    // Until the tip is painted the tool is not yet current, so each move comes here and sets the
    // show timer afresh. The pointer therefore has to rest for the full initial delay.
    SetNewTooltip(hTool, found, true);
}

// Looks at the owner's direct children, or at the owner itself where no child lies under the
// point. The outputs are written only when a tool is found.
bool CRichTipWnd::FindTool(POINT ownerClient, HWND* pWnd, TipToolInfo* pInfo) const
{
    if (!m_pOwner || !m_pOwner->m_hWnd)
        return false;
    // A hidden child lying over a visible one must not take its tip: look past hidden children.
    const HWND hWnd = ::ChildWindowFromPointEx(m_pOwner->m_hWnd, ownerClient, CWP_SKIPINVISIBLE);
    if (!hWnd || !::IsWindowVisible(hWnd))
        return false;
    const auto it = m_tools.find(hWnd);
    if (it == m_tools.end() || it->second.empty())
        return false;
    const std::vector<TipToolInfo>& list = it->second;
    // An empty rectangle covers the whole window only when it is the sole entry. Beside other
    // entries it never matches, because PtInRect is false for an empty rectangle.
    if (list.size() == 1 && list.front().rcArea.IsRectEmpty()) {
        *pWnd = hWnd;
        *pInfo = list.front();
        return true;
    }
    POINT local = ownerClient;
    ::MapWindowPoints(m_pOwner->m_hWnd, hWnd, &local, 1);
    // The entries are tried in the order they were added, so where rectangles overlap the earlier
    // one wins.
    for (const TipToolInfo& tool : list) {
        if (tool.rcArea.PtInRect(local)) {
            *pWnd = hWnd;
            *pInfo = tool;
            return true;
        }
    }
    return false;
}

// Clears only what the tool comparison needs; the other fields of m_current, its behaviour flags
// included, keep their values.
void CRichTipWnd::ClearCurrentTool()
{
    m_hCurrentTool = nullptr;
    m_current.rcArea.SetRectEmpty();
}

void CRichTipWnd::SetNewTooltip(HWND hWnd, const TipToolInfo& info, bool delay)
{
    // A request left waiting by an earlier fade-out must not be resumed by the Pop below, which
    // without fading runs FadeOutStep at once.
    m_bPending = false;
    if (m_nState == kAppearing || m_nState == kShown)
        Pop();
    m_hNextTool = hWnd;
    m_next = info;
    // Without a fade-out time, Pop has already brought the state back to kHidden and the new tool
    // goes straight on to its delay.
    if (m_nState != kHidden) {
        // A fade-out still runs; its end resumes the cycle.
        m_bPending = true;
        m_bPendingDelay = delay && m_nInitialDelay != 0;
        return;
    }
    if (delay && m_nInitialDelay)
        SetTimer(kShowTimer, m_nInitialDelay);
    else
        ShowStep();
}

// Starts the disappearance of a tip that is appearing or shown. In the other two states it does
// nothing, so it can be called on each mouse move without restarting a running fade-out.
void CRichTipWnd::Pop()
{
    if (m_nState == kAppearing)
        KillTimer(kFadeInTimer);
    if (m_nState == kAppearing || m_nState == kShown)
        AutoPopStep();
}

// SetTimer with an id already in use replaces that timer, so calling this again starts the
// countdown afresh. A delay of 0 or kBehaviourNoAutoPop sets no timer.
void CRichTipWnd::StartAutoPop()
{
    if (m_nAutoPopDelay && !(m_current.nBehaviour & kBehaviourNoAutoPop))
        SetTimer(kAutoPopTimer, m_nAutoPopDelay);
}

// Hides at once, without a fade-out, from any state. The animation timer is left running for the
// next show.
void CRichTipWnd::HideTooltip()
{
    m_nState = kHidden;
    KillTimer(kShowTimer);
    KillTimer(kAutoPopTimer);
    KillTimer(kFadeInTimer);
    KillTimer(kFadeOutTimer);
    if (m_hWnd && IsWindowVisible()) {
        if (m_current.nBehaviour & kBehaviourForgetOnHide)
            ClearCurrentTool();
        ShowWindow(SW_HIDE);
    }
}

// Window timers repeat until they are killed, so the one-shot steps stop their own timer, and the
// fade steps do so when they reach their end.
void CRichTipWnd::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kShowTimer:
        ShowStep();
        break;
    case kAutoPopTimer:
        AutoPopStep();
        break;
    case kFadeInTimer:
        FadeInStep();
        break;
    case kFadeOutTimer:
        FadeOutStep();
        break;
    case kAnimationTimer:
        AnimationStep();
        break;
    default:
        CWnd::OnTimer(id);
        break;
    }
}

void CRichTipWnd::ShowStep()
{
    KillTimer(kShowTimer);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // m_ptLast holds the last relayed position. If the cursor has since moved elsewhere, perhaps
    // over another program, the tip would appear in the wrong place, so it is not shown.
    if (m_ptLast != cursor) {
        Pop();
        return;
    }
    if (m_nState != kHidden)
        return;
    m_nState = kAppearing;
    PrepareAndShow(m_ptLast);
    if (m_bFadeIn && m_nFadeInTime) {
        SetTimer(kFadeInTimer, m_nFadeInTime);
        return;
    }
    m_nState = kShown;
    // Reads m_next, not m_current as StartAutoPop does, because m_current is filled only when the
    // window is painted.
    if (m_nAutoPopDelay && !(m_next.nBehaviour & kBehaviourNoAutoPop))
        SetTimer(kAutoPopTimer, m_nAutoPopDelay);
}

void CRichTipWnd::AutoPopStep()
{
    KillTimer(kShowTimer);
    KillTimer(kFadeInTimer);
    KillTimer(kAutoPopTimer);
    // A fade-out already under way keeps its timer and its level instead of starting again.
    if (m_nState == kDisappearing)
        return;
    m_nState = kDisappearing;
    if (m_bFadeOut && m_nFadeOutTime) {
        SetTimer(kFadeOutTimer, m_nFadeOutTime);
        return;
    }
    // At 100 the step below takes its final branch at once and hides the window in the same call.
    m_nTransparency = 100;
    FadeOutStep();
}

void CRichTipWnd::FadeInStep()
{
    // Each tick takes off 20, with a floor of 0. For a tip with transparency 30 the levels run
    // from 100 through 80, 60 and 40; the next would be 20, so it is set to 30 and the tip counts
    // as shown.
    m_nTransparency = m_nTransparency <= 20 ? 0 : m_nTransparency - 20;
    if (m_current.nTransparency >= m_nTransparency) {
        m_nTransparency = m_current.nTransparency;
        KillTimer(kFadeInTimer);
        m_nState = kShown;
        StartAutoPop();
    }
    PaintTip(nullptr, m_nTransparency);
}

void CRichTipWnd::FadeOutStep()
{
    // Each tick adds 20, so an opaque tip is painted at 20, 40, 60 and 80 and hidden on the fifth
    // tick.
    m_nTransparency = m_nTransparency >= 80 ? 100 : m_nTransparency + 20;
    if (m_nTransparency < 100) {
        PaintTip(nullptr, m_nTransparency);
        return;
    }
    KillTimer(kFadeOutTimer);
    if (m_current.nBehaviour & kBehaviourForgetOnHide)
        ClearCurrentTool();
    ShowWindow(SW_HIDE);
    // The state must be kHidden before a waiting request is resumed, since ShowStep shows nothing
    // in any other state.
    m_nState = kHidden;
    if (m_bPending) {
        m_bPending = false;
        if (m_bPendingDelay)
            SetTimer(kShowTimer, m_nInitialDelay);
        else
            ShowStep();
    }
}

void CRichTipWnd::AnimationStep()
{
    // Fades repaint on their own timers, so animation waits until the tip is fully shown.
    if (!IsWindowVisible() || m_nState != kShown)
        return;
    if (m_pDrawer->OnAnimationTimer()) {
        // Only the body with its text is drawn again; the background with its shadow still fits,
        // as the transparency has not changed.
        m_bComposedValid = false;
        PaintTip(nullptr, m_nTransparency);
    }
}

// Works on the copy in m_next, not on the registered tool, so a changed default reaches tools
// already added at their next show.
void CRichTipWnd::ApplyDefaults(TipToolInfo& info) const
{
    if (!(info.nMask & kMaskEffect)) {
        info.nEffect = m_nDefaultEffect;
        info.nGranularity = m_nDefaultGranularity;
    }
    if (!(info.nMask & kMaskColours)) {
        info.crBegin = m_crDefaultBegin;
        info.crMiddle = m_crDefaultMiddle;
        info.crEnd = m_crDefaultEnd;
    }
    if (!(info.nMask & kMaskDirection))
        info.nDirection = m_nDefaultDirection;
    if (!(info.nMask & kMaskBehaviour))
        info.nBehaviour = m_nDefaultBehaviour;
    if (!(info.nMask & kMaskTransparency))
        info.nTransparency = m_nDefaultTransparency;
}

// Drops what belongs to the previous tip, since the next one may differ in size and shape.
// PaintTip creates the composed, shaded and result bitmaps again when it finds them gone.
void CRichTipWnd::FreeShape()
{
    m_rgnBody.DeleteObject();
    m_bmpBody.DeleteObject();
    m_bmpSnapshot.DeleteObject();
    m_bmpComposed.DeleteObject();
    m_bmpShaded.DeleteObject();
    m_bmpResult.DeleteObject();
    m_bComposedValid = false;
    m_nShadedTransparency = -1;
}

void CRichTipWnd::PrepareAndShow(POINT pt)
{
    ApplyDefaults(m_next);
    if (m_next.strText.IsEmpty())
        return;

    SIZE size = {};
    HDC dc = ::GetDC(m_hWnd);
    m_pDrawer->PrepareOutput(dc, m_next.strText, &size);
    ::ReleaseDC(m_hWnd, dc);

    // The whole window, anchor strip and shadow included, stays within the virtual screen.
    const CRect screen = VirtualScreen();
    const int marginX = m_nSizes[2], marginY = m_nSizes[3], anchor = m_nSizes[5];
    // With the balloon sizes, a shadow offset of 6 and a screen 1920 wide, the text may take 1920
    // - 24 - 16 - 6 = 1874 pixels. The outer max keeps the limit from going negative on a tiny
    // screen.
    const int maxWidth = std::max(0, screen.Width() - 2 * marginX - anchor - std::max(0, m_nShadowDx));
    const int maxHeight = std::max(0, screen.Height() - 2 * marginY - anchor - std::max(0, m_nShadowDy));
    size.cx = std::min<LONG>(std::max<LONG>(size.cx, 0), maxWidth);
    size.cy = std::min<LONG>(std::max<LONG>(size.cy, 0), maxHeight);
    // With balloon margins of 12, a text of 200 by 50 gets the rectangle 12, 12, 212, 62 in a body
    // of 224 by 74. PlaceTip then returns the final rectangles, and the direction it settled on
    // may be used by the region below.
    const CRect text(marginX, marginY, marginX + size.cx, marginY + size.cy);
    const CRect body(0, 0, size.cx + 2 * marginX, size.cy + 2 * marginY);

    const TipPlacement place = PlaceTip(screen, pt, m_next.nDirection, body, text, anchor, m_nSizes[6]);
    m_nFinalDirection = place.nDirection;
    m_rcText = place.rcText;
    m_rcBody = place.rcBody;
    m_rcWindow = place.rcWindow;

    FreeShape();
    // The region and the body bitmap are made from the window rectangle before the shadow widens
    // it, so both cover just the body and the anchor strip.
    m_rgnBody.Attach(BuildTipRegion(m_rcWindow, m_nFinalDirection, anchor, m_nSizes[0], m_nSizes[1]));

    HDC screenDC = ::GetDC(nullptr);
    m_bmpBody.CreateCompatibleBitmap(screenDC, m_rcWindow.Width(), m_rcWindow.Height());
    HDC bodyDC = ::CreateCompatibleDC(screenDC);
    HGDIOBJ old = ::SelectObject(bodyDC, m_bmpBody);
    m_pDrawer->GetDrawManager().FillEffect(bodyDC, static_cast<int>(m_next.nEffect), m_rcBody, m_next.crBegin,
                                           m_next.crMiddle, m_next.crEnd, m_next.nGranularity, 5);
    ::SelectObject(bodyDC, old);
    ::DeleteDC(bodyDC);
    ::ReleaseDC(nullptr, screenDC);

    // With a fade-in the first paint is fully transparent and FadeInStep lowers the value from
    // there; otherwise the tip starts at its own level.
    m_nTransparency = (m_bFadeIn && m_nFadeInTime) ? 100 : m_next.nTransparency;

    HRGN windowRgn = ::CreateRectRgn(0, 0, 0, 0);
    // The window's region is the body joined with a copy moved by the shadow offsets. Without the
    // second part the system would clip the shadow away.
    if (m_nShadowDx || m_nShadowDy) {
        HRGN shadow = ::CreateRectRgn(0, 0, 0, 0);
        ::CombineRgn(shadow, m_rgnBody, nullptr, RGN_COPY);
        ::OffsetRgn(shadow, m_nShadowDx, m_nShadowDy);
        ::CombineRgn(windowRgn, m_rgnBody, shadow, RGN_OR);
        ::DeleteObject(shadow);
        m_rcWindow.right += m_nShadowDx;
        m_rcWindow.bottom += m_nShadowDy;
    } else {
        ::CombineRgn(windowRgn, m_rgnBody, nullptr, RGN_COPY);
    }
    SetWindowRgn(windowRgn, FALSE);  // the system owns it from here

    // Places the window so that its anchor point falls on the pointer.
    const int x = pt.x - place.ptAnchor.x, y = pt.y - place.ptAnchor.y;
    // Must come before the window is shown, or the tip itself would be in the picture. The
    // rectangle includes the shadow, whose area also needs the screen behind it.
    TakeSnapshot(CRect(x, y, x + m_rcWindow.Width(), y + m_rcWindow.Height()));
    SetWindowPos(nullptr, x, y, m_rcWindow.Width(), m_rcWindow.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CRichTipWnd::TakeSnapshot(const RECT& screenRect)
{
    // With an empty source no bitmap is made, and PaintTip falls back on the window's own DC.
    if (!m_snapshotSource)
        return;
    HDC screenDC = ::GetDC(nullptr);
    m_bmpSnapshot.CreateCompatibleBitmap(screenDC, screenRect.right - screenRect.left,
                                         screenRect.bottom - screenRect.top);
    HDC dc = ::CreateCompatibleDC(screenDC);
    HGDIOBJ old = ::SelectObject(dc, m_bmpSnapshot);
    m_snapshotSource(dc, screenRect);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screenDC);
}

void CRichTipWnd::DrawBorder(HDC hdc, HRGN rgn) { ::FrameRgn(hdc, rgn, m_brBorder, m_nBorderWidth, m_nBorderHeight); }

void CRichTipWnd::PaintTip(HDC hdc, int transparency)
{
    // Nothing can be painted until PrepareAndShow has built a shape.
    if (!m_hWnd || m_rcWindow.IsRectEmpty() || !m_bmpBody.m_hObject || !m_rgnBody.m_hObject)
        return;
    transparency = std::max(0, std::min(transparency, 100));
    HDC windowDC = hdc ? hdc : ::GetDC(m_hWnd);
    if (!windowDC)
        return;
    const int width = m_rcWindow.Width(), height = m_rcWindow.Height();
    CDrawManager& draw = m_pDrawer->GetDrawManager();

    // The bitmaps live as long as the shown tip: a fade or hover step redraws only what changed.
    if (!m_bmpComposed.m_hObject || !m_bmpShaded.m_hObject || !m_bmpResult.m_hObject) {
        HDC screenDC = ::GetDC(nullptr);
        m_bmpComposed.DeleteObject();
        m_bmpShaded.DeleteObject();
        m_bmpResult.DeleteObject();
        m_bmpComposed.CreateCompatibleBitmap(screenDC, width, height);
        m_bmpShaded.CreateCompatibleBitmap(screenDC, width, height);
        m_bmpResult.CreateCompatibleBitmap(screenDC, width, height);
        ::ReleaseDC(nullptr, screenDC);
        // Fresh bitmaps hold no picture yet, so both layers are marked for redrawing.
        m_bComposedValid = false;
        m_nShadedTransparency = -1;
    }

    HDC compDC = ::CreateCompatibleDC(windowDC);
    HDC resultDC = ::CreateCompatibleDC(windowDC);
    HDC workDC = ::CreateCompatibleDC(windowDC);
    HGDIOBJ oldComp = ::SelectObject(compDC, m_bmpComposed);
    HGDIOBJ oldWork = ::SelectObject(workDC, m_bmpBody);
    HGDIOBJ oldResult = ::SelectObject(resultDC, m_bmpShaded);

    // The body, text and border are drawn opaque and kept; the transparency is applied only in the
    // blend further down.
    if (!m_bComposedValid) {
        ::BitBlt(compDC, 0, 0, width, height, workDC, 0, 0, SRCCOPY);
        // Draws the layout that PrepareOutput made in PrepareAndShow, so that call must have come
        // first.
        m_pDrawer->DrawPreparedOutput(compDC, &m_rcText);
        if (m_brBorder.m_hObject && m_nBorderWidth && m_nBorderHeight)
            DrawBorder(compDC, m_rgnBody);
        m_bComposedValid = true;
    }

    // The background with its shadow depends only on the transparency.
    if (m_nShadedTransparency != transparency) {
        if (!m_bmpSnapshot.m_hObject) {
            // No snapshot was taken at the show: what the window's DC holds is the best there is.
            m_bmpSnapshot.CreateCompatibleBitmap(windowDC, width, height);
            ::SelectObject(workDC, m_bmpSnapshot);
            ::BitBlt(workDC, 0, 0, width, height, windowDC, m_rcWindow.left, m_rcWindow.top, SRCCOPY);
        }
        ::SelectObject(workDC, m_bmpSnapshot);
        ::BitBlt(resultDC, 0, 0, width, height, workDC, 0, 0, SRCCOPY);
        ::SelectObject(workDC, oldWork);
        if (m_nShadowDx || m_nShadowDy) {
            // Takes the offsets off again to get the size of the body and anchor strip, which is
            // the size m_rgnBody was built for.
            const int maskWidth = width - m_nShadowDx, maskHeight = height - m_nShadowDy;
            HBITMAP mask = ::CreateCompatibleBitmap(windowDC, maskWidth, maskHeight);
            ::SelectObject(workDC, mask);
            ::PatBlt(workDC, 0, 0, maskWidth, maskHeight, WHITENESS);
            // The mask is white with the tip's shape in grey, and the shadow fades along with the
            // tip. At darkness 50, dark is 128; the grey is then 128 for an opaque tip, 191 at
            // transparency 50 and 255, plain white, at 100.
            const int dark = ::MulDiv(255, 100 - m_nShadowDarkness, 100);
            const int grey = dark + (255 - dark) * transparency / 100;
            HBRUSH brush = ::CreateSolidBrush(RGB(grey, grey, grey));
            ::FillRgn(workDC, m_rgnBody, brush);
            ::DeleteObject(brush);
            ::SelectObject(workDC, oldWork);
            draw.DrawShadow(resultDC, m_nShadowDx, m_nShadowDy, maskWidth, maskHeight, mask, m_bShadowGradient,
                            m_nShadowDepthX, m_nShadowDepthY);
            ::DeleteObject(mask);
        }
        m_nShadedTransparency = transparency;
    }
    // A bitmap is selected into one DC at a time: out of resultDC first.
    ::SelectObject(resultDC, m_bmpResult);
    ::SelectObject(workDC, m_bmpShaded);
    ::BitBlt(resultDC, 0, 0, width, height, workDC, 0, 0, SRCCOPY);

    ::SelectClipRgn(resultDC, m_rgnBody);
    // The clip keeps the blend inside the body, so the shadow beside it stays as drawn. A
    // transparency of 30 gives the body a weight of 70.
    draw.AlphaBlend(resultDC, 0, 0, width, height, compDC, 0, 0, 100 - transparency);
    ::SelectClipRgn(resultDC, nullptr);

    ::BitBlt(windowDC, 0, 0, width, height, resultDC, 0, 0, SRCCOPY);

    ::SelectObject(compDC, oldComp);
    ::SelectObject(resultDC, oldResult);
    ::SelectObject(workDC, oldWork);
    ::DeleteDC(compDC);
    ::DeleteDC(resultDC);
    ::DeleteDC(workDC);
    // Only a DC obtained here is released; one passed in stays with the caller, such as the
    // CPaintDC in OnPaint.
    if (!hdc)
        ::ReleaseDC(m_hWnd, windowDC);
}

void CRichTipWnd::OnPaint()
{
    CPaintDC paint(this);
    // From here on the tip counts as the current one. The mouse handling, FadeInStep and
    // StartAutoPop read m_current, with the defaults already filled in by PrepareAndShow.
    m_hCurrentTool = m_hNextTool;
    m_current = m_next;
    PaintTip(paint.m_hDC, m_nTransparency);
}

// Links choose the cursor first and the arrow covers the rest. Returning TRUE ends the handling,
// so the class cursor is not put back over a link.
BOOL CRichTipWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    POINT pt = {};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (!m_pDrawer->GetLinks().OnSetCursor(pt))
        ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    return TRUE;
}

BOOL CRichTipWnd::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != kRepaintMessage)
        return CWnd::OnAppMessage(message, wParam, lParam, pResult);
    // With the flag off the message still counts as handled, but nothing is redrawn.
    if (m_bRepaintOnRequest) {
        m_bComposedValid = false;  // the hovered link's look changed
        PaintTip(nullptr, 0);
    }
    *pResult = 0;
    return TRUE;
}

LRESULT CRichTipWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATEAPP) {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // A zero wParam means the application is losing activation. The window is top-most and
        // would otherwise stay above the program the user switched to.
        if (!wParam)
            HideTooltip();
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
