/*
 * Checks the slot before the client settings are used: a bad one reads empty and stores nothing.
 */
#include "shell/configttstexts.h"
#include "core/clientconfig.h"

CString CConfigTtsTexts::Get(int slot)
{
    return slot >= 0 && slot < kSlots ? GetAppSettings().GetTtsText(slot) : CString();
}

void CConfigTtsTexts::Set(int slot, LPCWSTR text)
{
    if (slot >= 0 && slot < kSlots)
        GetAppSettings().SetTtsText(slot, text ? text : L"");
}
