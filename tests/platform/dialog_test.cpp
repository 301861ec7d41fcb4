// Dialogs from templates run modally on the layer: creation order, reflection, the
// pre-translation walk, the owner that is disabled, and exceptions stopped at the dispatch boundary.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "cbutton.h"
#include "ccombobox.h"
#include "cdialog.h"
#include "cedit.h"
#include "clistctrl.h"
#include "vxcommctrl.h"
#include "cwinapp.h"
#include "dispatcherror.h"
#include "testres.h"

namespace {

// The tests use timer id 1 for themselves; this id must differ from it, or OnTimer could not tell
// the two apart.
const UINT_PTR kSafetyTimer = 99;

// Every test dialog ends by itself: a safety timer ends it with -2 should the test's own end fail.
class CTimedDialog : public CDialog {
public:
    explicit CTimedDialog(CWnd* pParent = nullptr, UINT templateId = IDD_PLAIN) : CDialog(templateId, pParent) {}
    BOOL OnInitDialog() override
    {
        // Started here so that a derived dialog gets it by calling this base method. One that
        // skips the call has no safety timer and must end by itself.
        SetTimer(kSafetyTimer, 10000);
        return CDialog::OnInitDialog();
    }
    // Splits the timers by id: the safety timer ends the dialog, and other ids go to OnTestTimer.
    // The result -2 is none of the values the tests expect, so a hang shows up as a failed
    // comparison after ten seconds.
    void OnTimer(UINT_PTR id) override
    {
        if (id == kSafetyTimer)
            EndDialog(-2);
        else
            OnTestTimer(id);
    }
    // The hook for a test's own timer. It does nothing by default, so a dialog that starts no
    // timer need not override it.
    virtual void OnTestTimer(UINT_PTR) {}
};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureCommonControls(); }
};

