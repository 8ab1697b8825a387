// zorPDFAVisitor: PDF/A (and PDF/UA level R) output. What PDF/A forbids is
// kept out here: every font is embedded (a substitute is searched as a font
// file in ExtFontPath, by its name, its bold and italic suffixes and its
// aliases; the default font by its [PDFFONT] entry), the watermark is drawn
// without blending, and PDF/A-1, which knows no transparency, gets no blend
// modes at all.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <strings.h>

#include "zorAFPFont.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorMemoryIndexImplementors.h"
#include "zorPDFAVisitor.h"
#include "zorTTFRepresentation.h"
#include "zorTextObject.h"
#include "zorType1PFMRepresentation.h"
#include "zorUtils.h"

namespace {

// Output font kinds of a used-characters record.
enum { PDFA_KIND_TYPE1 = 6, PDFA_KIND_TRUETYPE = 7 };

// Thrown inside a text whose font has no file anywhere: the font as E020
// names it.
struct TextWithoutFont {
    std::string font;
};

} // namespace

// Chooses between two kinds of failure by writingText and never returns, so callers go on as if
// the font had been found.
void zorPDFAVisitor::refuseFont(const char* a, const char* b, const char* c, const char* d, const char* e,
                                const char* f)
{
    // Thrown by value and caught in writeTextObject. The six parts are joined to one name, such as
    // "CF=X0AAAA CS=C0BBBB TF=Arial".
    if (writingText)
        throw TextWithoutFont{std::string(a) + b + c + d + e + f};
    // Thrown as a pointer, so a handler has to catch zorException*; the TextWithoutFont handler of
    // writeTextObject does not match it.
    throw new zorException(__FILE__, __LINE__, zorException::NO_SUBSTITUTE_FONT, zorException::SEVERITY_ERROR, true,
                           a, b, c, d, e, f);
}

void zorPDFAVisitor::letterWithoutGlyph(const std::string& font, int character)
{
    // Code 0x41 gives "letter U+0041 of ". Even eight hex digits need only 22 bytes with the
    // terminator, so the buffer suffices.
    char letter[32];
    std::snprintf(letter, sizeof letter, "letter U+%04X of ", static_cast<unsigned int>(character));
    refuseFont("", "", "", "", letter, font.c_str());
}

void zorPDFAVisitor::writeTextObject(zorTextObject* text)
{
    // A text written from within another one is left to the outer call. A guard of its own would
    // clear the flag too early, and a font missing later in the outer text would then end in a
    // zorException.
    if (writingText) {
        zorPDFVisitor::writeTextObject(text);
        return;
    }
    // Whatever the text had begun on the page is of no account: the page
    // is refused at its end.
    writingText = true;
    // Clears the flag on every way out, also when another exception passes through; a flag left
    // set would turn later font failures outside a text into the wrong exception.
    struct Writing {
        bool& flag;
        ~Writing() { flag = false; }
    } writing{writingText};
    // Only the missing font is held back here, so the page goes on with its next text. Every other
    // exception reaches the caller.
    try {
        zorPDFVisitor::writeTextObject(text);
    } catch (const TextWithoutFont& missing) {
        noteTextWithoutFont(missing.font);
    }
}

void zorPDFAVisitor::finalizePage()
{
    // Has to come before the base class finishes the page, so that a page with texts left out is
    // refused and not completed.
    failOnTextsWithoutFont();
    zorPDFVisitor::finalizePage();
}

zorPDFAVisitor::zorPDFAVisitor() { setVisitorType("pdfa"); }

zorPDFAVisitor::~zorPDFAVisitor() = default;

