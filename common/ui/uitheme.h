#pragma once
#include <windows.h>
#include "cstring.h"

// The UI style of this run: which style UIStyle.ini selects, the skin folder of that style under
// "Theme\" beside the program, and the title and dialog-border colours of its color_config.ini.
// Read once; a changed style takes effect at the next start. One instance per process
// (GetInstance); other instances serve tests over another program folder.
class CUiTheme {
public:
    // programFolder ends with a backslash.
    explicit CUiTheme(LPCWSTR programFolder);
    virtual ~CUiTheme();
    CUiTheme(const CUiTheme&) = delete;
    CUiTheme& operator=(const CUiTheme&) = delete;

    // Built on first use from the running program's folder; lives until process exit.
    static CUiTheme& GetInstance();

    CString GetSkinFolder() const { return m_strSkinFolder; }
    CString GetLogoFolder() const { return m_strLogoFolder; }
    int GetStyle() const { return m_nStyle; }
    COLORREF GetTitleColor(int index) const { return m_clrTitle[index ? 1 : 0]; }
    COLORREF GetBaseColor() const { return m_clrBase; }

    // Vertical gradient from title colour 0 at the top to title colour 1 at the bottom; swapped
    // when bottomFlag is 1.
    void PaintTitleBand(HDC hdc, const RECT& rect, int bottomFlag) const;
    void FillDialogBase(HDC hdc, const RECT& rect) const;

    // "r,g,b" from section COLOR of the file: pieces after the third are ignored, a missing piece
    // is 0, each piece is read as a decimal number truncated toward zero, low 8 bits kept.
    static COLORREF ReadColor(LPCWSTR iniPath, LPCWSTR key, COLORREF defaultColor);

private:
    CString m_strSkinFolder;
    CString m_strLogoFolder;
    int m_nStyle;
    COLORREF m_clrTitle[2];
    COLORREF m_clrBase;
};

// The skin folder of the process's theme, ending with a backslash: the prefix of every skin image.
CString GetSkinPath();
