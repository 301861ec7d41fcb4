// The window procedure's dispatch: failures stopped at the boundary without looping, the
// catch-all that sees only the program's own numbers, the typed handlers and PreSubclassWindow.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "cbutton.h"
#include "cdc.h"
#include "cwnd.h"
#include "dispatcherror.h"
#include "logwriter.h"

namespace {

// What the reporter saw. depth counts the reports open at this moment and maxDepth its peak; a
// peak of 1 means that no report was opened inside another.
struct ReportLog {
    int count = 0;
    int depth = 0;
    int maxDepth = 0;
    std::vector<std::wstring> texts;
};
ReportLog* g_log = nullptr;

// Stands in for the message box: it runs a message loop while it is open, as MessageBox does.
// The loop is cut at 3 levels of 10 messages, so that reports without a guard show as a number,
// not as a stack overflow.
void PumpingReporter(LPCWSTR text)
{
    // Counted before the nested loop runs, so reports raised from inside it are added to the same
    // log.
    ++g_log->count;
    g_log->texts.push_back(text);
    // The depth goes up as part of the comparison. The parentheses around std::max keep a max
    // macro from windows.h from expanding.
    g_log->maxDepth = (std::max)(g_log->maxDepth, ++g_log->depth);
    if (g_log->depth < 3) {
        MSG msg;
        for (int i = 0; i < 10 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    --g_log->depth;
}

// Messages retrieved for the window within a bounded number of rounds.
int PumpCounting(HWND hWnd, UINT message)
{
    // Returns how many such messages were fetched and dispatches everything. The limit of 100
    // turns a window that repaints without end into a wrong count instead of a hang.
    int seen = 0;
    MSG msg;
    for (int i = 0; i < 100 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.hwnd == hWnd && msg.message == message)
            ++seen;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return seen;
}

std::wstring ReadWholeFile(LPCWSTR path)
{
    // Shares write access because the log writer may still have the file open. A file that cannot
    // be opened gives an empty text, which fails the search that follows.
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::wstring();
    DWORD size = ::GetFileSize(h, nullptr);
    std::wstring text(size / sizeof(wchar_t), L'\0');
    DWORD got = 0;
    if (size)
        ::ReadFile(h, &text[0], size, &got, nullptr);
    ::CloseHandle(h);
    return text;
}

// Installs the pumping reporter for one test and puts the old handler back. The log pointer is set
// first, because the reporter uses it unchecked.
class ReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &m_log;
        m_old = CDispatchError::SetHandler(PumpingReporter);
    }
    void TearDown() override { CDispatchError::SetHandler(m_old); }
    ReportLog m_log;
    CDispatchError::Handler m_old = nullptr;
};

TEST_F(ReporterTest, PaintThatThrowsIsReportedOnceLoggedAndDoesNotPaintAgain)
{
    // Throws before it calls BeginPaint, so the handler itself never validates the window. Windows
    // would go on sending WM_PAINT for as long as an invalid area remained.
    struct CBadPaint : CWnd {
        int paints = 0;
        void OnPaint() override
        {
            ++paints;
            throw std::runtime_error("the paint handler failed");
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"bad paint", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr));
    wnd.Invalidate(FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(0, PumpCounting(wnd.m_hWnd, WM_PAINT));  // the failed paint left nothing to paint
    EXPECT_EQ(1, m_log.count);
    EXPECT_EQ(1, m_log.maxDepth);
    EXPECT_EQ(1, wnd.paints);
    RECT update;
    // Nothing is left to update, so the dispatch validated the window after the failure.
    EXPECT_FALSE(::GetUpdateRect(wnd.m_hWnd, &update, FALSE));
    ASSERT_EQ(1u, m_log.texts.size());
    EXPECT_NE(std::wstring::npos, m_log.texts[0].find(L"the paint handler failed"));

    // The guard holds only while a report is open: the next failure is reported again.
    wnd.Invalidate(FALSE);
    // A second failure after the first report has closed: both counts go from 1 to 2.
    wnd.UpdateWindow();
    EXPECT_EQ(2, m_log.count);
    EXPECT_EQ(2, wnd.paints);

    // The log writer's default level writes the report.
    CLogWriter* writer = CLogWriter::GetInstance();
    // If the writer's level were above that of the report, nothing would be written and the file
    // check below would fail for another reason.
    ASSERT_LE(writer->GetLevel(), CDispatchError::kLogLevel);
    EXPECT_NE(std::wstring::npos, ReadWholeFile(writer->GetFilePath()).find(L"the paint handler failed"));
    wnd.DestroyWindow();
}

TEST_F(ReporterTest, TimerThatKeepsFailingIsNotReportedAgainWhileItsReportIsOpen)
{
    struct CBadTimer : CWnd {
        int ticks = 0;
        void OnTimer(UINT_PTR) override
        {
            ++ticks;
            throw std::runtime_error("tick");
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"bad timer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Three ticks queued at once: the first fails, the box's loop dispatches the other two.
    for (int i = 0; i < 3; ++i)
        wnd.PostMessage(WM_TIMER, 5, 0);
    // The first tick is fetched here and its report opens. The loop inside the reporter then
    // dispatches the other two, which fail while depth is 1. That makes three ticks but one
    // report.
    PumpCounting(wnd.m_hWnd, WM_TIMER);
    EXPECT_EQ(3, wnd.ticks);
    EXPECT_EQ(1, m_log.count);
    EXPECT_EQ(1, m_log.maxDepth);
    wnd.DestroyWindow();
}

TEST(Dispatch, OnlyTheProgramsOwnMessageNumbersReachTheCatchAll)
{
    // Claims whatever it is given and answers 7, so a system message that got through would be
    // recorded and lose its normal effect.
    struct CRecorder : CWnd {
        std::vector<UINT> seen;
        BOOL OnAppMessage(UINT message, WPARAM, LPARAM, LRESULT* pResult) override
        {
            seen.push_back(message);
            *pResult = 7;
            return TRUE;
        }
    } wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Registered numbers are assigned at run time, so the value cannot be a constant in the
    // expected list.
    const UINT registered = ::RegisterWindowMessageW(L"VxDispatchTestMessage");
    wnd.SetWindowText(L"bus 12");  // a system message the catch-all must not swallow
    EXPECT_EQ(7, wnd.SendMessage(WM_USER + 4));
    EXPECT_EQ(7, wnd.SendMessage(WM_APP + 2));
    EXPECT_EQ(7, wnd.SendMessage(registered));
    // An exact match also proves that the messages of creation and SetWindowText were kept out.
    EXPECT_EQ((std::vector<UINT>{WM_USER + 4, WM_APP + 2, registered}), wnd.seen);
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(CString(L"bus 12"), text);
    wnd.DestroyWindow();
}

TEST(Dispatch, TypedHandlersReceiveTheirArguments)
{
    struct CTyped : CWnd {
        WINDOWPOS pos = {};
        int sizes = 0;
        std::vector<std::pair<UINT, HWND>> activations;
        BOOL minimized = FALSE;
        HWND captureTaker = nullptr;
        int cancelModes = 0;
        UINT ncHit = 0;
        CPoint ncPoint;
        std::vector<BOOL> enables;
        void OnWindowPosChanged(WINDOWPOS* p) override
        {
            // Copied, because the structure belongs to the sender and is valid only during the
            // message.
            pos = *p;
            CWnd::OnWindowPosChanged(p);  // the default goes on to WM_SIZE
        }
        void OnSize(UINT, int, int) override { ++sizes; }
        UINT OnGetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
        void OnActivate(UINT state, CWnd* pOther, BOOL min) override
        {
            // The handle is stored instead of the wrapper pointer, since a wrapper for a foreign
            // window may be temporary.
            activations.emplace_back(state, pOther ? pOther->m_hWnd : nullptr);
            // Stays set once it has been seen, because the default handling may cause a further
            // activation that is not minimized.
            minimized = minimized || min;
            CWnd::OnActivate(state, pOther, min);
        }
        void OnCaptureChanged(CWnd* pWnd) override { captureTaker = pWnd ? pWnd->m_hWnd : nullptr; }
        void OnCancelMode() override
        {
            ++cancelModes;
            CWnd::OnCancelMode();
        }
        void OnNcLButtonDown(UINT hit, CPoint point) override
        {
            ncHit = hit;  // no default: a caption hit would start a move loop
            ncPoint = point;
        }
        void OnEnable(BOOL enable) override
        {
            enables.push_back(enable);
            CWnd::OnEnable(enable);
        }
        HDC printedTo = nullptr;
        UINT printFlags = 0;
        void OnPrintClient(CDC* pDC, UINT flags) override
        {
            printedTo = pDC->m_hDC;
            printFlags = flags;
        }
    } wnd;
    CWnd other;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"typed", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"other", WS_POPUP | WS_VISIBLE, 100, 0, 50, 50, nullptr, nullptr));

    // Creation has already sent size messages; only those from the move below should count.
    wnd.sizes = 0;
    wnd.SetWindowPos(nullptr, 40, 50, 120, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(40, wnd.pos.x);
    EXPECT_EQ(50, wnd.pos.y);
    EXPECT_EQ(120, wnd.pos.cx);
    EXPECT_EQ(80, wnd.pos.cy);
    EXPECT_GE(wnd.sizes, 1);

    EXPECT_EQ(static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS), wnd.SendMessage(WM_GETDLGCODE));

    ::SetActiveWindow(wnd.m_hWnd);
    // Drops the activations from creation and from the call above, so the last entry belongs to
    // the switch to the other window.
    wnd.activations.clear();
    ::SetActiveWindow(other.m_hWnd);
    ASSERT_FALSE(wnd.activations.empty());
    EXPECT_EQ(static_cast<UINT>(WA_INACTIVE), wnd.activations.back().first);
    EXPECT_EQ(other.m_hWnd, wnd.activations.back().second);
    // The index at which the next activation will be stored.
    const size_t sent = wnd.activations.size();
    wnd.minimized = FALSE;
    // The low word is the state and a nonzero high word means minimized, so both halves must be
    // unpacked separately.
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), reinterpret_cast<LPARAM>(other.m_hWnd));
    ASSERT_GT(wnd.activations.size(), sent);  // the default may activate the window after it
    EXPECT_EQ(static_cast<UINT>(WA_CLICKACTIVE), wnd.activations[sent].first);
    EXPECT_EQ(other.m_hWnd, wnd.activations[sent].second);
    EXPECT_TRUE(wnd.minimized);