TEST_F(LayerTest, TemplateDialogGetsCreateBeforeInitDialog)
{
    // Logs the order of creation steps. The timer set in OnInitDialog ends the dialog with 42,
    // which can come back only if the modal loop dispatched the tick.
    struct CDlg : CTimedDialog {
        std::vector<std::string> events;
        int OnCreate(LPCREATESTRUCTW cs) override
        {
            events.push_back("create");
            return CTimedDialog::OnCreate(cs);
        }
        BOOL OnInitDialog() override
        {
            // The text differs when the handle is not yet mapped to this object, so one comparison
            // of the log checks both the order and the attachment.
            events.push_back(IsWindow() && FromHandlePermanent(m_hWnd) == this ? "init attached" : "init");
            SetTimer(1, 20);
            return CTimedDialog::OnInitDialog();
        }
        void OnTestTimer(UINT_PTR) override { EndDialog(42); }
    } dlg;
    EXPECT_EQ(42, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"create", "init attached"}), dlg.events);
    // The dialog object outlives its window, so the handle must be cleared when DoModal returns.
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST_F(LayerTest, DrawItemAndColumnClickReachTheChildByReflection)
{
    // Takes the WM_DRAWITEM that Windows sends to the parent and the layer hands back to the
    // control. It keeps the control id to show that the structure arrived intact.
    struct COwnerButton : CButton {
        int draws = 0;
        UINT ctlId = 0;
        void DrawItem(LPDRAWITEMSTRUCT p) override
        {
            ++draws;
            ctlId = p->CtlID;
            FillRect(p->hDC, &p->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    };
    struct CColumnList : CListCtrl {
        std::vector<int> clicks;
        // Returning TRUE marks the notification as handled, which keeps it from the dialog's
        // OnNotify. Other notifications go on to the base class.
        BOOL OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* pResult) override
        {
            // The message is tested first because l points to an NMHDR only for WM_NOTIFY.
            if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_COLUMNCLICK) {
                clicks.push_back(reinterpret_cast<NMLISTVIEW*>(l)->iSubItem);
                *pResult = 0;
                return TRUE;
            }
            return CListCtrl::OnChildNotify(message, w, l, pResult);
        }
    };
    struct CDlg : CTimedDialog {
        COwnerButton button;
        CColumnList list;
        // These two counters belong to the dialog and must stay at 0: a child that handles its own
        // message leaves nothing for the parent.
        int parentDraws = 0;
        int parentColumnClicks = 0;
        BOOL OnInitDialog() override
        {
            // The controls already exist, made from the template; subclassing ties them to the
            // member objects. Reflection can reach DrawItem and OnChildNotify only after this.
            button.SubclassDlgItem(IDC_OWNERBTN, this);
            list.SubclassDlgItem(IDC_LIST, this);
            list.InsertColumn(0, L"A", LVCFMT_LEFT, 80);
            list.InsertColumn(1, L"B", LVCFMT_LEFT, 80);
            SetTimer(1, 50);
            return CTimedDialog::OnInitDialog();
        }
        void OnDrawItem(int id, LPDRAWITEMSTRUCT p) override
        {
            ++parentDraws;
            CTimedDialog::OnDrawItem(id, p);
        }
        BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* pResult) override
        {
            if (reinterpret_cast<NMHDR*>(l)->code == LVN_COLUMNCLICK)
                ++parentColumnClicks;
            return CTimedDialog::OnNotify(w, l, pResult);
        }
        void OnTestTimer(UINT_PTR) override
        {
            // One run is enough. Should any step below run a message loop, a timer still alive
            // could start the click sequence again.
            KillTimer(1);
            // A real click on the second column's header item.
            HWND header = list.GetHeaderCtrl();
            RECT item = {};
            ::SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
            // The middle of header item 1. Both columns are 80 wide, so the item spans about 80 to
            // 160 and the click lands near x = 120.
            LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            ::SendMessageW(header, WM_MOUSEMOVE, 0, at);
            ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
            ::SendMessageW(header, WM_LBUTTONUP, 0, at);
            // Asks for a repaint while the dialog still exists, so the draw count does not depend
            // on a paint having come within the first 50 ms.
            button.RedrawWindow();
            EndDialog(IDOK);
        }
    } dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_GT(dlg.button.draws, 0);
    EXPECT_EQ(static_cast<UINT>(IDC_OWNERBTN), dlg.button.ctlId);
    EXPECT_EQ(0, dlg.parentDraws);
    // Subitem numbers start at 0, so one click on column B is recorded as a single 1.
    EXPECT_EQ(std::vector<int>{1}, dlg.list.clicks);
    EXPECT_EQ(0, dlg.parentColumnClicks);
}

TEST_F(LayerTest, ModelessDialogLivesUntilEndDialogAndSubclassedControlsKeepTheirProcedure)
{
    struct CUpperEdit : CEdit {
        // Changes the text on its way to the edit's own procedure, which still stores it.
        LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
        {
            if (message == WM_SETTEXT && l) {
                // A local copy is enough: WM_SETTEXT is handled before DefWindowProc returns, and
                // the edit control keeps its own copy of the text.
                CString text(reinterpret_cast<LPCWSTR>(l));
                text.MakeUpper();
                // Goes straight to the control's original procedure with the changed pointer.
                // Passing the message to CEdit::WindowProc would carry the old text on instead.
                return DefWindowProc(message, w, reinterpret_cast<LPARAM>(text.GetString()));
            }
            return CEdit::WindowProc(message, w, l);
        }
    };
    // Derives from CDialog directly, because a modeless dialog has no modal loop for the safety
    // timer to end.
    struct CDlg : CDialog {
        CUpperEdit edit;
        int inits = 0;
        int destroyed = 0;
        BOOL OnInitDialog() override
        {
            ++inits;
            edit.SubclassDlgItem(IDC_EDIT, this);
            return TRUE;
        }
        // Only counts. The object lives on the stack of the test, so this method must not delete
        // it.
        void PostNcDestroy() override { ++destroyed; }
    } dlg;
    ASSERT_TRUE(dlg.Create(IDD_PLAIN));
    // Create returns after OnInitDialog has run, so the edit is already subclassed and the text
    // can be set at once.
    EXPECT_EQ(1, dlg.inits);
    dlg.SetDlgItemText(IDC_EDIT, L"mdvr 7");
    CString text;
    dlg.GetDlgItemText(IDC_EDIT, text);
    EXPECT_EQ(CString(L"MDVR 7"), text);
    // The permanent map gives back the very member object, not a temporary wrapper for the same
    // handle.
    EXPECT_EQ(&dlg.edit, CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_EDIT)));
    // Kept aside because the object's own handle is cleared when the window goes, and the check
    // below needs the old value.
    HWND hWnd = dlg.m_hWnd;
    // Without a modal loop to leave, EndDialog destroys the window before it returns, so the
    // checks can follow directly.
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(1, dlg.destroyed);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    // The child window is destroyed with its parent, and its object is detached as well.
    EXPECT_EQ(nullptr, dlg.edit.m_hWnd);
}

