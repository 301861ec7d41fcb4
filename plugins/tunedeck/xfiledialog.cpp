/*
 * Extends the system's file dialog with a list of recent folders from a template of its own. The
 * template's window is a child of the system's dialog, so the code reaches the system's controls
 * through GetParent(m_hWnd). OnInitDialog fills the list and notes the column of the name box;
 * each size change then lays out both sets of controls again. Choosing a folder steers the
 * system's dialog there, and accepting a file adds its folder to the history.
 */
#include "xfiledialog.h"
#include "langtext.h"
#include "paths.h"
#include "tunedeckres.h"

namespace {
// Controls of the system's dialog.
const int kFileNameLabel = 1090;
const int kFileNameCombo = 1148;
const int kFileNameEdit = 1152;
const int kFileTypeLabel = 1089;
const int kFileTypeBox = 1136;
const int kReadOnlyBox = 1040;
const int kFileNameMax = 520;
const int kFileNameXWithoutBox = 90;
const int kOldLayoutShift = 8;

// The first layout of the process puts the focus on the recent folders, later ones on the name.
bool g_bFirstLayout = true;

// A control's rectangle in the client coordinates of the given window.
bool RectIn(HWND control, HWND window, CRect& rect)
{
    if (!control)
        return false;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

// The rectangle comes in the coordinates of window, but MoveWindow wants those of the control's
// own parent. The two differ for the controls of the template, which is why the points are mapped.
void MoveTo(HWND control, HWND window, const CRect& rect)
{
    CRect local = rect;
    ::MapWindowPoints(window, ::GetParent(control), reinterpret_cast<POINT*>(&local), 2);
    ::MoveWindow(control, local.left, local.top, local.Width(), local.Height(), TRUE);
}
}  // namespace

CXFileDialog::CXFileDialog(BOOL openDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                           CWnd* pParent, DWORD structSize, BOOL)
    : CFileDialog(openDialog, defaultExtension, fileName, flags, filter, pParent, structSize), m_recentFolders(FALSE),
      m_dwFlags(flags), m_nOsVersion(kOsAuto), m_nFileNameX(0)
{
    SetTemplate(L"IDD_XFILEDIALOG");
}

// A forced m_nOsVersion wins over asking the system. Otherwise the larger structure is tried first
// and the basic one if that fails; dwOSVersionInfoSize tells the system which it was given. Major
// version 5 counts as newer, 4 does not, and a failed query counts as old.
bool CXFileDialog::IsWin2000OrLater() const
{
    if (m_nOsVersion == kOsOld)
        return false;
    if (m_nOsVersion == kOsNew)
        return true;
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    OSVERSIONINFOW& basic = reinterpret_cast<OSVERSIONINFOW&>(extended);
    if (!::GetVersionExW(&basic)) {
        basic = {};
        basic.dwOSVersionInfoSize = sizeof(basic);
        if (!::GetVersionExW(&basic))
            return false;
    }
    return basic.dwPlatformId == VER_PLATFORM_WIN32_NT && basic.dwMajorVersion > 4;
}

// "C:\Music\a.mp3" gives "C:\Music"; a path without a backslash comes back whole.
CString CXFileDialog::FolderOf(const CString& path)
{
    int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Left(slash);
}

INT_PTR CXFileDialog::DoModal()
{
    // The older layout's structure ends before the fields that came with the newer dialogs.
    m_ofn.lStructSize = IsWin2000OrLater() ? sizeof(OPENFILENAMEW) : OPENFILENAME_SIZE_VERSION_400W;
    HWND focus = ::GetFocus();
    // Without an owner in the structure, the top-level window of the focused control stands in for
    // it.
    HWND owner = m_ofn.hwndOwner ? m_ofn.hwndOwner : (focus ? ::GetAncestor(focus, GA_ROOT) : nullptr);
    const BOOL ownerEnabled = owner ? ::IsWindowEnabled(owner) : FALSE;
    INT_PTR result = CFileDialog::DoModal();
    // The owner gets back the state it had before the call, even if that was disabled. This
    // precedes SetFocus because a control under a disabled window cannot take the focus. Either
    // window may be gone by now, hence the IsWindow tests.
    if (owner && ::IsWindow(owner))
        ::EnableWindow(owner, ownerEnabled);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    return result;
}

// The system's dialog has either a combo box or a plain edit for the name, so the id is looked up
// each time.
int CXFileDialog::FileNameBoxId() const
{
    return ::GetDlgItem(::GetParent(m_hWnd), kFileNameCombo) ? kFileNameCombo : kFileNameEdit;
}

BOOL CXFileDialog::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    TranslateDialog(m_hWnd, 0, nullptr);
    m_recentFolders.SubclassDlgItem(IDC_XFILE_RECENT, this);
    m_recentFolders.SetCheckExists(TRUE);
    m_recentFolders.LoadHistory(L"FolderHistory", L"Folder", TRUE, nullptr);
    if (m_recentFolders.GetHistoryCount() > 0)
        m_recentFolders.SetCurSel(0);

    HWND system = ::GetParent(m_hWnd);
    CRect name;
    // Measured once, before LayoutControls moves the box, so that every later layout uses the same
    // column. A box at 80 gives 80 in the newer layout and 88 in the older.
    if (RectIn(::GetDlgItem(system, FileNameBoxId()), system, name))
        m_nFileNameX = name.left + (IsWin2000OrLater() ? 0 : kOldLayoutShift);
    else
        m_nFileNameX = kFileNameXWithoutBox;
    if (!m_strTitle.IsEmpty())
        ::SetWindowTextW(system, m_strTitle);
    return TRUE;
}

