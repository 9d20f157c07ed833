#!/usr/bin/env python3
"""Checks the Windows programs' resources as the files hold them, from Linux: each carries a
version block of VERSION (the same strings in every program, but for its internal name) and
a process manifest that is long-path aware and names no code page.

usage: check-exe-resources.py VERSION PROGRAM.exe...
"""

import struct
import sys


def resources(data):
    """The resources of a PE image, {(type, id): bytes}, for numeric types and ids."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    pe32_plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    directories = optional + (112 if pe32_plus else 96)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]  # entry 2: resources
    table = optional + optional_size
    for i in range(sections):
        _, size, address, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if address <= rsrc_rva < address + max(size, raw_size):
            base, shift = raw + rsrc_rva - address, address - raw
            break
    else:
        return {}

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for j in range(named + ids):
            yield struct.unpack_from("<II", data, base + offset + 16 + 8 * j)

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for _, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found[(kind, name)] = data[rva - shift:rva - shift + size]
    return found


def version_block(block):
    """The fixed file version (four numbers) and the strings of a VS_VERSIONINFO."""
    strings = {}

    def node(at, depth):
        length, value_length, text = struct.unpack_from("<HHH", block, at)
        key_end = at + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if text else value_length
        value = block[value_at:value_at + value_size]
        child = (value_at + value_size + 3) & ~3
        while child < at + length:
            child_length = node(child, depth + 1)
            child = (child + child_length + 3) & ~3
        if depth == 3:  # VS_VERSIONINFO / StringFileInfo / language / string
            strings[key] = value.decode("utf-16-le").rstrip("\0")
        if depth == 0:
            signature, _, ms, ls = struct.unpack_from("<IIII", value)
            if signature != 0xFEEF04BD:
                raise ValueError("no VS_FIXEDFILEINFO")
            strings["(fixed)"] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        return length

    node(0, 0)
    return strings


def main():
    version, programs = sys.argv[1], sys.argv[2:]
    failures = []
    shared = None
    for program in programs:
        found = resources(open(program, "rb").read())
        if (16, 1) not in found:
            failures.append(f"{program}: no version block")
        else:
            strings = version_block(found[(16, 1)])
            for key, expected in (("(fixed)", version), ("FileVersion", version),
                                  ("ProductName", "Lumwick")):
                if strings.get(key) != expected:
                    failures.append(f"{program}: {key} is {strings.get(key)!r}")
            strings.pop("InternalName", None)
            if shared is None:
                shared = (program, strings)
            elif strings != shared[1]:
                failures.append(f"{program}'s version block differs from {shared[0]}'s")
        manifest = found.get((24, 1), b"").decode("utf-8", "replace")
        if ">true</longPathAware>" not in manifest:
            failures.append(f"{program}: no manifest that is long-path aware")
        if "<activeCodePage" in manifest:
            failures.append(f"{program}: the manifest names a code page")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
