/*
 * Reads one barcode object of an AFP page, from its begin field to its end field, into a new
 * zorBarcodeObject. A dispatch loop hands the fields by id to handlers, which share the current
 * field, the object under construction and a 256-entry translation table. The environment group
 * comes first: it gives size, position, fonts and the data descriptor, which fixes the barcode
 * type, the table and the font of the readable text. The symbol data fields that follow rely on
 * these values, so the descriptor has to be read before them. A symbol's bytes are translated
 * through the table, then stored with optional readable text.
 */
#include "zorBarcodeParser.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorBarcodeObject.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorTextObject.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
const unsigned int kBDA = 0xEEEB;
const unsigned int kBDD = 0xA6EB;
const unsigned int kMBC = 0xABEB;

// Bar code types with a meaning of their own here.
enum {
    TYPE_CODE39 = 1,
    TYPE_CODE128 = 17,
    TYPE_DATAMATRIX = 28,
    TYPE_MAXICODE = 29,
    TYPE_PDF417 = 30,
    TYPE_QRCODE = 32,
    TYPE_USPS_FOUR_STATE = 34
};

// These types are known by name but not drawn: fillCodePageArray logs that it has no table for
// them, and barcodeSymbolData drops their symbols after reading the common header.
bool isUnsupported2D(int type)
{
    return type == TYPE_MAXICODE || type == TYPE_PDF417 || type == TYPE_QRCODE;
}

// The code page whose table translates a type's data; 0 for the default.
uint32_t codePageOf(int type)
{
    // Type 17 gives 1303, for example, while type 34 and the unsupported 2D types fall through to
    // 0 and so get the default table.
    switch (type) {
    case 1: case 2: case 10: case 11: case 12: case 13: case 24: case 26: case 27: case 28: case 31: case 33:
        return 500;
    case 3: case 5: case 6: case 7: case 8: case 9: case 22: case 23:
        return 893;
    case 17:
        return 1303;
    default:
        return 0;
    }
}

// A warning in the log (detail bit) and on the console.
void warnDetail(const char* text)
{
    // Quiet mode silences the console copy alone; the log line depends on its own detail bit.
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
}

// True when the ini asks for developer output and quiet mode is off. A missing ini counts as no.
bool devTest()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini != nullptr && ini->isDevTest() && !zorGlobalDSPool::isQuietMode();
}
} // namespace

// kNoCodePage marks the table as not yet filled. It has to differ from 0, which is a real result
// of codePageOf, or the first barcode with the default table would be taken as already loaded.
zorBarcodeParser::zorBarcodeParser()
    : barcode(nullptr), currentCodePage(kNoCodePage), hriFontLocalId(0)
{
    std::memset(codePage, 0, sizeof codePage);
}

zorBarcodeParser::~zorBarcodeParser()
{
}

// Resets what belongs to one object. The translation table and currentCodePage stay, so successive
// barcodes with the same code page fill the table once.
void zorBarcodeParser::initialize()
{
    barcode = nullptr;
    hriFontLocalId = 0;
}

// Returns a new object that the caller owns, or null for a null field. The loop ends with EBC,
// whether it is met here or inside the environment group; other ids go to unknownSFIId and the
// loop goes on.
zorBarcodeObject* zorBarcodeParser::parse(zorStructuredField* bbc)
{
    if (bbc == nullptr)
        return nullptr;
    const bool trace = devTrace(2);
    if (trace)
        std::fprintf(pSTDERR, "[BarcodeParser]: (Begin): parse\n");
    initialize();
    std::unique_ptr<zorBarcodeObject> object(new zorBarcodeObject());
    barcode = object.get();
    // Clears the member on return and on an exception alike. Being declared after object, it is
    // destroyed first, so barcode never points at a freed object while the stack unwinds.
    struct Forget {
        zorBarcodeObject*& barcode;
        ~Forget() { barcode = nullptr; }
    } forget{barcode};
    currentField = bbc;
    readFieldOrSkip([this] { beginBarcodeObject(); });
    for (bool ended = false; !ended;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        switch (id) {
        // False means the group has already consumed the EBC, so waiting for another one here
        // would run into the fields of later objects.
        case kBOG: ended = !objectEnvironmentGroup(); break;
        case kBDA: readFieldOrSkip([this] { barcodeSymbolData(); }); break;
        case kEBC:
            readFieldOrSkip([this] { endBarcodeObject(); });
            ended = true;
            break;
        default: unknownSFIId((int)id); break;
        }
    }
    if (trace)
        std::fprintf(pSTDERR, "[BarcodeParser]: (End): parse\n");
    return object.release();
}

