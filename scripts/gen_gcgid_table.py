#!/usr/bin/python3
"""Writes core/DataStructures/zorCodePageGcgids.inc: the GCGID -> Unicode
table (and its reverse) of the characters of the IBM EBCDIC code pages that
the system's iconv knows.

AFP fonts and code pages name characters by GCGID (graphic character global
id, such as LA020000 for "A"). A code page known both by its GCGIDs and by
iconv gives, for each code point, the GCGID (from the code page) and the
Unicode value (from iconv): together GCGID -> Unicode. The code pages by
GCGID are read from:
  - scripts/data/ebcdic-gcgids.txt: "[CPGID]" sections of "codepoint GCGID"
    lines;
  - every AFP code page resource (Code Page Descriptor with a CPGID, Code
    Page Index) found in the files of the folders given on the command line
    (default: tests/data and ../shared/samples/afp);
  - every "<CPGID>.cp" file of those folders whose glyph names are GCGIDs.

A character of an iconv EBCDIC code page that none of these names gets its
GCGID by the naming rule those GCGIDs follow: a Latin letter is "L", its base
letter, two digits for its mark (odd for the small letter, even for the
capital: 01 none, 11 acute, 13 grave, 15 circumflex, 17 diaeresis, 19 tilde,
21 caron, 23 breve, 25 double acute, 27 ring, 29 dot above, 31 macron, 41
cedilla, 43 ogonek, 61 stroke) and "0000"; Greek ("G") and Cyrillic ("K")
letters likewise by the Latin letter they are written with, where that
letter is one only, Greek with tonos (11) or dialytika (17) (Greek eta, theta, chi, psi, omega and final sigma, and
Cyrillic letters written with two Latin letters or none, are left out:
their GCGIDs do not follow from the rule). Every GCGID a code page file
gives is checked against the rule where the rule names the character; the
run stops when they differ.

Run from the repository root: scripts/gen_gcgid_table.py [--check] [FOLDER...]
With --check it prints what it found and writes nothing.
"""
import ctypes
import ctypes.util
import os
import re
import sys
import unicodedata

OUTPUT = "core/DataStructures/zorCodePageGcgids.inc"
SEED = "scripts/data/ebcdic-gcgids.txt"
GCGID = re.compile(r"^[A-Z]{2}[0-9]{6}$")
GCONV = "/usr/lib/x86_64-linux-gnu/gconv"

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def unicodes(name):
    """Code point -> Unicode value of a single-byte code page of iconv's, or
    None when iconv does not know it."""
    cd = libc.iconv_open(b"UTF-32BE", name.encode())
    if cd == ctypes.c_void_p(-1).value:
        return None
    table = {}
    try:
        for code in range(256):
            inbuf = ctypes.create_string_buffer(bytes([code]), 1)
            outbuf = ctypes.create_string_buffer(16)
            inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
            outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
            inleft, outleft = ctypes.c_size_t(1), ctypes.c_size_t(16)
            libc.iconv(cd, None, None, None, None)
            r = libc.iconv(cd, ctypes.byref(inptr), ctypes.byref(inleft), ctypes.byref(outptr),
                           ctypes.byref(outleft))
            if r != ctypes.c_size_t(-1).value and inleft.value == 0 and 16 - outleft.value == 4:
                table[code] = int.from_bytes(outbuf.raw[:4], "big")
    finally:
        libc.iconv_close(cd)
    return table


def iconv_table(cpgid):
    for form in ("IBM%03d", "IBM%d", "CP%03d"):
        t = unicodes(form % cpgid)
        if t is not None:
            return t
    return None


