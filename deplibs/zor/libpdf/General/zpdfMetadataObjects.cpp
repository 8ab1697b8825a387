// The objects PDF/A and PDF/UA ask for beyond the page content: output
// intents with their ICC profile streams, the document's XMP metadata stream
// and the metadata streams of embedded font programs.
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

// "<</Type /Metadata /Subtype /XML  /Length n>>" and the packet as a stream.
// A packet that could not be made still gives the object, empty, so the
// reference to it always finds an object.
void writeMetadataObject(_zpdf_doc* doc, int objectNumber, unsigned char* packet, int64_t length)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, objectNumber);
    // A failed packet may come with a negative length, which is written as 0 to match the empty
    // stream below.
    zpdfPrintf(doc, "<</Type /Metadata /Subtype /XML  /Length %ld>>", static_cast<long>(length > 0 ? length : 0));
    if (packet != nullptr && length > 0)
        _zpdf_WriteStream(doc, packet, static_cast<size_t>(length), objectNumber, 0);
    else
        _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// Writes the ICC profile of an intent as an object of its own, under the number
// zpdfNumberOutputIntents reserved for it.
void writeProfileStream(_zpdf_doc* doc, const _zpdf_output_intent* intent)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, intent->profileObject);
    const unsigned char* profile = nullptr;
    const long length = zpdf_color_getProfileBuffer(doc, intent->kind, &profile);
    if (profile != nullptr && length > 0) {
        // /N is the number of colour components of the profile, which a reader needs to interpret
        // it.
        const int components = zpdf_color_getProfileComponentCount(doc, intent->kind);
        unsigned char* packed = nullptr;
        int64_t packedLength = 0;
        // Compression runs before the dictionary is written, because /Length has to be the packed
        // size. If compression is off or fails, the profile goes out as it is, without /Filter.
        if (doc->compress && zpdfFlate(profile, length, "ZLIB compress", &packed, &packedLength)) {
            zpdfPrintf(doc, "<<\n/N %d\n/Length %ld\n/Filter [%s]\n>>", components, static_cast<long>(packedLength),
                       doc->filterName != nullptr ? doc->filterName : "/FlateDecode");
            _zpdf_WriteStream(doc, packed, static_cast<size_t>(packedLength), intent->profileObject, 0);
        } else {
            zpdfPrintf(doc, "<</N %d\n/Length %ld>>", components, length);
            _zpdf_WriteStream(doc, const_cast<unsigned char*>(profile), static_cast<size_t>(length),
                              intent->profileObject, 0);
        }
        // Frees only the packed copy, which stays null when compression was not tried. The profile
        // buffer itself is not freed here.
        std::free(packed);
    }
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

} // namespace

// Reserves two consecutive numbers per intent, one for its dictionary and one for its profile.
// With *next at 10, two intents get 10 and 11, then 12 and 13, and *next ends at 14. This has to
// run before the references or the objects are written, since both use these numbers.
void zpdfNumberOutputIntents(_zpdf_doc* doc, int* next)
{
    for (_zpdf_output_intent* i = doc->outputIntentsHead; i != nullptr; i = i->next) {
        i->objectNumber = (*next)++;
        i->profileObject = (*next)++;
    }
}

// Writes the /OutputIntents entry, for example "[10 0 R 12 0 R]", and nothing at all when there
// are no intents. Only the dictionaries are listed; each one refers to its profile itself.
void zpdfWriteOutputIntentRefs(_zpdf_doc* doc)
{
    if (doc->outputIntentsHead == nullptr)
        return;
    _zpdf_pdfWrite(doc, "/OutputIntents [");
    for (const _zpdf_output_intent* i = doc->outputIntentsHead; i != nullptr; i = i->next)
        zpdfPrintf(doc, i == doc->outputIntentsHead ? "%d 0 R" : " %d 0 R", i->objectNumber);
    _zpdf_pdfWrite(doc, "]\n");
}

// Writes each intent's dictionary followed by its profile stream. Returns -1 if there is no
// document or no intent, otherwise 0.
int _zpdf_WriteDocumentOutputIntent(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->outputIntentsHead == nullptr)
        return -1;
    for (const _zpdf_output_intent* i = doc->outputIntentsHead; i != nullptr; i = i->next) {
        _zpdf_FillAndWriteIndirectObjectBegin(doc, i->objectNumber);
        // An intent made without a subtype is a PDF/A one: /S is required.
        zpdfPrintf(doc, "<<\n/Type /OutputIntent\n/S /%s\n/OutputConditionIdentifier ",
                   i->subtype != nullptr ? i->subtype : "GTS_PDFA1");
        // The key is already written at this point, so a missing identifier still needs an empty
        // string as its value, in the notation the document uses.
        if (i->identifier != nullptr && i->identifier[0] != '\0')
            _zpdf_WriteStringOnPDFStream(doc, i->identifier, static_cast<uint32_t>(std::strlen(i->identifier)),
                                         i->objectNumber, 0);
        else
            _zpdf_pdfWrite(doc, doc->hexStringMode ? "<>" : "()");
        zpdfPrintf(doc, "\n/DestOutputProfile %d 0 R\n>>\n", i->profileObject);
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
        // The profile follows only after the intent's object has ended, as indirect objects cannot
        // be nested. The reference to it written above may point forward.
        if (i->profileObject > 0)
            writeProfileStream(doc, i);
    }
    return 0;
}

// Picks the XMP generator by the enabled standards, testing for both together first, since either
// single test would also match that case. Returns -1 with nothing written, or -2 when the object
// was written but is empty.
int _zpdf_WriteDocumentMetadata(_zpdf_doc* doc, int objectNumber)
{
    if (doc == nullptr || objectNumber <= 0)
        return -1;
    unsigned char* packet = nullptr;
    int64_t length = -1;
    // With neither standard enabled no generator runs: length stays -1, and the call ends with the
    // empty object, the error message and -2.
    if (doc->pdfaEnabled && doc->pdfuaEnabled)
        length = _zpdf_metadata_generateDocumentInfoForPDFA_UA(doc, &packet);
    else if (doc->pdfaEnabled)
        length = _zpdf_metadata_generateDocumentInfoForPDFA(doc, &packet);
    else if (doc->pdfuaEnabled)
        length = _zpdf_metadata_generateDocumentInfoForPDFUA(doc, &packet);
    writeMetadataObject(doc, objectNumber, packet, length);
    std::free(packet);
    if (length <= 0) {
        zpdf_Error(doc, 1, "zpdf", "_zpdf_WriteDocumentMetadata:Not build with XMP data generation support");
        return -2;
    }
    return 0;
}

// Writes the metadata stream of one font under the number the font already holds; a font without
// one is refused with -1. As with the document's metadata, -2 means that an empty object was
// written.
int _zpdf_WriteFontMetadata(_zpdf_doc* doc, _zpdf_ext_font* font)
{
    if (doc == nullptr || font == nullptr || font->metadataObject <= 0)
        return -1;
    unsigned char* packet = nullptr;
    const int64_t length = _zpdf_metadata_generateFontInfo(doc, font, &packet);
    // Metadata streams belong to PDF 1.4. The level is set even if no packet was made, because the
    // object is written either way.
    zpdf_setPDFLevel(doc, 1, 4);
    writeMetadataObject(doc, font->metadataObject, packet, length);
    std::free(packet);
    return length > 0 ? 0 : -2;
}
