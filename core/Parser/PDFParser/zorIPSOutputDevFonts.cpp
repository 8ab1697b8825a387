// The fonts of the PDF page device: at page start every font of the page's
// resources gets what a renderer needs to draw its glyphs (the embedded
// program in a file of the run's private folder, or an external font file,
// with a table from code or CID to glyph id); text stores the PDF widths.
#include "zorIPSOutputDev.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <poppler/Catalog.h>
#include <poppler/Gfx.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/fofi/FoFiTrueType.h>
#include <poppler/fofi/FoFiType1C.h>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorFontUtils.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorPDFFontText.h"
#include "zorPDFPage.h"
#include "zorPDFTextFonts.h"
#include "zorType3FontRepresentation.h"
#include "zorType3OutputDev.h"
#include "zorPDFType3Procedures.h"
#include "zorPlainName.h"
#include "zorUtils.h"

using de::tovi::ips::EncodingTableResource;
using de::tovi::ips::FileGlyphCollection;
using de::tovi::ips::FontHeader;
using de::tovi::ips::FontResource;

namespace {

// The mask is tested in two ways: getGIDFromFont asks whether any of these bits is set in logMask,
// while the width, Type 3 and metrics code asks for logMask to equal the whole value. A log mask
// with some of the bits therefore gives the former's warnings but not the latter's listings.
const unsigned int LOG_ALL = 0x0800EFFF;

// May be null, and the callers here test for that and go on with built-in defaults.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// The callers here use the result without testing it, so the global resources must exist before
// the first font is set up.
zorGlobalRes* globalRes() { return zorGlobalDSPool::getSingleton()->getGlobalRes(); }



// The font resource of an AFP font, with a header, made when missing.
FontResource* resourceOf(zorAFPFont* afpFont)
{
    FontResource* resource = afpFont->getFontResource();
    if (resource == nullptr) {
        resource = new FontResource();
        afpFont->setFontResource(resource);
    }
    // Tested apart from the resource itself, since a resource that was already there may still
    // lack its header. Callers rely on getHeader() not being null after this.
    if (resource->getHeader() == nullptr)
        resource->setHeader(new FontHeader());
    return resource;
}

// Serves as the test for "this font already has its file". The result is null for a missing
// resource, a missing glyph collection and a collection that is not held in a file. The name
// belongs to the collection, so it must not be freed or kept beyond it.
const char* fileOf(FontResource* resource)
{
    auto* files = resource != nullptr ? dynamic_cast<FileGlyphCollection*>(resource->getGlyphCollection()) : nullptr;
    return files != nullptr ? files->getFilename() : nullptr;
}

// Glyph ids of the 256 codes of a Type 1 font file, by the glyph names of
// the font's encoding.
std::vector<int> type1GlyphIds(Gfx8BitFont* font, const char* file)
{
    // Stays empty when the face cannot be opened, which callers take as "no table". An opened face
    // gives 256 entries, with 0, the missing glyph, for a code that has no name or whose name the
    // file does not hold.
    std::vector<int> ids;
    FT_Library library = nullptr;
    // What is thrown is a plain C string, so a handler for exception classes does not catch it.
    if (FT_Init_FreeType(&library) != 0)
        throw "Unable to Initialize FreeType Library";
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) == 0) {
        ids.assign(256, 0);
        for (int code = 0; code < 256; ++code) {
            const char* name = font->getCharName(code);
            if (name != nullptr)
                ids[code] = static_cast<int>(FT_Get_Name_Index(face, const_cast<char*>(name)));
        }
        // The face is released before the library it was opened with.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ids;
}

} // namespace

// The key is the object number alone, without the generation: object 12 gives "12". The longest
// int takes 11 characters, so 16 bytes hold it with its closing zero.
std::string zorPDFFontKey(const GfxFont* font)
{
    char key[16];
    std::snprintf(key, sizeof key, "%d", font->getID()->num);
    return key;
}