def ebcdic_code_pages():
    """The CPGIDs of the single-byte EBCDIC code pages iconv knows: the blank
    at X'40', the digits at X'F0' to X'F9'."""
    found = []
    for f in sorted(os.listdir(GCONV)):
        m = re.match(r"^IBM(\d+)\.so$", f)
        if not m:
            continue
        cpgid = int(m.group(1))
        t = unicodes("IBM" + m.group(1))
        if t and t.get(0x40) == 0x20 and all(t.get(0xF0 + d) == 0x30 + d for d in range(10)) and len(t) > 160:
            found.append(cpgid)
    return found


MARKS = {"LATIN": {"ACUTE": 11, "GRAVE": 13, "CIRCUMFLEX": 15, "DIAERESIS": 17, "TILDE": 19, "CARON": 21,
                   "BREVE": 23, "DOUBLE ACUTE": 25, "RING ABOVE": 27, "DOT ABOVE": 29, "MACRON": 31, "CEDILLA": 41,
                   "OGONEK": 43, "STROKE": 61},
         "GREEK": {"TONOS": 11, "DIALYTIKA": 17},
         "CYRILLIC": {}}
GREEK = {"ALPHA": "A", "BETA": "B", "GAMMA": "G", "DELTA": "D", "EPSILON": "E", "ZETA": "Z", "IOTA": "I",
         "KAPPA": "K", "LAMDA": "L", "MU": "M", "NU": "N", "XI": "X", "OMICRON": "O", "PI": "P", "RHO": "R",
         "SIGMA": "S", "TAU": "T", "UPSILON": "U", "PHI": "F"}
CYRILLIC = {"A": "A", "BE": "B", "VE": "V", "GHE": "G", "DE": "D", "IE": "E", "ZE": "Z", "I": "I", "KA": "K",
            "EL": "L", "EM": "M", "EN": "N", "O": "O", "PE": "P", "ER": "R", "ES": "S", "TE": "T", "U": "U",
            "EF": "F", "HA": "H", "TSE": "C"}


def by_rule(u):
    """The GCGID the naming rule gives a character, or None."""
    try:
        name = unicodedata.name(chr(u))
    except ValueError:
        return None
    m = re.match(r"^(LATIN|GREEK|CYRILLIC) (SMALL|CAPITAL) LETTER (\w+)(?: WITH (.+))?$", name)
    if not m:
        return None
    script, case, letter, mark = m.groups()
    if script == "LATIN":
        if len(letter) != 1:
            return None
        base, prefix = letter, "L"
    elif script == "GREEK":
        base, prefix = GREEK.get(letter), "G"
    else:
        base, prefix = CYRILLIC.get(letter), "K"
    if base is None:
        return None
    number = 1 if mark is None else MARKS[script].get(mark)
    if number is None:
        return None
    if case == "CAPITAL":
        number += 1
    return "%s%s%02d0000" % (prefix, base, number)


def read_seed(path):
    pages, cpgid = {}, None
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        m = re.match(r"^\[(\d+)\]$", line)
        if m:
            cpgid = int(m.group(1))
            pages.setdefault(cpgid, {})
            continue
        code, gcgid = line.split()
        pages[cpgid][int(code, 16)] = gcgid
    return pages


def afp_code_pages(data):
    """(CPGID, {code point: GCGID}) of each FOCA code page in the bytes."""
    i, cpgid, rglen, index = 0, None, None, {}
    while True:
        i = data.find(b"\x5a", i)
        if i < 0 or i + 9 > len(data):
            return
        length = (data[i + 1] << 8) | data[i + 2]
        kind, body = data[i + 3:i + 6], data[i + 9:i + 1 + length]
        if length < 8 or i + 1 + length > len(data):
            i += 1
            continue
        if kind == b"\xd3\xa6\x87" and len(body) >= 42:
            cpgid, index = (body[40] << 8) | body[41], {}
        elif kind == b"\xd3\xa7\x87" and len(body) >= 10:
            rglen = body[9]
        elif kind == b"\xd3\x8c\x87" and rglen in (0x0A, 0xFE):
            at = 0
            while at + 10 <= len(body):
                gcgid = body[at:at + 8].decode("cp500", "replace")
                index[body[at + 9]] = gcgid
                at += 10 if rglen == 0x0A else 11 + 4 * body[at + 10] if at + 10 < len(body) else len(body)
        elif kind == b"\xd3\xa9\x87" and cpgid not in (None, 0xFFFF) and index:
            yield cpgid, index
            cpgid, index = None, {}
        i += 1 + length