TEST_F(LayerTest, ChildPreTranslateSeesKeysBeforeTheDialog)
{
    // Static because member functions of a local class cannot use the automatic variables of the
    // enclosing function. It is set again on each run to the current log.
    static std::vector<std::string>* s_log;
    std::vector<std::string> log;
    s_log = &log;
    struct CKeyEdit : CEdit {
        // Logs the key and lets the base class decide. As the edit does not claim the key, the
        // walk goes on to the dialog.
        BOOL PreTranslateMessage(MSG* pMsg) override
        {
            if (pMsg->message == WM_KEYDOWN)
                s_log->push_back("edit");
            return CEdit::PreTranslateMessage(pMsg);
        }
    };
    struct CDlg : CTimedDialog {
        CKeyEdit edit;
        BOOL OnInitDialog() override
        {
            edit.SubclassDlgItem(IDC_EDIT, this);
            // Posted, not sent: a sent message goes straight to the window procedure and is never
            // seen by the loop that runs PreTranslateMessage.
            edit.PostMessage(WM_KEYDOWN, 'A', 1);
            // Windows makes timer messages only when no posted message is waiting, so the key is
            // fetched before the tick that ends the dialog.
            SetTimer(1, 100);
            return CTimedDialog::OnInitDialog();
        }
        BOOL PreTranslateMessage(MSG* pMsg) override
        {
            if (pMsg->message == WM_KEYDOWN)
                s_log->push_back("dialog");
            return CTimedDialog::PreTranslateMessage(pMsg);
        }
        void OnTestTimer(UINT_PTR) override { EndDialog(IDOK); }
    } dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"edit", "dialog"}), log);
}

TEST_F(LayerTest, ChildThatHandlesTheKeyStopsTheWalk)
{
    static std::vector<std::string>* s_log;
    std::vector<std::string> log;
    s_log = &log;
    struct CEatingEdit : CEdit {
        // Claims each key press by returning TRUE and lets other messages pass. The walk must stop
        // here, before the dialog sees the key.
        BOOL PreTranslateMessage(MSG* pMsg) override { return pMsg->message == WM_KEYDOWN; }
    };
    struct CDlg : CTimedDialog {
        CEatingEdit edit;
        BOOL OnInitDialog() override
        {
            edit.SubclassDlgItem(IDC_EDIT, this);
            // Enter is the telling key, because a dialog normally turns it into OnOK. If the walk
            // did not stop, the log would hold "dialog" or "ok".
            edit.PostMessage(WM_KEYDOWN, VK_RETURN, 1);
            SetTimer(1, 100);
            return CTimedDialog::OnInitDialog();
        }
        BOOL PreTranslateMessage(MSG* pMsg) override
        {
            if (pMsg->message == WM_KEYDOWN)
                s_log->push_back("dialog");
            return CTimedDialog::PreTranslateMessage(pMsg);
        }
        // Logs without ending the dialog, so the result 5 can come only from the test timer.
        void OnOK() override { s_log->push_back("ok"); }
        void OnTestTimer(UINT_PTR) override { EndDialog(5); }
    } dlg;
    EXPECT_EQ(5, dlg.DoModal());
    EXPECT_TRUE(log.empty());
}