int zorPDFAVisitor::createPDFDoc()
{
    // A document is open already; opening another would lose its handle.
    if (pdfDoc != nullptr)
        return -1;
    // The library's handlers are global, so the ones replaced here are kept in members. They are
    // set before zpdf_open so that messages from opening the document reach them too.
    savedGlobalErrorHandler = zpdf_setGlobalErrorHandler(zorPDFVisitorGlobalErrorHandler);
    savedGlobalWarnHandler = zpdf_setGlobalWarnHandler(zorPDFVisitorGlobalWarnHandler);
    // Fills the limits that zpdf_open is given on the next line.
    setPDFDocLimits();
    pdfDoc = zpdf_open(0, &zpdfDocLimits);
    if (pdfDoc == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NO_PDF_DOC_HANDLE, zorException::SEVERITY_ERROR,
                               true);
    if (settings == nullptr)
        return 1;
    const _zorPDFAIdentifier& id = settings->getPDFAIdentifier();
    // PDF/UA needs PDF 1.7, which PDF/A-1 forbids: with universal
    // accessibility the file is PDF/A-2 at least.
    const int part = universalAccessibility && id.part != 2 && id.part != 3 ? 2 : id.part;
    // With universal accessibility, part 1 goes in as 2, while 2 and 3 stay as they are. Without
    // it the part of the settings is passed unchanged.
    zpdf_generatePDFA(pdfDoc, 1, part, id.amendmentYear, id.amendmentNumber, id.corrigendumYear,
                      id.corrigendumNumber, settings->getPDFAConformanceLevel());
    // Levels A and U promise text that maps to Unicode: every font of the
    // file carries a ToUnicode map of the codes it shows.
    const char level = settings->getPDFAConformanceLevel();
    // The level is accepted in either case; level B, for one, gives false.
    unicodeRequired = level == 'a' || level == 'A' || level == 'u' || level == 'U';
    if (universalAccessibility)
        identifyAsPDFUA(settings);
    return 1;
}

int zorPDFAVisitor::initPDFDoc()
{
    if (pdfDoc == nullptr)
        return -1;
    zorPDFVisitor::initPDFDoc();
    // The identifier is optional: without one the document goes on. The string comes from new[]
    // and is the caller's to delete.
    if (char* uuid = zorUtils::generateMACUUID()) {
        zpdf_setDocumentUUID(pdfDoc, uuid);
        delete[] uuid;
    }
    // A file that claims PDF/A without its output intent is no PDF/A file.
    if (zpdf_addOutputIntent(pdfDoc, 1, "GTS_PDFA1") != 1) {
        // The library's own error is looked at first; the throw below ends the run even if that
        // check returns.
        checkLibraryCall("initPDFDoc()->zpdf_addOutputIntent()");
        throw new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               "Unable to add the output intent GTS_PDFA1");
    }
    // Done before the test for part 1 below, which reads the part from the document and not from
    // the settings.
    if (zpdf_hasAttachments(pdfDoc) == 1)
        zpdf_updatePDFAPartNumber(pdfDoc, 3);
    // PDF/A-1 knows no transparency: no blend mode is ever written.
    if (pdfDoc->pdfaPart == 1 && settings != nullptr && (settings->isCustomer("Transparent") || isTransparent())) {
        // Takes effect for the whole document; the warning tells the user why the requested
        // transparency does not show.
        blendModesAllowed = false;
        warn("Warning! Transparent is ignored for PDF/A-1 output");
    }
    return 1;
}

void zorPDFAVisitor::writeAttachments(zorDocument* document)
{
    // The base class has to add the attachments first, as only then can the document be asked
    // whether it holds some. PDF/A-3 is the part that admits embedded files of any format.
    zorPDFVisitor::writeAttachments(document);
    if (pdfDoc != nullptr && zpdf_hasAttachments(pdfDoc) == 1)
        zpdf_updatePDFAPartNumber(pdfDoc, 3);
}