void CXFileDialog::OnSize(UINT type, int cx, int cy)
{
    CFileDialog::OnSize(type, cx, cy);
    LayoutControls();
}

void CXFileDialog::LayoutControls()
{
    HWND system = ::GetParent(m_hWnd);
    const int x = m_nFileNameX;
    HWND nameBox = ::GetDlgItem(system, FileNameBoxId());
    HWND nameLabel = ::GetDlgItem(system, kFileNameLabel);
    HWND typeBox = ::GetDlgItem(system, kFileTypeBox);
    HWND typeLabel = ::GetDlgItem(system, kFileTypeLabel);
    HWND list = ::GetDlgItem(m_hWnd, IDC_XFILE_RECENT);
    HWND listLabel = ::GetDlgItem(m_hWnd, IDC_XFILE_RECENT_LABEL);
    CRect nameRect, nameLabelRect, typeRect, typeLabelRect, listRect, listLabelRect;
    // A missing control ends the layout here and at the tests below, so the focus step at the end
    // is not reached either.
    if (!RectIn(nameBox, system, nameRect))
        return;
    nameRect.left = x;
    MoveTo(nameBox, system, nameRect);
    if (!RectIn(nameLabel, system, nameLabelRect))
        return;
    nameLabelRect.right = x - 2;
    MoveTo(nameLabel, system, nameLabelRect);
    if (!RectIn(typeBox, system, typeRect))
        return;
    typeRect.left = x;
    MoveTo(typeBox, system, typeRect);
    if (!RectIn(typeLabel, system, typeLabelRect))
        return;
    typeLabelRect.right = x - 2;
    MoveTo(typeLabel, system, typeLabelRect);

    if (!RectIn(list, system, listRect))
        return;
    // The list repeats the spacing of the system's own rows, so the name and type boxes must be
    // placed first. With the name box ending at 320 and the type box spanning 328 to 348, the gap
    // is 8 and the list starts at 356.
    const int boxGap = typeRect.top - nameRect.bottom;
    const int listHeight = listRect.Height();
    listRect = CRect(typeRect.left, typeRect.bottom + boxGap, typeRect.right, typeRect.bottom + boxGap + listHeight);
    MoveTo(list, system, listRect);
    if (!RectIn(listLabel, system, listLabelRect))
        return;
    const int labelGap = typeLabelRect.top - nameLabelRect.bottom;
    const int labelHeight = listLabelRect.Height();
    listLabelRect = CRect(typeLabelRect.left, typeLabelRect.bottom + labelGap, typeLabelRect.right,
                          typeLabelRect.bottom + labelGap + labelHeight);
    MoveTo(listLabel, system, listLabelRect);

    // The read-only box exists to be moved only if the flag does not hide it; it goes one more gap
    // below the list.
    if (!(m_dwFlags & OFN_HIDEREADONLY)) {
        HWND readOnly = ::GetDlgItem(system, kReadOnlyBox);
        CRect readOnlyRect;
        if (!RectIn(readOnly, system, readOnlyRect))
            return;
        const int height = readOnlyRect.Height();
        readOnlyRect = CRect(typeRect.left, listRect.bottom + boxGap, typeRect.right,
                             listRect.bottom + boxGap + height);
        MoveTo(readOnly, system, readOnlyRect);
    }

    // The flag belongs to the process, not to the dialog, so a resize of the first dialog also
    // takes the second branch.
    if (g_bFirstLayout) {
        g_bFirstLayout = false;
        ::SetFocus(list);
    } else {
        ::SendMessageW(list, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
        ::SetFocus(nameBox);
    }
}

BOOL CXFileDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // CBN_SELENDOK comes when a choice is accepted, not when the list is closed by cancelling.
    if (LOWORD(wParam) == IDC_XFILE_RECENT && HIWORD(wParam) == CBN_SELENDOK) {
        if (m_recentFolders.m_hWnd)
            OnRecentFolderChosen();
        return TRUE;
    }
    return CFileDialog::OnCommand(wParam, lParam);
}

void CXFileDialog::OnRecentFolderChosen()
{
    const int selected = m_recentFolders.GetCurSel();
    if (selected < 0)
        return;
    CString folder;
    m_recentFolders.GetLBText(selected, folder);
    if (folder.IsEmpty() || !FileExists(folder))
        return;
    HWND system = ::GetParent(m_hWnd);
    const int nameId = FileNameBoxId();
    // What the user typed is kept while the folder borrows the name box. The messages are sent,
    // not posted, so OK has been handled before the text is put back.
    wchar_t typed[kFileNameMax] = {};
    ::GetDlgItemTextW(system, nameId, typed, kFileNameMax);
    ::SendMessageW(system, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nameId),
                   reinterpret_cast<LPARAM>(folder.GetString()));
    // A folder in the name box makes the dialog open it instead of ending.
    ::SendMessageW(system, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(system, IDOK)));
    ::SendMessageW(system, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nameId), reinterpret_cast<LPARAM>(typed));
}

// Called when the user accepts a name, so cancelled dialogs add nothing to the history. Returning
// 0 lets the dialog close.
BOOL CXFileDialog::OnFileNameOK()
{
    m_recentFolders.AddToHistory(FolderOf(GetPathName()));
    m_recentFolders.SaveHistory(TRUE);
    return 0;
}
