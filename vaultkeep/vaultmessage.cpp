#include "vaultmessage.h"
#include <string>
#include "civaultkeepapp.h"
#include "langtable.h"

namespace {
std::function<void(int)>& MessageObserver()
{
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

void VaultMessage(HWND owner, int textId)
{
    if (MessageObserver()) {
        MessageObserver()(textId);
        return;
    }
    std::wstring text = CLangTable::GetInstance()->GetString(textId);
    std::wstring title = CIVaultkeepApp::Get().GetAppTitle();
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

void SetVaultMessageObserver(std::function<void(int)> observer) { MessageObserver() = std::move(observer); }
