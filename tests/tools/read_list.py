#!/usr/bin/env python3
"""Reads a decision list of lumwick-cli (tsv or json) with Python's own csv and json parsers
and prints it as one JSON array in which every path, new name and line is the hex of its bytes, so
that a test can compare it exactly, whatever bytes the names hold. A TSV list is read in the
encoding named after the file (the terminal's when it was written; UTF-8 when none is named):
decoded first, then unescaped character by character."""
import csv
import json
import sys

HEADER = ["kind", "path", "level", "cleared", "before", "after", "rule", "refused", "new_name",
          "level_note", "title", "subtitle", "artist", "genre"]
TEXTS = ["title", "subtitle", "artist", "genre"]
ESCAPES = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}


def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\":
            out.append(ESCAPES[field[i + 1]])  # anything else is malformed: fail loudly
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def hex_bytes(text, encoding="utf-8"):
    # Bytes that did not decode come back from the surrogates that stand for them.
    return text.encode(encoding, "surrogateescape").hex()


def read_tsv(path, encoding):
    with open(path, newline="", encoding=encoding, errors="surrogateescape") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    if rows[0] != HEADER:
        raise ValueError("header %r" % rows[0])
    records = []
    for row in rows[1:]:
        if len(row) != len(HEADER):
            raise ValueError("row %r" % row)
        r = dict(zip(HEADER, row))
        if r["kind"] == "unmatched":
            if any(r[k] for k in HEADER[2:]):
                raise ValueError("unmatched row %r" % row)
            records.append({"kind": "unmatched", "line": hex_bytes(unescape(r["path"]), encoding)})
            continue
        if r["kind"] != "chart":
            raise ValueError("kind %r" % r["kind"])
        records.append({
            "kind": "chart",
            "path": hex_bytes(unescape(r["path"]), encoding),
            "level": int(r["level"]) if r["level"] else None,
            "cleared": {"yes": True, "no": False, "": None}[r["cleared"]],
            "before": r["before"],
            "after": r["after"],
            "rule": r["rule"],
            "refused": unescape(r["refused"]) or None,
            "new_name": hex_bytes(unescape(r["new_name"]), encoding) if r["new_name"] else None,
            "level_note": r["level_note"] or None,
            # TSV cannot tell an empty text from none: both are read as none.
            **{k: hex_bytes(unescape(r[k]), encoding) if r[k] else None for k in TEXTS},
        })
    return records


def read_json(path):
    records = []
    with open(path, "rb") as f:
        for line in f:
            obj = json.loads(line.decode("utf-8"))
            if obj["kind"] == "chart":
                obj["path"] = hex_bytes(obj["path"])
                if obj.get("new_name") is not None:
                    obj["new_name"] = hex_bytes(obj["new_name"])
                for k in TEXTS:
                    if obj.get(k) is not None:
                        obj[k] = hex_bytes(obj[k]) or None
                if set(obj) != set(HEADER):
                    raise ValueError("fields %r" % sorted(obj))
            else:
                obj["line"] = hex_bytes(obj["line"])
                if set(obj) != {"kind", "line"}:
                    raise ValueError("fields %r" % sorted(obj))
            records.append(obj)
    return records


if __name__ == "__main__":
    fmt, path = sys.argv[1], sys.argv[2]
    encoding = sys.argv[3] if len(sys.argv) > 3 else "utf-8"
    records = read_tsv(path, encoding) if fmt == "tsv" else read_json(path)
    print(json.dumps(records, ensure_ascii=True))