def file_code_pages(folders):
    for folder in folders:
        for root, _, files in os.walk(folder):
            for f in sorted(files):
                path = os.path.join(root, f)
                m = re.match(r"^(\d+)\.cp$", f)
                if m:
                    index = {}
                    for line in open(path, encoding="latin-1"):
                        parts = line.split()
                        if len(parts) >= 2 and GCGID.match(parts[0]) and re.match(r"^[0-9A-Fa-f]{1,2}$", parts[1]):
                            index[int(parts[1], 16)] = parts[0]
                    if index:
                        yield path, int(m.group(1)), index
                    continue
                try:
                    data = open(path, "rb").read()
                except OSError:
                    continue
                if b"\xd3\x8c\x87" in data:
                    for cpgid, index in afp_code_pages(data):
                        yield path, cpgid, index


def main():
    args = sys.argv[1:]
    check = "--check" in args
    folders = [a for a in args if a != "--check"] or ["tests/data", "../shared/samples/afp"]
    gcgid_to_unicode = {}
    sources = [(SEED, cpgid, index) for cpgid, index in read_seed(SEED).items()]
    sources += list(file_code_pages([f for f in folders if os.path.isdir(f)]))
    for path, cpgid, index in sources:
        table = iconv_table(cpgid)
        if table is None:
            print("%s: iconv knows no code page %d" % (path, cpgid), file=sys.stderr)
            continue
        for code, gcgid in sorted(index.items()):
            u = table.get(code)
            if u is None or not GCGID.match(gcgid):
                continue
            rule = by_rule(u)
            if rule is not None and rule != gcgid:
                sys.exit("%s: code page %d names U+%04X %s, the rule %s" % (path, cpgid, u, gcgid, rule))
            if gcgid_to_unicode.setdefault(gcgid, u) != u:
                print("%s: %s is U+%04X, kept U+%04X" % (path, gcgid, u, gcgid_to_unicode[gcgid]), file=sys.stderr)
    named = len(gcgid_to_unicode)
    pages = ebcdic_code_pages()
    for cpgid in pages:
        for u in iconv_table(cpgid).values():
            rule = by_rule(u)
            if rule is not None:
                gcgid_to_unicode.setdefault(rule, u)
    # The reverse: each Unicode value's GCGID, the code pages' first.
    unicode_to_gcgid = {}
    for gcgid, u in gcgid_to_unicode.items():
        unicode_to_gcgid.setdefault(u, gcgid)
    print("%d sources, %d GCGIDs from them, %d by the rule over %d code pages" %
          (len(sources), named, len(gcgid_to_unicode) - named, len(pages)))
    if check:
        return
    lines = ["// Generated by scripts/gen_gcgid_table.py from the code pages by GCGID in",
             "// scripts/data/ebcdic-gcgids.txt and iconv's EBCDIC code pages; do not edit.",
             "",
             "// GCGID -> Unicode value, in GCGID order.",
             "const GcgidLetter kGcgidLetters[] = {"]
    for gcgid in sorted(gcgid_to_unicode):
        lines.append('    {"%s", 0x%04X},' % (gcgid, gcgid_to_unicode[gcgid]))
    lines += ["};", "", "// Unicode value -> GCGID, in Unicode order.", "const GcgidLetter kLetterGcgids[] = {"]
    for u in sorted(unicode_to_gcgid):
        lines.append('    {"%s", 0x%04X},' % (unicode_to_gcgid[u], u))
    lines.append("};")
    with open(OUTPUT, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
