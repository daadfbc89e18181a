#!/usr/bin/env python3
"""Writes browser/parts/mosfet_tables.cpp: the level lists of
level_lists.txt become the model table arrays, put in place of the
@LEVEL_TABLES@ line of mosfet_tables.cpp.in, which holds the rest of the
file as it stands.

Run from anywhere: python3 tools/mosfet_tables/generate.py [--output FILE]
(without --output it rewrites the file in the source tree). The test
browser_parts_mosfet_tables_generated writes into the build folder and
compares, so that the lists and the file never drift apart.
"""
import argparse
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
LISTS = HERE / "level_lists.txt"
TEMPLATE = HERE / "mosfet_tables.cpp.in"
SOURCE = HERE.parent.parent / "browser" / "parts" / "mosfet_tables.cpp"
MARKER = "@LEVEL_TABLES@\n"

# A field is a quoted text (possibly empty or holding blanks) or a run of
# non-blank characters without quotes.
FIELD = re.compile(r'\s*(?:"([^"\\]*)"|([^\s"\\]+))')
IDENTIFIER = re.compile(r"[A-Za-z_]\w*\Z")
FIRST_ROWS = ("Type", "Level")
LAST_ROW = "USER"


class InputError(Exception):
    pass


def split_fields(line, where):
    fields = []
    pos = 0
    line = line.rstrip()
    while pos < len(line):
        match = FIELD.match(line, pos)
        if not match:
            raise InputError(f"{where}: cannot read a field at column {pos + 1}"
                            " (a quote left open, or a quote or backslash in a field)")
        quoted, bare = match.groups()
        fields.append(quoted if quoted is not None else bare)
        pos = match.end()
    return fields


def read_tables(text, source_name):
    """The lists as (array name, [(name, type, mode, default)]) in file order."""
    tables = []
    for number, line in enumerate(text.splitlines(), 1):
        where = f"{source_name}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        fields = split_fields(line, where)
        if fields[0] == "table" and len(fields) == 2:
            if not IDENTIFIER.match(fields[1]):
                raise InputError(f"{where}: \"{fields[1]}\" is not a name for an array")
            if any(name == fields[1] for name, _ in tables):
                raise InputError(f"{where}: table {fields[1]} is listed twice")
            tables.append((fields[1], []))
            continue
        if not tables:
            raise InputError(f"{where}: a row before the first \"table NAME\" line")
        if len(fields) != 4:
            raise InputError(f"{where}: a row has 4 fields (name, type, mode, default), this one {len(fields)}")
        for code in fields[1:3]:
            if not IDENTIFIER.match(code):
                raise InputError(f"{where}: \"{code}\" is not a type or mode name")
        tables[-1][1].append(tuple(fields))
    if not tables:
        raise InputError(f"{source_name}: no table")
    for name, rows in tables:
        check_shape(name, rows, source_name)
    return tables


def check_shape(table, rows, source_name):
    names = [row[0] for row in rows]
    if tuple(names[:2]) != FIRST_ROWS or len(names) < 3 or names[-1] != LAST_ROW:
        raise InputError(f"{source_name}: table {table} must start with "
                        f"\"{FIRST_ROWS[0]}\" and \"{FIRST_ROWS[1]}\" and end with \"{LAST_ROW}\"")


def table_code(name, rows):
    lines = [f"const PartPropertyEntry {name}[] = {{\n"]
    for row_name, type_code, mode, default in rows:
        lines.append(f'    {{"{row_name}", ptype::{type_code}, pmode::{mode}, "{default}"}},\n')
    lines.append("    {nullptr, 0, 0, nullptr},\n")
    lines.append("};\n")
    return "".join(lines)


def generate(lists_text, lists_name, template_text, template_name):
    if template_text.count(MARKER) != 1:
        raise InputError(f"{template_name}: needs exactly one line {MARKER.strip()}")
    tables = read_tables(lists_text, lists_name)
    code = "\n".join(table_code(name, rows) for name, rows in tables)
    return template_text.replace(MARKER, code)


def read_text(path):
    try:
        return path.read_text(encoding="ascii")
    except (OSError, UnicodeDecodeError) as error:
        raise InputError(f"cannot read {path}: {error}")


def main():
    parser = argparse.ArgumentParser(description="Writes the MOSFET model tables from their level lists.")
    parser.add_argument("--output", type=pathlib.Path, default=SOURCE,
                        help=f"the file to write (default {SOURCE})")
    args = parser.parse_args()
    try:
        text = generate(read_text(LISTS), LISTS.name, read_text(TEMPLATE), TEMPLATE.name)
        args.output.write_text(text, encoding="ascii", newline="\n")
    except InputError as error:
        sys.exit(f"generate.py: {error}")
    except OSError as error:
        sys.exit(f"generate.py: cannot write {args.output}: {error}")


if __name__ == "__main__":
    main()
