/*
 * Fills a dialog's controls from a table that pairs control ids with language text ids.
 */
#include "core/dlgtexts.h"

#include "core/langtext.h"

void ApplyDlgTexts(HWND dialog, const DlgText* texts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ::SetDlgItemTextW(dialog, texts[i].controlId, LangText(texts[i].textId));
}
