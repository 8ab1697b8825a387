#!/usr/bin/python3
"""Compares the words of two texts of one document page by page.

Usage: pdf-words.py EXPECTED ACTUAL
Each file is either pdftotext's text (UTF-8, pages ended by form feeds) or
velmora's text output (UTF-8, pages ended by "- Page n -" lines); the
kind is told by its form feeds. Prints one line per page of EXPECTED:
    page N equal|differs FOUND TOTAL [missing: ...] [extra: ...]
FOUND counts EXPECTED's words that ACTUAL's page holds too (as a multiset),
TOTAL EXPECTED's words. Words are compared as a reader of velmora's text
output can see them:
  - ligatures read as their letters, as velmora writes them, and the
    minus sign and the other dashes as '-' (a font's "minus" glyph can be
    either);
  - a word broken at the end of a line with a hyphen is joined with the
    next line's first word, the hyphen dropped (pdftotext does so; a text
    laid out in rows keeps its lines).
"""
import collections
import re
import sys

FOLDED = {
    0x2010: "-", 0x2011: "-", 0x2012: "-", 0x2043: "-", 0x2212: "-",
    0x2044: "/", 0x2215: "/", 0x2032: "'", 0x2033: '"',
    0xFB00: "ff", 0xFB01: "fi", 0xFB02: "fl", 0xFB03: "ffi", 0xFB04: "ffl", 0xFB05: "st", 0xFB06: "st",
}


def fold(text):
    return "".join(FOLDED.get(ord(ch), ch) for ch in text)


def pages_of(path):
    raw = open(path, "rb").read()
    if b"\f" in raw or not re.search(rb"^- Page \d+ - *$", raw, re.M):
        text = raw.decode("utf-8", "replace")
        pages = text.split("\f")
        if pages and not pages[-1].strip():
            pages.pop()
        pages = [p.split("\n") for p in pages]
    else:
        text = raw.decode("utf-8", "replace")
        pages = [[]]
        for line in text.split("\n"):
            if re.match(r"^- Page \d+ - *$", line.rstrip("\r")):
                pages.append([])
            else:
                pages[-1].append(line)
        if pages and not any(l.strip() for l in pages[-1]):
            pages.pop()
    return [words_of(lines) for lines in pages]


def words_of(lines):
    words = []
    carry = ""
    for line in lines:
        parts = fold(line).split()
        if not parts:
            continue
        if carry:
            parts[0] = carry + parts[0]
            carry = ""
        last = parts[-1]
        if len(last) > 1 and last.endswith("-") and last[-2].isalpha():
            carry = last[:-1]
            parts.pop()
        words.extend(parts)
    if carry:
        words.append(carry + "-")
    return collections.Counter(words)


def main():
    expected, actual = pages_of(sys.argv[1]), pages_of(sys.argv[2])
    for i, want in enumerate(expected):
        got = actual[i] if i < len(actual) else collections.Counter()
        found = sum((want & got).values())
        line = "page %d %s %d %d" % (i + 1, "equal" if want == got else "differs", found, sum(want.values()))
        missing, extra = sorted((want - got).elements()), sorted((got - want).elements())
        if missing:
            line += " missing: " + " ".join(missing[:20])
        if extra:
            line += " extra: " + " ".join(extra[:20])
        print(line)
    for i in range(len(expected), len(actual)):
        print("page %d extra-page 0 0 extra: %s" % (i + 1, " ".join(sorted(actual[i].elements())[:20])))


if __name__ == "__main__":
    main()