// The result has exactly five characters: 42 gives "   42", 99999 stays as it is, 100000 gives
// "A0000" and 100036 gives "A0010". A negative number is treated like 100000.
std::string zorPDFType3NameId(int objectNumber)
{
    // Five characters between the AFP names' two-letter prefix and their
    // closing letter. Object numbers of five digits stand as they are
    // (blank-padded, the names files already hold); a larger one, which cut
    // to five digits would name another font's glyphs, is a letter and four
    // base-36 digits, which no number of five digits spells.
    char id[8];
    // The upper bound matters for the length: from 100000 on, "%5d" would write six digits.
    if (objectNumber >= 0 && objectNumber < 100000) {
        std::snprintf(id, sizeof id, "%5d", objectNumber);
        return id;
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // 26 x 36^4 numbers above 99,999; beyond them (no real file) the
    // letters repeat.
    int64_t n = objectNumber < 0 ? 0 : static_cast<int64_t>(objectNumber) - 100000;
    // Keeps n below 43,670,016, so that the four divisions by 36 leave 0 to 25, and the first
    // character is a letter from A to Z.
    n %= 26LL * 36 * 36 * 36 * 36;
    // Fills the digits from the right. For 100036 n is 36: the first turn writes '0' and leaves 1,
    // the second writes '1' and leaves 0, and the rest are '0'.
    for (int i = 4; i >= 1; --i, n /= 36)
        id[i] = digits[n % 36];
    id[0] = static_cast<char>('A' + n);
    id[5] = '\0';
    return id;
}

// Key, names and style all come from the font's textFont entry, so page setup and text ask for the
// same font in the same terms. Setup passes a height of 0. The callers in this part test the
// result for null.
zorAFPFont* zorIPSOutputDev::pdfFontResource(GfxFont* font, float height)
{
    const zorPDFTextFont& info = textFont(font);
    return globalRes()->getFontResource(info.key.c_str(), info.name.c_str(), info.typeface.c_str(), info.bold,
                                        info.italic, height, true);
}

// Null when there is no font or no file yet. The pointer is the glyph collection's own, so it is
// good only as long as that collection and its file name stay as they are.
const char* zorIPSOutputDev::fontFileOf(zorAFPFont* afpFont)
{
    return afpFont != nullptr ? fileOf(afpFont->getFontResource()) : nullptr;
}

// Returns true when the face opened and has glyph names. The vector then has 256 entries, empty
// for codes without a glyph, so true does not mean that each code has a name. In the other cases
// the vector is left empty, whatever it held before.
bool zorIPSOutputDev::charNamesFromFreeType(const char* file, std::vector<std::string>& names)
{
    names.clear();
    if (file == nullptr)
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw "Unable to Initialize FreeType Library";
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) == 0) {
        if (FT_HAS_GLYPH_NAMES(face)) {
            // A symbolic font's Windows map holds its codes at U+F000 on.
            const bool symbol = face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
            names.assign(256, std::string());
            char name[256];
            for (unsigned code = 0; code < 256; ++code) {
                FT_UInt glyph = FT_Get_Char_Index(face, code);
                // Tried only after the plain code failed: code 0x41 is then looked up as U+F041.
                if (glyph == 0 && symbol)
                    glyph = FT_Get_Char_Index(face, 0xF000 | code);
                // Glyph 0 is the missing glyph, so its name is not stored as if the code had one.
                // FreeType returns 0 for success here.
                if (glyph != 0 && FT_Get_Glyph_Name(face, glyph, name, sizeof name) == 0)
                    names[code] = name;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return !names.empty();
}

// ================================================================ the run's folder

const char* zorIPSOutputDev::fontFolder()
{
    // The folder is made on the first call and kept in the run's shared state, so later calls
    // return the same path. When it cannot be made the result is null and the stored path stays
    // empty, so the next call tries again.
    zorPDFTextFonts& run = textRun();
    if (!run.folder.empty())
        return run.folder.c_str();
    // One private folder per run: font names of the input never meet a
    // file another process made.
    zorIni* ini = settings();
    std::string base = ini != nullptr && ini->getTempPath() != nullptr ? ini->getTempPath() : "";
    // Without a configured temporary path the folder is made in the current directory.
    if (base.empty())
        base = ".";
    if (base.back() != '/')
        base += '/';
    std::vector<char> path(base.begin(), base.end());
    const char pattern[] = "vmrpdffonts.XXXXXX";
    // The size of the pattern counts its closing zero, so the vector holds a proper C string. It
    // must be writable, because mkdtemp replaces the six X characters in place: "/tmp" leads to
    // "/tmp/vmrpdffonts." and six characters of the system's choice.
    path.insert(path.end(), pattern, pattern + sizeof pattern);
    if (mkdtemp(path.data()) == nullptr)
        return nullptr;
    // Stored only after mkdtemp succeeded, since a path that is not empty is taken as an existing
    // folder.
    run.folder = path.data();
    run.keepFolder = ini != nullptr && ini->isDevTest();
    return run.folder.c_str();
}

// ================================================================ page start

Page* zorIPSOutputDev::enginePage(int pageNum, const char* missingPage)
{
    // Shared by callers that each bring their own message: missingPage is a printf format that
    // takes the page number as its one %d. Null is returned for a missing document, catalog or
    // page, and the reason is logged only when pdfInfo() allows it.
    Catalog* catalog = pdfDocument != nullptr ? pdfDocument->getCatalog() : nullptr;
    if (catalog == nullptr) {
        if (pdfInfo())
            logStream->log("Document Catalog is NULL\r\n");
        return nullptr;
    }
    // Pages count from 1 here. The range is tested first, so that the catalog is not asked for a
    // page it does not have.
    Page* pdfPage = pageNum >= 1 && pageNum <= catalog->getNumPages() ? catalog->getPage(pageNum) : nullptr;
    if (pdfPage == nullptr && pdfInfo())
        logStream->log(missingPage, pageNum);
    return pdfPage;
}

// The entry point of page setup: it finds the page's resources and starts the walk through them. A
// page that is missing or has no resources ends the call without an error to the caller.
void zorIPSOutputDev::chkFontsForRasterization(int pageNum, GfxState*)
{
    if (pageNum < 1 || pdfDocument == nullptr)
        return;
    Page* pdfPage = enginePage(pageNum, "Could not get Page Object for Page: %d\r\n");
    if (pdfPage == nullptr)
        return;
    Dict* resources = pdfPage->getResourceDict();
    if (resources == nullptr) {
        if (pdfInfo())
            logStream->log("Resource Object is NULL for Page:%d\r\n", pageNum);
        return;
    }
    // Starts empty for each page and is passed by reference through the recursion, so it describes
    // the current path through nested forms.
    std::vector<Ref> visited;
    setupFontsFromResDict(pdfPage, resources, visited);
}

// Sets up the fonts of this dictionary first, then goes down into the resources of its XObjects.
// The page is passed on unchanged, because a Type 3 font inside a form still needs the page's
// boxes.
void zorIPSOutputDev::setupFontsFromResDict(Page* pdfPage, Dict* resources, std::vector<Ref>& visited)
{
    if (resources == nullptr) {
        if (pdfInfo())
            logStream->log("Resource Object is NULL\r\n");
        return;
    }
    setupFonts(pdfPage, resources);
    Object xObjects = resources->lookup("XObject");
    if (!xObjects.isDict())
        return;
    for (int i = 0; i < xObjects.dictGetLength(); ++i) {
        // The entry is read unresolved to see its reference, which is what identifies an object on
        // the path. dictGetVal further down fetches the object itself.
        const Object& entry = xObjects.dictGetValNF(i);
        bool added = false;
        if (entry.isRef()) {
            // Only the references on the way down are kept: a form that holds
            // itself is walked once per path.
            bool seen = false;
            for (const Ref& r : visited)
                seen = seen || r == entry.getRef();
            if (seen)
                continue;
            // With form A holding B and B holding A, the list grows to A, B, and the second A is
            // skipped, which ends the recursion.
            visited.push_back(entry.getRef());
            added = true;
        }
        Object xObject = xObjects.dictGetVal(i);
        if (xObject.isStream()) {
            Dict* dict = xObject.streamGetDict();
            Object subtype = dict->lookup("Subtype");
            // Images are left out by this test, as they bring no fonts. A form without a Resources
            // dictionary of its own adds nothing to walk.
            if (subtype.isName("Type3") || subtype.isName("Pattern") || subtype.isName("Form")) {
                Object inner = dict->lookup("Resources");
                if (inner.isDict())
                    setupFontsFromResDict(pdfPage, inner.getDict(), visited);
            }
        }
        // Has to match the push above. Afterwards the list again holds just the path to this
        // dictionary, and the same form may be entered from a sibling.
        if (added)
            visited.pop_back();
    }
}

// Makes the fonts of one resource dictionary and sends each down one of three ways: Type 3 fonts
// are rendered at once, fonts with an embedded program get it written to a file, and certain
// others get an external file. The text information of a font that is not Type 3 is made even when
// the output needs no font files.
void zorIPSOutputDev::setupFonts(Page* pdfPage, Dict* resources)
{
    XRef* xref = pdfDocument != nullptr ? pdfDocument->getXRef() : nullptr;
    if (resources == nullptr || xref == nullptr) {
        if (pdfInfo())
            logStream->log(resources == nullptr ? "Resource Object is NULL\r\n" : "Document Reference is NULL\r\n");
        return;
    }
    // The fonts as the page's drawing makes them, so that each has the key
    // its text will look for: a font written inline in the dictionary gets
    // the engine's made-up object number as one given by reference does
    // its own.
    Object fonts = resources->lookup("Font");
    if (!fonts.isDict())
        return;
    zorPDFTextFonts& run = textRun();
    // Object numbers mean something only within their document, so the stored fonts and the list
    // of those set up are dropped when the document changes. Otherwise font 12 of a second input
    // would be taken for font 12 of the first.
    if (run.document != pdfDocument) {
        run.fonts.clear();
        run.setUp.clear();
        run.document = pdfDocument;
    }
    // Stays true only if each entry is a reference already in setUp, and then the engine's fonts
    // need not be made again. An inline font makes it false, and so does a Type 3 font, whose
    // reference is not entered in setUp. An empty dictionary counts as done.
    bool done = true;
    for (int i = 0; done && i < fonts.dictGetLength(); ++i) {
        const Object& entry = fonts.dictGetValNF(i);
        done = entry.isRef() && run.setUp.count({entry.getRef().num, entry.getRef().gen}) != 0;
    }
    if (done)
        return;
    GfxResources engineResources(xref, resources, nullptr);
    for (int i = 0; i < fonts.dictGetLength(); ++i) {
        // The shared pointer holds the font for this turn of the loop. The raw pointer next to it
        // must not be kept longer on its account.
        const std::shared_ptr<GfxFont> made = engineResources.lookupFont(fonts.dictGetKey(i));
        GfxFont* font = made.get();
        // A Type 3 font is set up with each page's resources.
        const Object& entry = fonts.dictGetValNF(i);
        // A reference whose font could not be made is entered too, so that a broken font is not
        // tried again on each page. This has to come before the test for a usable font, which
        // skips the rest.
        if (entry.isRef() && (font == nullptr || font->getType() != fontType3))
            run.setUp.insert({entry.getRef().num, entry.getRef().gen});
        if (font == nullptr || !font->isOk())
            continue;
        if (font->getType() == fontType3) {
            Object fontDict = fonts.dictGetVal(i);
            if (fontDict.isDict())
                setupType3Font(pdfPage, resources, font, fontDict.getDict());
            continue;
        }
        // An inline font has no object of its own that could be fetched by number later, so its
        // dictionary is handed to textFont here. For a font given by reference this stays a null
        // object.
        Object inlineDict;
        if (!fonts.dictGetValNF(i).isRef())
            inlineDict = fonts.dictGetVal(i);
        const zorPDFTextFont& info = textFont(font, inlineDict.isDict() ? inlineDict.getDict() : nullptr);
        // Comes after textFont on purpose: text without font files still needs the names, encoding
        // and flags.
        if (!drawsFromFontFiles())
            continue;
        const std::string& name = info.plainName;
        Ref program;
        // An embedded program takes precedence, and no external file is looked for, even if the
        // program then turns out to be unreadable.
        if (font->getEmbeddedFontID(&program)) {
            processEmbFontsForRasterization(xref, font, program);
            continue;
        }
        // An external file is sought at page start only for rendered typefaces and for fonts whose
        // codes need a glyph table: identity or built-in encodings and custom ones. Other fonts
        // stay without a file until prepareFontFile asks for one.
        const bool identity = font->isCIDFont() && (zorSameText(info.encoding.c_str(), "identity-h") ||
                                                    zorSameText(info.encoding.c_str(), "identity-v"));
        const bool builtIn = !font->isCIDFont() && zorSameText(info.encoding.c_str(), "Built-in");
        if (zorPDFPage::isRenderedTypeface(name.c_str()) || identity || builtIn || info.flags.customEncoding)
            findExtFontFileForRasterization(font);
    }
}

// ================================================================ font files

bool zorIPSOutputDev::drawsFromFontFiles()
{
    // ASCII output is the one format that goes without font files. Without settings the answer is
    // yes.
    zorIni* ini = settings();
    return ini == nullptr || ini->getOutputFormat() != zorIni::OUT_ASCII;
}

// The guarded way into prepareFontFile: it does nothing for output that needs no font files.
void zorIPSOutputDev::chkAndProcessFontForRasterization(GfxFont* font, zorAFPFont* afpFont)
{
    if (drawsFromFontFiles())
        prepareFontFile(font, afpFont);
}

// Gets the file for a font that page setup left without one, again preferring the embedded program
// but without setupFonts' conditions for an external file. The afpFont passed in serves only for
// the tests at the top: both branches look up the font they fill themselves, through
// pdfFontResource with a height of 0.
void zorIPSOutputDev::prepareFontFile(GfxFont* font, zorAFPFont* afpFont)
{
    if (font == nullptr || afpFont == nullptr || fileOf(afpFont->getFontResource()) != nullptr)
        return;
    XRef* xref = pdfDocument != nullptr ? pdfDocument->getXRef() : nullptr;
    if (xref == nullptr) {
        if (pdfInfo())
            logStream->log("Document Reference is NULL\r\n");
        return;
    }
    Ref program;
    if (font->getEmbeddedFontID(&program))
        processEmbFontsForRasterization(xref, font, program);
    else
        findExtFontFileForRasterization(font);
}

// Writes the embedded program to the run's folder and ties the file to the AFP font. Nothing is
// attached until the file has been written in full, so a failure on the way leaves the font as it
// was and a later call can try again. A font that already has a file is not written twice.
void zorIPSOutputDev::processEmbFontsForRasterization(XRef* xref, GfxFont* font, Ref)
{
    const zorPDFTextFont& info = textFont(font);
    const std::string& key = info.key;
    const char* name = info.plainName.c_str();
    zorAFPFont* afpFont = pdfFontResource(font, 0);
    if (afpFont == nullptr || fileOf(afpFont->getFontResource()) != nullptr)
        return;
    std::optional<std::vector<unsigned char>> program = font->readEmbFontFile(xref);
    if (!program || program->empty()) {
        if (pdfInfo())
            logStream->log("Embedded font object is not a stream. FontId: %s, FontName: %s\r\n", key.c_str(),
                           name != nullptr && *name != '\0' ? name : "null");
        return;
    }
    const char* folder = fontFolder();
    if (folder == nullptr)
        return;
    // The name as the input gives it may hold anything: only letters,
    // digits and "-_+" make the file name.
    const std::string file = std::string(folder) + "/" + zorPlainName(name, "-_+") + "_" + key + ".fnt";
    // The key in the name keeps two fonts with the same plain name apart: name Arial and key 12
    // give Arial_12.fnt.
    FILE* out = zorUtils::openFile(file.c_str(), 'w');
    if (out == nullptr)
        return;
    const bool written = std::fwrite(program->data(), 1, program->size(), out) == program->size();
    // Must come before readAndStoreGID, which opens the file by its name: bytes still in the
    // stream's buffer would be missing there.
    std::fclose(out);
    if (!written)
        return;
    FontResource* resource = resourceOf(afpFont);
    auto* files = new FileGlyphCollection();
    files->setFilename(file.c_str());
    // The run's folder goes as a whole at the end of the run.
    files->setDeleteFile(false);
    resource->setGlyphCollection(files);
    afpFont->setFontEmbeded(true);
    // The program is the font's own, so the engine's type of the font also describes the file. For
    // external files the type comes from the file instead.
    readAndStoreGID(font, resource, file.c_str(), font->getType());
    setFontTypeInIPSFont(resource, font->getType());
}

// Finds a file for a font without a usable program of its own, by name, typeface and style, and by
// the alias list of the mapping where there is one. A font without a name is given up at once,
// since there is nothing to search by.
void zorIPSOutputDev::findExtFontFileForRasterization(GfxFont* font)
{
    const zorPDFTextFont& info = textFont(font);
    const std::string& name = info.plainName;
    if (name.empty())
        return;
    const std::string& typeface = info.typeface;
    const bool bold = info.bold, italic = info.italic;
    zorAFPFont* afpFont = pdfFontResource(font, 0);
    if (afpFont == nullptr || fileOf(afpFont->getFontResource()) != nullptr)
        return;
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    // A missing mapping or a typeface without an alias is no error: the search then runs with a
    // null alias list.
    tagInputFontAlias* alias = mapping != nullptr ? mapping->getInputFontAlias(typeface.c_str(), true) : nullptr;
    std::vector<char> pfbName(1024, '\0');
    std::vector<char> fontFile(1024, '\0');
    ZOR_FONT_TYPE fileType = ZOR_FONT_UNKNOWN;
    // Two results are told apart here: -1 means that no file was found and the font stays without
    // one, and 2 means that the default entry was taken, which is logged. With any other result
    // the file is used without a message.
    const int found = zorAFPFont::findExtFontFile(name.c_str(), typeface.c_str(), bold, italic,
                                                  alias != nullptr ? alias->aliasList : nullptr, pfbName.data(),
                                                  fontFile.data(), &fileType);
    if (found == -1) {
        if (pdfInfo())
            logStream->log("\n==>TF=%s Warning! External font file not found. Rasterization not done\n",
                           name.c_str());
        return;
    }
    if (found == 2 && pdfInfo())
        logStream->log("\n==>TF=%s Warning! External font file not found. Using Default font entry in "
                       "CodedFontInput section in mapping.def. Default Filename:%s\n",
                       name.c_str(), fontFile.data());
    FontResource* resource = resourceOf(afpFont);
    auto* files = new FileGlyphCollection();
    files->setFilename(fontFile.data());
    files->setDeleteFile(false);
    resource->setGlyphCollection(files);
    // The type follows the file found, not the PDF font, as a Type 1 font may be replaced by a
    // TrueType file. For a CID font these two types make getGIDFromFont return nothing, so its
    // table can come only from the CIDToGIDMap that the font itself holds.
    const GfxFontType type = fileType == ZOR_FONT_TRUETYPE ? fontTrueType : fontType1;
    setFontTypeInIPSFont(resource, type);
    readAndStoreGID(font, resource, fontFile.data(), type);
}

// Needs a header, which resourceOf provides. An engine type that xpdf_headerFontType maps to a
// negative number leaves the header's type unchanged.
void zorIPSOutputDev::setFontTypeInIPSFont(FontResource* resource, int engineType)
{
    if (resource == nullptr || resource->getHeader() == nullptr)
        return;
    const int headerType = xpdf_headerFontType(engineType);
    if (headerType >= 0)
        resource->getHeader()->setFontType(static_cast<de::tovi::ips::FONT_TYPE>(headerType));
}

// ================================================================ glyph ids

std::vector<int> zorIPSOutputDev::getGIDFromFont(GfxFont* font, const char* file, int type)
{
    // The position in the result is the code for a simple font. For a CID font it is the CID in
    // the CFF branches and the index of the Unicode table in the TrueType branch. An empty result
    // means that no table could be made, and readAndStoreGID then stores none. A type that does
    // not fit the kind of font also ends empty.
    std::vector<int> ids;
    const bool all = logStream != nullptr && (logMask & LOG_ALL) != 0;
    switch (type) {
    case fontType1:
    case fontType1C:
    case fontType1COT:
        if (!font->isCIDFont())
            ids = type1GlyphIds(static_cast<Gfx8BitFont*>(font), file);
        break;
    case fontTrueType:
    case fontTrueTypeOT:
        if (!font->isCIDFont()) {
            std::unique_ptr<FoFiTrueType> ff = FoFiTrueType::load(file);
            if (ff) {
                // The engine allocates the map with its own allocator, so it is copied into the
                // vector and then released with gfree.
                int* map = static_cast<Gfx8BitFont*>(font)->getCodeToGIDMap(ff.get());
                if (map != nullptr)
                    ids.assign(map, map + 256);
                gfree(map);
            }
        }
        break;
    case fontCIDType0:
    case fontCIDType0C:
    case fontCIDType0COT: {
        // A bare CFF program, or one inside an OpenType file.
        int n = 0;
        int* map = nullptr;
        if (type == fontCIDType0COT) {
            std::unique_ptr<FoFiTrueType> ff = FoFiTrueType::load(file);
            // An OpenType file with TrueType outlines has no CFF table to read CIDs from, so it
            // ends like a file that failed to load: no map, and the warning below.
            map = ff && ff->isOpenTypeCFF() ? ff->getCIDToGIDMap(&n) : nullptr;
        } else {
            std::unique_ptr<FoFiType1C> ff(FoFiType1C::load(file));
            map = ff ? ff->getCIDToGIDMap(&n) : nullptr;
        }
        // n is set by the call that made the map, so it may be read only when the map is there.
        if (map != nullptr)
            ids.assign(map, map + n);
        else if (all)
            logStream->log("Warning! Font loading faile. CID to GID mapping table could not be created. "
                           "FontFilename:%s",
                           file);
        gfree(map);
        break;
    }
    case fontCIDType2:
    case fontCIDType2OT: {
        // The way from code to glyph goes through Unicode here, first by the font's ToUnicode data
        // and then by the file's cmap. Without the first half there is nothing to look up.
        if (font->getToUnicode() == nullptr) {
            if (all)
                logStream->log("Warning! CID to GID mapping table could not be created since font is missing a "
                               "Unicode encoding. FontFilename:%s",
                               file);
            break;
        }
        std::unique_ptr<FoFiTrueType> ff = FoFiTrueType::load(file);
        if (!ff)
            break;
        // Takes the first cmap keyed by Unicode: platform 3 with encoding 1 (Windows), or any of
        // platform 0. A file with neither gives no table, since Unicode values looked up in
        // another kind of cmap would give wrong glyphs.
        int cmap = -1;
        for (int i = 0; i < ff->getNumCmaps() && cmap < 0; ++i)
            if ((ff->getCmapPlatform(i) == 3 && ff->getCmapEncoding(i) == 1) || ff->getCmapPlatform(i) == 0)
                cmap = i;
        if (cmap < 0)
            break;
        const std::vector<unsigned int> unicode = xpdf_unicodeTable(font, textFont(font).flags);
        // -1 marks a code without a Unicode value. It is kept apart from 0, the missing glyph,
        // which a looked-up value can give. Stored as an unsigned short in readAndStoreGID, -1
        // becomes 65535.
        ids.assign(unicode.size(), -1);
        for (size_t code = 0; code < unicode.size(); ++code)
            if (unicode[code] != 0)
                ids[code] = ff->mapCodeToGID(cmap, unicode[code]);
        break;
    }
    default: break;
    }
    return ids;
}

// Turns the glyph ids into an encoding table on the font resource. Simple fonts get 256 entries
// with glyph names and custom flags, CID fonts one entry per id without names. When no ids are
// found no table is added, so readers must expect a resource with a file but no table.
void zorIPSOutputDev::readAndStoreGID(GfxFont* font, FontResource* resource, const char* file, int type)
{
    if (font == nullptr || resource == nullptr || file == nullptr)
        return;
    const bool dev = devTest();
    const zorPDFTextFont& info = textFont(font);
    const std::string fullName = font->getName() ? *font->getName() : std::string();
    if (!font->isCIDFont()) {
        if (type == fontType3 || type == fontUnknownType)
            return;
        const std::vector<int> ids = getGIDFromFont(font, file, type);
        if (ids.empty())
            return;
        auto* table = new EncodingTableResource(256);
        // A font with its own changes to an encoding is named "Custom", while the base encoding
        // keeps the name it started from.
        table->setName(info.flags.customEncoding ? "Custom" : info.encoding.c_str());
        table->setBaseEnconding(info.encoding.c_str());
        if (dev)
            logStream->log("Fontname=%s\n", fullName.c_str());
        auto* simple = static_cast<Gfx8BitFont*>(font);
        for (unsigned int code = 0; code < 256; ++code) {
            // Indexing up to 255 is good because a simple font's ids, when there are any, number
            // exactly 256.
            const unsigned short id = static_cast<unsigned short>(ids[code]);
            table->setInfo(code, 0, simple->getCharName(static_cast<int>(code)), id,
                           info.flags.customEncodingFlags[code]);
            if (dev)
                logStream->log("Gid> Codepoint=%d, GID=%d\n", code, id);
        }
        resource->addEncodingTableResource(table);
        return;
    }
    auto* cid = static_cast<GfxCIDFont*>(font);
    std::vector<int> ids;
    // The font's own CIDToGIDMap wins over anything read from the file. Without it, a font marked
    // as identity gets no table at all, and only the others have their file examined.
    if (cid->getCIDToGID() != nullptr && cid->getCIDToGIDLen() > 0)
        ids.assign(cid->getCIDToGID(), cid->getCIDToGID() + cid->getCIDToGIDLen());
    else if (!info.identity)
        ids = getGIDFromFont(font, file, type);
    if (ids.empty())
        return;
    if (dev)
        logStream->log("Fontname=%s\n", fullName.c_str());
    auto* table = new EncodingTableResource(static_cast<int>(ids.size()));
    table->setName(info.encoding.c_str());
    table->setBaseEnconding(info.encoding.c_str());
    for (size_t i = 0; i < ids.size(); ++i) {
        // Glyph ids are stored in 16 bits, so the -1 of a code without Unicode is stored as 65535.
        const unsigned short id = static_cast<unsigned short>(ids[i]);
        table->setInfo(static_cast<unsigned int>(i), 0, nullptr, id, false);
        if (dev)
            logStream->log("Gid> CID=%d, GID=%d\n", static_cast<int>(i), id);
    }
    resource->addEncodingTableResource(table);
}

// ================================================================ widths

void zorIPSOutputDev::readAndStoreGlyphWidths(GfxFont* font, zorAFPFont* afpFont)
{
    // Type 3 fonts are left out, as their widths come from the glyph metrics that
    // manipulateFontMetrics scales. The page is needed for its resolution.
    if (font == nullptr || afpFont == nullptr || page == nullptr || font->getType() == fontType3)
        return;
    const double resolution = page->getResolution();
    const bool all = logStream != nullptr && logMask == LOG_ALL;
    const zorPDFTextFont& info = textFont(font);
    std::vector<de::tovi::ips::_WidthExcept*> records;
    if (font->isCIDFont()) {
        zorCIDWidths widths;
        // Returns with nothing stored if the widths cannot be read, so the header keeps whatever
        // it had.
        if (!xpdf_readCIDWidths(pdfDocument != nullptr ? pdfDocument->getXRef() : nullptr, font, widths,
                                info.inlineDict.isDict() ? info.inlineDict.getDict() : nullptr))
            return;
        // A CID that W leaves out advances by the default width (DW, else
        // 1000), as readers place it: the CIDs between W's ranges, and
        // after the last, are ranges of their own at that width.
        const unsigned int LAST_CID = 0xFFFF;
        // With W giving 3 to 5 and 10 alone, the list becomes 0 to 2 at the default, 3 to 5, 6 to
        // 9 at the default, 10, and 11 to 65535 at the default. That is five ranges for two
        // exceptions, the 2n + 1 that is reserved.
        std::vector<zorCIDWidthExcept> covered;
        covered.reserve(2 * widths.exceptions.size() + 1);
        unsigned int next = 0;
        // Gaps are found by comparing with the first CID not yet covered, so the exceptions have
        // to come in ascending order. Out of order, a default range would overlap a later
        // exception.
        for (const zorCIDWidthExcept& e : widths.exceptions) {
            if (e.first > next)
                covered.push_back({next, e.first - 1, widths.defaultWidth});
            covered.push_back(e);
            // The maximum keeps a range that lies within an earlier one from moving next back. A
            // range reaching 65535 sets next to 65536, which also suppresses the closing default
            // range.
            next = std::max(next, e.last < LAST_CID ? e.last + 1 : LAST_CID + 1);
        }
        if (next <= LAST_CID)
            covered.push_back({next, LAST_CID, widths.defaultWidth});
        widths.exceptions.swap(covered);
        if (all)
            logStream->log("fwd> WC=%d\n", static_cast<int>(widths.exceptions.size()));
        for (const zorCIDWidthExcept& e : widths.exceptions) {
            // Widths are stored in dots per point of font size: dividing by 72 turns the page's
            // dots per inch into dots per point.
            records.push_back(new de::tovi::ips::_WidthExcept{e.first, e.last, e.width * resolution / 72.0});
            if (all)
                logStream->log("  FC=%d(0x%02X),  LC=%d(0x%02X), W=%0.2f\n", e.first, e.first, e.last, e.last,
                               e.width);
        }
    } else {
        auto* simple = static_cast<Gfx8BitFont*>(font);
        const bool dev = devTest();
        if (all)
            logStream->log("fwd> WC=%d\n", 256);
        // In this branch the position in the list is the code itself, so codes without a width
        // must stay as null entries. Leaving them out would shift the ones after them.
        records.assign(256, nullptr);
        for (unsigned int c = 0; c < 256; ++c) {
            // A ligature its metrics give no advance takes its letters'.
            const double own = simple->getWidth(static_cast<unsigned char>(c));
            // The ligature width steps in only for a width of exactly 0. A width the font does
            // give is kept.
            const double w = own == 0 && info.flags.ligatureWidths[c] > 0 ? info.flags.ligatureWidths[c] : own;
            // A font with a Widths array gives every code its width: one
            // that the array leaves out (beyond LastChar, a short array)
            // advances by the descriptor's MissingWidth, else by 0, as
            // readers place it, never by its program's own advance.
            if (w < 0 || (w == 0 && !info.flags.widthArrayExists))
                continue;
            // A width of 0.6 em at 240 dots per inch is stored as 0.6 x 240 / 72 = 2 dots per
            // point.
            records[c] = new de::tovi::ips::_WidthExcept{c, c, w * resolution / 72.0};
            // Codes outside printable ASCII are shown as a blank, so that control characters do
            // not get into the log.
            const int shown = c >= 0x20 && c < 0x7F ? static_cast<int>(c) : ' ';
            if (dev)
                logStream->log("  FC=%d(0x%02X)(%c),  LC=%d(0x%02X)(%c), W=%0.2f\n", c, c, shown, c, c, shown, w);
            else if (all)
                logStream->log("  FC=%d(0x%02X),  LC=%d(0x%02X), WC=%0.2f\n", c, c, c, c, w);
        }
    }
    FontResource* resource = resourceOf(afpFont);
    FontHeader* header = resource->getHeader();
    setFontTypeInIPSFont(resource, font->getType());
    // Runs after setFontTypeInIPSFont and overrides it for the common kinds. Types not named here,
    // such as an OpenType font that is not a CID font, keep what that call set.
    if (font->isCIDFont())
        header->setFontType(de::tovi::ips::FONT_TYPE_CID);
    else if (font->getType() == fontTrueType)
        header->setFontType(de::tovi::ips::FONT_TYPE_TRUETYPE);
    else if (font->getType() == fontType1 || font->getType() == fontType1C)
        header->setFontType(de::tovi::ips::FONT_TYPE_TYPE1);
    // The header takes a plain array of pointers with its count. For a simple font some of the
    // pointers are null, and a reader has to test each one.
    auto** array = new de::tovi::ips::_WidthExcept*[records.size()];
    for (size_t i = 0; i < records.size(); ++i)
        array[i] = records[i];
    header->setWidthExcept(array, static_cast<int>(records.size()));
    // The Symbol and Dingbats sets have their widths by their name where
    // the font has no Widths array: no substitute font shares them, so the
    // text is placed by them.
    Ref program;
    const bool ownSet = zorSameText(info.encoding.c_str(), "Symbol") || zorSameText(info.encoding.c_str(), "zapfDingbats");
    // An embedded program rules the exception out: a Symbol or Dingbats font with its own program
    // counts as having widths only if its Widths array exists.
    header->setWidthArrayExists(info.flags.widthArrayExists || (ownSet && !font->getEmbeddedFontID(&program)));
    header->setDescribed(info.flags.described);
}

// ================================================================ Type 3 fonts

namespace {

// The bytes of all Type 3 fonts of one input taken over whole.
const size_t TYPE3_BYTES_A_DOCUMENT = 64u << 20;

} // namespace

// Renders the glyph procedures of a Type 3 font into an AFP font with a code page of its own, and
// then attaches the procedures themselves for PDF output. The order counts: the representation
// that takes the procedures and the unique id is looked up only after the device has gone through
// the glyphs.
void zorIPSOutputDev::setupType3Font(Page* pdfPage, Dict* resources, GfxFont* font, Dict* fontDict)
{
    if (font == nullptr || fontDict == nullptr || pdfPage == nullptr)
        return;
    const std::string id = zorPDFFontKey(font);
    // Names fall back step by step: the tag gives way to the object number, and the face name goes
    // from the font's name to the embedded name and then to the tag.
    const std::string tagName = font->getTag().empty() ? id : font->getTag();
    std::string faceName = font->getName() ? *font->getName() : std::string();
    if (faceName.empty() && font->getEmbeddedFontName())
        faceName = font->getEmbeddedFontName()->toStr();
    if (faceName.empty())
        faceName = tagName;
    std::string plain;
    bool bold = false, italic = false;
    zorSplitFontName(tagName.c_str(), plain, bold, italic);
    zorAFPFont* afpFont = globalRes()->getFontResource(id.c_str(), tagName.c_str(), plain.c_str(), bold, italic, 0, true);
    if (afpFont == nullptr)
        return;
    afpFont->setFontType(de::tovi::ips::FONT_TYPE_TYPE3);
    // A font rendered before is left as it is. Type 3 fonts come here on each page that lists
    // them, so this is what keeps them from being drawn again.
    zorFontRepresentation* existing = afpFont->getIPFontRepresentation();
    if (existing != nullptr && existing->getType() == ZOR_REP_TYPE3)
        return;

    // A missing entry and one that is not an integer both give the fallback.
    auto number = [fontDict](const char* key, int fallback) {
        Object value = fontDict->lookup(key);
        return value.isInt() ? value.getInt() : fallback;
    };
    int first = number("FirstChar", 0);
    int last = number("LastChar", 255);
    // Each limit is corrected on its own: 300 to 65 becomes 0 to 65. A pair within range but
    // reversed, such as 200 to 100, is not corrected and ends at the test below.
    if (first < 0 || first > 255)
        first = 0;
    if (last < 0 || last > 255)
        last = 255;
    if (first > last) {
        // No code to render: the font keeps no representation.
        if (pdfInfo())
            logStream->log("    Type3Font: Name=%s FirstChar=%d LastChar=%d: no characters\r\n", tagName.c_str(),
                           first, last);
        return;
    }

    char cpName[16];
    const std::string nameId = zorPDFType3NameId(font->getID()->num);
    // "%5.5s" pads and cuts to five characters, so the name has eight in all: object 42 gives "T1
    // 42A".
    std::snprintf(cpName, sizeof cpName, "T1%5.5sA", nameId.c_str());
    auto* codePage = dynamic_cast<zorCodePage*>(globalRes()->createResource(cpName, zorRes::RES_CODEPAGE, "", true));
    // The code page may be null from here on. The font is then still rendered, and the null is
    // passed on to the device and to setPhysicalFileName.
    if (codePage != nullptr) {
        codePage->setFound(true);
        afpFont->setMappedCodePage(codePage);
        afpFont->setCodePageName(cpName);
    }
    // Declared before the Gfx object that draws into it, so it is destroyed after it.
    zorType3OutputDev device;
    device.setLogStreamReference(logStream);
    device.setOutputFontAndCP(afpFont, codePage);
    // The glyph procedures find their images through the font's own
    // resources, else the page's.
    Object own = fontDict->lookup("Resources");
    Dict* glyphResources = own.isDict() ? own.getDict() : resources;
    const PDFRectangle* cropBox = pdfPage->isCropped() ? pdfPage->getCropBox() : nullptr;
    Gfx gfx(pdfDocument, &device, glyphResources, pdfPage->getMediaBox(), cropBox);
    auto* type3 = static_cast<Gfx8BitFont*>(font);
    // The device is driven by hand in the order the engine would use: font begin, then begin,
    // drawing and end for each character, then font end. The loop below must keep each begin
    // paired with its end.
    device.beginType3Font(font, first, last);
    for (int code = first; code <= last; ++code) {
        Object proc = type3->getCharProc(code);
        // Codes without a procedure are skipped before beginType3Char, so no character is left
        // open on the device.
        if (!proc.isStream()) {
            if (logStream != nullptr && logMask == LOG_ALL)
                logStream->log("    Character stream missing: CodePoint=%d \n", code);
            continue;
        }
        device.beginType3Char(nullptr, 0, 0, 0, 0, static_cast<CharCode>(code), nullptr, 0);
        gfx.display(&proc, false);
        device.endType3Char(nullptr);
    }
    device.endType3Font(font);
    // The font whole, so that PDF output writes it of its own procedures.
    if (auto* representation = dynamic_cast<zorType3FontRepresentation*>(afpFont->getIPFontRepresentation())) {
        // What the fonts of one input hold together is bounded too.
        zorType3Bounds bounds;
        // The inner minimum keeps the unsigned subtraction from wrapping once the total is
        // reached. With 60 MB held a font may use at most 4 MB, and with 64 MB or more nothing,
        // while a smaller limit already in bounds stays.
        bounds.bytes = std::min(bounds.bytes, TYPE3_BYTES_A_DOCUMENT - std::min(type3BytesHeld, TYPE3_BYTES_A_DOCUMENT));
        std::string why;
        representation->setProcedures(
            zorReadType3Procedures(pdfDocument->getXRef(), font, fontDict, glyphResources, &why, bounds));
        // Added up over the fonts, so each one taken over leaves less room for those that follow.
        type3BytesHeld += zorType3BytesOf(representation->getProcedures().get());
        if (representation->getProcedures() == nullptr && pdfInfo())
            logStream->log("    Type3Font: Name=%s is drawn from its glyph images: %s\r\n", tagName.c_str(),
                           why.c_str());
    }

    afpFont->setAfpFontName(faceName.c_str());
    afpFont->setFontTypeFaceName(faceName.c_str());
    char uniqueId[16];
    // Uses the same five characters as the code page name, so the two belong together by name: "C0
    // 42A" goes with "T1   42A".
    std::snprintf(uniqueId, sizeof uniqueId, "C0%5.5sA", nameId.c_str());
    if (zorFontRepresentation* representation = afpFont->getIPFontRepresentation())
        representation->setUniqueId(uniqueId);
    afpFont->setPhysicalFileName(static_cast<float>(afpFont->getHeight()), afpFont->getCodedFontName(),
                                 afpFont->getCharacterSetName(), cpName, nullptr, nullptr, nullptr, codePage, nullptr,
                                 0, false);
}

// Rounds first and then snaps within 10 dots: 298.6 becomes 299 and then 300, 245 becomes 240, and
// 270 stays 270.
int zorIPSOutputDev::snapType3Resolution(double resolution)
{
    // Resolutions near the usual printer ones are those.
    const int r = static_cast<int>(zorUtils::round(resolution));
    if (r >= 230 && r <= 250)
        return 240;
    if (r >= 290 && r <= 310)
        return 300;
    if (r >= 590 && r <= 610)
        return 600;
    return r;
}

// Derives the font's height and resolution from a glyph that has both an image and a shown height,
// then scales the metrics from glyph units to dots. Throws a pointer to a zorException when there
// is nothing to measure by, so the caller has to catch it as a pointer.
void zorIPSOutputDev::manipulateFontMetrics(zorAFPFont* afpFont, GfxFont* font, double sizeInPoints)
{
    zorFontRepresentation* base = afpFont != nullptr ? afpFont->getIPFontRepresentation() : nullptr;
    if (base == nullptr || base->getType() != ZOR_REP_TYPE3 || font == nullptr)
        return;
    auto* representation = static_cast<zorType3FontRepresentation*>(base);
    auto* metrics = dynamic_cast<zorType3FontMetrics*>(representation->getFontMetrics());
    // A resolution of 1 or more means that the metrics have been scaled already. Without this test
    // a second call would multiply them by the factor again.
    if (metrics == nullptr || representation->getFontResolution() >= 1)
        return;
    const char* repName = representation->getName() != nullptr ? representation->getName() : "(null)";
    // Not reported as it is made: its one caller goes on with the output's
    // resolution and keeps the font's text (glyphs drawn in colour, as an
    // emoji font's are, have no mask to measure), and logs the reason.
    auto fail = [repName](const char* reason) {
        return new zorException(__FILE__, __LINE__, zorException::TYPE_ERROR, zorException::FONT_CONVERSION_FAILED,
                                false, false, zorException::SEVERITY_ERROR, "Type3 Font", "AFP Characterset", repName,
                                reason);
    };
    zorCharMetrics** chars = metrics->getCharMetricsArr();
    zorFontGlyph** glyphs = metrics->getFontGlyphArr();
    if (chars == nullptr)
        throw fail("Character Metrics information not available");
    if (glyphs == nullptr)
        throw fail("Character Glyphs information not available");
    zorIni* ini = settings();
    // A factor that is not set or not positive counts as 1, so it cannot turn the height to 0 or
    // below.
    const double heightFactor = ini != nullptr && ini->getPDFFontHeightFactor() > 0 ? ini->getPDFFontHeightFactor() : 1.0;
    const double* box = font->getFontBBox();
    // A glyph matrix flipped or turned upside down still gives its size.
    const double fm3 = std::fabs(font->getFontMatrix()[3]);
    const bool all = logStream != nullptr && logMask == LOG_ALL;
    const int first = representation->getFirstUsedChar();
    const int count = metrics->getCharMetricsCount();
    double height = 0, resolution = 0, factor = 0;
    // Ends at the first glyph that gives a resolution. A font matrix without vertical scale keeps
    // both this loop and the next from finding one, and the call then ends in the exception below.
    for (int i = 0; i < count && resolution <= 0 && fm3 > 0; ++i) {
        auto* cm = static_cast<zorType3CharMetrics*>(chars[i]);
        zorFontGlyph* glyph = cm != nullptr ? cm->getFontGlyph() : nullptr;
        if (glyph == nullptr)
            continue;
        const double h = glyph->getHeight();
        const double p = std::fabs(cm->getPresentationHeight());
        if (h <= 0 || p <= 0)
            continue; // no height to measure the font by
        // For fonts set at size 1 whose real size sits in the matrix. With a matrix value of 0.24,
        // a box from -10 to 40, a height factor of 1 and a glyph 50 dots tall and 50 units high,
        // the height is 0.24 x 50 = 12 points, the resolution 72 / 0.24 x 50 / 50 = 300 and the
        // factor 1.
        if (zorUtils::round(sizeInPoints) == 1 && zorUtils::round(box[1]) != 1000 && zorUtils::round(box[3]) != 1000) {
            height = fm3 * (box[3] - box[1]) * heightFactor;
            resolution = (72.0 / fm3 * h) / p;
            factor = resolution / (72.0 / fm3);
        } else if (static_cast<int>(h) == static_cast<int>(p)) {
            // Equal heights are passed over for now, in the hope of a glyph that tells more. If
            // none does, the second loop takes them.
            continue;
        } else {
            // The usual case. With a matrix value of 0.001, size 12 and a glyph 50 dots tall and
            // 1000 units high, the resolution is 72000 x 50 / (1000 x 12) = 300 and the factor 300
            // x 12 / 72000 = 0.05, which is the dots per unit.
            height = sizeInPoints;
            resolution = (72.0 / fm3 * h) / (p * sizeInPoints);
            factor = resolution * height / (72.0 / fm3);
        }
    }
    if (resolution <= 0) {
        // Every glyph image is as tall as it is shown: one dot a unit.
        for (int i = 0; i < count && resolution <= 0; ++i) {
            auto* cm = static_cast<zorType3CharMetrics*>(chars[i]);
            if (cm != nullptr && cm->getFontGlyph() != nullptr && cm->getFontGlyph()->getHeight() > 0 &&
                std::fabs(cm->getPresentationHeight()) > 0 && sizeInPoints > 0 && fm3 > 0) {
                // The same formula as in the usual case: a matrix value of 0.01 at size 24 with
                // equal heights gives 7200 / 24 = 300 and a factor of 1.
                height = sizeInPoints;
                resolution = 72.0 / fm3 * cm->getFontGlyph()->getHeight() /
                             (std::fabs(cm->getPresentationHeight()) * sizeInPoints);
                factor = resolution * height / (72.0 / fm3);
            }
        }
    }
    if (resolution <= 0)
        throw fail("No character with a height left");
    if (all) {
        logStream->log("Font: Height=%.02f, ", height);
        logStream->log("Type3 Font MetricsFactor=%.02f, ", factor);
    }
    // One height is in tenths of a point and rounded, the other in whole points and cut: 11.96
    // gives 120 and 11.
    afpFont->setHeight(static_cast<int>(std::lround(10 * height)));
    afpFont->setOriginalFontHeight(static_cast<int>(height));
    const int snapped = snapType3Resolution(resolution);
    if (all)
        logStream->log("Type3 Font Resolution=%.02f\r\n", static_cast<double>(snapped));
    // Also marks the font as done for the test at the top, so it is set only once the measuring
    // has succeeded.
    representation->setFontResolution(snapped);

    // The list is built once per run and framed with commas, so that a name is found only as a
    // whole: ",space," is not found inside ",nbspace,".
    if (textRun().spaceGlyphNames.empty())
        textRun().spaceGlyphNames =
            "," + std::string(ini != nullptr && ini->getSpaceGlyphNames() != nullptr ? ini->getSpaceGlyphNames() : "") +
            ",";
    // Both the list and each glyph name are put in lower case, so the comparison ignores case.
    std::string spaces = textRun().spaceGlyphNames;
    for (char& c : spaces)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const unsigned char defaultChar = ini != nullptr ? static_cast<unsigned char>(ini->getCodePageDefaultCharacter()) : 0;
    int spaceCode = -1;
    float spaceWidth = 0;
    int defaultCode = -1;
    float defaultWidth = 0;
    std::string defaultName;
    for (int i = 0; i < count; ++i) {
        auto* cm = static_cast<zorType3CharMetrics*>(chars[i]);
        if (cm == nullptr || cm->getFontGlyph() == nullptr)
            continue;
        // Each length of a character is multiplied by the same factor. Characters without a glyph
        // image were skipped above and keep their unscaled values.
        const auto f = static_cast<float>(factor);
        cm->setWidth(cm->getWidth() * f);
        cm->setAscender(cm->getAscender() * f);
        cm->setDescender(cm->getDescender() * f);
        cm->setASpace(cm->getASpace() * f);
        cm->setBSpace(cm->getBSpace() * f);
        cm->setCSpace(cm->getCSpace() * f);
        cm->setBaselineOffset(cm->getBaselineOffset() * f);
        // The metrics array starts at the first used character: with first 32, entry 1 is code 33.
        const int code = first + i;
        std::string framed = "," + std::string(cm->getId() != nullptr ? cm->getId() : "") + ",";
        for (char& c : framed)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The first match wins. The width is read after the scaling above, so it is already in
        // dots.
        if (spaceCode < 0 && cm->getId() != nullptr && spaces.find(framed) != std::string::npos) {
            spaceCode = code;
            spaceWidth = cm->getWidth();
        }
        if ((code & 0xFF) == defaultChar) {
            defaultCode = code;
            defaultWidth = cm->getWidth();
            defaultName = cm->getId() != nullptr ? cm->getId() : "";
        }
    }
    std::string spaceName;
    // Without a glyph named as a space, the default character stands in. If that has no glyph
    // either, only its code is used, with a width of 0 and no name.
    if (spaceCode < 0) {
        spaceCode = defaultChar;
        if (defaultCode >= 0) {
            spaceWidth = defaultWidth;
            spaceName = defaultName;
        } else {
            spaceWidth = 0;
        }
    }
    // Code page and metrics must agree on the space, so both are set together. A font without a
    // mapped code page gets neither.
    if (zorCodePage* codePage = afpFont->getMappedCodePage()) {
        codePage->setSpaceCharCodePoint(spaceCode);
        metrics->setSpaceCharCodePoint(spaceCode);
        if (!spaceName.empty())
            codePage->setDefaultCharName(spaceName.c_str());
        // A width of 0 leaves the increment the metrics already had.
        if (spaceWidth > 0)
            metrics->setSpaceCharIncrement(spaceWidth);
    }
    // The boundaries give the size of the font box and not its position: a box from -10 to 990
    // with a factor of 0.05 gives 0 to 50 dots.
    metrics->setMaximumXBoundary(static_cast<int32_t>(zorUtils::round((box[2] - box[0]) * factor)));
    metrics->setMinimumXBoundary(0);
    metrics->setMaximumYBoundary(static_cast<int32_t>(zorUtils::round((box[3] - box[1]) * factor)));
    metrics->setMinimumYBoundary(0);
}