void zorPDFAVisitor::writeIndex(zorDocument* document)
{
    if (pdfDoc == nullptr || document == nullptr)
        return;
    // Declared outside the block because it outlives the writer: getIndex copies the RDF bytes, so
    // the writer and its entries can go before the metadata is written.
    std::unique_ptr<zorDocumentIndex> result;
    {
        zorRDFDescriptionIndexImplementor writer;
        writer.addIndexes(document);
        writer.writeIndex(nullptr);
        result.reset(writer.getIndex());
    }
    // A null result from getIndex also ends up as null here, so the one test below covers both.
    auto* rdf = dynamic_cast<zorRDFDescriptionIndex*>(result.get());
    // Leaves before the schema is asked for, so a document without index data needs no schema
    // definition.
    if (rdf == nullptr || rdf->getData() == nullptr || rdf->getDataLength() < 1)
        return;
    const char* schema = settings != nullptr ? settings->getPDFAExtSchemaDefinition() : nullptr;
    if (zorUtils::isEmpty(schema))
        throw new zorException(__FILE__, __LINE__, zorException::GENERAL_ERROR, zorException::SEVERITY_ERROR, true,
                               "Unable to add index data as XMP RDF due to missing PDF/A Extension Schema Definition");
    // Index data the packet does not carry would leave a file that claims
    // what it lacks: a refusal fails the document.
    if (zpdf_addRDFDescriptionToDocumentMetadata(pdfDoc, schema, static_cast<int64_t>(std::strlen(schema))) != 0 ||
        zpdf_addRDFDescriptionToDocumentMetadata(pdfDoc, reinterpret_cast<const char*>(rdf->getData()),
                                                 rdf->getDataLength()) != 0) {
        // Reached when either addition returns something other than 0. The schema goes first, and
        // once it is refused the index data is not tried.
        checkLibraryCall("writeIndex()->zpdf_addRDFDescriptionToDocumentMetadata()");
        throw new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               "Unable to add index data to the document metadata");
    }
}

void zorPDFAVisitor::writeWatermark()
{
    // An empty watermark text means that no watermark is wanted.
    if (pdfDoc == nullptr || settings == nullptr || zorUtils::isEmpty(settings->getWaterMarkText()))
        return;
    writeWatermark2();
}

void zorPDFAVisitor::setFontByName(const char* name, float size)
{
    const char* current = pdfDoc != nullptr ? zpdf_getCurrentFontName(pdfDoc) : nullptr;
    // The current height is a whole number, so a size such as 95.5 never equals it and the font is
    // set again. The second name is compared because the library reports the default font by its
    // PostScript name.
    if (static_cast<float>(currentFontHeight) == size && current != nullptr &&
        (strcasecmp(current, name) == 0 || strcasecmp(current, defaultFontName.c_str()) == 0))
        return;
    char out[512] = {};
    int kind = 0;
    setExternalFont(name, false, false, size, "WinAnsiEncoding", out, &kind);
}

// Brings the object's record of the current font up to date first, then sets the font in the
// library only if its name or height differs.
void zorPDFAVisitor::setDefPDFFont(const char* name, float size, bool)
{
    const char* current = pdfDoc != nullptr ? zpdf_getCurrentFontName(pdfDoc) : nullptr;
    // With no font set yet, an empty name lets the comparisons below run and fail.
    if (current == nullptr)
        current = "";
    // The test for an empty default name matters: before the first font both names are empty,
    // would compare as equal, and no font might be set.
    const bool same = strcasecmp(current, name) == 0 ||
                      (!defaultFontName.empty() && strcasecmp(current, defaultFontName.c_str()) == 0);
    // Kept because the block below overwrites currentFontHeight. Going from 100 to 120, the later
    // test sees 100 against 120 and sets the font; with the new value it would see no change.
    const int previousHeight = currentFontHeight;
    if (currentFontHeight != static_cast<int>(size) || currentAFPFont != nullptr || !same) {
        currentAFPFont = nullptr;
        currentFontHeight = static_cast<int>(size);
        currentCodePageName.clear();
        // Replaces the local id that setExternalFont compares with, so that a following text with
        // the former id does not pass as having its font set.
        fontLocalMapId = etFontLocalMapId = 256;
    }
    // The library has this font at this height already, so only the state above needed changing
    // and the file search is spared.
    if (previousHeight == static_cast<int>(size) && same)
        return;
    char out[512] = {};
    int kind = 0;
    setExternalFont(name, false, false, size, "WinAnsiEncoding", out, &kind);
    // The PostScript name found in the file, needed by the comparisons here and in setFontByName
    // to recognise this font the next time.
    defaultFontName = out;
}

