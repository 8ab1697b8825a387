// zorPDFAVisitor: the PDF engine for PDF/A-1, PDF/A-2 and PDF/A-3 output,
// and for PDF/UA output of conformance level R. Its document is identified
// as PDF/A (and PDF/UA with universal accessibility on), carries a UUID and
// the sRGB output intent "GTS_PDFA1", rises to part 3 when it holds
// attachments and takes the document's index data into its XMP metadata.
// Every font it sets is embedded; it draws no transparency.
#ifndef ZORPDFAVISITOR_H
#define ZORPDFAVISITOR_H

#include <string>

#include "zorPDFVisitor.h"

class zorPDFAVisitor : public zorPDFVisitor {
public:
    zorPDFAVisitor();
    ~zorPDFAVisitor() override;

    void writeWatermark() override;
    // A text no font file can be found for anywhere is left out of the
    // page and noted; the page then fails with E020 at its end, naming the
    // fonts and how many texts each leaves undrawn.
    void writeTextObject(zorTextObject* text) override;
    void finalizePage() override;
    // The index entries as XMP RDF descriptions after the extension schema
    // that describes them; E189 without a schema definition.
    void writeIndex(zorDocument* document) override;
    void writeAttachments(zorDocument* document) override;
    int createPDFDoc() override;
    // As the PDF engine, then the UUID and the output intent (E086 when
    // the library refuses it), part 3 with attachments.
    int initPDFDoc() override;
    // Mode 0: an outline set as itself, a CID set by its subsets, every
    // other AFP set as Type 3; otherwise an embedded substitute. A text
    // always ends with an embedded font: the default font where no path
    // set one.
    void setFont(zorTextObject* text, zorAFPFont* font, int mode) override;
    void setFontByName(const char* name, float size) override;
    // The substitute font file embedded: 1 set; -2 without text or font;
    // -3 without an AFP or PDF representation. E020 when no file is found.
    int setExternalFont(zorTextObject* text, zorAFPFont* font, int mode) override;

    // The default font found as a font file and embedded, at size tenths of
    // a point.
    void setDefPDFFont(const char* name, float size, bool log);
    void setDefPDFFont(const char* name) override { setDefPDFFont(name, 100, true); }
    // The font of line-data records, embedded too, at their page's size.
    void setRecordFont(float points) override { setDefPDFFont("Courier", points * 10, true); }
    // Sets the font file of name (its [PDFFONT] entry and aliases, else the
    // name itself) embedded; outName (512 bytes) gets its PostScript name
    // and outKind its output kind. E020 when no file is found.
    int setExternalFont(const char* name, bool bold, bool italic, float size, const char* encoding, char* outName,
                        int* outKind);

    // A letter no font of the system has a glyph for: the text is refused
    // (E020 at the page's end), as a PDF/A file shows no empty box.
    void letterWithoutGlyph(const std::string& font, int character) override;

private:
    // No font file for the font described by the six parts: inside a text,
    // the text is given up (writeTextObject notes it); elsewhere E020.
    [[noreturn]] void refuseFont(const char* a, const char* b, const char* c, const char* d, const char* e,
                                 const char* f);

    // The PostScript name the default font was set under: the library
    // knows it by that name, not by the name asked for.
    std::string defaultFontName;
    // A text object is being written.
    bool writingText = false;
};

#endif
