#!/usr/bin/python3
"""Compares the lengths of the lines of text of two pictures of one page
(binary PPM, PGM or PBM as pdftoppm and pngtopnm write them).

Usage: line-widths.py OURS THEIRS

A line is a band of rows with dark pels (each channel below 128) between
rows with none; its length is the span from its leftmost dark pel to its
rightmost. Prints one line per line of THEIRS, top to bottom:
    line N top T length L ratio R
where L is THEIRS's length in pels and R OURS's length of the band that
overlaps it most over L (0 when OURS has none there), then a last line
    lines N worst R
with the ratio furthest from 1.
"""
import sys


def read(path):
    data = open(path, "rb").read()
    kind = data[:2]
    at = 2
    fields = []
    need = 2 if kind == b"P4" else 3
    while len(fields) < need:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            while data[at:at + 1] not in (b"\n", b""):
                at += 1
            continue
        start = at
        while data[at:at + 1].isdigit():
            at += 1
        fields.append(int(data[start:at]))
    at += 1
    width, height = fields[0], fields[1]
    rows = []
    if kind == b"P4":
        stride = (width + 7) // 8
        for y in range(height):
            line = data[at + y * stride:at + (y + 1) * stride]
            xs = [x for x in range(width) if line[x >> 3] & (0x80 >> (x & 7))]
            rows.append((min(xs), max(xs)) if xs else None)
    else:
        channels = 3 if kind == b"P6" else 1
        stride = width * channels
        for y in range(height):
            line = data[at + y * stride:at + (y + 1) * stride]
            xs = [x for x in range(width) if all(line[x * channels + c] < 128 for c in range(channels))]
            rows.append((min(xs), max(xs)) if xs else None)
    return rows


def bands(rows):
    found = []
    top = None
    for y, r in enumerate(rows + [None]):
        if r is not None and top is None:
            top, left, right = y, r[0], r[1]
        elif r is not None:
            left, right = min(left, r[0]), max(right, r[1])
        elif top is not None:
            found.append((top, y, left, right))
            top = None
    return found


ours = bands(read(sys.argv[1]))
theirs = bands(read(sys.argv[2]))
worst = 1.0
for n, (top, bottom, left, right) in enumerate(theirs, 1):
    length = right - left + 1
    best, overlap = 0.0, 0
    for (t, b, l, r) in ours:
        o = min(b, bottom) - max(t, top)
        if o > overlap:
            overlap, best = o, (r - l + 1) / length
    print("line %d top %d length %d ratio %.4f" % (n, top, length, best))
    if abs(best - 1) > abs(worst - 1):
        worst = best
print("lines %d worst %.4f" % (len(theirs), worst))
