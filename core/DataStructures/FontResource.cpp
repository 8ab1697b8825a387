/*
 * Ties the parts of a font resource to their owner: the resource deletes its header and glyph
 * collection with itself, and a collection kept in a file can take that file along.
 */
#include "FontResource.h"

#include <cstring>

#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {

GlyphCollection::GlyphCollection()
{
}

GlyphCollection::~GlyphCollection()
{
}

FileGlyphCollection::FileGlyphCollection() : filename(nullptr), deleteFile(false)
{
}

FileGlyphCollection::~FileGlyphCollection()
{
    // The file is removed while the name is still there to find it; without the flag it outlives
    // the collection.
    if (deleteFile && filename)
        zorUtils::deleteFile(filename);
    delete[] filename;
}

void FileGlyphCollection::setFilename(const char* name)
{
    filename = zorUtils::copyText(filename, name);
}

FontHeader::FontHeader() : fontType(0)
{
}

FontHeader::~FontHeader()
{
}

FontResource::FontResource() : glyphCollection(nullptr), header(nullptr)
{
}

FontResource::~FontResource()
{
    delete glyphCollection;
    delete header;
}

void FontResource::setGlyphCollection(GlyphCollection* c)
{
    zorUtils::takeOver(glyphCollection, c);
}

void FontResource::setHeader(FontHeader* h)
{
    zorUtils::takeOver(header, h);
}

} // namespace ips
} // namespace tovi
} // namespace de