// Reads the group's fields up to its end. True after EOG, when the symbol data may still follow;
// false when EBC closed the whole object.
bool zorBarcodeParser::objectEnvironmentGroup()
{
    readFieldOrSkip([this] { beginOrEndField("BOG", "Begin Object Enviroment Group", 0x101); });
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        switch (id) {
        case kOBD: readFieldOrSkip([this] { objectAreaDescriptor(); }); break;
        case kOBP: readFieldOrSkip([this] { objectAreaPosition(); }); break;
        case kMBC: readFieldOrSkip([this] { mapBarcodeObject(); }); break;
        case kMCF2: readFieldOrSkip([this] { mapCodedFontFormat2(); }); break;
        case kBDD: readFieldOrSkip([this] { barcodeDataDescriptor(); }); break;
        case kEOG:
            readFieldOrSkip([this] { endObjectEnvironmentGroup(); });
            return true;
        case kEBC:
            // A group left open: the object still ends here rather than
            // taking the fields of the objects after it.
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! End Object Enviroment Group missing");
            readFieldOrSkip([this] { endBarcodeObject(); });
            return false;
        default: unknownSFIId((int)id); break;
        }
    }
}

void zorBarcodeParser::beginBarcodeObject()
{
    char name[9];
    readFieldName(currentField, name);
    barcode->setName(name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BBC", "Begin Barcode Object  ", name);
    // Triplets are optional after the name, so a field that ends with the name is not passed to
    // the decoder.
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x183);
}

void zorBarcodeParser::endBarcodeObject()
{
    beginOrEndField("EBC", "End Barcode", 0x2);
}

void zorBarcodeParser::endObjectEnvironmentGroup()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EOG", "End Object Enviroment Group", name);
}

void zorBarcodeParser::objectAreaDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBD", "Object Area Descriptor", nullptr);
    // An empty descriptor leaves size, resolution and the default colours as they were.
    if (bytesLeft(currentField) == 0) {
        warnDetail("Warning! Missing Mandatory Triplet.");
        return;
    }
    zorTripletParser* decoder = tripletDecoder();
    long mandatory = 0x70, optional = 0x20000200;
    decoder->parse(mandatory, optional, currentField);
    barcode->setUnitsPerInch((unsigned short)decoder->getObjectResolution());
    tagSIZE size = decoder->getObjectSize();
    barcode->setWidth((float)size.cx);
    barcode->setHeight((float)size.cy);
    // Without a colour triplet the decoder's defaults count all the same.
    barcode->setForeColor((long)decoder->getColorSpecValue());
    barcode->setFGColorSpace(decoder->getColorSpecSpace());
    // The colour is also kept in the parser's own default fields, beside the object. A later BDD
    // replaces the object's colour but not these two.
    ppDefColor = decoder->getColorSpecValue();
    ppDefColorSpace = (unsigned int)decoder->getColorSpecSpace();
}

