// Glyphs of the intermediate font model: a glyph with its definition and its
// metrics per rotation, the collection a font owns, and the collection whose
// glyphs live in a font file (PDF input extracts the font program there).
#ifndef GLYPHCOLLECTION_H
#define GLYPHCOLLECTION_H

#include <cstdint>

#include "DLinkedList.h"
#include "FontRotation.h"

class zorString;

namespace de {
namespace tovi {
namespace ips {

// The metrics of one glyph at one rotation.
struct _GlyphMetricsDetails {
    int32_t width;
    int32_t ascender;
    int32_t descender;
    int32_t aSpace;
    int32_t bSpace;
    int32_t cSpace;
    int32_t baselineOffset;
};

class GlyphDefinition {
public:
    GlyphDefinition() : width(0), height(0) {}
    virtual ~GlyphDefinition() {}
    GlyphDefinition(const GlyphDefinition&) = delete;
    GlyphDefinition& operator=(const GlyphDefinition&) = delete;

    void setWidth(uint16_t v) { width = v; }
    uint16_t getWidth() const { return width; }
    void setHeight(uint16_t v) { height = v; }
    uint16_t getHeight() const { return height; }

private:
    uint16_t width;
    uint16_t height;
};

class RasterGlyphDefinition : public GlyphDefinition {
public:
    RasterGlyphDefinition() : rasterDataLen(0), rasterData(nullptr) {}
    ~RasterGlyphDefinition() override;

    // Frees the held buffer; with data, keeps a copy of length bytes and
    // sets the length. A negative length keeps no buffer.
    void setRasterData(const unsigned char* data, int length);
    unsigned char* getRasterData() const { return rasterData; }
    void setRasterDataLen(int n) { rasterDataLen = n; }
    int getRasterDataLen() const { return rasterDataLen; }

private:
    int rasterDataLen;
    unsigned char* rasterData;
};

// Seven metrics per rotation; A-space, B-space and C-space are the space
// before the character box, the box and the space after it.
class GlyphMetrics {
public:
    void setWidth(ORIENTATION r, int32_t v) { width.set(r, v); }
    int32_t getWidth(ORIENTATION r) const { return width.get(r); }
    void setAscender(ORIENTATION r, int32_t v) { ascender.set(r, v); }
    int32_t getAscender(ORIENTATION r) const { return ascender.get(r); }
    void setDescender(ORIENTATION r, int32_t v) { descender.set(r, v); }
    int32_t getDescender(ORIENTATION r) const { return descender.get(r); }
    void setASpace(ORIENTATION r, int32_t v) { aSpace.set(r, v); }
    int32_t getASpace(ORIENTATION r) const { return aSpace.get(r); }
    void setBSpace(ORIENTATION r, int32_t v) { bSpace.set(r, v); }
    int32_t getBSpace(ORIENTATION r) const { return bSpace.get(r); }
    void setCSpace(ORIENTATION r, int32_t v) { cSpace.set(r, v); }
    int32_t getCSpace(ORIENTATION r) const { return cSpace.get(r); }
    void setBaselineOffset(ORIENTATION r, int32_t v) { baselineOffset.set(r, v); }
    int32_t getBaselineOffset(ORIENTATION r) const { return baselineOffset.get(r); }

private:
    RotationMetric width;
    RotationMetric ascender;
    RotationMetric descender;
    RotationMetric aSpace;
    RotationMetric bSpace;
    RotationMetric cSpace;
    RotationMetric baselineOffset;
};

class Glyph {
public:
    Glyph();
    ~Glyph();
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;

    void setName(const char* text);
    char* getName() const;
    void setPostScriptName(const char* text);
    char* getPostScriptName() const;
    // Owned; setting deletes the object held before.
    void setGlyphDefinition(GlyphDefinition* d);
    GlyphDefinition* getGlyphDefinition() const { return definition; }
    void setGlyphMetrics(GlyphMetrics* m);
    GlyphMetrics* getGlyphMetrics() const { return metrics; }

private:
    zorString* name;
    zorString* postScriptName;
    GlyphDefinition* definition;
    GlyphMetrics* metrics;
};

class GlyphCollection {
public:
    GlyphCollection();
    virtual ~GlyphCollection();
    GlyphCollection(const GlyphCollection&) = delete;
    GlyphCollection& operator=(const GlyphCollection&) = delete;

    // Appends a glyph (owned from then on); null is ignored.
    void addGlyph(Glyph* glyph);
    // Builds and appends a raster glyph; nothing for a null name. A details
    // record may be null; the first one given also fills rotation 0 when
    // at0 is null. A failed allocation throws the text
    // "Memory allocation for de::tovi::ips::GlyphCollection::addGlyph failed".
    void addGlyph(const char* name, const char* postScriptName, unsigned short width,
                  unsigned short height, const unsigned char* rasterData, int rasterLength,
                  const _GlyphMetricsDetails* at0, const _GlyphMetricsDetails* at1,
                  const _GlyphMetricsDetails* at2, const _GlyphMetricsDetails* at3);
    // Null before the first glyph.
    de::tovi::utils::DLinkedList<Glyph>* getGlyphList() const { return glyphs; }

private:
    de::tovi::utils::DLinkedList<Glyph>* glyphs;
};

class FileGlyphCollection : public GlyphCollection {
public:
    FileGlyphCollection();
    // Deletes the file when delete file is set and a name is present; a file
    // that cannot be deleted is only logged.
    ~FileGlyphCollection() override;

    void setFilename(const char* text);
    char* getFilename() const;
    void setDeleteFile(bool b) { deleteFile = b; }
    bool isDeleteFile() const { return deleteFile; }

private:
    zorString* filename;
    bool deleteFile;
};

} // namespace ips
} // namespace tovi
} // namespace de

#endif
