#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The records the HTML drawer keeps between its measuring and drawing passes.

// The text style in effect; the drawer holds one current copy and a stack of saved ones.
struct HtmlStyle {
    std::wstring strName;  // registered name of the tag that pushed this copy
    int nSize = 16;        // font cell height in pixels
    int nWeight = 400;
    int bItalic = 0;
    int bUnderline = 0;
    int bStrikeout = 0;
    int bOverline = 0;  // drawn by hand, the font has none
    std::wstring strFace = L"Verdana";
    COLORREF crText = 0;
    COLORREF crBkgnd = 0xFFFFFF;
    COLORREF crBorderLight = 0;
    COLORREF crBorderDark = 0;
    COLORREF crBkgndMid = 0xFFFFFF;
    COLORREF crBkgndEnd = 0xFFFFFF;
    int nBkMode = TRANSPARENT;
    int nBkEffect = -1;  // -1 none
    std::wstring strBkImage;
    int nHorzAlign = 0;  // 0 left, 1 centre, 2 right, 3 justify
    int nVertAlign = 3;  // 0 top, 1 middle, 2 bottom, 3 baseline
    int nBorderStyle = 0;
    int nBorderWidth = 0;
    int nCellWidth = 0;
    int nCellHeight = 0;
    int nReserved1 = 0;
    int nReserved2 = 0;
    int nTextTransform = 0;  // 0 none, 1 upper, 2 lower, 3 capitalise
    int nMargin = 2;         // cell padding of tables
    int nPadding = 0;        // cell spacing of tables
    int nLinkKind = 0;       // 0 none, 1 href, 2 msg
    std::wstring strLinkTarget;
};

// One laid-out line, written by the measuring pass and read back by the drawing pass.
struct HtmlLineInfo {
    int nWidth = 0;
    int nHeight = 0;
    int nDescent = 0;
    int nRulePercent = 0;
    int nAlign = 0;
    int nSpaces = 0;
    int bSoftBreak = 0;
};

// One grid position of a table; spans of -1 mark a position covered by a spanning cell.
struct HtmlCellInfo {
    int nColSpan = 0;
    int nRowSpan = 0;
    int nContentWidth = 0;
    int nContentHeight = 0;
    int nCellWidth = 0;
    int nCellHeight = 0;
    int bFixed = 0;
};

// One table, in the order the measuring pass meets the tables (nested ones included).
struct HtmlTableInfo {
    int nRows = 0;
    int nCols = 0;
    std::vector<HtmlCellInfo> cells;  // rows x columns, row by row
    std::vector<int> colWidths;
    std::vector<int> rowHeights;
    std::vector<int> fixedCols;

    void Init(int rows, int cols);
    // Null outside the grid.
    HtmlCellInfo* Cell(int row, int col);
    const HtmlCellInfo* Cell(int row, int col) const;
};

// One drawn piece of a hyperlink, in the drawing's coordinates.
struct HtmlLinkArea {
    RECT rect = {0, 0, 0, 0};
    int nKind = 0;  // 1 href, 2 msg
    int nLink = 0;  // the hyperlink's number in the document
    std::wstring strTarget;
};

// One animated image strip.
struct HtmlAnimation {
    int nFrame = 0;
    int nFrames = 0;
    int nTicks = 0;
    int nSpeed = 0;
};

// The attributes of one bmp, icon or ilst tag.
struct HtmlImageAttr {
    int nIndex = 0;
    int nIdRes = 0;
    int nIdDll = 0;
    UINT_PTR nHandle = 0;
    int cx = 0;
    int cy = 0;
    int nWidth = 100;
    int nHeight = 100;
    int bPercentWidth = 1;
    int bPercentHeight = 1;
    int nSpeed = 0;
    DWORD dwStyle = 0;
    DWORD dwHotStyle = 0;
    COLORREF crMask = 0xFF00FF;
    int bUseMask = 0;
    std::wstring strFile;
    std::wstring strSrcDll;
};