// Tries the one path that fits the font and falls back to the default font if that path fails. The
// helpers report success differently: setDataFont by 0, setExternalFont by 1.
void zorPDFAVisitor::setFont(zorTextObject* text, zorAFPFont* font, int mode)
{
    zorFontRepresentation* rep = font != nullptr ? font->getIPFontRepresentation() : nullptr;
    bool set = false;
    if (font == nullptr || mode < 0 || mode > 2) {
        setDefPDFFont("Helvetica", 100, true);
        set = true;
    } else if (font->isDataObject()) {
        // The TrueType font the page carries goes into the file as it is.
        set = setDataFont(text, font, 2) == 0;
        // Recorded only after success, as a later text with the same font may be skipped on the
        // strength of it.
        if (set)
            currentAFPFont = font;
    } else if (mode == 0 && rep != nullptr && rep->getType() == ZOR_REP_AFP) {
        // A CID set's glyphs are outlines: as Type 3 it would have none, so
        // it takes its own embedded path too.
        set = setAFPFontItself(text, font, true);
    } else if (rep != nullptr) {
        // Mode 0 gets here only with a representation that is not AFP and is passed on as 2; modes
        // 1 and 2 go through unchanged.
        set = setExternalFont(text, font, mode == 0 ? 2 : mode) == 1;
        if (set)
            currentAFPFont = font;
    }
    // Success reported by a path is not enough: the library itself has to name a current font,
    // otherwise the text would be shown without one.
    if (!set || pdfDoc == nullptr || zorUtils::isEmpty(zpdf_getCurrentFontName(pdfDoc)))
        setDefPDFFont("Helvetica", 100, true);
}

