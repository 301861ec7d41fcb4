#pragma once
#include <windows.h>
#include <functional>

// A message box of the library: the language text of the id, an OK button, the application title
// as caption. A test may take the boxes instead (the observer gets the text id; no box is shown).
void VaultMessage(HWND owner, int textId);
void SetVaultMessageObserver(std::function<void(int)> observer);
