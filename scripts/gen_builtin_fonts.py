#!/usr/bin/python3
"""Writes core/Parser/AFPParser/zorArrayFontMapperTables.cpp: the built-in
font tables that map AFP coded fonts and character sets to fonts when no
font mapping definition is loaded.

Input: scripts/data/builtin-fonts.txt, one character set per line in table
order ("C?H200A0: X?H210AC, X?H220A1"), each followed by the coded fonts made
of it, DEFAULT last.

The attributes of a character set (typeface, height, family, weight, italic)
follow from its FOCA name:
  - core interchange names C?tsvvh0: t the typeface, s the style digit (2
    roman, 3 italic, 4 bold, 5 bold italic, 6 roman), h the height letter
    (digit n: n points, 0: 10 points, A: 11, B: 12 ... Z: 36); the outline
    names CZts.. carry no height (0: size-independent);
  - Sonoran, Pi and mathematics names C?tiw5h0: t the typeface, i 1 for
    italic (the mathematics sets O, P and Q are symbol repertoires, upright),
    w the weight digit (1-4 light, 5 medium, 6-9 bold);
  - page printer names C?D0ffpp, C?S0ffpp, C?L0ffpp: ff the face and posture,
    pp the pitch in characters per inch (10 pitch is 12 points; "TR" sets
    are typographic, 10 points, upright);
  - symbol sets C?000nnv (Courier), C?00nnXv (Helvetica), C?00nnZv (Times
    New Roman): nn the point size, v the variant (A and E medium, B bold, C
    italic, D bold italic); the 5-point C?00053v and the C?0018Sv sets are
    one upright design each. Symbol sets and the other fixed-pitch faces are
    MODERN; the OCR faces are sans serif (SWISS).
The remaining sets are listed whole in SPECIAL.

Run from the repository root: scripts/gen_builtin_fonts.py [--check]
With --check it prints the column counts and writes nothing.
"""
import collections
import sys

# The typefaces with their two substitutes, in table order.
TYPEFACES = [
    ("OCRB", "OCRB", "Courier New"),
    ("Orator", "GothicText", "Courier New"),
    ("Courier New", "Courier", ""),
    ("Prestige", "Prestige", "Courier New"),
    ("OCRA", "OCRA", "Courier New"),
    ("Symbols6670", "CourierSymbols", "Symbol"),
    ("CourierOverstrike", "Courier", "Courier New"),
    ("Gothic", "GothicText", "Courier New"),
    ("Roman", "Courier", "Courier New"),
    ("Serif", "GothicText", "Courier New"),
    ("APL", "CourierAPL2", "Courier New"),
    ("Script", "Courier", "Courier New"),
    ("LetterGothic", "LetterGothic", "Courier New"),
    ("Boldface", "Boldface", "Times New Roman"),
    ("Essay", "Boldface", "Courier New"),
    ("GothicProportional", "GothicText", "Arial"),
    ("Book", "Boldface", "Times New Roman"),
    ("Data1", "GothicText", "Courier New"),
    ("GothicText", "GothicText", "Courier New"),
    ("GothicReverse", "GothicText", "Courier New"),
    ("GothicUppercase", "GothicText", "Courier New"),
    ("IBMLogo 13-Bar", "", ""),
    ("BookmasterScreenCorners", "CourierSymbols", "Symbol"),
    ("PostNet", "", ""),
    ("Text", "Courier", "Courier New"),
    ("BookmasterGothic", "Courier", "Courier New"),
    ("FimCodes", "", ""),
    ("CourierSymbols", "CourierSymbols", "Symbol"),
    ("Helvetica", "Helvetica", "Arial"),
    ("TimesNewRoman", "TimesNewRoman", "Times New Roman"),
    ("SonoranSerif", "TimesNewRoman", "Times New Roman"),
    ("HelveticaSymbols", "HelveticaSymbols", "Symbol"),
    ("TimesNewRomanSymbols", "TimesNewRomanSymbols", "Symbol"),
    ("SonoranSansSerif", "Helvetica", "Arial"),
    ("SonoranDisplay", "TimesNewRoman", "Times New Roman"),
    ("PiSerif", "TimesNewRomanSymbols", "Symbol"),
    ("PiSansSerif", "HelveticaSymbols", "Symbol"),
    ("Symbols7", "TimesNewRomanSymbols", "Symbol"),
    ("MathFormat", "TimesNewRomanSymbols", "Symbol"),
    ("BarCode050", "", ""),
    ("BarCode100", "", ""),
]
TYPEFACE_ROW = {t[0]: i for i, t in enumerate(TYPEFACES)}