int zorPDFAVisitor::setExternalFont(zorTextObject* text, zorAFPFont* font, int)
{
    if (text == nullptr || font == nullptr)
        return -2;
    zorMappedRes* mapped = text->getMappedFont();
    int localId = text->getCodedFontLocalId();
    // Id 0 counts as not given, so the id of the mapped font is used where there is one.
    if (localId == 0 && mapped != nullptr)
        localId = mapped->getLocalID();
    if (text->isSFObject()) {
        // Such a text is not told apart by its local id, so the font object itself is compared.
        // The -1 stored below keeps a later text with an ordinary id from matching it.
        localId = -1;
        if (font == currentAFPFont)
            return 1;
    } else if (localId == fontLocalMapId && !zorUtils::isEmpty(zpdf_getCurrentFontName(pdfDoc))) {
        // The same id as the last text means its font is still set, provided that the library has
        // a current font at all.
        return 1;
    }
    fontLocalMapId = etFontLocalMapId = localId;
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    // The ids are already stored at this point; on -3 setFont goes on to the default font, which
    // replaces them.
    if (rep == nullptr || (rep->getType() != ZOR_REP_AFP && rep->getType() != ZOR_REP_PDF))
        return -3;
    const char* name = zorUtils::isEmpty(font->getAfpFontName()) ? "Helvetica" : font->getAfpFontName();
    tagCODEPAGE_USEDCHAR* used = getCodePageUsedCharObj(text, font, true);
    used->embeddingMode = 2;
    // The file is searched only while the record lacks a font kind or a representation; once it
    // has both, later texts that use the record skip the search.
    if (used->fontKind == 0 || used->fontRep == nullptr) {
        char metrics[FONT_FILE_NAME_SIZE] = {};
        char program[FONT_FILE_NAME_SIZE] = {};
        ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
        bool found = findExternalFontFile(font, name, font->isBold(), font->isItalic(), font->getAliasNamesList(),
                                          metrics, program, true, true, &type, false) == 1;
        // A Type 1 program of PDF input comes without the metrics file its
        // widths are read from: the font of its name is embedded instead.
        if (found && rep->getType() == ZOR_REP_PDF && (type == ZOR_FONT_TYPE1 || type == ZOR_FONT_PFB) &&
            std::strcmp(metrics, program) == 0)
            found = findExternalFontFile(nullptr, name, font->isBold(), font->isItalic(), font->getAliasNamesList(),
                                         metrics, program, true, true, &type, false) == 1;
        if (!found) {
            // Absent names are written as "(null)", and the face falls back to the AFP font name,
            // so the message always has its CS and TF parts.
            const char* cs = zorUtils::isEmpty(font->getCharacterSetName()) ? "(null)" : font->getCharacterSetName();
            const char* face = !zorUtils::isEmpty(font->getFontTypeFaceName()) ? font->getFontTypeFaceName()
                               : !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName()
                                                                   : "(null)";
            // Does not return, so the call below is reached only for a font without a coded font
            // name.
            if (!zorUtils::isEmpty(font->getCodedFontName()))
                refuseFont("CF=", font->getCodedFontName(), " CS=", cs, " TF=", face);
            refuseFont("", "", "CS=", cs, " TF=", face);
        }
        std::snprintf(used->fontFileName, sizeof used->fontFileName, "%s", program);
        // PFM and PFB are the metrics file and the glyph program of one Type 1 font, so either
        // result is handled as Type 1.
        if (type == ZOR_FONT_PFM || type == ZOR_FONT_PFB)
            type = ZOR_FONT_TYPE1;
        char uniqueId[ZOR_STYLED_NAME_SIZE] = {};
        rep->getNameWithStyle(uniqueId, sizeof uniqueId);
        prepareType1TTOPFont(text, font, used, type, uniqueId, metrics);
    }
    const float scaling = static_cast<float>(text->mappedFontScale() * 100);
    // A factor of 0.9 gives 90 percent. The call is left out only if both the old and the new
    // scaling are 100, so going back from 90 to 100 is written as well.
    if (horizontalScaling != 100 || scaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, scaling);
        horizontalScaling = scaling;
    }
    setType1TTFontForRef(text, font, used, false);
    // Stored after the font is set, for the height comparisons in setFontByName and setDefPDFFont.
    currentFontHeight = font->getHeight();
    // The default code page of the settings counts only without a mapped font; a mapped font with
    // no code page name leaves the name empty.
    const char* page = mapped != nullptr ? mapped->getCodePageName()
                       : settings != nullptr ? settings->getDefaultAFPCodePage()
                                             : nullptr;
    // A std::string must not be assigned a null pointer, hence the empty text.
    currentCodePageName = page != nullptr ? page : "";
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logFontDetails(text, mapped, text->getAfpFont(), true);
    return 1;
}

