/*
 * Keeps one table of function pointers into streamhub.dll and passes calls on through it. Resolve
 * fills the table by name, or SetCalls supplies it whole; until an entry is set, the method that
 * uses it does nothing.
 */
#include "streamhublink.h"

CStreamHubLink& CStreamHubLink::GetInstance()
{
    static CStreamHubLink link;
    return link;
}

CStreamHubLink::CStreamHubLink() : m_calls(), m_hModule(nullptr), m_bInjected(false) {}

template <typename Fn>
static void BindEntry(HMODULE module, Fn& entry, const char* name)
{
    // A missing export comes back as null, which is what the forwarding methods test for. The step
    // through void* allows the cast to the entry's own function type.
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void CStreamHubLink::Resolve()
{
    // Injected calls must not be overwritten by the real ones, and a library already loaded is not
    // loaded a second time.
    if (m_bInjected || m_hModule)
        return;
    // Never from DllMain: LoadLibrary is not allowed there.
    m_hModule = LoadLibraryA("streamhub.dll");
    if (!m_hModule)
        return;
    BindEntry(m_hModule, m_calls.pfnInitialize, "STREAMHUB_Initialize");
    BindEntry(m_hModule, m_calls.pfnUnInitialize, "STREAMHUB_UnInitialize");
    BindEntry(m_hModule, m_calls.pfnSetDirSvr, "STREAMHUB_SetDirSvr");
    BindEntry(m_hModule, m_calls.pfnSetSession, "STREAMHUB_SetSession");
}

void CStreamHubLink::SetCalls(const StreamHubCalls* calls)
{
    m_calls = calls ? *calls : StreamHubCalls();
    m_bInjected = calls != nullptr;
}

void CStreamHubLink::Initialize()
{
    if (m_calls.pfnInitialize)
        m_calls.pfnInitialize(0);
}

void CStreamHubLink::UnInitialize()
{
    if (m_calls.pfnUnInitialize)
        m_calls.pfnUnInitialize();
}

void CStreamHubLink::SetDirSvr(const char* host, unsigned short port)
{
    if (m_calls.pfnSetDirSvr)
        m_calls.pfnSetDirSvr(host, port);
}

void CStreamHubLink::SetSession(const char* session)
{
    if (m_calls.pfnSetSession)
        m_calls.pfnSetSession(session);
}
