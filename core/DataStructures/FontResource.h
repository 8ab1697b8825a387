// The intermediate font model: a font resource with its header and its glyph
// collection. First shape: the parts the font logging and the outputs read
// (font type, font file name); the glyph-level classes grow here.
#ifndef FONTRESOURCE_H
#define FONTRESOURCE_H

namespace de {
namespace tovi {
namespace ips {

class GlyphCollection {
public:
    GlyphCollection();
    virtual ~GlyphCollection();
    GlyphCollection(const GlyphCollection&) = delete;
    GlyphCollection& operator=(const GlyphCollection&) = delete;
};

// A glyph collection kept in a font file (PDF input extracts the font program
// there).
class FileGlyphCollection : public GlyphCollection {
public:
    FileGlyphCollection();
    // Deletes the file when delete file is set.
    ~FileGlyphCollection() override;

    // Copy; null clears.
    void setFilename(const char* name);
    char* getFilename() const { return filename; }
    void setDeleteFile(bool b) { deleteFile = b; }
    bool isDeleteFile() const { return deleteFile; }

private:
    char* filename;
    bool deleteFile;
};

class FontHeader {
public:
    FontHeader();
    ~FontHeader();

    // Font type, numbered as zorAFPFont::getFontType (3 Type 1, 4 Type 1C,
    // 5 Type 3, 6 TrueType, 7 OpenType, 9 to 13 the CID kinds).
    void setFontType(int t) { fontType = t; }
    int getFontType() const { return fontType; }

private:
    int fontType;
};

class FontResource {
public:
    FontResource();
    ~FontResource();
    FontResource(const FontResource&) = delete;
    FontResource& operator=(const FontResource&) = delete;

    // Both owned; the previous one is deleted.
    void setGlyphCollection(GlyphCollection* c);
    GlyphCollection* getGlyphCollection() const { return glyphCollection; }
    void setHeader(FontHeader* h);
    FontHeader* getHeader() const { return header; }

private:
    GlyphCollection* glyphCollection;
    FontHeader* header;
};

} // namespace ips
} // namespace tovi
} // namespace de

#endif
