/*
 * Fills the About box with the program's file version and a rights notice. OnInitDialog reads the
 * version through GetFileVersion, which walks the version resource from its size to its
 * translation table to the string itself, and leaves the field blank when any step fails. The
 * notice comes either from a small built-in table or from the language table, depending on a
 * feature bit and the language index.
 */
#include "shell/aboutdlg.h"
#include <vector>
#include "core/langconfig.h"
#include "langtable.h"
#include "shell/resource.h"
#include "core/useroptions.h"

CAboutDlg::CAboutDlg(CWnd* pParent) : CSkinDialog(IDD_ABOUTBOX, pParent) {}

int CAboutDlg::GetFileVersion(wchar_t* buffer, UINT& length, LPCWSTR file)
{
    wchar_t path[MAX_PATH] = {};
    // A null file means the running program's own executable. The copy stops one short of the
    // zeroed buffer, so the path stays terminated.
    if (file)
        wcsncpy(path, file, MAX_PATH - 1);
    else
        GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return 0;
    // The pointers that VerQueryValueW hands out below point into this block, so it must live
    // until the string has been copied.
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(path, 0, size, info.data()))
        return 0;
    struct Translation {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    UINT bytes = 0;
    // The size test rejects an empty table before its first entry is read. Further translations
    // are ignored.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &bytes) ||
        bytes < sizeof(Translation))
        return 0;
    wchar_t query[64];
    // Language and code page form one eight-digit hexadecimal key: 0x0409 and 0x04B0 give
    // "\StringFileInfo\040904b0\FileVersion".
    _snwprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", translation->language, translation->codePage);
    query[63] = 0;
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&value), &chars) || !value)
        return 0;
    // Counted in characters, with the terminator included.
    UINT needed = static_cast<UINT>(wcslen(value)) + 1;
    if (needed >= length || !buffer) {
        length = needed;
        return 0;
    }
    wcscpy(buffer, value);
    return 1;
}

CString CAboutDlg::GetRightsNotice(bool featureBit3, int languageIndex)
{
    // The edition's notice in the three languages of its installations.
    static const wchar_t* const kNotices[3] = {
        L"Copyright (C) vexra. All rights reserved.",
        L"\x7248\x6743\x6240\x6709 (C) vexra",
        L"Copyright (C) vexra. Todos los derechos reservados.",
    };
    // The index is checked against the table's size, so a language beyond the three falls through
    // to the language table instead of reading past the array.
    if (featureBit3 && languageIndex >= 0 && languageIndex < 3)
        return kNotices[languageIndex];
    return CLangTable::GetInstance()->GetString(39683).c_str();
}

BOOL CAboutDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    CLangTable* texts = CLangTable::GetInstance();
    SetWindowText(texts->GetString(39681).c_str());
    wchar_t version[260] = {};
    // Must match the size of the buffer above, in characters; GetFileVersion relies on it to keep
    // the copy inside.
    UINT length = 260;
    if (!GetFileVersion(version, length))
        version[0] = 0;
    ::SetDlgItemTextW(m_hWnd, IDC_ABOUT_VERSION, version);
    ::SetDlgItemTextW(
        m_hWnd, IDC_ABOUT_RIGHTS,
        GetRightsNotice(CFeatureBits::GetInstance().HasPlatformTitle(), CLangConfig::GetInstance().GetLanguageIndex()));
    ::SetDlgItemTextW(m_hWnd, IDOK, texts->GetString(10001).c_str());
    return TRUE;
}
