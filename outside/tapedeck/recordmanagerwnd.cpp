/*
 * Shows a single top-level window that lists the files found under one folder on every recording
 * drive. Show creates the window or reuses it, then has Fill gather the names afresh, while
 * WndProc lays out the list and button and runs the disk dialog. All of them share g_hwnd, which
 * names the current window and is not guarded by a lock. A window can be destroyed only by the
 * thread that made it, so Show and Close both compare thread ids first.
 */
#include "recordmanagerwnd.h"
#include <algorithm>
#include <vector>
#include "tapevault.h"

namespace {
const wchar_t kClassName[] = L"TapedeckRecordManager";
// The ids are passed as the menu argument when the controls are created, and GetDlgItem finds the
// controls by them later.
const int kListId = 100;
const int kDisksId = 101;
const int kButtonWidth = 96, kButtonHeight = 24, kMargin = 6;
HWND g_hwnd = nullptr;

// The names of the files in a folder, each after the prefix; the names of its sub-folders apart.
void ListFolder(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>* files,
                std::vector<std::wstring>* folders)
{
    // The folder must end with a backslash, as the wildcard is simply appended. A folder that is
    // missing or can't be read adds nothing. Files are taken whatever their extension.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files->push_back(prefix + name);
        else if (folders && name != L"." && name != L"..")
            folders->push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}
}

// Recordings go into a folder per device and day below the login's folder, on every drive of the
// disk manager: they are listed as "device\day\file" beside the login folder's and the device folders'
// own files (those of older versions, which had no day folders).
void CRecordManagerWnd::Fill(HWND list, const std::wstring& folder)
{
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::wstring> names;
    for (wchar_t drive : CTapeVault::Drives()) {
        // With drive D and folder "\a\b\" this gives "D:\a\b\". A file f in device folder X1 and
        // day folder 2024-05-01 is then listed as "X1\2024-05-01\f".
        const std::wstring login = std::wstring(1, drive) + L":" + folder;
        std::vector<std::wstring> devices;
        ListFolder(login, L"", &names, &devices);
        for (const auto& device : devices) {
            std::vector<std::wstring> days;
            ListFolder(login + device + L"\\", device + L"\\", &names, &days);
            for (const auto& day : days)
                ListFolder(login + device + L"\\" + day + L"\\", device + L"\\" + day + L"\\", &names, nullptr);
        }
    }
    // The list box has no sort style, so this order is the one shown. Drive letters are not part
    // of the names: files from all drives mix, and a name present on two drives appears twice.
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

LRESULT CALLBACK CRecordManagerWnd::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        // The bar takes 24 + 2 * 6 = 36 pixels. A client area of 500 by 300 gives a list 264 high
        // and a button at 398, 270; at 36 or less the list gets height 0 instead of a negative
        // one.
        const int bar = kButtonHeight + 2 * kMargin;
        MoveWindow(GetDlgItem(hwnd, kListId), 0, 0, width, height > bar ? height - bar : 0, TRUE);
        MoveWindow(GetDlgItem(hwnd, kDisksId), width - kButtonWidth - kMargin, height - kButtonHeight - kMargin,
                   kButtonWidth, kButtonHeight, TRUE);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kDisksId && HIWORD(wParam) == BN_CLICKED) {
            // The dialog has no owner: this window waits for it, so that it is not opened twice.
            EnableWindow(hwnd, FALSE);
            CTapeVault::ManageDisks();
            EnableWindow(hwnd, TRUE);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_DESTROY:
        // After Close has posted to a window of another thread, Show may already have made a new
        // one. The comparison keeps the old window's late destruction from clearing the new
        // handle.
        if (g_hwnd == hwnd)
            g_hwnd = nullptr;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool CRecordManagerWnd::Show(HWND parent, const std::wstring& folder, const std::wstring& language)
{
    HINSTANCE instance = GetModuleHandleW(L"tapedeck.dll");
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        // An already existing class counts as registered. After any other failure the flag stays
        // false, so the next Show tries again.
        registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    // A window gets its messages on the thread that made it, so one from another thread is given
    // up and a new one is made here.
    if (g_hwnd && GetWindowThreadProcessId(g_hwnd, nullptr) != GetCurrentThreadId())
        Close();
    if (!g_hwnd || !IsWindow(g_hwnd)) {
        std::wstring title = L"Records - " + folder;
        g_hwnd = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520,
                                 360, parent, nullptr, instance, nullptr);
        if (!g_hwnd)
            return false;
        RECT rc;
        GetClientRect(g_hwnd, &rc);
        CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0,
                        0, rc.right, rc.bottom, g_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                        instance, nullptr);
        HWND disks = CreateWindowExW(0, L"BUTTON", L"Disks...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                     0, kButtonWidth, kButtonHeight, g_hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDisksId)), instance, nullptr);
        SendMessageW(disks, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // The controls were created at provisional places; sending the size runs the WM_SIZE
        // branch, so the layout is worked out in one place only.
        SendMessageW(g_hwnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    }
    (void)language;
    // Runs for new and reused windows alike, so each Show reads the folders again.
    Fill(GetDlgItem(g_hwnd, kListId), folder);
    ShowWindow(g_hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(g_hwnd);
    return true;
}

void CRecordManagerWnd::Close()
{
    // A copy is needed because DestroyWindow runs WM_DESTROY before it returns, and that clears
    // g_hwnd.
    HWND hwnd = g_hwnd;
    if (!hwnd || !IsWindow(hwnd)) {
        g_hwnd = nullptr;
        return;
    }
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
        DestroyWindow(hwnd);
    else
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // A posted WM_CLOSE is handled later, when DefWindowProcW destroys the window. Forgetting the
    // handle now keeps Show from reusing a window that is about to go.
    g_hwnd = nullptr;
}
