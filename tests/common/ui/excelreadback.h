#pragma once
#include <windows.h>
#include <map>
#include <string>

// Our own reading of an exported sheet: the compound file through StgOpenStorage, then the BIFF8
// records of its "Workbook" stream, giving the sheet name and the cell grid (row, column).
struct ReadBack {
    bool ok = false;
    std::wstring sheet;
    std::map<std::pair<int, int>, std::wstring> cells;
};

ReadBack ReadWorkbook(const std::wstring& path);