    wnd.SetCapture();
    // Taking the capture away tells the window that loses it which window now has it.
    other.SetCapture();
    EXPECT_EQ(other.m_hWnd, wnd.captureTaker);
    ::ReleaseCapture();

    wnd.SendMessage(WM_CANCELMODE);
    EXPECT_EQ(1, wnd.cancelModes);

    // The negative coordinate checks the sign: read as an unsigned 16-bit value, -3 would arrive
    // as 65533.
    wnd.SendMessage(WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(45, -3));
    EXPECT_EQ(static_cast<UINT>(HTBORDER), wnd.ncHit);
    EXPECT_EQ(CPoint(45, -3), wnd.ncPoint);

    wnd.EnableWindow(FALSE);
    wnd.EnableWindow(TRUE);
    EXPECT_EQ((std::vector<BOOL>{FALSE, TRUE}), wnd.enables);
    EXPECT_TRUE(wnd.IsWindowEnabled());

    HDC memory = ::CreateCompatibleDC(nullptr);
    wnd.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(memory, wnd.printedTo);
    EXPECT_EQ(static_cast<UINT>(PRF_CLIENT | PRF_ERASEBKGND), wnd.printFlags);
    ::DeleteDC(memory);
    other.DestroyWindow();
    wnd.DestroyWindow();
}