void zorBarcodeParser::objectAreaPosition()
{
    ObjectAreaPosition p;
    readObjectAreaPosition(p);
    barcode->setAbsolutePos((float)p.xOffset, (float)p.yOffset);
    // A negative rotation means there is none to apply, and the object keeps its value for that
    // axis. The general rotation follows the X axis alone.
    if (p.xRotation >= 0) {
        barcode->setIAxisRot((unsigned short)p.xRotation);
        barcode->setRotation((float)p.xRotation, 0);
    }
    if (p.yRotation >= 0)
        barcode->setBAxisRot((unsigned short)p.yRotation);
    barcode->setContentXOrigin(p.xContentOffset);
    barcode->setContentYOrigin(p.yContentOffset);
    barcode->setRefCoordinateSystem((unsigned char)p.refCoordinateSystem);
}

void zorBarcodeParser::mapBarcodeObject()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MBC", "Map Barcode Object", nullptr);
    if (readShortOr0(currentField) != 5)
        warnDetail("Warning! RG Length not equal to 5");
    zorTripletParser* decoder = tripletDecoder();
    long mandatory = 0x800000, optional = 0;
    decoder->parse(mandatory, optional, currentField);
    barcode->setMappingOption(decoder->getMappingOption());
}

// The callback runs for the font entries of the field and takes ownership of the font it is given.
// An entry that names no font but has an FGID gets a character set name from the mapping, and is
// flagged so that later code can tell it from a font named in the data.
void zorBarcodeParser::mapCodedFontFormat2()
{
    readMapCodedFontFormat2([this](zorMapCodedFont* font, const char* fontName) {
        std::unique_ptr<zorMapCodedFont> entry(font);
        bool fgidFont = false;
        if (fontName == nullptr && entry->getFGID() != nullptr) {
            std::string charSet =
                charSetFromMapping(entry->getGCSGID() != nullptr ? entry->getGCSGID() : "", entry->getFGID());
            // The name is read back from the entry because a pointer into charSet would dangle
            // once this block ends.
            entry->setFontCharacterSetNameReference(charSet.c_str());
            fontName = entry->getFontCharacterSetNameReference();
            fgidFont = true;
        }
        zorMappedRes* mapped = new zorMappedRes(entry->getResourceLocalID(), zorRes::RES_FONT, fontName);
        mapped->setFGIDFont(fgidFont);
        // Ownership of the entry moves to the mapped resource. This has to come after the local id
        // has been read from the entry and fontName, which may belong to it, has been passed on.
        mapped->setMapCodedFont(entry.release());
        barcode->addMappedRes(mapped);
    });
    // Done after the whole field, so that the binding covers the entries just added.
    if (!barcode->isMappedResListBounded())
        barcode->bindMappedRes();
}

// Turns the descriptor's ratio into a factor. 0 stays 0, and 0xFFFF asks for a default chosen by
// module width: 3.0 above 20, else 2.2. A module width of 0xFF, the device default, is 255 here
// and therefore gives 3.0.
float zorBarcodeParser::wideToNarrowRatio(unsigned int value, int moduleWidth)
{
    if (value == 0)
        return 0.0f;
    if (value == 0xFFFF)
        return moduleWidth > 20 ? 3.0f : 2.2f;
    // The first decimal digit is the integer part: 25 is 2.5, 225 is 2.25
    // and a single digit stands for itself.
    float scale = 1.0f;
    // Scale grows by ten for each digit after the first. For 225 the loop runs twice, with rest at
    // 225 and 22, giving scale 100 and the result 2.25.
    for (unsigned int rest = value; rest >= 10; rest /= 10)
        scale *= 10.0f;
    return (float)value / scale;
}

