#!/usr/bin/env python3
"""Reads exported report files with the standard reader of their format and prints what it
found as JSON: {"headings": [...], "rows": [[...], ...], "tables": n} for each file."""
import csv
import html.parser
import json
import sys
import xml.etree.ElementTree as ET


class TableParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables = []
        self.cell = None
        self.row = None
        self.in_head = False

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append({"headings": [], "rows": []})
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.row is not None:
            self.row.append(self.cell)
            self.cell = None
            if tag == "th":
                self.in_head = True
        elif tag == "tr" and self.row is not None:
            table = self.tables[-1]
            if self.in_head:
                table["headings"] = self.row
            else:
                table["rows"].append(self.row)
            self.row = None
            self.in_head = False

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_delimited(path, **options):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True, **options))
    return {"headings": rows[0] if rows else [], "rows": rows[1:], "tables": 1}


def read(args):
    kind, path = args[0], args[1]
    if kind == "csv":
        result = read_delimited(path, delimiter=args[2], quotechar=args[3])
    elif kind == "tsv-values":
        result = read_delimited(path, delimiter="\t", quotechar='"')
    elif kind == "tsv-text":
        result = read_delimited(path, delimiter="\t", quoting=csv.QUOTE_NONE)
    elif kind == "html":
        parser = TableParser()
        with open(path, encoding="utf-8") as f:
            parser.feed(f.read())
        parser.close()
        first = parser.tables[0] if parser.tables else {"headings": [], "rows": []}
        result = {"headings": first["headings"], "rows": first["rows"], "tables": len(parser.tables)}
    elif kind == "xml":
        root = ET.parse(path).getroot()
        headings = [c.get("heading") for c in root.find("Columns")]
        rows = [[(f.text or "") for f in row] for row in root.find("Rows")]
        result = {"headings": headings, "rows": rows, "tables": 1 + len(root.findall("Subreport"))}
    else:
        raise SystemExit("unknown kind " + kind)
    return result


def main():
    # Several files in one run, separated by "--": one answer per file, in a list.
    groups, current = [], []
    for arg in sys.argv[1:]:
        if arg == "--":
            groups.append(current)
            current = []
        else:
            current.append(arg)
    groups.append(current)
    results = [read(group) for group in groups]
    json.dump(results[0] if len(results) == 1 else results, sys.stdout)


if __name__ == "__main__":
    main()
