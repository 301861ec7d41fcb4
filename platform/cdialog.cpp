#include "cdialog.h"
#include "createhook.h"
#include "cwinapp.h"
#include "cwinthread.h"
#include "dispatcherror.h"
#include "moduleactivation.h"
#include "vxcommctrl.h"

namespace {
// The thread's dialogs whose modal loops run, innermost last (deeper ones are not kept). Plain
// values: a thread-local object with a destructor would be destroyed at the thread's end by code of a
// module that may have been unloaded by then.
const int kKeptModals = 32;
thread_local HWND t_modalWindows[kKeptModals];
thread_local int t_modalDepth = 0;

class CModalDepth {
public:
    explicit CModalDepth(HWND hWnd)
    {
        if (t_modalDepth < kKeptModals)
            t_modalWindows[t_modalDepth] = hWnd;
        ++t_modalDepth;
    }
    ~CModalDepth() { --t_modalDepth; }
    bool IsOutermost() const { return t_modalDepth == 1 && !CWinThread::IsInRun(); }
};
}  // namespace

CDialog::CDialog() : CDialog(0, nullptr) {}

CDialog::CDialog(UINT templateId, CWnd* pParent)
    : m_nIDTemplate(templateId), m_pParentWnd(pParent), m_bModal(false), m_bEndModal(false), m_nModalResult(-1)
{
}

// Every message reaches the object through the subclassed window procedure; the system's dialog
// procedure only supplies the dialog manager's defaults.
INT_PTR CALLBACK CDialog::DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

const DLGTEMPLATE* CDialog::LoadTemplate() const
{
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC res = ::FindResourceW(instance, MAKEINTRESOURCEW(m_nIDTemplate), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!res)
        return nullptr;
    HGLOBAL data = ::LoadResource(instance, res);
    return data ? static_cast<const DLGTEMPLATE*>(::LockResource(data)) : nullptr;
}

namespace {
// The window owns hPopup directly or through owners of its owners.
bool IsOwnedBy(HWND hPopup, HWND hOwner)
{
    for (HWND h = ::GetWindow(hPopup, GW_OWNER); h; h = ::GetWindow(h, GW_OWNER)) {
        if (h == hOwner)
            return true;
    }
    return false;
}

bool CanOwnFor(HWND hPopup, HWND hOwner)
{
    return hPopup && hPopup != hOwner && ::IsWindowVisible(hPopup) && IsOwnedBy(hPopup, hOwner) &&
           ::GetWindowThreadProcessId(hPopup, nullptr) == ::GetCurrentThreadId();
}

// The innermost of the thread's running modal dialogs that hOwner owns, if any.
HWND InnermostModalOver(HWND hOwner)
{
    for (int i = (t_modalDepth < kKeptModals ? t_modalDepth : kKeptModals) - 1; i >= 0; --i) {
        if (::IsWindow(t_modalWindows[i]) && CanOwnFor(t_modalWindows[i], hOwner))
            return t_modalWindows[i];
    }
    return nullptr;
}

// A disabled owner has a modal window of its own running over it: the new dialog belongs over that
// one, or that window would stay usable, and a second click would open a second dialog (or a
// command meant for the box would reach a dialog whose loop is not the one running). Our own modal
// loops are known; activation alone can point elsewhere, as X's focus events reach Wine late on a
// loaded display. Other modal windows (the system's) are found as the popup last active under the
// owner, else the thread's active window. Nested modal windows are followed down to the one that
// runs.
HWND ActivePopupOver(HWND hOwner)
{
    if (::GetWindowThreadProcessId(hOwner, nullptr) != ::GetCurrentThreadId())
        return hOwner;
    for (int depth = 0; depth < 16 && !::IsWindowEnabled(hOwner); ++depth) {
        HWND hPopup = InnermostModalOver(hOwner);
        if (!hPopup)
            hPopup = ::GetLastActivePopup(hOwner);
        if (!CanOwnFor(hPopup, hOwner)) {
            hPopup = ::GetActiveWindow();
            if (!CanOwnFor(hPopup, hOwner))
                break;
        }
        hOwner = hPopup;
    }
    return hOwner;
}
}  // namespace

