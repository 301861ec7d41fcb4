#pragma once
#include <windows.h>
#include <vector>
#include "clistctrl.h"
#include "cstring.h"

// Saving a report list as an Excel 97 sheet (.xls). The file is written here: a BIFF8 "Workbook"
// stream in an OLE compound file, one sheet, row 0 the column captions, one text cell per list
// cell. It is written under a temporary name beside the target and moved over it at the end, so a
// failure leaves no half file.

// A sheet holds 65536 rows, one of them the captions, and 256 columns.
const int kExcelMaxItems = 65535;
const int kExcelMaxColumns = 256;

// The whole export: asks for the file, writes it, shows the completion text. The last two columns
// of the list are never exported. Nothing happens for an empty list; a list with no column left to
// export (text 35056) or more than a sheet holds (text 35057, or too many rows) is refused before
// the file is asked for.
void ExportListToExcel(CListCtrl* pList, LPCWSTR sheetName);

// The save dialog, then PrepareExcelPath; true when a file was chosen and nothing is in the way.
bool AskExcelFileName(CString& path);
// Creates the path's folders; an old file is left in place to be replaced by the write, and only
// checked: when it could not be replaced (held open, read-only, a folder) text 35054 and false.
bool PrepareExcelPath(const CString& path);
// Every folder along the path, and the path itself as a folder unless isFile; true when something
// exists at the full path afterwards.
bool CreatePathFolders(LPCWSTR path, bool isFile);

// A valid sheet name: at most 31 characters, none of : \ / ? * [ ], not starting or ending with an
// apostrophe, not empty ("Sheet1" then).
CString MakeExcelSheetName(LPCWSTR name);

// Captions and cells of the first `columns` columns of every item.
struct ExcelTable {
    std::vector<CString> captions;
    std::vector<std::vector<CString>> rows;
};
ExcelTable ReadListForExcel(CListCtrl* pList, int columns);

// The workbook bytes: globals, one worksheet, every cell a text cell.
std::vector<BYTE> BuildExcelWorkbook(const CString& sheetName, const ExcelTable& table);
// Writes the workbook to `path` through a temporary file in the same folder, which then replaces
// any old file in one move; S_OK or the failure, the old file untouched on failure. E_INVALIDARG
// for a table with no column, more than kExcelMaxColumns or more than kExcelMaxItems rows.
HRESULT WriteExcelFile(const CString& path, const CString& sheetName, const ExcelTable& table);