# Core interchange and outline names: typeface letter -> (typeface, family).
CORE = {
    "H": ("Helvetica", "SWISS"),
    "N": ("TimesNewRoman", "ROMAN"),
    "4": ("Courier New", "MODERN"),
    "5": ("LetterGothic", "MODERN"),
    "6": ("GothicText", "MODERN"),
    "7": ("Prestige", "MODERN"),
    "8": ("Boldface", "MODERN"),
    "B": ("Book", "ROMAN"),
}
# Style digit of core names -> (weight, italic).
CORE_STYLE = {
    "2": ("MED", False),
    "3": ("MED", True),
    "4": ("BOLD", False),
    "5": ("BOLD", True),
    "6": ("MED", False),
}
# Sonoran, Pi and mathematics names: typeface letter -> (typeface, family).
WEIGHTED = {
    "A": ("SonoranSansSerif", "SWISS"),
    "T": ("SonoranSerif", "ROMAN"),
    "J": ("SonoranDisplay", "DECORATIVE"),
    "P": ("PiSansSerif", "SWISS"),
    "Q": ("PiSerif", "ROMAN"),
}
# Page printer faces: two letters -> (typeface, family, weight, italic).
FACES = {
    "GB": ("Gothic", "MODERN", "BOLD", False),
    "GC": ("Gothic", "MODERN", "MED", False),
    "GI": ("Gothic", "MODERN", "MED", True),
    "GL": ("Gothic", "MODERN", "LIGHT", False),
    "GP": ("GothicProportional", "SWISS", "MED", False),
    "GR": ("GothicReverse", "MODERN", "MED", False),
    "GT": ("Gothic", "MODERN", "MED", False),
    "RT": ("Roman", "MODERN", "MED", False),
    "SB": ("Serif", "MODERN", "BOLD", False),
    "SI": ("Serif", "MODERN", "MED", True),
    "SO": ("Serif", "MODERN", "MED", False),
    "ST": ("Serif", "MODERN", "MED", False),
    "FM": ("FimCodes", "MODERN", "MED", False),
    "GU": ("GothicUppercase", "MODERN", "MED", False),
    "TU": ("Text", "MODERN", "MED", False),
    "AE": ("APL", "MODERN", "MED", False),
    "BI": ("Boldface", "MODERN", "MED", False),
    "BR": ("Boldface", "MODERN", "MED", False),
    "CB": ("Courier New", "MODERN", "BOLD", False),
    "CD": ("Courier New", "MODERN", "MED", False),
    "CE": ("Courier New", "MODERN", "MED", False),
    "CH": ("CourierOverstrike", "MODERN", "MED", False),
    "CI": ("Courier New", "MODERN", "MED", True),
    "CO": ("CourierOverstrike", "MODERN", "MED", False),
    "CR": ("Courier New", "MODERN", "MED", False),
    "CW": ("Courier New", "MODERN", "MED", False),
    "DO": ("Data1", "MODERN", "MED", False),
    "EB": ("Essay", "MODERN", "BOLD", False),
    "EI": ("Essay", "MODERN", "MED", False),
    "EL": ("Essay", "MODERN", "LIGHT", False),
    "EO": ("Essay", "MODERN", "MED", False),
    "ES": ("Essay", "MODERN", "MED", False),
    "LB": ("LetterGothic", "MODERN", "BOLD", False),
    "LR": ("LetterGothic", "MODERN", "MED", False),
    "OB": ("Orator", "MODERN", "BOLD", False),
    "OR": ("Orator", "MODERN", "MED", False),
    "PB": ("Prestige", "MODERN", "BOLD", False),
    "PI": ("Prestige", "MODERN", "MED", True),
    "PR": ("Prestige", "MODERN", "MED", False),
    "SR": ("Script", "SCRIPT", "MED", False),
}
# Whole names of the remaining sets -> (typeface, height, family, weight, italic).
SPECIAL = {
    "C?L0DUMP": ("GothicText", 100, "MODERN", "MED", False),
    "C?L00AOA": ("OCRA", 100, "SWISS", "MED", False),
    "C?L00AON": ("OCRA", 100, "SWISS", "MED", False),
    "C?L01AOA": ("OCRA", 100, "SWISS", "MED", False),
    "C?L01AON": ("OCRA", 100, "SWISS", "MED", False),
    "C?L00OAB": ("OCRA", 100, "SWISS", "MED", False),
    "C?L00BOA": ("OCRB", 100, "SWISS", "MED", False),
    "C?L00BON": ("OCRB", 100, "SWISS", "MED", False),
    "C?L00GSC": ("GothicText", 100, "MODERN", "MED", False),
    "C?L00GUC": ("GothicUppercase", 100, "MODERN", "MED", False),
    "C?L00T11": ("Text", 100, "MODERN", "MED", False),
    "C?S0SYM0": ("Symbols6670", 120, "MODERN", "MED", False),
    "C?S0SYM2": ("Symbols6670", 100, "MODERN", "MED", False),
    "C?S0S192": ("BookmasterScreenCorners", 100, "MODERN", "MED", False),
    "C?S0S193": ("BookmasterScreenCorners", 100, "MODERN", "MED", False),
    "C?S0S198": ("BookmasterScreenCorners", 100, "MODERN", "MED", False),
    "C?S0D224": ("BookmasterGothic", 100, "MODERN", "MED", False),
    "C?S0D225": ("BookmasterGothic", 100, "MODERN", "MED", False),
    "C?S0D226": ("BookmasterGothic", 100, "MODERN", "MED", False),
    "C?S0D227": ("BookmasterGothic", 100, "MODERN", "MED", False),
    "C?920AB0": ("OCRA", 120, "SWISS", "MED", False),
    "C?920BB0": ("OCRB", 120, "SWISS", "MED", False),
    "CZ920A": ("OCRA", 0, "SWISS", "MED", False),
    "CZ920B": ("OCRB", 0, "SWISS", "MED", False),
    "C?BAR050": ("BarCode050", 0, "MODERN", "MED", False),
    "C?BAR100": ("BarCode100", 0, "MODERN", "MED", False),
    "C?BPOSB0": ("PostNet", 120, "MODERN", "MED", False),
    "C?BPOS91": ("PostNet", 90, "MODERN", "MED", False),
    "CZIBM0": ("IBMLogo 13-Bar", 0, "MODERN", "MED", False),
    "C?N21092": ("TimesNewRoman", 90, "ROMAN", "MED", False),
    "C?N41092": ("TimesNewRoman", 90, "ROMAN", "BOLD", False),
    "DEFAULT": ("TimesNewRoman", 80, "ROMAN", "MED", False),
}
# Symbol set variants A to E.
VARIANTS = {
    "A": ("MED", False),
    "B": ("BOLD", False),
    "C": ("MED", True),
    "D": ("BOLD", True),
    "E": ("MED", False),
    "S": ("MED", False),
    "F": ("MED", False),
    "H": ("MED", False),
    "I": ("MED", False),
    "J": ("MED", False),
}
# Strike-over and underlined sets.
STRIKE_OVER = {"C?D0SO12", "C?S0CH10", "C?S0CO10", "C?S0EOTR"}
UNDERLINE = {"C?L0GU10", "C?L0GU12", "C?L0GU15", "C?L0TU10", "C?L00GUC"}