// Fixes type, translation table, readable-text font and bar dimensions, which barcodeSymbolData
// and createHRIText use later. The reads follow the byte layout of the field and each moves the
// read position, so none may be dropped or reordered, even where the value is just logged.
void zorBarcodeParser::barcodeDataDescriptor()
{
    zorStructuredField* f = currentField;
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BDD", "Barcode Data Descriptor", nullptr);
    unsigned int unitBase = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Unit base of Barcode Object: ten %s",
                           unitBase == 0 ? "inches" : "centimeters");
    if (readByteOr0(f) != 0)
        warnDetail("Warning! Reseved byte not equal to 0x00");
    unsigned int xUnits = readShortOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Number of units per unit base for X axis: 0x%X", xUnits);
    // Units per ten inches, or per ten centimetres (2.54 cm to the inch).
    unsigned int perInch = unitBase == 0 ? xUnits / 10 : (unsigned int)std::lround(xUnits * 0.254);
    // Fewer than 10 units on the inch base come out as 0; the resolution from the object area
    // descriptor then stays in force.
    if (perInch != 0)
        barcode->setUnitsPerInch((unsigned short)perInch);
    // The Y units are not stored, yet the read inside this call is needed: it steps over two
    // bytes, and without it the width and everything after it would be taken from the wrong place.
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Number of units per unit base for Y axis: 0x%X", readShortOr0(f));
    unsigned int width = readShortOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Width of the Barcode Presentation Space: 0x%X %s", width,
           width == 0xFFFF ? "(Use width of the controlling environment)" : "");
    // 0xFFFF stands for the size of the controlling environment, so a width already set by the
    // object area descriptor is kept. The height below works the same way.
    if (width != 0xFFFF)
        barcode->setWidth((float)width);
    unsigned int height = readShortOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Height of the Barcode Presentation Space: 0x%X %s", height,
           height == 0xFFFF ? "(Use height of the controlling environment)" : "");
    if (height != 0xFFFF)
        barcode->setHeight((float)height);
    if (readShortOr0(f) != 0)
        warnDetail("Warning! Reseved bytes not equal to 0x0000");

    int type = (int)readByteOr0(f);
    logBarcodeType(type);
    barcode->setBarcodeType(type);
    // Must run before the symbol data fields, which are translated through the table filled here.
    fillCodePageArray(type);

    unsigned int modifier = readByteOr0(f);
    barcode->setModifier((int)modifier);
    const char* meaning = nullptr;
    if (type == TYPE_CODE39)
        meaning = modifier == 1   ? "Do not generate check digit"
                  : modifier == 2 ? "Generate check digit"
                                  : "Invalid modifier value";
    else if (type == TYPE_CODE128)
        meaning = modifier == 2 ? "Use Code128 Start Character Algorithm"
                                : "Use Code128 Start Character Algorithm that supportes barcode type UCC/EAN 128";
    else if (type == TYPE_DATAMATRIX)
        meaning = modifier == 0 ? "Use Error Checking and Correcting algorithm 200 (ECC 200)" : "Invalid modifier value";
    if (meaning != nullptr)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Modifier: 0x%02X (%s)", modifier, meaning);
    else
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Modifier: 0x%02X", modifier);

    // Kept in the parser as well as in the object, since createHRIText takes the font id from the
    // member.
    hriFontLocalId = (uint8_t)readByteOr0(f);
    barcode->setHRIFontLocalId(hriFontLocalId);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "HRI Font Local Id: 0x%X %s", hriFontLocalId,
           hriFontLocalId == 0xFF ? "(Use Presentation Device Default Font)" : "");
    unsigned int colour = readShortOr0(f);
    // Replaces the colour set by the object area descriptor, together with its colour space;
    // whichever of the two fields comes later decides.
    barcode->setForeColor((long)colour);
    barcode->setFGColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Color: 0x%04X", colour);
    unsigned int moduleWidth = readByteOr0(f);
    barcode->setBarWidth((int)moduleWidth);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Module Width: 0x%X %s", moduleWidth,
           moduleWidth == 0xFF ? "(Use Default Module width of Presentation Device)" : "Mils(thousands of an inch)");
    unsigned int elementHeight = readShortOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Module Height: 0x%X %s", elementHeight,
           elementHeight == 0xFFFF ? "(Use Default Module height of Presentation Device)" : "");
    unsigned int multiplier = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Module Height Multiplier: 0x%X", multiplier);
    // 0xFFFF means the device default and is passed on unmultiplied so that it stays recognisable.
    // Otherwise the height is the product: 250 with a multiplier of 2 gives 500.
    barcode->setBarHeight(elementHeight == 0xFFFF ? 65535 : (int)(elementHeight * multiplier));
    unsigned int ratio = readShortOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Wide element to Narrow element Ratio: 0x%X", ratio);
    barcode->setWeNeRatio(wideToNarrowRatio(ratio, (int)moduleWidth));
}

