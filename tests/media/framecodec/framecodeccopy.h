#pragma once
// A private copy of framecodec.dll in a temporary folder, loaded by full path, with the player
// plug-in fakes placed where a case wants them. Every copy has its own process-wide decoder.
#include <windows.h>
#include <string>
#include <vector>
#include "framecodec.h"
#include "tempfolder.h"

struct FramecodecExports {
#define FC_MEMBER(name, ...) decltype(&FRAMECODEC_##name) name = nullptr;
    FC_MEMBER(Initialize)
    FC_MEMBER(GetDecHandle)
    FC_MEMBER(UnInitialize)
    FC_MEMBER(GetFrmType)
    FC_MEMBER(MakeRecName)
    FC_MEMBER(MakeRecFind)
    FC_MEMBER(GetRecFileInfo)
    FC_MEMBER(GetFileHeadLength)
    FC_MEMBER(SetDDrawParam)
    REELFORGE_ENTRIES_PLAY(FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER)
    REELFORGE_ENTRIES_FILES_AUDIO(FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER, FC_MEMBER)
#undef FC_MEMBER
};

// The logging fake's controls (fake_reelforge.cpp).
struct FakeControls {
    void(__cdecl* SetResult)(const char* name, int result) = nullptr;
    void(__cdecl* SetAllResults)(int result) = nullptr;
    void(__cdecl* SetLogging)(int on) = nullptr;
    void(__cdecl* TakeLog)(char* out, int size) = nullptr;
    int(__cdecl* PeekNextHandle)() = nullptr;
    bool Bind(HMODULE module);
    std::string Log() const;
};

class FramecodecCopy {
public:
    // Layout: <temp>\<root>\app\framecodec.dll; plug-ins go to app\plugin\MDVR, <root>\plugin\MDVR or app.
    explicit FramecodecCopy(const std::wstring& rootName = L"root");
    ~FramecodecCopy();
    enum Place { kOwnPluginFolder, kParentPluginFolder, kOwnFolder };
    // Copies a fake (file name in the program folder) as reelforge.dll to a place.
    void PutPlugin(Place place, const wchar_t* fakeFile = L"fake_reelforge.dll");
    std::wstring PluginPath(Place place) const;
    // Loads the copy and binds every export; false when it cannot be loaded.
    bool Load();
    HMODULE Module() const { return m_module; }
    // Frees the copy (its process detach runs) before the folder goes.
    void Unload();
    const std::wstring& AppFolder() const { return m_app; }
    // The fake framecodec loaded (after FRAMECODEC_Initialize), bound; false when none is loaded.
    bool BindFake(Place place);

    FramecodecExports fc;
    FakeControls fake;

private:
    TempFolder m_temp;
    std::wstring m_root;
    std::wstring m_app;
    HMODULE m_module = nullptr;
};
