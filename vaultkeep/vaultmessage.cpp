/*
 * Shows the library's message boxes from language texts, or hands them to an observer.
 * VaultMessage, VaultAsk and the thread started by VaultNotice all go through Show, which chooses
 * between the two. A notice travels to its thread as a heap object that the thread deletes, and
 * g_nNoticesOpen counts it from before the thread starts until its box is done.
 */
#include "vaultmessage.h"
#include <string>
#include "civaultkeepapp.h"
#include "langtable.h"
#include "vaultlog.h"

namespace {
using Observer = std::function<void(int, const std::wstring&)>;

Observer& MessageObserver()
{
    static Observer observer;
    return observer;
}
volatile LONG g_nAnswerYes = 1;
volatile LONG g_nNoticesOpen = 0;

std::wstring Text(int textId, const std::wstring& fill)
{
    std::wstring text = CLangTable::GetInstance()->GetString(textId);
    // Only the first "%s" is replaced; a text without one is shown as it is and the fill is
    // dropped.
    size_t at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, fill);
    return text;
}

int Show(HWND owner, int textId, const std::wstring& fill, UINT type)
{
    if (MessageObserver()) {
        MessageObserver()(textId, fill);
        // The whole type is compared, so a plain MB_OK gives IDOK and any other value is answered
        // as a question.
        return type == MB_OK ? IDOK : (g_nAnswerYes ? IDYES : IDNO);
    }
    std::wstring title = CIVaultkeepApp::Get().GetAppTitle();
    return ::MessageBoxW(owner, Text(textId, fill).c_str(), title.c_str(), type);
}

struct Notice {
    int textId;
    std::wstring fill;
    HMODULE pinned;
};

DWORD WINAPI NoticeThread(LPVOID argument)
{
    auto* notice = static_cast<Notice*>(argument);
    Show(nullptr, notice->textId, notice->fill, MB_OK);
    // Copied out before the delete, since the module reference is given up last.
    HMODULE pinned = notice->pinned;
    delete notice;
    ::InterlockedDecrement(&g_nNoticesOpen);
    // Release and exit must be one call: after a plain FreeLibrary the code to return to might
    // already be unloaded.
    if (pinned)
        ::FreeLibraryAndExitThread(pinned, 0);
    return 0;
}
}  // namespace

void VaultMessage(HWND owner, int textId, const std::wstring& fill) { Show(owner, textId, fill, MB_OK); }

bool VaultAsk(HWND owner, int textId, const std::wstring& fill)
{
    // The second button, No, is the default, so a stray Enter does not confirm.
    return Show(owner, textId, fill, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void VaultNotice(int textId, const std::wstring& fill)
{
    // The thread keeps the module loaded, so a host that unloads the library while the box stands
    // never pulls the code from under it.
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&NoticeThread), &pinned);
    auto* notice = new Notice{textId, fill, pinned};
    ::InterlockedIncrement(&g_nNoticesOpen);
    HANDLE thread = ::CreateThread(nullptr, 0, &NoticeThread, notice, 0, nullptr);
    // Closing the handle does not end the thread. From here on the notice and the module reference
    // belong to it.
    if (thread) {
        ::CloseHandle(thread);
        return;
    }
    ::InterlockedDecrement(&g_nNoticesOpen);
    VaultLog(L"VaultNotice [%d] not shown: no thread", textId);
    // No thread took these over, so the object and the module reference are given back here.
    delete notice;
    if (pinned)
        ::FreeLibrary(pinned);
}

LONG VaultNoticesOpen() { return g_nNoticesOpen; }

void SetVaultMessageObserver(std::function<void(int)> observer)
{
    // An empty function must become null and not be wrapped: Show would take the wrapper for a set
    // observer, and calling the empty function inside would throw.
    if (observer)
        MessageObserver() = [observer](int textId, const std::wstring&) { observer(textId); };
    else
        MessageObserver() = nullptr;
}

void SetVaultMessageFillObserver(std::function<void(int, const std::wstring&)> observer)
{
    MessageObserver() = std::move(observer);
}

void SetVaultAnswer(bool yes) { g_nAnswerYes = yes ? 1 : 0; }
