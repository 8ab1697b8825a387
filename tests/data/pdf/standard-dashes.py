#!/usr/bin/env python3
# Writes standard-dashes.pdf: one A4 page in the standard fonts Helvetica,
# Times-Roman and Courier, not embedded, whose encoding's Differences name
# the minus sign, the dashes and hyphens and the middle dot at codes 128 to
# 135. Run in this folder: python3 standard-dashes.py
diff = b"/Differences [128 /minus /endash /emdash /figuredash /uni2010 /uni2011 /afii00208 /periodcentered]"
lines = [(b"F1", b"Helvetica: 5 \x80 3, 10\x8112, wait\x82now, 555\x830199, co\x84op, non\x85stop, \x86quote"),
         (b"F2", b"Times: 5 \x80 3, 10\x8112, wait\x82now, co\x84op, non\x85stop, \x86quote"),
         (b"F3", b"Courier: 5 \x80 3, 10\x8112, wait\x82now, co\x84op, \x86quote"),
         (b"F1", b"Dot: a\x87b"),
         (b"F1", b"Latin only: cafe 10-12")]
content = b"BT\n"
y = 780
for font, text in lines:
    content += b"/%s 11 Tf 1 0 0 1 56 %d Tm (%s) Tj\n" % (font, y, text)
    y -= 20
content += b"ET\n"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
           b" /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
           b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"]
for base in (b"Helvetica", b"Times-Roman", b"Courier"):
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /" + base +
                   b" /Encoding << /BaseEncoding /WinAnsiEncoding " + diff + b" >> >>")
out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
with open("standard-dashes.pdf", "wb") as f:
    f.write(out)
