"""Reads the sheets the Excel export test wrote, with Debian's python3-xlrd, natively: the sample
list, then the widest sheet the export writes (256 columns, which xlrd still takes)."""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
assert book.nsheets == 1, book.nsheets
sheet = book.sheet_by_index(0)
assert sheet.name == "Vehicles 2026", sheet.name
expected = [
    ["编号", 'Name "x"'],
    ["1", 'it\'s "quoted"'],
    ["2", "车辆一 粤B12345"],
    ["", "O'Brien, ; = '' --"],
]
rows = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
assert rows == expected, rows
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        assert sheet.cell_type(r, c) == xlrd.XL_CELL_TEXT, (r, c)
print("xlrd read", sheet.nrows, "rows")

if len(sys.argv) > 2:
    wide = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
    assert (wide.nrows, wide.ncols) == (2, 256), (wide.nrows, wide.ncols)
    assert wide.cell_value(0, 255) == "255", wide.cell_value(0, 255)
    print("xlrd read", wide.ncols, "columns")
