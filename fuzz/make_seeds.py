#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ from the examples of the rules.

The fuzz targets read their input through libFuzzer's FuzzedDataProvider: strings taken
from the front end at a backslash followed by another byte (a backslash in them is
doubled), numbers are taken from the back, and the rest is the text under test. Run it
again after changing an example; the files it writes are committed.
"""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def front(s: bytes) -> bytes:
    """A string for ConsumeRandomLengthString: backslashes doubled, then the terminator."""
    return s.replace(b"\\", b"\\\\") + b"\\\x00"


def write(target: str, seeds: list[bytes]) -> None:
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, seed in enumerate(seeds):
        with open(os.path.join(folder, f"seed-{i:02d}"), "wb") as f:
            f.write(seed)


# ParseInt32Or: the text, then two bytes of piece sizes and four of fallback from the back.
ints = [b" 12", b"+7", b"007", b"0x1f", b"X10", b"12 ", b"1.5", b"- 3", b"2147483648",
        b"2147483647", b"-2147483648", b"-2147483649", b"$FFFFFFFF", b"$80000000",
        b"$100000000", b"", b"\t5", b"5\x006", b"0x", b"$", b"-0x10", b"+", b"x0", b" ",
        b"0", b"-0", b"0X00000000000000000000001", b"00000000000000000000000000012"]
write("int_from_text", [t + b"\x03\x01" + b"\x10\x00\x00\x00" for t in ints])

# Clear record: game directory and probe in front, the record, then the code page bit.
SO = b"\x83\x5c"  # a Shift-JIS character whose second byte is the backslash's
records = [
    (b"C:\\BM98", b"song\\b.bms", b"song\\b.bms\r\nsong\\a.bms\r\n", 0),
    (b"C:\\BM98", b"song\\a.bms", b"song\\a.bms\r\nsong\\b.bms\r\nsong\\c.bms", 0),
    (b"X:\\BM98", b"SONG\\A.BMS", b"song\\b.bms\r\nsong\\a.bms\r\n\r\n", 0),
    (b"C:\\BM98\\", b"song\\a.bms", b"SONG\\A.BMS\r\nsong\\trailing.bms \r\n", 0),
    (b"/games/bm98", b"x", b"a\r\nb\rc\nd", 0),
    (b"/g", b"", b"a\n\rb\r\n", 0),
    (b"/g", b"a", b"\x00a\r\nb", 0),
    (b"/g", b"ab", b"ab\x00c\r\nd", 0),
    (b"/g", b"", b"\r\n", 0),
    (b"/games/bm98", SO + b"\\a.bms", SO + b"\\A.BMS\r\n" + SO + b"\\b.bms\r\n", 1),
    (b"/g" + SO, b"a.bms", b"a.bms\r\n", 1),
    (b"/g\x83", b"a.bms", b"a.bms\r\n", 1),
]
write("clear_record", [front(d) + front(p) + r + bytes([c]) for d, p, r, c in records])

# Chart reader: the chart, then the read sizes and their count from the back.
HEAD = b"#PLAYER 1\r\n#GENRE test\r\n#TITLE test\r\n#ARTIST x\r\n#BPM 150\r\n"
TAIL = b"\r\n#RANK 2\r\n#WAV01 a.wav\r\n#00111:01\r\n"
levels = [b"#PLAYLEVEL 5", b"#playlevel 12", b"#PLAYLEVEL5", b"#PLAYLEVEL  5", b"#PLAYLEVEL",
          b"#PLAYLEVEL 5 ", b"#PLAYLEVEL\t5", b"#PLAYLEVEL 5.5", b"#PLAYLEVELS 5",
          b"#PLAYLEVEL $10", b"#PLAYLEVEL 0x10", b"#PLAYLEVEL 99", b"#PLAYLEVEL -1"]
charts = [HEAD + level + TAIL for level in levels]
charts += [
    b"",
    HEAD + TAIL,
    HEAD + b"\x1a#PLAYLEVEL 3" + TAIL,
    HEAD + b"#PLAYLEVEL 7",
    HEAD + b"#PLAYLEVEL 7\x1a" + TAIL,
    HEAD + b"#PLAYLEVEL 7\x00xx" + TAIL,
    HEAD + b" #PLAYLEVEL 7" + TAIL,
    HEAD + b"#PLAYLEVEL x\r\n#PLAYLEVEL 4" + TAIL,
    (HEAD + b"#PLAYLEVEL 6" + TAIL).replace(b"\r\n", b"\r"),
    (b"#PLAYLEVEL 6" + TAIL).replace(b"\r\n", b"\n"),
    (HEAD + b"#PLAYLEVEL 6" + TAIL).replace(b"\r\n", b"\n"),
    HEAD + b"\r\r\n#PLAYLEVEL 8\r\n",
]
write("play_level", [c + bytes([64, 3, 2]) for c in charts])

# Chart header: the chart, then the piece sizes from the back, as for the level.
SJIS_TITLE = b"\x95\x5c\x8e\xa6"  # a title in Shift-JIS, its first second byte a backslash's
header_charts = [
    b"#PLAYER 1\r\n#GENRE Trance\r\n#TITLE " + SJIS_TITLE + b"\r\n#ARTIST DJ\r\n#BPM 150\r\n"
    b"#PLAYLEVEL 7\r\n#TITLE late\r\n",
    b"#PLAYER 1\n#GENRE Trance\n#TITLE " + SJIS_TITLE + b"\n#ARTIST DJ\n#PLAYLEVEL 7\n",
    b"\xef\xbb\xbf\r\n#TITLE \xe6\x9b\xb2\r\n#SUBTITLE [A]\r\n#PLAYLEVEL 3\r\n",
    b"#title a\r#Title b\r#GENRE\r#artist \x80\xff\x1a#PLAYLEVEL 1\r",
    b"#TITLE Caf\xe9\r\n#ARTIST \x85\x40\xeb\x80\x80\r\n#PLAYLEVEL 2\r\n",
]
write("chart_header", [c + bytes([64, 3, 2]) for c in header_charts])


def utf16(text: str, big: bool = False) -> bytes:
    """A profile file as Notepad saves it in "Unicode": byte order mark, then UTF-16."""
    bom = b"\xfe\xff" if big else b"\xff\xfe"
    return bom + text.encode("utf-16-be" if big else "utf-16-le", "surrogatepass")


# Profile file: section, key and value in front, then the file.
profiles = [
    (b"dir", b"bm98dir", b"C:\\BM98", b""),
    (b"dir", b"bm98dir", b"", b"[dir]\r\nbm98dir=D:\\old\r\n"),
    (b"dir", b"bm98dir", b"/home/me/bm98", b"[other]\nx=1\n[dir]\nbm98dir=a\n"),
    (b"dir", b"bm98dir", b" spaced ", b"; comment\r\n[DIR]\r\nBM98DIR = x\r\n"),
    (b"dir", b"bm98dir", b"v", b"\xef\xbb\xbf[dir]\nother=1"),
    (b"dir", b"bm98dir", b"a\r\nb", b"[dir]\nbm98dir=a\n[dir]\nbm98dir=b\n"),
    (b"dir", b"bm98dir", b"x" * 2100, b"[x]\n"),
    (b"d=x", b"[k", b"v", b"[d=x]\n"),
    (b"dir", b"bm98dir", b"C:\\BM98", utf16("; \u30e1\u30e2\r\n[dir]\r\nbm98dir=C:\\old\r\n")),
    (b"dir", b"bm98dir", b"D:\\new", utf16("[x]\nk=v\n", big=True)),
    (b"dir", b"bm98dir", b" v ", utf16("[dir]\r\na=1") + b"!"),
    (b"dir", b"bm98dir", b"\xe9", utf16("\ud800 \U0001f600\n[dir]\nbm98dir=\udc00\n")),
]
write("profile_file", [front(s) + front(k) + front(v) + f for s, k, v, f in profiles])

# Text helpers: the extension in front, the name, then the code page's index (932, 936,
# 949, 950, UTF-8) from the back.
names = [
    (b"a.b.bms", b".$$$", 4), (b"a.b.$$$", b".bms", 4), (b"readme", b".bms", 4),
    (b".bms", b".$$$", 4), (b"name.", b".bms", 4), (b"dir.x\\readme", b".bms", 4),
    (b"x.bms.txt", b".$$$", 4), (b"TUNE.BMS", b".$$$", 4), (b"Song.$$$", b".bms", 4),
    (b"D:\\Games\\Tools\\Chart Tool.EXE", b".ini", 4),
    ("Ärger.BMS".encode(), b".$$$", 4),
    (SO + b".bms", b".$$$", 0), (SO, b".bms", 0), (b"\x95\x5c\x91\xe8.BMS", b".$$$", 0),
    (b"\x82\x60\x82\x61.BMS", b".$$$", 0), (b"a\x83.bms", b".$$$", 0),
    (b"\xb0\xa1.bms", b".$$$", 2), (b"\xa4\x40.BMS", b".$$$", 3), (b"\xc4\xe3.bms", b".$$$", 1),
]
write("text", [front(e) + n + bytes([p]) for n, e, p in names])

# Command-line arguments: values in front (taken where a step wants a text of its own), the
# choice of steps from the back (a step's kind, a value's form, which option or flag).
arguments = [
    front(b"") + front(b"--dry-run") + front(b"DIR") + bytes([0, 1, 0, 1, 0, 3, 4]),
    front(b"-1") + front(b"game") + bytes([1, 0, 1, 2, 4, 0, 2]),
    front(b"json") + front(b"--") + front(b"-dir") + bytes([1, 1, 0, 1, 1, 3, 2, 5]),
    front(b"932") + front(b"x=y") + bytes([0, 3, 2, 6, 0, 1, 4, 3]),
    front("１２".encode()) + front(b"C:\\BM98") + bytes([0, 0, 1, 2, 7, 4, 6]),
]
write("cli_args", arguments)
