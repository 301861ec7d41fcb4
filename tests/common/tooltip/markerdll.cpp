// A resource library whose entry point leaves a marker file: the tooltip must take its pictures
// without ever running it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH] = {};
        DWORD n = GetTempPathW(MAX_PATH, path);
        if (n > 0 && n < MAX_PATH - 40) {
            wcscat(path, L"vexra-tipmarker.txt");
            HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (f != INVALID_HANDLE_VALUE)
                CloseHandle(f);
        }
    }
    return TRUE;
}