void zorBarcodeParser::logBarcodeType(int type)
{
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Type: 0x%X <%s>", (unsigned int)type,
                           zorBarcodeObject::getTypeAsString(type));
}

// Makes the table ready for a barcode type and returns the code page id, 0 for the default table.
// The messages come before the check for a table already in place, so they are logged for each
// descriptor.
uint32_t zorBarcodeParser::fillCodePageArray(int type)
{
    uint32_t id = codePageOf(type);
    if (isUnsupported2D(type))
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "CodePage handling not done for barcode Type: 0x%X <%s>",
                               (unsigned int)type,
               zorBarcodeObject::getTypeAsString(type));
    else if (id == 0 && type != TYPE_USPS_FOUR_STATE)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Type: 0x%X <Invalid Barcode Type>", (unsigned int)type);
    if (id != 0)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Using CodePage having CPGID %d", (int)id);
    // The table still holds this code page from an earlier barcode, so there is no need to load it
    // again.
    if (currentCodePage != kNoCodePage && currentCodePage == id)
        return id;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The code page file is tried first and the built-in table fills in when that fails. Id 0 has
    // no file and goes straight to the default.
    bool loaded = id != 0 && zorCodePage::fillCodePageArray(codePage, ini != nullptr ? ini->getCodePagePath() : nullptr,
                                                            (int)id) == 1;
    if (!loaded) {
        switch (id) {
        case 500: fillCodePage500(); break;
        case 893: fillCodePage893(); break;
        case 1303: fillCodePage1303(); break;
        default: fillDefaultCodePage(); break;
        }
    }
    // Set after a fallback too, so a code page that could not be loaded is not tried again until
    // another one has been in use.
    currentCodePage = id;
    return id;
}

// Translates byte by byte through the current table and returns the count, or 0 when a pointer is
// null. It adds no terminator, and dst needs room for length bytes.
uint64_t zorBarcodeParser::mapData(const unsigned char* src, unsigned char* dst, uint64_t length) const
{
    if (src == nullptr || dst == nullptr)
        return 0;
    for (uint64_t i = 0; i < length; ++i)
        dst[i] = codePage[src[i]];
    return length;
}

void zorBarcodeParser::fillDefaultCodePage()
{
    std::memcpy(codePage, zorUtils::getASCIICodePage(), sizeof codePage);
}