HWND CDialog::FindModalOwner() const
{
    HWND hOwner = nullptr;
    if (m_pParentWnd && m_pParentWnd->m_hWnd) {
        hOwner = ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    } else if (CWnd* pMain = AfxGetMainWnd()) {
        if (pMain != this)
            hOwner = pMain->m_hWnd;
    }
    return hOwner ? ActivePopupOver(hOwner) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    const DLGTEMPLATE* pTemplate = LoadTemplate();
    if (!pTemplate || m_hWnd)
        return -1;

    EnsureCommonControls();
    // EnableWindow and SetActiveWindow send messages to the owner's thread and wait for them, and
    // an owner of another thread would join the two threads' input, turning focus and activation
    // changes into such waits too. That thread may be blocked (the main thread while the login
    // thread runs its dialogs), so an owner of another thread is left out altogether.
    HWND hOwner = FindModalOwner();
    if (hOwner && ::GetWindowThreadProcessId(hOwner, nullptr) != ::GetCurrentThreadId())
        hOwner = nullptr;
    bool disabledOwner = false;
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        disabledOwner = true;
    }

    m_bModal = true;
    m_bEndModal = false;
    m_nModalResult = -1;
    HWND hWnd = nullptr;
    {
        CModuleActivation activation;
        CCreateHook::Begin(this);
        hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), pTemplate, hOwner, DialogProc, 0);
        CCreateHook::End();
    }

    if (hWnd && ::IsWindow(hWnd) && !m_bEndModal) {
        ::ShowWindow(hWnd, SW_SHOWNORMAL);
        CWinThread* pThread = CWinThread::GetCurrent();
        // Temporary wrappers are freed only by the outermost loop: a handler that opened a
        // nested dialog may still hold some.
        CModalDepth depth(hWnd);
        MSG msg;
        while (!m_bEndModal && ::IsWindow(hWnd)) {
            if (depth.IsOutermost() && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                CWnd::DeleteTempMap();
            if (!::GetMessageW(&msg, nullptr, 0, 0)) {
                // The thread is asked to end: leave the loop and let the outer loop see it too.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            BOOL handled = FALSE;
            try {
                handled = pThread ? pThread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(&msg);
            } catch (...) {
                CDispatchError::ReportCurrent(L"PreTranslateMessage");
            }
            if (!handled) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }

    // The owner comes back before the dialog goes, so activation returns to it.
    if (disabledOwner)
        ::EnableWindow(hOwner, TRUE);
    if (hWnd && ::IsWindow(hWnd)) {
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        if (hOwner && ::GetActiveWindow() == hWnd)
            ::SetActiveWindow(hOwner);
        ::DestroyWindow(hWnd);
    }
    m_bModal = false;
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* pParent)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = templateId;
    m_pParentWnd = pParent;
    const DLGTEMPLATE* pTemplate = LoadTemplate();
    if (!pTemplate)
        return FALSE;
    EnsureCommonControls();
    m_bModal = false;
    CModuleActivation activation;
    CCreateHook::Begin(this);
    HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), pTemplate, pParent ? pParent->m_hWnd : nullptr,
                                             DialogProc, 0);
    CCreateHook::End();
    return hWnd != nullptr && m_hWnd == hWnd;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_bModal) {
        m_bEndModal = true;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    } else if (m_hWnd) {
        ::DestroyWindow(m_hWnd);
    }
}

BOOL CDialog::OnInitDialog() { return TRUE; }

bool CDialog::IsPanel() const { return !m_bModal && m_hWnd && (GetStyle() & WS_CHILD); }

// The dialog manager turns Enter and Esc into IDOK and IDCANCEL; a panel lives as long as the
// window that holds it and must not destroy itself on a key.
void CDialog::OnOK()
{
    if (!IsPanel())
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    if (!IsPanel())
        EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd)
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT code = HIWORD(wParam);
    if (code != BN_CLICKED && lParam != 0)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
