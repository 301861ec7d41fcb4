#pragma once
#include <windows.h>
#include <functional>
#include <string>

// Message boxes of the library: the language text of the id with its "%s" replaced by `fill`, the
// application title as caption. A test may take the boxes instead: its observer gets the text id (and
// the fill, through the second form), no box is shown, and a question gets the answer the test set
// (Yes unless told).
void VaultMessage(HWND owner, int textId, const std::wstring& fill = std::wstring());
// Yes and No; true for Yes.
bool VaultAsk(HWND owner, int textId, const std::wstring& fill = std::wstring());
// An OK box without an owner on a thread of its own: the caller never waits for the operator. The
// library stays loaded while the box stands.
void VaultNotice(int textId, const std::wstring& fill = std::wstring());
// Notices whose box (or observer call) has not ended yet.
LONG VaultNoticesOpen();

void SetVaultMessageObserver(std::function<void(int)> observer);
void SetVaultMessageFillObserver(std::function<void(int, const std::wstring&)> observer);
void SetVaultAnswer(bool yes);
