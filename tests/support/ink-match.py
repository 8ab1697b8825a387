#!/usr/bin/python3
"""Compares the ink of two pictures (binary PPM, PGM or PBM as pdftoppm and
pngtopnm write them), both taken from their top left corner.

Usage: ink-match.py OURS.ppm THEIRS.ppm [REACH]

Prints one line: "ink RATIO unmatched SHARE size W H W H", where RATIO is
our dark pels over theirs and SHARE the share of dark pels, of both
pictures together, that have no dark pel of the other within REACH pels
(default 2). A pel is dark when each of its channels is below 128.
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
    dark = set()
    if kind == b"P4":
        row = (width + 7) // 8
        for y in range(height):
            line = data[at + y * row:at + (y + 1) * row]
            for x in range(width):
                if line[x >> 3] & (0x80 >> (x & 7)):
                    dark.add((x, y))
    else:
        channels = 3 if kind == b"P6" else 1
        pixels = data[at:at + width * height * channels]
        for i in range(width * height):
            base = i * channels
            if all(pixels[base + c] < 128 for c in range(channels)):
                dark.add((i % width, i // width))
    return width, height, dark


def unmatched(a, b, reach):
    lost = 0
    for x, y in a:
        found = False
        for dy in range(-reach, reach + 1):
            for dx in range(-reach, reach + 1):
                if (x + dx, y + dy) in b:
                    found = True
                    break
            if found:
                break
        lost += not found
    return lost


def main():
    reach = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    wa, ha, a = read(sys.argv[1])
    wb, hb, b = read(sys.argv[2])
    ratio = len(a) / len(b) if b else (1.0 if not a else float("inf"))
    total = len(a) + len(b)
    share = (unmatched(a, b, reach) + unmatched(b, a, reach)) / total if total else 0.0
    print("ink %.3f unmatched %.5f size %d %d %d %d" % (ratio, share, wa, ha, wb, hb))


if __name__ == "__main__":
    main()
