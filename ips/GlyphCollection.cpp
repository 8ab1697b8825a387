/*
 * Builds glyphs from raw raster data and metric records, and collects them in a list that is
 * created with the first glyph. Ownership runs downward: the collection frees its glyphs, and a
 * glyph frees its texts, definition and metrics. The building addGlyph holds its parts in
 * unique_ptrs until their new owner has them, so a failure midway leaks nothing. Allocation
 * failures in both addGlyph methods leave as a thrown text. The file-based collection adds a file
 * name and can remove that file when it is destroyed.
 */
#include "GlyphCollection.h"

#include <cstring>
#include <memory>
#include <new>

#include "ipsText.h"
#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {

using de::tovi::utils::DLinkedList;

namespace {
// Thrown as a const char*, so callers must catch that type; a handler for std::exception does not
// see it.
const char* const kAddGlyphFailed =
    "Memory allocation for de::tovi::ips::GlyphCollection::addGlyph failed";


// Rotation order 0 to 3, so that a missing rotation-0 record is filled from
// the first record present.
void setDetails(GlyphMetrics& m, ORIENTATION r, const _GlyphMetricsDetails* d)
{
    // A missing record leaves its rotation unset. With at0 null, width 500 in at1 and 600 in at2,
    // rotations 0 and 90 read 500 and 180 reads 600, while 270 stays at METRIC_NOT_SET if at3 is
    // null too.
    if (d == nullptr)
        return;
    m.setAscender(r, d->ascender);
    m.setDescender(r, d->descender);
    m.setASpace(r, d->aSpace);
    m.setBSpace(r, d->bSpace);
    m.setCSpace(r, d->cSpace);
    m.setWidth(r, d->width);
    m.setBaselineOffset(r, d->baselineOffset);
}
} // namespace

// ---------------------------------------------------------------------------
// RasterGlyphDefinition, Glyph
// ---------------------------------------------------------------------------

RasterGlyphDefinition::~RasterGlyphDefinition()
{
    delete[] rasterData;
}

void RasterGlyphDefinition::setRasterData(const unsigned char* data, int length)
{
    // The held buffer goes before the copy is made, so data must not point into it.
    delete[] rasterData;
    rasterData = nullptr;
    if (data == nullptr || length < 0)
        return;
    // At least one byte is allocated, so a length of 0 still leaves a non-null buffer; addGlyph
    // takes a null buffer after given data as a failure.
    rasterData = new unsigned char[length > 0 ? length : 1];
    std::memcpy(rasterData, data, static_cast<size_t>(length));
    rasterDataLen = length;
}

Glyph::Glyph() : name(nullptr), postScriptName(nullptr), definition(nullptr), metrics(nullptr)
{
}

Glyph::~Glyph()
{
    delete name;
    delete postScriptName;
    // GlyphDefinition has a virtual destructor, so this also frees the pixel buffer of a
    // RasterGlyphDefinition.
    delete definition;
    delete metrics;
}

void Glyph::setName(const char* text) { name = zorUtils::copyText(name, text); }
char* Glyph::getName() const { return textOf(name); }
void Glyph::setPostScriptName(const char* text)
{
    postScriptName = zorUtils::copyText(postScriptName, text);
}
char* Glyph::getPostScriptName() const { return textOf(postScriptName); }
void Glyph::setGlyphDefinition(GlyphDefinition* d) { zorUtils::takeOver(definition, d); }
void Glyph::setGlyphMetrics(GlyphMetrics* m) { zorUtils::takeOver(metrics, m); }

// ---------------------------------------------------------------------------
// GlyphCollection
// ---------------------------------------------------------------------------

GlyphCollection::GlyphCollection() : glyphs(nullptr)
{
}

GlyphCollection::~GlyphCollection()
{
    delete glyphs;
}

void GlyphCollection::addGlyph(Glyph* glyph)
{
    if (glyph == nullptr)
        return;
    try {
        if (glyphs == nullptr)
            glyphs = new DLinkedList<Glyph>(true);
        glyphs->add(glyph);
    } catch (const std::bad_alloc&) {
        // The glyph is not freed on this path, unlike in the other addGlyph, which built its glyph
        // itself.
        throw kAddGlyphFailed;
    }
}

void GlyphCollection::addGlyph(const char* name, const char* postScriptName, unsigned short width,
                               unsigned short height, const unsigned char* rasterData,
                               int rasterLength, const _GlyphMetricsDetails* at0,
                               const _GlyphMetricsDetails* at1, const _GlyphMetricsDetails* at2,
                               const _GlyphMetricsDetails* at3)
{
    if (name == nullptr)
        return;
    // Whatever was built is freed again when an allocation fails; the text
    // helpers report their failures as texts of their own.
    try {
        std::unique_ptr<RasterGlyphDefinition> definition(new RasterGlyphDefinition());
        definition->setHeight(height);
        definition->setWidth(width);
        definition->setRasterData(rasterData, rasterLength);
        // Reached with a negative length: for -1, setRasterData keeps no buffer. The throw lands
        // in the const char* handler below, which throws the same text on, and the definition is
        // freed on the way.
        if (rasterData != nullptr && definition->getRasterData() == nullptr)
            throw kAddGlyphFailed; // a length that no buffer can have
        definition->setRasterDataLen(rasterLength);

        std::unique_ptr<GlyphMetrics> metrics(new GlyphMetrics());
        setDetails(*metrics, ORIENTATION_0, at0);
        setDetails(*metrics, ORIENTATION_90, at1);
        setDetails(*metrics, ORIENTATION_180, at2);
        setDetails(*metrics, ORIENTATION_270, at3);

        std::unique_ptr<Glyph> glyph(new Glyph());
        glyph->setName(name);
        glyph->setPostScriptName(postScriptName);
        // From here the glyph owns the definition, and after the next line the metrics, so the
        // glyph's unique_ptr alone cleans up if a later step throws.
        glyph->setGlyphDefinition(definition.release());
        glyph->setGlyphMetrics(metrics.release());

        if (glyphs == nullptr)
            glyphs = new DLinkedList<Glyph>(true);
        glyphs->add(glyph.get());
        // Let go only after add has returned; released earlier, the glyph would be lost if add
        // threw.
        glyph.release();
    } catch (const std::bad_alloc&) {
        throw kAddGlyphFailed;
    } catch (const char*) {
        // Replaces the text helpers' own messages, so that callers see one text whichever step
        // failed.
        throw kAddGlyphFailed;
    }
}

// ---------------------------------------------------------------------------
// FileGlyphCollection
// ---------------------------------------------------------------------------

FileGlyphCollection::FileGlyphCollection() : filename(nullptr), deleteFile(false)
{
}

FileGlyphCollection::~FileGlyphCollection()
{
    // Must come before the name is deleted, since the path is read from it. FontResource deletes
    // its collection through the base class, whose virtual destructor makes sure this runs. Only
    // the name held at this moment counts; a file named earlier and replaced through setFilename
    // stays on disk.
    if (deleteFile && filename != nullptr && filename->getValue() != nullptr)
        zorUtils::deleteFile(filename->getValue());
    delete filename;
}

void FileGlyphCollection::setFilename(const char* text)
{
    filename = zorUtils::copyText(filename, text);
}

char* FileGlyphCollection::getFilename() const
{
    return textOf(filename);
}

} // namespace ips
} // namespace tovi
} // namespace de
