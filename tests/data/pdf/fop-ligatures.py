#!/usr/bin/env python3
# Writes fop-ligatures.pdf: FOP's PDF of fop-ligatures.fo (DejaVu Sans, a
# CID font with the Identity-H encoding, whose "ff", "fi", "fl", "ffi" and
# "ffl" FOP sets as one ligature glyph each), its ToUnicode map rewritten so
# that each ligature glyph reads as its letters, as many makers write it;
# and a line of Hebrew with a number among its words.
# Needs fop, qpdf and fix-qdf. Run in this folder: python3 fop-ligatures.py
import re
import subprocess

subprocess.run(["fop", "-c", "fop-dejavu.xconf", "-fo", "fop-ligatures.fo", "-pdf", "lig-fop.pdf"], check=True)
subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "lig-fop.pdf", "lig.qdf"], check=True)
letters = {"fb00": "ff", "fb01": "fi", "fb02": "fl", "fb03": "ffi", "fb04": "ffl"}
data = open("lig.qdf", "rb").read()


def spelled(value):
    v = value.decode().lower()
    return ("<" + "".join("%04x" % ord(c) for c in letters[v]) + ">").encode() if v in letters else b"<" + value + b">"




def spelledRange(m):
    first, last, value = int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16)
    if not any("%04x" % (value + i) in letters for i in range(last - first + 1)):
        return m.group(0)
    values = b" ".join(spelled(b"%04x" % (value + i)) for i in range(last - first + 1))
    return b"<" + m.group(1) + b"> <" + m.group(2) + b"> [" + values + b"]\n"


# A range that holds a ligature: an array of the codes' strings.
data = re.sub(rb"^<([0-9a-fA-F]{4})> <([0-9a-fA-F]{4})> <([0-9a-fA-F]{4})>\n", spelledRange, data, flags=re.M)
# One code to a ligature.
data = re.sub(rb"^<([0-9a-fA-F]{4})> <([0-9a-fA-F]{4})>\n", lambda m: b"<" + m.group(1) + b"> " + spelled(m.group(2)) + b"\n",
              data, flags=re.M)
open("lig.qdf", "wb").write(data)
with open("fop-ligatures.pdf", "wb") as out:
    subprocess.run(["fix-qdf", "lig.qdf"], stdout=out, check=True)
for name in ("lig-fop.pdf", "lig.qdf"):
    subprocess.run(["rm", "-f", name], check=True)