// Reads one symbol: flags, origin, the extra DataMatrix parameters if there are any, then the data
// up to the end of the field. The symbol stays in a unique_ptr until the object takes it, so an
// early return or an exception frees it.
void zorBarcodeParser::barcodeSymbolData()
{
    zorStructuredField* f = currentField;
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BDA", "Barcode Data", nullptr);
    const int type = barcode->getBarcodeType();
    std::unique_ptr<zorBarcodeSymbol> symbol;
    zor2DDataMatrixBarcodeSymbol* matrix = nullptr;
    if (type == TYPE_CODE39) {
        symbol.reset(new zorCODE39BarcodeSymbol());
    } else if (type == TYPE_CODE128) {
        symbol.reset(new zorCODE128BarcodeSymbol());
    } else if (type == TYPE_DATAMATRIX) {
        // The matrix pointer is a typed view of the symbol that the unique_ptr owns. It also marks
        // the DataMatrix case further down.
        matrix = new zor2DDataMatrixBarcodeSymbol();
        symbol.reset(matrix);
    } else {
        symbol.reset(new zorBarcodeSymbol());
    }

    unsigned int flags = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Flags: 0x%X", flags);
    // Several flags are inverted: a clear bit 0x80 means the readable text is printed. Flags 0x20
    // print it below the bars; 0xA0 suppress it, though the position is still stored.
    symbol->setPrintHRI((flags & 0x80) == 0);
    switch (flags & 0x60) {
    case 0x20: symbol->setHRIPosition(zorBarcodeSymbol::HRI_BELOW); break;
    case 0x40: symbol->setHRIPosition(zorBarcodeSymbol::HRI_ABOVE); break;
    default: symbol->setHRIPosition(zorBarcodeSymbol::HRI_DEFAULT); break;
    }
    symbol->setPrintAsterisk((flags & 0x10) == 0);
    symbol->setPresentSymbol((flags & 0x04) == 0);
    symbol->setSuppressBlanks((flags & 0x02) != 0);
    if (symbol->isPrintHRI()) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "HRI presented");
        // Indexed by the HRI position, so the order of the texts has to match the values of the
        // enumerators: default, above, below.
        const char* where[] = {"HRI presented at Default Position", "HRI presented above the barcode symbol",
                               "HRI presented below the barcode symbol"};
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s", where[symbol->getHRIPosition()]);
    } else {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "HRI not presented");
    }
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           symbol->isPrintAsterisk() ? "Asterisk presented" : "Asterisk not presented");
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           symbol->isPresentSymbol() ? "Barcode Symbol presented" : "Barcode Symbol not presented");
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           symbol->isSuppressBlanks() ? "Trailing blanks are supressed and adjusted"
                                            : "Trailing blanks are not supressed and not adjusted");
    unsigned int x = readShortOr0(f);
    symbol->setXPosition((float)x);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Symbol X Origin: 0x%04X", x);
    unsigned int y = readShortOr0(f);
    symbol->setYPosition((float)y);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Barcode Symbol Y Origin: 0x%04X", y);

    // The common header has been read and logged by now, but the symbol is not added to the
    // object. It is counted as dropped, and the object itself goes on.
    if (isUnsupported2D(type)) {
        char text[128];
        std::snprintf(text, sizeof text, "Barcode Type: 0x%X(%s) not supported", (unsigned int)type,
                      zorBarcodeObject::getTypeAsString(type));
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s", text);
        countDroppedObject(text);
        return;
    }
    bool translate = true;
    if (matrix != nullptr) {
        // Consumes the DataMatrix parameters, which stand between the origin and the data; without
        // this call they would be taken as symbol data. Its flags also decide on translation,
        // which other types always get.
        parseDataMatrixData(matrix);
        translate = matrix->isEBCDIC2ASCII();
    }
    symbolData(symbol.get(), translate);
    barcode->addBarcodeSymbol(symbol.release());
}

// Counts a pair of digits as one codeword and any other byte as one, pairing from the left:
// "12345" is 12, 34, 5 and gives 3. The result serves the developer output of symbolData.
int zorBarcodeParser::estimateDataMatrixCodewords(const unsigned char* data, uint32_t length)
{
    int count = 0;
    for (uint32_t i = 0; i < length; ++i, ++count) {
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        if (digit(data[i]) && i + 1 < length && digit(data[i + 1]))
            ++i;
    }
    return count;
}

