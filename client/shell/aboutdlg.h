#pragma once
#include "imagebutton.h"
#include "skindialog.h"

// The About box (template 100): the program's FileVersion and the rights notice.
class CAboutDlg : public CSkinDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);

    // The FileVersion of the program's version resource (or of the file at `path`), under its first
    // translation. 0 without a version resource, a translation or room: `length` then holds the
    // size needed when known.
    static int GetFileVersion(wchar_t* buffer, UINT& length, LPCWSTR path = nullptr);
    // The rights notice: the edition's own variant for language index 0 to 2 with feature bit 3,
    // else text 39683.
    static CString GetRightsNotice(bool featureBit3, int languageIndex);

    BOOL OnInitDialog() override;

private:
    CSkinButton m_btnOk;
};
