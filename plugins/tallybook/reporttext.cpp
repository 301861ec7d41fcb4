/*
 * Fetches the report's texts by id from the one shared CLangTable; choosing a file only hands its
 * path to that table, so ApplyControlTexts must run afterwards for controls to show the new
 * language.
 */
#include "reporttext.h"
#include <string>
#include "langtable.h"

bool SetReportLanguageFile(const wchar_t* path)
{
    return path && *path && CLangTable::GetInstance()->SetLanguageFile(path);
}

bool SetReportLanguageFileA(const char* path)
{
    if (!path || !*path)
        return false;
    // Length -1 counts the closing zero too, so 0 can only mean failure.
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
    return SetReportLanguageFile(wide.c_str());
}

CString ReportText(int id) { return CString(CLangTable::GetInstance()->GetString(id)); }

void ApplyControlTexts(HWND dialog, const ControlText* texts, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Controls the dialog lacks are skipped.
        if (HWND control = ::GetDlgItem(dialog, texts[i].control))
            ::SetWindowTextW(control, ReportText(texts[i].textId));
    }
}
