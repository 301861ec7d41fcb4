#pragma once
#include <windows.h>
#include <string>
#include "cwinapp.h"
#include "paths.h"

// The program's templates, menus and icons, loaded from vexra.exe as data for as long as the object
// lives, so that the shell's windows can be made in a test program.
struct ProgramResources {
    HMODULE module;
    ProgramResources()
    {
        module = LoadLibraryExW((std::wstring(GetProgramFolder()) + L"vexra.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
        AfxSetResourceHandle(module);
    }
    ~ProgramResources()
    {
        AfxSetResourceHandle(nullptr);
        if (module)
            FreeLibrary(module);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;
};