// An owner-drawn button sets its style in PreSubclassWindow, whether it is created or subclassed.
struct COwnerDrawnButton : CButton {
    // Optional: a button without a log skips the recording, as the subclassed one below does.
    std::vector<std::string>* events = nullptr;
    int pre = 0;
    HWND attachedAtPre = nullptr;
    int draws = 0;
    void PreSubclassWindow() override
    {
        ++pre;
        // Stays null if the handle is not yet mapped to this object, so the test can tell that the
        // hook runs after attaching.
        attachedAtPre = FromHandlePermanent(m_hWnd) == this ? m_hWnd : nullptr;
        if (events)
            events->push_back("pre");
        // The button type is a number inside the masked bits, not a single flag, so the old type
        // is cleared before the new one is set.
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
        CButton::PreSubclassWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (events && message == WM_NCCREATE)
            events->push_back("nccreate");
        return CButton::WindowProc(message, w, l);
    }
    void DrawItem(LPDRAWITEMSTRUCT p) override
    {
        ++draws;
        ::FillRect(p->hDC, &p->rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
};

TEST(Dispatch, PreSubclassWindowRunsOnceBeforeTheFirstMessageOrOnSubclassing)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));

    std::vector<std::string> events;
    COwnerDrawnButton created;
    // Set before Create, because the hook and the first messages run inside that call.
    created.events = &events;
    ASSERT_TRUE(created.Create(L"a", WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 60, 30), &parent, 11));
    EXPECT_EQ(1, created.pre);
    EXPECT_EQ(created.m_hWnd, created.attachedAtPre);
    ASSERT_GE(events.size(), 2u);
    // The hook comes before WM_NCCREATE, so the control never handles a message with its old
    // style.
    EXPECT_EQ("pre", events[0]);
    EXPECT_EQ("nccreate", events[1]);

    // Made by Windows alone, so the hook has no object to run on until SubclassWindow attaches
    // one.
    HWND plain = ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 70, 5, 55, 25,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(12), nullptr, nullptr);
    COwnerDrawnButton subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(plain));
    EXPECT_EQ(1, subclassed.pre);
    EXPECT_EQ(plain, subclassed.attachedAtPre);

    // Both ways of attaching must lead to the same style and to DrawItem being called.
    for (COwnerDrawnButton* p : {&created, &subclassed}) {
        EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), p->GetStyle() & BS_TYPEMASK);
        p->RedrawWindow();
        EXPECT_GT(p->draws, 0);  // reflected from the parent now that the style is set
    }
    parent.DestroyWindow();
}

}  // namespace