int zorPDFAVisitor::setExternalFont(const char* name, bool bold, bool italic, float size, const char* encoding,
                                    char* outName, int* outKind)
{
    if (name == nullptr)
        name = "Helvetica";
    // "Arial" becomes "Arial-BoldItalic" with both styles and "Arial-Bold" with one; without a
    // style the name stays as it is.
    char style[512];
    std::snprintf(style, sizeof style, "%s%s%s%s", name, bold || italic ? "-" : "", bold ? "Bold" : "",
                  italic ? "Italic" : "");
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The styled name is looked up first; if the pool knows it, neither the file search nor the
    // parsing is repeated.
    zorFontRepresentation* rep = pool->getFontRep(style);
    if (rep == nullptr) {
        const char* search = name;
        zorLinkedList<zorAliasFont>* aliases = nullptr;
        zorMappingDef* mapping = pool->getMappingDef();
        if (tagFOCA_FONTNAME* entry = mapping != nullptr ? mapping->getFontName(name, false) : nullptr) {
            if (!zorUtils::isEmpty(entry->fontName))
                search = entry->fontName;
            // The aliases are taken even if the entry names no font of its own; the search then
            // runs with the name asked for.
            aliases = entry->aliasList;
        }
        char metrics[FONT_FILE_NAME_SIZE] = {};
        char program[FONT_FILE_NAME_SIZE] = {};
        ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
        if (findExternalFontFile(nullptr, search, bold, italic, aliases, metrics, program, true, true, &type,
                                 false) != 1)
            refuseFont("", "", "", "", "TF=", name);
        if (type == ZOR_FONT_PFM || type == ZOR_FONT_PFB)
            type = ZOR_FONT_TYPE1;
        // The metrics file is parsed, as the widths come from it. For a Type 1 font the glyph
        // program is a file of its own and is attached below.
        rep = parseFontFile(metrics, type, true);
        if (rep == nullptr)
            refuseFont("", "", "", "", "TF=", name);
        if (rep->getType() == ZOR_REP_PFM)
            static_cast<zorType1PFMRepresentation*>(rep)->setPFBFilename(program);
        // Gives the representation the same styled name that the lookup above asks for.
        rep->setUniqueId(style);
    }
    std::string base;
    std::string file;
    int kind = 0;
    // The file to embed is found in different places: a Type 1 font names its program separately,
    // while a TrueType or OpenType representation carries the file as its own name.
    if (rep->getType() == ZOR_REP_PFM) {
        auto* pfm = static_cast<zorType1PFMRepresentation*>(rep);
        base = pfm->getPSFontName() != nullptr ? pfm->getPSFontName() : "";
        file = pfm->getPFBFilename() != nullptr ? pfm->getPFBFilename() : "";
        kind = PDFA_KIND_TYPE1;
    } else if (rep->getType() == ZOR_REP_TRUETYPE || rep->getType() == ZOR_REP_OPENTYPE) {
        auto* ttf = static_cast<zorTTFRepresentation*>(rep);
        base = ttf->getPSFontName() != nullptr ? ttf->getPSFontName() : "";
        file = rep->getName() != nullptr ? rep->getName() : "";
        kind = PDFA_KIND_TRUETYPE;
    }
    // Entry 0 belongs to character 32, so codes 32 to 255 make 224 widths. The array is owned here
    // and has to last until the library call.
    std::unique_ptr<int16_t[]> widths(rep->getWidthArray(32, 255));
    // The library counts font kinds in its own way: Type 1 is 0, TrueType is 1 and everything else
    // 2.
    const int libraryKind = kind == PDFA_KIND_TYPE1 ? 0 : kind == PDFA_KIND_TRUETYPE ? 1 : 2;
    _zpdf_font_desc desc;
    fillFontDesc(rep, &desc);
    // These are the PDF font descriptor flags: 4 symbolic or 32 nonsymbolic, plus 1 for fixed
    // pitch and 64 for italic. A fixed-pitch italic font with WinAnsiEncoding gets 32 + 1 + 64 =
    // 97.
    desc.flags = (encoding != nullptr && strcasecmp(encoding, "Symbol") == 0 ? 4 : 32) +
                 (rep->isFixedPitch() ? 1 : 0) + (rep->isItalic() ? 64 : 0);
    // Points into base, which must not be changed or go out of scope before the library call is
    // done.
    desc.fontName = &base[0];
    // A scaling left from an earlier text would also stretch this font, so it is put back to 100
    // percent.
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    // Declared out here so that the Unicode values it is filled with still exist during the
    // library call.
    std::vector<int32_t> unicodes;
    int rc = zpdf_setFontUsingFile(pdfDoc, libraryKind, base.c_str(), base.c_str(), encoding, 32,
                                   fontSizeOf(static_cast<int>(size)), 255,
                                   reinterpret_cast<const uint16_t*>(widths.get()), &desc,
                                   file.empty() ? nullptr : file.c_str(), nullptr, nullptr, 0,
                                   fontUnicodes(nullptr, 32, 255, unicodes), 224);
    checkLibraryCall("setDefPDFFont()->zpdf_setFontUsingFile()", rc);
    // The name is cut at 511 characters, so the caller's buffer needs 512 bytes.
    if (outName != nullptr)
        std::snprintf(outName, 512, "%s", base.c_str());
    if (outKind != nullptr)
        *outKind = kind;
    // Every normal return gives -1, so the value says nothing about success. A font that cannot be
    // found leaves by refuseFont, and the callers here take the name from outName.
    return -1;
}
