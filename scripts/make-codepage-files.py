#!/usr/bin/env python3
"""Writes code page files (".cp") for EBCDIC code pages from glibc's iconv.

Each line is: glyph name, EBCDIC code point, Unicode value, single-byte
(Windows-1252) code, all hexadecimal. The glyph name is a made-up but
consistent id, "UNIC" followed by the four hex digits of the Unicode value.
A character that Windows-1252 cannot show gets "nomatch".

Usage: make-codepage-files.py OUTPUT_DIR [NAME=CPGID ...]
(default: IBM037=37 IBM273=273 IBM500=500 IBM1141=1141)
"""
import ctypes
import ctypes.util
import os
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def convert(to_code, from_code, data):
    """The converted bytes, or None when iconv cannot convert them."""
    cd = libc.iconv_open(to_code.encode(), from_code.encode())
    if cd == ctypes.c_void_p(-1).value:
        raise SystemExit("iconv cannot convert from %s to %s" % (from_code, to_code))
    try:
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(inptr), ctypes.byref(inleft), ctypes.byref(outptr),
                       ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        return outbuf.raw[:16 - outleft.value]
    finally:
        libc.iconv_close(cd)


def write_code_page(directory, name, cpgid):
    lines = ["; Code page %s (CPGID %d), made from glibc iconv by make-codepage-files.py" % (name, cpgid),
             "; glyph name, code point, Unicode, Windows-1252 code",
             ".notdef 6F 003F 3F"]
    for code in range(256):
        utf16 = convert("UTF-16BE", name, bytes([code]))
        if utf16 is None or len(utf16) != 2:
            continue
        unicode = (utf16[0] << 8) | utf16[1]
        single = convert("CP1252", "UTF-16BE", utf16)
        sb = "%02X" % single[0] if single is not None and len(single) == 1 else "nomatch"
        lines.append("UNIC%04X %02X %04X %s" % (unicode, code, unicode, sb))
    with open(os.path.join(directory, "%d.cp" % cpgid), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    pairs = sys.argv[2:] or ["IBM037=37", "IBM273=273", "IBM500=500", "IBM1141=1141"]
    for pair in pairs:
        name, cpgid = pair.split("=")
        write_code_page(sys.argv[1], name, int(cpgid))


if __name__ == "__main__":
    main()
