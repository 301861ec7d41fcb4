/*
 * Passes history reads and writes to the module's application object; without one, reads are empty
 * and writes are dropped.
 */
#include "historyprofile.h"
#include "cwinapp.h"

CString CAppHistoryProfile::GetString(LPCWSTR section, LPCWSTR key)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, key, L"") : CString();
}

void CAppHistoryProfile::WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, key, value);
}
