#pragma once
#include <windows.h>

#include <cstddef>

// One control of a dialog and the language text it shows.
struct DlgText {
    int controlId;
    int textId;
};

// Sets each listed control's text from the current language. Main thread.
void ApplyDlgTexts(HWND dialog, const DlgText* texts, size_t count);

template <size_t N>
void ApplyDlgTexts(HWND dialog, const DlgText (&texts)[N])
{
    ApplyDlgTexts(dialog, texts, N);
}
