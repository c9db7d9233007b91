#!/usr/bin/env python3
"""Reads exported report files with the standard reader of their format and prints, as JSON, one
list of rows per file, every cell as the reader gives it: a text, null for a missing or null
value, and for workbook cells [kind, text] with numbers in Python's exact shortest form.
Arguments: kind and path pairs (csv, tsv-values, tsv-text, html, xml, xls)."""
import csv
import html.parser
import json
import re
import sys
import xml.etree.ElementTree as ET


class TableParser(html.parser.HTMLParser):
    """The rows of the first table, headings left out."""

    def __init__(self):
        super().__init__()
        self.rows = []
        self.cell = None
        self.row = None
        self.tables = 0

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables += 1
        elif tag == "tr" and self.tables == 1:
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.row:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def unescaped(text):
    """The docs' escaped form of a value XML cannot hold: "\\\\" and "\\uXXXX"."""
    return re.sub(r"\\(\\|u([0-9A-F]{4}))",
                  lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(2), 16)), text)


def read_xml(path):
    rows = []
    for row in ET.parse(path).getroot().find("Rows"):
        cells = []
        for field in row:
            if field.get("null") == "Yes":
                cells.append(None)
            elif field.get("escaped") == "Yes":
                cells.append(unescaped(field.text or ""))
            else:
                cells.append(field.text or "")
        rows.append(cells)
    return rows


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    rows = []
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            cells = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    cells.append(["text", cell.value])
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    cells.append(["number", repr(cell.value)])
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    # The cell's number: days since the workbook's epoch, the time as their fraction.
                    cells.append(["date", repr(cell.value)])
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    cells.append(["bool", repr(bool(cell.value))])
                else:
                    cells.append(None)
            rows.append(cells)
    return rows


def read(kind, path):
    if kind in ("csv", "tsv-values", "tsv-text"):
        options = {"delimiter": "," if kind == "csv" else "\t"}
        if kind == "tsv-text":
            options["quoting"] = csv.QUOTE_NONE
        with open(path, newline="", encoding="utf-8") as f:
            return list(csv.reader(f, strict=True, **options))[1:]
    if kind == "html":
        parser = TableParser()
        with open(path, encoding="utf-8", newline="") as f:
            parser.feed(f.read())
        parser.close()
        return parser.rows
    if kind == "xml":
        return read_xml(path)
    if kind == "xls":
        return read_xls(path)
    raise SystemExit("unknown kind " + kind)


def main():
    args = sys.argv[1:]
    json.dump([read(args[i], args[i + 1]) for i in range(0, len(args), 2)], sys.stdout)


if __name__ == "__main__":
    main()
