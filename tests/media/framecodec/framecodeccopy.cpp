/*
 * Builds a throwaway folder tree around a private copy of framecodec.dll and resolves its exports,
 * and those of a fake plug-in, at run time. The constructor lays out the folders, PutPlugin adds
 * fakes, Load fills fc, and BindFake works once framecodec has brought the plug-in into the
 * process. Placing and finding a plug-in both go through PluginPath.
 */
#include "framecodeccopy.h"
#include <vector>
#include "paths.h"

// The chain stops at the first export it cannot find, so after false the later pointers keep their
// old values. A null module fails before any lookup.
bool FakeControls::Bind(HMODULE module)
{
    auto get = [module](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(module, name)));
        return fn != nullptr;
    };
    return module && get(SetResult, "FAKE_SetResult") && get(SetAllResults, "FAKE_SetAllResults") &&
           get(SetLogging, "FAKE_SetLogging") && get(TakeLog, "FAKE_TakeLog") &&
           get(PeekNextHandle, "FAKE_PeekNextHandle");
}

std::string FakeControls::Log() const
{
    std::vector<char> text(65536);
    TakeLog(text.data(), static_cast<int>(text.size()));
    return text.data();
}

FramecodecCopy::FramecodecCopy(const std::wstring& rootName)
{
    m_root = m_temp.Path() + rootName;
    m_app = m_root + L"\\app";
    CreateDirectoryW(m_root.c_str(), nullptr);
    CreateDirectoryW(m_app.c_str(), nullptr);
    CopyFileW((std::wstring(GetProgramFolder()) + L"framecodec.dll").c_str(), (m_app + L"\\framecodec.dll").c_str(),
              FALSE);
}

FramecodecCopy::~FramecodecCopy()
{
    if (m_module)
        FreeLibrary(m_module);
}

void FramecodecCopy::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    // Keeps the destructor from freeing the module a second time. The pointers in fc still lead
    // into the freed copy, so they need another Load before use.
    m_module = nullptr;
}

std::wstring FramecodecCopy::PluginPath(Place place) const
{
    switch (place) {
    case kOwnPluginFolder:
        return m_app + L"\\plugin\\MDVR\\reelforge.dll";
    case kParentPluginFolder:
        return m_root + L"\\plugin\\MDVR\\reelforge.dll";
    default:
        return m_app + L"\\reelforge.dll";
    }
}

void FramecodecCopy::PutPlugin(Place place, const wchar_t* fakeFile)
{
    std::wstring base = place == kParentPluginFolder ? m_root : m_app;
    if (place != kOwnFolder) {
        // CreateDirectoryW makes one level at a time, so the parent has to come first.
        CreateDirectoryW((base + L"\\plugin").c_str(), nullptr);
        CreateDirectoryW((base + L"\\plugin\\MDVR").c_str(), nullptr);
    }
    CopyFileW((std::wstring(GetProgramFolder()) + fakeFile).c_str(), PluginPath(place).c_str(), FALSE);
}

bool FramecodecCopy::Load()
{
    m_module = LoadLibraryW((m_app + L"\\framecodec.dll").c_str());
    if (!m_module)
        return false;
    auto get = [this](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    };
// Initialize, for example, fills fc.Initialize from the export FRAMECODEC_Initialize; the variadic
// tail swallows whatever else the entry lists pass.
#define FC_BIND(name, ...) get(fc.name, "FRAMECODEC_" #name);
    FC_BIND(Initialize)
    FC_BIND(GetDecHandle)
    FC_BIND(UnInitialize)
    FC_BIND(GetFrmType)
    FC_BIND(MakeRecName)
    FC_BIND(MakeRecFind)
    FC_BIND(GetRecFileInfo)
    FC_BIND(GetFileHeadLength)
    FC_BIND(SetDDrawParam)
    REELFORGE_ENTRIES_PLAY(FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND)
    REELFORGE_ENTRIES_FILES_AUDIO(FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND, FC_BIND)
#undef FC_BIND
    return true;
}

// GetModuleHandleW takes no reference, so the controls last only as long as something else keeps
// the plug-in loaded.
bool FramecodecCopy::BindFake(Place place) { return fake.Bind(GetModuleHandleW(PluginPath(place).c_str())); }