// Takes the rest of the field as the symbol's data. With nothing left the symbol keeps no data and
// no readable text, but the caller still adds it.
void zorBarcodeParser::symbolData(zorBarcodeSymbol* symbol, bool translate)
{
    long n = bytesLeft(currentField);
    if (n <= 0)
        return;
    // One byte more than the data, zeroed, so that both buffers end in a null byte.
    std::vector<char> raw((size_t)n + 1, 0);
    currentField->getChars(raw.data(), (int)n);
    std::vector<unsigned char> text((size_t)n + 1, 0);
    if (translate)
        mapData(reinterpret_cast<unsigned char*>(raw.data()), text.data(), (uint64_t)n);
    else
        std::memcpy(text.data(), raw.data(), (size_t)n);
    symbol->setData(reinterpret_cast<char*>(text.data()), (int)n);
    // The readable text gets both forms of the data, raw and translated, and starts at the
    // symbol's origin. That origin must therefore be set before this method is called.
    if (symbol->isPrintHRI())
        symbol->setHRIText(createHRIText(raw.data(), text.data(), (uint32_t)n,
                                         _zorFloatPoint{symbol->getXPosition(), symbol->getYPosition()}));

    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    const bool console = devTest() && barcode->getBarcodeType() == TYPE_DATAMATRIX;
    if (log == nullptr && !console)
        return;
    // The whole data, however long; a byte without a printable form shows
    // as '.'.
    std::string hex, ascii;
    hex.reserve((size_t)n * 3);
    ascii.reserve((size_t)n * 3);
    for (long i = 0; i < n; ++i) {
        // Two hex digits, a blank and the terminator.
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", (unsigned char)raw[(size_t)i]);
        hex += two;
        unsigned char c = text[(size_t)i];
        // Three columns per byte, as in the hex text, so that a character stands under its hex
        // value when the two lines are printed one above the other.
        ascii += ' ';
        ascii += c >= 0x20 && c != 0x7F ? (char)c : '.';
        ascii += ' ';
    }
    if (log != nullptr) {
        log->logInfo("EBCDIC Data:(%s)", hex.c_str());
        log->logInfo("ASCII  Data:(%s)", ascii.c_str());
    }
    if (console) {
        std::fprintf(pSTDERR, "EBCDIC Data:(%s)\nASCII  Data:(%s)\n", hex.c_str(), ascii.c_str());
        int codewords = estimateDataMatrixCodewords(text.data(), (uint32_t)n);
        std::fprintf(pSTDERR, "CodeWord Count: %d ASCII Count:%d \n", codewords, (int)n);
        // The cast holds because console requires the DataMatrix type, for which barcodeSymbolData
        // creates exactly this class.
        int rowSize = static_cast<zor2DDataMatrixBarcodeSymbol*>(symbol)->getRowSize();
        bool exceeds = (rowSize == 20 && codewords > 22) || (rowSize == 32 && codewords > 10);
        std::fprintf(pSTDERR, "%s\n", exceeds ? "Exceeds limit" : "");
    }
}

