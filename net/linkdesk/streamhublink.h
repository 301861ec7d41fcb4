#pragma once
#include <windows.h>
#include <cstdint>

// The calls linkdesk makes into streamhub, kept behind one seam: the real ones are bound by name
// from streamhub.dll when that library is present (LINKDESK_Initialize resolves them), and a test
// can put its own in. Missing entry points are skipped. Thread: set up before the login runs.
struct StreamHubCalls {
    int(__stdcall* pfnInitialize)(uintptr_t decoder);
    int(__stdcall* pfnUnInitialize)();
    int(__stdcall* pfnSetDirSvr)(const char* host, unsigned short port);
    int(__stdcall* pfnSetSession)(const char* session);
};

class CStreamHubLink {
public:
    static CStreamHubLink& GetInstance();

    // Binds streamhub.dll's exports unless a test has put calls in; safe to call again.
    void Resolve();
    // Replaces the calls (tests); null restores the unbound state.
    void SetCalls(const StreamHubCalls* calls);

    void Initialize();
    void UnInitialize();
    void SetDirSvr(const char* host, unsigned short port);
    void SetSession(const char* session);

private:
    CStreamHubLink();
    StreamHubCalls m_calls;
    HMODULE m_hModule;
    bool m_bInjected;
};
