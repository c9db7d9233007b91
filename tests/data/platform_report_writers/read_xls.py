"""Reads a workbook with xlrd and prints every sheet's cells as JSON lines, so a test can compare
what a real reader sees: one object per sheet with its name and rows of [kind, value] pairs
(kind text, number, date, bool, empty; dates as ISO texts)."""
import datetime
import json
import sys

import xlrd


def cell_json(cell, datemode):
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return ["text", cell.value]
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return ["number", cell.value]
    if cell.ctype == xlrd.XL_CELL_DATE:
        moment = xlrd.xldate.xldate_as_datetime(cell.value, datemode)
        return ["date", moment.isoformat(sep=" ")]
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return ["bool", bool(cell.value)]
    return ["empty", None]


def main():
    book = xlrd.open_workbook(sys.argv[1])
    for sheet in book.sheets():
        rows = [[cell_json(sheet.cell(r, c), book.datemode) for c in range(sheet.ncols)]
                for r in range(sheet.nrows)]
        print(json.dumps({"name": sheet.name, "rows": rows}, ensure_ascii=False))


if __name__ == "__main__":
    main()