// Gives the owner tests a visible top-level frame, a child window inside it and an application
// object. The nested dialog records what it sees from inside the modal run, and the tests compare
// that with the frame's state before and after.
class OwnerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                     nullptr));
        // A parent that is not top-level: a dialog given this child must find its way up to the
        // frame.
        ASSERT_TRUE(m_child.Create(nullptr, L"", WS_VISIBLE, CRect(5, 5, 50, 50), &m_frame, 7));
    }
    void TearDown() override
    {
        // Cleared before the frame is destroyed, so the application object does not keep pointing
        // to a main window that is gone.
        m_app.m_pMainWnd = nullptr;
        m_frame.DestroyWindow();
    }
    struct CDlg : CTimedDialog {
        HWND frame = nullptr;
        // -1 means that OnInitDialog never ran. It equals neither TRUE nor FALSE, so a dialog that
        // failed to open cannot pass the check.
        int enabledDuring = -1;
        HWND ownerDuring = nullptr;
        explicit CDlg(CWnd* pParent) : CTimedDialog(pParent) {}
        BOOL OnInitDialog() override
        {
            // Read during initialisation, so the owner must be disabled before the dialog's
            // OnInitDialog runs, not just before the loop starts.
            enabledDuring = ::IsWindowEnabled(frame);
            ownerDuring = ::GetWindow(m_hWnd, GW_OWNER);
            SetTimer(1, 20);
            return CTimedDialog::OnInitDialog();
        }
        void OnTestTimer(UINT_PTR) override { EndDialog(IDOK); }
    };
    // Declared before the windows, so it is constructed before them and destroyed after them.
    CWinApp m_app{L"vxtest"};
    CWnd m_frame;
    CWnd m_child;
};

TEST_F(OwnerTest, ParentsTopLevelWindowIsDisabledExactlyWhileTheDialogRuns)
{
    CDlg dlg(&m_child);
    dlg.frame = m_frame.m_hWnd;
    ASSERT_TRUE(m_frame.IsWindowEnabled());
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(FALSE, dlg.enabledDuring);
    // The dialog was given the child as parent, but its owner is the top-level window above that
    // child.
    EXPECT_EQ(m_frame.m_hWnd, dlg.ownerDuring);
    EXPECT_TRUE(m_frame.IsWindowEnabled());
}

TEST_F(OwnerTest, WithoutParentTheThreadsMainWindowIsTheOwner)
{
    // With a null parent this is the one source for an owner; the fixture leaves it unset for the
    // other tests.
    m_app.m_pMainWnd = &m_frame;
    CDlg dlg(nullptr);
    dlg.frame = m_frame.m_hWnd;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(FALSE, dlg.enabledDuring);
    EXPECT_EQ(m_frame.m_hWnd, dlg.ownerDuring);
    EXPECT_TRUE(m_frame.IsWindowEnabled());
}

TEST_F(OwnerTest, AnOwnerDisabledBeforeStaysDisabled)
{
    // Disabled by the test itself. The dialog may enable on leaving only an owner that it found
    // enabled, so the frame must still be disabled at the end.
    m_frame.EnableWindow(FALSE);
    CDlg dlg(&m_child);
    dlg.frame = m_frame.m_hWnd;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(m_frame.IsWindowEnabled());
}

