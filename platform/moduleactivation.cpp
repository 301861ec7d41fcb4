/*
 * Activates a DLL's manifest for the lifetime of a scope object. SetModule stores the module, the
 * first scope after that builds one shared context from it, and each scope pairs its own
 * activation with a deactivation.
 */
#include "moduleactivation.h"
#include <atomic>
#include <mutex>

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
std::once_flag g_made;
HANDLE g_context = INVALID_HANDLE_VALUE;

HANDLE Context()
{
    HINSTANCE module = g_module.load();
    if (!module)
        return INVALID_HANDLE_VALUE;
    // Runs once even when creation fails: g_context is then INVALID_HANDLE_VALUE and later scopes
    // stay inactive.
    std::call_once(g_made, [module] {
        ACTCTXW ctx = {};
        ctx.cbSize = sizeof(ctx);
        ctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.hModule = module;
        ctx.lpResourceName = MAKEINTRESOURCEW(2);
        g_context = ::CreateActCtxW(&ctx);  // kept for the DLL's life
    });
    return g_context;
}
}  // namespace

void CModuleActivation::SetModule(HINSTANCE dllModule) { g_module.store(dllModule); }

CModuleActivation::CModuleActivation() : m_cookie(0), m_active(false)
{
    HANDLE context = Context();
    if (context != INVALID_HANDLE_VALUE)
        m_active = ::ActivateActCtx(context, &m_cookie) != FALSE;
}

CModuleActivation::~CModuleActivation()
{
    if (m_active)
        ::DeactivateActCtx(0, m_cookie);
}
