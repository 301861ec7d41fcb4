#pragma once
#include <windows.h>
#include <string>

// The record manager window: the record files of the login's folder on every recording drive, in a
// list, newest name last within a folder; its "Disks..." button runs the disk manager's dialog.
// Made on the calling thread; one at a time.
class CRecordManagerWnd {
public:
    // Shows (or brings forward and refills) the window for that folder below each drive's root, owned
    // by parent.
    static bool Show(HWND parent, const std::wstring& folder, const std::wstring& language);
    // Closes the window when one exists (posted when it belongs to another thread).
    static void Close();

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void Fill(HWND list, const std::wstring& folder);
};