TEST_F(OwnerTest, ADialogOpenedFromAModalDialogGoesOverItAndDisablesIt)
{
    // Each level opens the next from its timer and records what the one below looked like.
    struct CLevel : CTimedDialog {
        // The next dialog to open from this one's timer, or null for the innermost, which simply
        // ends.
        CLevel* inner = nullptr;
        HWND opener = nullptr;
        HWND ownerDuring = nullptr;
        int openerEnabledDuring = -1;
        int innerResult = 0;
        int enabledAfterInner = -1;
        explicit CLevel(CWnd* pParent) : CTimedDialog(pParent) {}
        BOOL OnInitDialog() override
        {
            ownerDuring = ::GetWindow(m_hWnd, GW_OWNER);
            // The outermost of the three-deep chain has no opener, so its value stays at -1.
            if (opener)
                openerEnabledDuring = ::IsWindowEnabled(opener);
            SetTimer(1, 20);
            return CTimedDialog::OnInitDialog();
        }
        void OnTestTimer(UINT_PTR) override
        {
            // Stopped before the nested DoModal, whose loop dispatches messages for the whole
            // thread. A second tick here would enter this handler again while the inner dialog is
            // open.
            KillTimer(1);
            if (inner) {
                // Must be set before DoModal, because the inner dialog reads it in OnInitDialog.
                inner->opener = m_hWnd;
                innerResult = static_cast<int>(inner->DoModal());
                // Read as soon as the inner dialog has ended, while this one is still open, so it
                // shows whether the owner was enabled again in time.
                enabledAfterInner = IsWindowEnabled();
            }
            EndDialog(IDOK);
        }
    };
    m_app.m_pMainWnd = &m_frame;
    // Whichever parent the inner dialog is given, even the main window itself, its owner must be
    // the dialog that is running now.
    struct {
        const char* name;
        CWnd* innerParent;
    } cases[] = {{"no parent", nullptr}, {"the main window as parent", &m_frame}, {"a child of it", &m_child}};
    for (const auto& c : cases) {
        // New objects for each case, so no recorded value carries over from the one before.
        CLevel outer(nullptr), inner(c.innerParent);
        outer.inner = &inner;
        outer.opener = m_frame.m_hWnd;
        ASSERT_EQ(IDOK, outer.DoModal()) << c.name;
        EXPECT_EQ(m_frame.m_hWnd, outer.ownerDuring) << c.name;
        EXPECT_EQ(IDOK, outer.innerResult) << c.name;
        // Shows that the inner dialog was really started. Otherwise two null handles would compare
        // equal in the next check.
        EXPECT_NE(nullptr, inner.opener) << c.name;
        EXPECT_EQ(inner.opener, inner.ownerDuring) << c.name;
        EXPECT_EQ(FALSE, inner.openerEnabledDuring) << c.name << ": the dialog below takes no second click";
        EXPECT_EQ(TRUE, outer.enabledAfterInner) << c.name;
        EXPECT_TRUE(m_frame.IsWindowEnabled()) << c.name;
    }

    // Three deep: the third goes over the second, not the first.
    CLevel first(nullptr), second(nullptr), third(nullptr);
    // The parents are all null, so each level must find the dialog below it from the running
    // state.
    first.inner = &second;
    second.inner = &third;
    ASSERT_EQ(IDOK, first.DoModal());
    EXPECT_NE(nullptr, third.opener);
    EXPECT_EQ(third.opener, third.ownerDuring);   // the second
    EXPECT_NE(second.opener, third.ownerDuring);  // not the first
    EXPECT_EQ(FALSE, third.openerEnabledDuring);
    EXPECT_EQ(TRUE, second.enabledAfterInner);
    EXPECT_EQ(TRUE, first.enabledAfterInner);
    EXPECT_TRUE(m_frame.IsWindowEnabled());
}

// The handler is a plain function without a context argument, so the running test's list is
// reached through this pointer.
std::vector<std::wstring>* g_reports = nullptr;
void RecordReport(LPCWSTR text) { g_reports->push_back(text); }

// Replaces the error handler with one that records the text, so a failing handler shows no box and
// the tests can read the report.
class ExceptionTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        // Set before the handler is installed, because RecordReport uses the pointer without
        // checking it.
        g_reports = &m_reports;
        m_old = CDispatchError::SetHandler(RecordReport);
    }
    void TearDown() override { CDispatchError::SetHandler(m_old); }
    std::vector<std::wstring> m_reports;
    CDispatchError::Handler m_old = nullptr;
};