// Reads the parameters in field order and leaves the read position at the first data byte, where
// symbolData goes on.
void zorBarcodeParser::parseDataMatrixData(zor2DDataMatrixBarcodeSymbol* matrix)
{
    zorStructuredField* f = currentField;
    unsigned int flags = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "DataMatrix Flags: 0x%02X", flags);
    matrix->setEBCDIC2ASCII((flags & 0x80) != 0);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           matrix->isEBCDIC2ASCII() ? "Translate from EBCDIC to ASCII"
                                                    : "No translation from EBCDIC to ASCII");
    // Opposite sense to the bit before: 0x80 set turns translation on, while 0x40 set turns escape
    // sequences off.
    matrix->setProcessEscSeq((flags & 0x40) == 0);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           matrix->isProcessEscSeq() ? "Process Escape Sequences" : "Ignore Escape Sequences");
    if ((flags & 0x3F) != 0)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Reserved bits are not equal to zero");
    unsigned int rowSize = readShortOr0(f);
    matrix->setRowSize((int)rowSize);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Desired Row Size: %d %s", (int)rowSize,
           rowSize == 0 ? "(An appropriate row size will be used based on the amount of symbol data)" : "");
    unsigned int rows = readShortOr0(f);
    matrix->setRowCount((int)rows);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Desired Number of Rows: %d %s", (int)rows,
           rows == 0 ? "(An appropriate number of rows will be used based on the amount of symbol data)" : "");
    if (devTest())
        std::fprintf(pSTDERR, "Desired Row Size X Number of Rows: %d x %d \n", (int)rowSize, (int)rows);
    unsigned int sequence = readByteOr0(f);
    matrix->setSeqIndicator((int)sequence);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Structured Sequence Indicator: %d %s", (int)sequence,
                           sequence == 0 ? "(Not part of any sequence)" : "");
    unsigned int total = readByteOr0(f);
    matrix->setSeqCount((int)total);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Structured Sequence Indicator Count: %d", (int)total);
    unsigned int high = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Structured Sequence Identification(High Order Byte): 0x%02X", high);
    unsigned int low = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Structured Sequence Identification(Low Order Byte): 0x%02X", low);
    // High byte first: 0x01 and 0x02 give 258.
    matrix->setSeqId((int)(high * 256 + low));
    unsigned int special = readByteOr0(f);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Special Function Flags: 0x%02X", special);
    matrix->setUCCEANStd((special & 0x80) != 0);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Symbol conforms to UCC/EAN standards: %s",
                           matrix->isUCCEANStd() ? "true" : "false");
    matrix->setIndustryStd((special & 0x40) != 0);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Symbol conforms to industry standards: %s",
                           matrix->isIndustryStd() ? "true" : "false");
    matrix->setDataSymbol((special & 0x20) != 0);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "%s",
                           matrix->isDataSymbol() ? "Symbol encodes a data symbol"
                                                  : "Symbol encodes a message to reader system");
    // The two bits are alternatives; with both set, as with none, no header or trailer is
    // reported.
    switch (special & 0x18) {
    case 0x08: zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Use 05 Macro Header/Trailer"); break;
    case 0x10: zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Use 06 Macro Header/Trailer"); break;
    default: zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "No Header/Trailer instructions"); break;
    }
    // One text for each value of the three low bits, 0 to 7, so the masked index stays inside the
    // array.
    static const char* const kEncodations[] = {"Device default (usually Auto encoding)", "ASCII", "C40", "Text",
                                               "X12", "EDIFACT", "Base 256", "Auto encoding"};
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Encodation scheme: %d (%s)", (int)(special & 0x07),
                           kEncodations[special & 0x07]);
}

// Builds the readable text with the rotation, resolution and colour of the barcode object, so the
// descriptors must have been read. The caller takes over the new text object.
zorTextObject* zorBarcodeParser::createHRIText(const char* data, const unsigned char* translated, uint32_t length,
                                               _zorFloatPoint origin)
{
    zorTextObject* text =
        new (std::nothrow) zorTextObject(origin, nullptr, data, translated, (unsigned short)length,
                                         barcode->getIAxisRot(), barcode->getBAxisRot(), barcode->getForeColor(), 1);
    if (text == nullptr) {
        // Static because the thrown pointer is used after this frame is gone. The exception is a
        // plain const char*, so a handler has to catch that type.
        static char message[160];
        std::snprintf(message, sizeof message,
                      "Memory allocation error occured while creating text object for barcode \"%s\"",
                      barcode->getName() != nullptr ? barcode->getName() : "null");
        throw static_cast<const char*>(message);
    }
    text->setIAbsolute(true);
    text->setBAbsolute(true);
    text->setUnitsPerInch(barcode->getUnitsPerInch());
    text->setFGColorSpace(barcode->getFGColorSpace());
    text->setCodedFontLocalId(hriFontLocalId);
    return text;
}

void zorBarcodeParser::mapDataResource()
{
    long length = (long)readShortOr0(currentField);
    zorTripletParser* decoder = tripletDecoder();
    // The length counts its own two bytes, which have already been read: a length of 10 leaves 8
    // bytes of triplets.
    decoder->repeatedTriplets(0x8001002, 3, (int)(length - 2), currentField);
    // Both are cleared so that the decoder does not keep this field's values once it is done.
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
}