def height_letter(c):
    """Height in tenths of a point of a height letter; None when unknown."""
    if c == "0":
        return 100
    if c.isdigit():
        return int(c) * 10
    if "A" <= c <= "Z":
        return (11 + ord(c) - ord("A")) * 10
    return None


def pitch_height(pitch):
    """Height of a fixed-pitch face: 10 pitch is 12 points."""
    return (1200 + pitch // 2) // pitch


def weight_digit(c):
    if c in "1234":
        return "LIGHT"
    if c in "6789":
        return "BOLD"
    return "MED"


def attributes(name):
    """(typeface, height, family, weight, italic) of a character set name."""
    if name in SPECIAL:
        return SPECIAL[name]
    outline = name[1] == "Z"
    t, s = name[2], name[3]
    if t in CORE and s in CORE_STYLE and (t != "B" or outline):
        typeface, family = CORE[t]
        weight, italic = CORE_STYLE[s]
        return (typeface, 0 if outline else height_letter(name[6]), family, weight, italic)
    if t in WEIGHTED and s in "01":
        typeface, family = WEIGHTED[t]
        return (typeface, height_letter(name[6]), family, weight_digit(name[4]), s == "1")
    if t == "M" and s in "OPQ":
        typeface = "MathFormat" if s == "O" else "Symbols7"
        return (typeface, height_letter(name[6]), "ROMAN", weight_digit(name[4]), False)
    if name[2:4] in ("D0", "S0", "L0") and name[4:6] in FACES:
        typeface, family, weight, italic = FACES[name[4:6]]
        pitch = name[6:8]
        height = pitch_height(int(pitch)) if pitch.isdigit() else 100
        return (typeface, height, family, weight, italic)
    if name.startswith("C?00"):
        body = name[4:]
        if body[2] in "XZ":  # C?00nnXv: the companion set of a face
            typeface = "HelveticaSymbols" if body[2] == "X" else "TimesNewRomanSymbols"
            family = "MODERN"
            size = int(body[0:2])
        elif not body[2].isdigit():  # C?00nnSv
            typeface, family = "CourierSymbols", "MODERN"
            size = int(body[0:2])
        else:  # C?000nnv or C?00053v
            typeface, family = "CourierSymbols", "MODERN"
            size = int(body[1:3])
            if size > 36:  # C?00053v: the 5-point sets, v a variant
                size = int(body[1])
        weight, italic = VARIANTS[body[3]]
        if body[2] == "3" or body[2] == "S":  # C?00053v, C?0018Sv: one design each
            weight, italic = "MED", False
        return (typeface, size * 10, family, weight, italic)
    raise SystemExit("no rule for the character set %s" % name)


def read_rows(path):
    rows = []
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if not line:
            continue
        name, _, coded = line.partition(":")
        rows.append((name.strip(), [c.strip() for c in coded.split(",") if c.strip()]))
    return rows


def main():
    rows = read_rows("scripts/data/builtin-fonts.txt")
    table = [(name, coded, attributes(name)) for name, coded in rows]
    if table[-1][0] != "DEFAULT":
        raise SystemExit("DEFAULT must be the last row")
    if "--check" in sys.argv:
        fam = collections.Counter(a[2] for _, _, a in table)
        wt = collections.Counter(a[3] for _, _, a in table)
        it = sum(1 for _, _, a in table if a[4])
        print(len(table), sum(len(c) for _, c, _ in table), dict(fam), dict(wt), "italic", it)
        return
    out = []
    w = out.append
    w("// Generated by scripts/gen_builtin_fonts.py from scripts/data/builtin-fonts.txt:")
    w("// edit those and run it again, do not edit this file.")
    w("//")
    w("// The built-in font tables: typefaces with their substitutes, character")
    w("// sets with their attributes (the last row is the default font), and coded")
    w("// fonts with their character set. Names carry '?' in second place (any")
    w("// rotation family) except the size-independent outline sets (\"CZ\").")
    w('#include "zorArrayFontMapper.h"')
    w("")
    w("const zorArrayFontMapper::FontListRow zorArrayFontMapper::aFontList[] = {")
    for t in TYPEFACES:
        w('    {"%s", "%s", "%s"},' % t)
    w("};")
    w("")
    w("const zorArrayFontMapper::AFPFontRow zorArrayFontMapper::aAFPFontMap[] = {")
    for name, _, (typeface, height, family, weight, italic) in table:
        w('    {"%s", %d, %d, %d, %d, "%s", "%s", %d},' % (
            name, TYPEFACE_ROW[typeface], height, 1 if name in STRIKE_OVER else 0,
            1 if name in UNDERLINE else 0, family, weight, 1 if italic else 0))
    w("};")
    w("")
    w("const zorArrayFontMapper::CodedFontRow zorArrayFontMapper::aCODEDFontMap[] = {")
    for row, (name, coded, _) in enumerate(table):
        for c in coded:
            w('    {"%s", %d},' % (c, row))
    w("};")
    w("")
    w("const int zorArrayFontMapper::FONT_LIST_ROWS = %d;" % len(TYPEFACES))
    w("const int zorArrayFontMapper::AFP_FONT_ROWS = %d;" % len(table))
    w("const int zorArrayFontMapper::CODED_FONT_ROWS = %d;" % sum(len(c) for _, c, _ in table))
    with open("core/Parser/AFPParser/zorArrayFontMapperTables.cpp", "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