TEST_F(ExceptionTest, HandlerThatThrowsIsReportedAndTheDialogGoesOn)
{
    struct CDlg : CTimedDialog {
        int ticks = 0;
        BOOL OnInitDialog() override
        {
            SetTimer(1, 10);
            return CTimedDialog::OnInitDialog();
        }
        void OnTestTimer(UINT_PTR) override
        {
            // Fails on the first tick only. Reaching tick 4 proves that neither the timer nor the
            // modal loop was lost to the exception.
            if (++ticks == 1)
                throw std::runtime_error("boom in a handler");
            if (ticks == 4)
                EndDialog(7);
        }
    } dlg;
    EXPECT_EQ(7, dlg.DoModal());
    EXPECT_EQ(4, dlg.ticks);
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(1u, m_reports.size());
    EXPECT_NE(std::wstring::npos, m_reports[0].find(L"boom in a handler"));
}

TEST_F(ExceptionTest, ThrowingOnCreateFailsTheCreation)
{
    // An exception in OnCreate must count as a refusal: CreateEx returns FALSE, no handle is left
    // in the object, and the reason is reported once.
    struct CBad : CWnd {
        int OnCreate(LPCREATESTRUCTW) override { throw std::logic_error("no window today"); }
    } wnd;
    EXPECT_FALSE(wnd.CreateEx(0, nullptr, L"bad", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    ASSERT_EQ(1u, m_reports.size());
    EXPECT_NE(std::wstring::npos, m_reports[0].find(L"no window today"));
}

TEST_F(LayerTest, ForeignHandlesGetTemporaryWrappersAndObjectsDetachOnDestroy)
{
    HWND foreign = ::CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, foreign);
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(nullptr, temp);
    EXPECT_EQ(foreign, temp->m_hWnd);
    // A handle that no object has claimed gets only a temporary wrapper, which the permanent
    // lookup does not return.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(foreign));
    // The pointer in temp must not be used after this call.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(foreign));  // a wrapper never destroys its window

    struct CCounting : CWnd {
        int posts = 0;
        void PostNcDestroy() override { ++posts; }
    } wnd;
    // Attaches a lasting object to the window, so the permanent lookup finds it from here on.
    ASSERT_TRUE(wnd.SubclassWindow(foreign));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(foreign));
    ::DestroyWindow(foreign);
    // The window was destroyed through the plain Windows call, not through the object; the
    // subclassed procedure still saw it go and detached the object.
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(1, wnd.posts);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(foreign));
}

// Runs the thread's messages through the pre-translation walk, as a loop of the layer does.
void PumpThroughWalk()
{
    MSG msg;
    // Stops when the queue is empty, and after 100 messages in any case, so a window that keeps
    // producing messages cannot hang the test.
    for (int i = 0; i < 100 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A message claimed by the walk is neither translated nor dispatched.
        if (CWnd::WalkPreTranslateTree(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TEST_F(LayerTest, PanelIgnoresEnterAndEscapeWhileATopLevelModelessDialogEndsOnEscape)
{
    // Used both as a panel inside a frame and as a top-level dialog, so the same class shows both
    // answers to Escape.
    struct CPanel : CDialog {
        int destroyed = 0;
        void PostNcDestroy() override { ++destroyed; }
    };
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CPanel panel;
    ASSERT_TRUE(panel.Create(IDD_PANEL, &frame));
    EXPECT_TRUE(panel.IsPanel());
    HWND edit = ::GetDlgItem(panel.m_hWnd, IDC_EDIT);
    ::SetFocus(edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    // Both keys go through the walk while the focus is inside the panel. Ending the panel here
    // would leave a hole in the window that holds it.
    PumpThroughWalk();
    EXPECT_TRUE(::IsWindow(panel.m_hWnd));
    EXPECT_EQ(0, panel.destroyed);

    CPanel top;
    // Made without a parent from the plain template, so Escape ends it and PostNcDestroy is
    // counted once.
    ASSERT_TRUE(top.Create(IDD_PLAIN));
    EXPECT_FALSE(top.IsPanel());
    HWND topEdit = ::GetDlgItem(top.m_hWnd, IDC_EDIT);
    ::PostMessageW(topEdit, WM_KEYDOWN, VK_ESCAPE, 1);
    PumpThroughWalk();
    EXPECT_EQ(1, top.destroyed);
    frame.DestroyWindow();
    EXPECT_EQ(1, panel.destroyed);  // the panel goes with the window that holds it
}

struct ControlClass {
    int id;
    const wchar_t* className;
};
// The ids must match those in the IDD_ALLCONTROLS template, and the order decides which class name
// is compared with which result.
const ControlClass kTemplateControls[] = {
    {1100, L"SysDateTimePick32"}, {1101, L"SysIPAddress32"},  {1102, L"SysListView32"},
    {1103, L"SysTreeView32"},     {1104, L"SysTabControl32"}, {1105, L"msctls_progress32"},
    {1106, L"msctls_trackbar32"}, {1107, L"msctls_updown32"}, {1108, L"msctls_hotkey32"},
    {1109, L"SysMonthCal32"},     {1110, L"ComboBoxEx32"},    {1111, L"msctls_statusbar32"},
};

TEST_F(LayerTest, TemplateWithEveryCommonControlClassLoads)
{
    struct CDlg : CTimedDialog {
        CDlg() : CTimedDialog(nullptr, IDD_ALLCONTROLS) {}
        std::vector<std::wstring> classes;
        BOOL OnInitDialog() override
        {
            for (const ControlClass& c : kTemplateControls) {
                // Cleared for each control, so a missing one adds an empty name and later entries
                // keep their index.
                wchar_t name[64] = {};
                HWND item = ::GetDlgItem(m_hWnd, c.id);
                if (item)
                    ::GetClassNameW(item, name, 64);
                classes.push_back(name);
            }
            // Ends the dialog during its initialisation. The base method is not called, so no
            // safety timer is started.
            EndDialog(IDOK);
            return TRUE;
        }
    } dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    // The loop below uses one index for both lists, so their lengths must agree first.
    ASSERT_EQ(sizeof(kTemplateControls) / sizeof(kTemplateControls[0]), dlg.classes.size());
    for (size_t i = 0; i < dlg.classes.size(); ++i)
        EXPECT_EQ(0, lstrcmpiW(kTemplateControls[i].className, dlg.classes[i].c_str())) << i;
}

TEST(Manifest, TestProgramBindsCommonControlsSix)
{
    HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(nullptr, res);
    const char* text = static_cast<const char*>(::LockResource(::LoadResource(nullptr, res)));
    // Built with an explicit size, because resource data need not end in a zero.
    std::string manifest(text, ::SizeofResource(nullptr, res));
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls"));
    EXPECT_NE(std::string::npos, manifest.find("version=\"6.0.0.0\""));
    // The process's activation context redirects comctl32 to the version 6 assembly.
    ACTCTX_SECTION_KEYED_DATA data = {};
    // The call checks this size field, so it must be set beforehand.
    data.cbSize = sizeof(data);
    EXPECT_TRUE(
        ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &data));
}

TEST_F(LayerTest, OwnerDrawnTemplateControlsAreMeasuredAgainAfterSubclassing)
{
    // The heights here and in the combo are unusual on purpose: 37, 23 and 29 are unlikely to
    // match a default, so a measurement that was not asked for shows up.
    struct CTallList : CListCtrl {
        int measures = 0;
        void MeasureItem(LPMEASUREITEMSTRUCT p) override
        {
            ++measures;
            p->itemHeight = 37;
        }
    };
    struct CTallCombo : CComboBox {
        int measures = 0;
        void MeasureItem(LPMEASUREITEMSTRUCT p) override
        {
            ++measures;
            // An item id of -1 asks about the selection field; other ids ask about the rows of the
            // list.
            p->itemHeight = p->itemID == static_cast<UINT>(-1) ? 23 : 29;
        }
    };
    struct CDlg : CTimedDialog {
        CDlg() : CTimedDialog(nullptr, IDD_OWNERDRAW) {}
        CTallList list;
        CTallCombo combo;
        int parentMeasures = 0;
        int parentMeasuresAtInit = 0;
        int rowHeight = 0;
        int fieldHeight = 0;
        int itemHeight = 0;
        // Counts the questions that reach the dialog itself. Once the controls are subclassed they
        // answer first, and this count must stand still.
        void OnMeasureItem(int id, LPMEASUREITEMSTRUCT p) override
        {
            ++parentMeasures;
            CTimedDialog::OnMeasureItem(id, p);
        }
        BOOL OnInitDialog() override
        {
            // Taken before subclassing. The controls asked for their sizes while the template was
            // being created, when no object was attached to answer.
            parentMeasuresAtInit = parentMeasures;
            list.SubclassDlgItem(IDC_LIST, this);
            combo.SubclassDlgItem(IDC_COMBO, this);
            list.InsertColumn(0, L"A", LVCFMT_LEFT, 150);
            list.InsertItem(0, L"bus 1");
            list.InsertItem(1, L"bus 2");
            combo.AddString(L"1 x 1");
            // Subclassing alone does not repeat the earlier question; this makes the control ask
            // again, now that its object can answer.
            list.RemeasureItems();
            combo.RemeasureItems();
            RECT first = {}, second = {};
            list.GetItemRect(0, &first, LVIR_BOUNDS);
            list.GetItemRect(1, &second, LVIR_BOUNDS);
            // The distance between the tops of two neighbouring rows is the row height, which is
            // why two items are inserted.
            rowHeight = second.top - first.top;
            fieldHeight = static_cast<int>(combo.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
            itemHeight = static_cast<int>(combo.SendMessage(CB_GETITEMHEIGHT, 0));
            EndDialog(IDOK);
            return TRUE;
        }
    } dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_GE(dlg.parentMeasuresAtInit, 1);                   // the template's first questions reached the dialog
    EXPECT_EQ(dlg.parentMeasuresAtInit, dlg.parentMeasures);  // later ones go to the controls
    EXPECT_GE(dlg.list.measures, 1);
    // One question for the selection field and one for the rows.
    EXPECT_EQ(2, dlg.combo.measures);
    EXPECT_EQ(37, dlg.rowHeight);
    // Wine reports the selection field with its 2-pixel frame; Windows reports the height set.
    EXPECT_NEAR(23, dlg.fieldHeight, 2);
    EXPECT_EQ(29, dlg.itemHeight);
}

// A DLL with a dialog of its own (windll.cpp): once DllMain has named its module, its copy of the
// layer loads the template from the DLL and makes the dialog under the DLL's own manifest.
TEST_F(LayerTest, DllFindsItsOwnDialogTemplateAndManifest)
{
    HMODULE dll = ::LoadLibraryW(L"vxtest_windll.dll");
    ASSERT_NE(nullptr, dll);
    typedef int(WINAPI * RunDialog)(wchar_t*, int, int*);
    typedef HINSTANCE(WINAPI * ResourceHandle)();
    auto run = reinterpret_cast<RunDialog>(reinterpret_cast<void*>(::GetProcAddress(dll, "VxTestRunDllDialog")));
    auto handle = reinterpret_cast<ResourceHandle>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "VxTestDllResourceHandle")));
    ASSERT_NE(nullptr, run);
    ASSERT_NE(nullptr, handle);
    // The DLL has its own copy of the layer, which must look for resources in the DLL and not in
    // the program that loaded it.
    EXPECT_EQ(static_cast<HINSTANCE>(dll), handle());
    wchar_t caption[64] = {};
    int ownManifest = 0;
    EXPECT_EQ(1, run(caption, 64, &ownManifest));
    EXPECT_STREQ(L"From the DLL", caption);
    EXPECT_NE(nullptr, ::FindResourceW(dll, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24)));
    EXPECT_TRUE(ownManifest);  // the DLL's windows are made under its own manifest
    ::FreeLibrary(dll);
}

}  // namespace
