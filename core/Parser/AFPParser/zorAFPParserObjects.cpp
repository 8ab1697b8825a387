// Services the object parsers share: fixed values of fields that may end
// early, the Object Area Position of an object environment group and the
// Map Coded Font Format 2 entries of pages and bar codes.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "velmora.h"
#include "zorAFPParser.h"
#include "zorBarcodeObject.h"
#include "zorBarcodeParser.h"
#include "zorFileFontMapper.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappingDef.h"
#include "zorMedia.h"
#include "zorModcaParser.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"

// Reads a 24-bit two's complement offset. With fewer than three bytes left the result is 0 and
// nothing is consumed, so the position in the field does not move.
int zorAFPParser::readSignedOffsetOr0(zorStructuredField* field)
{
    if (bytesLeft(field) < 3)
        return 0;
    // The high byte and the low two bytes are read in separate statements because C++ does not fix
    // the order in which the operands of one expression are evaluated.
    unsigned int raw = field->getByte() << 16;
    raw |= field->getShort();
    // Bit 23 is the sign. 0xFFFFF0 gives 16777200 - 16777216 = -16, and 0x7FFFFF stays 8388607.
    return (raw & 0x800000) != 0 ? (int)raw - 0x1000000 : (int)raw;
}

// Fills the record from the current field in the order of the bytes, so the reads below must not
// be rearranged. Odd values are only reported; reading goes on with the same layout. The log is
// looked up once and may be null, which is why each report tests it first.
void zorAFPParser::readObjectAreaPosition(ObjectAreaPosition& p)
{
    zorStructuredField* f = currentField;
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBP", "Object Area Position", nullptr);
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    // A rotation in degrees, or its raw value reported with the offset of
    // the byte that ends it.
    auto rotation = [&](const char* good, const char* bad) {
        // An angle that getAngleInDegress does not accept comes back negative, and the caller
        // stores that negative number in the record.
        unsigned int raw = readShortOr0(f);
        int degrees = getAngleInDegress((uint16_t)raw);
        if (log != nullptr) {
            if (degrees < 0)
                log->logInfo((unsigned long)f->getLastDataFileOffset(), bad, (int)raw);
            else
                log->logInfo(good, degrees);
        }
        return degrees;
    };
    p.id = readByteOr0(f);
    if (log != nullptr)
        log->logInfo("Object area position ID : %d (0x%x)", (int)p.id, p.id);
    // The length counts itself: 1 + two offsets of 3 + two rotations of 2 + 1 reserved + two
    // offsets of 3 + two rotations of 2 + 1 for the coordinate system = 23. Another value does not
    // change how much is read.
    unsigned int length = readByteOr0(f);
    if (length != 23 && log != nullptr)
        log->logInfo("Warning! RG Length not equal to 23");
    p.xOffset = readSignedOffsetOr0(f);
    p.yOffset = readSignedOffsetOr0(f);
    if (log != nullptr) {
        log->logInfo("X axis origin of the object area (XoaOset) : %d (0x%x)", p.xOffset, (unsigned int)p.xOffset);
        log->logInfo("Y axis origin of the object area (YoaOset) : %d (0x%x)", p.yOffset, (unsigned int)p.yOffset);
    }
    p.xRotation = rotation("object area's X axis rotation (XoaOrent) : %d degrees",
                           "Warning! Illegal Value for object area's X axis rotation: %d");
    p.yRotation = rotation("object area's Y axis rotation (YoaOrent)  : %d degrees",
                           "Warning! Illegal Value for object area's Y axis rotation : %d");
    // This byte must be consumed even though its value is not kept, or the content offsets would
    // start one byte early. The console message does not depend on the log being open.
    if (readByteOr0(f) != 0) {
        if (log != nullptr)
            log->logInfo("Warning! Reseved bytes not equal to 0x00");
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Reseved bytes not equal to 0x00\n");
    }
    p.xContentOffset = readSignedOffsetOr0(f);
    p.yContentOffset = readSignedOffsetOr0(f);
    if (log != nullptr) {
        log->logInfo("X axis origin for object content (XocaOset): %d (0x%x)", p.xContentOffset,
                     (unsigned int)p.xContentOffset);
        log->logInfo("Y axis origin for object content (YocaOset): %d (0x%x)", p.yContentOffset,
                     (unsigned int)p.yContentOffset);
    }
    p.xContentRotation = rotation("object content's  X axis rotation (XocaOrent): %d degrees",
                                  "Warning! Illegal Value for object content's  X axis rotation: %d");
    p.yContentRotation = rotation("object content's Y axis rotation (YocaOrent) : %d degrees",
                                  "Warning! Illegal Value for object content's Y axis rotation: %d");
    p.refCoordinateSystem = readByteOr0(f);
    if (log != nullptr)
        log->logInfo("Reference coordinate system (RefCSys) : %d", (int)p.refCoordinateSystem);
}

// Builds an eight-character name, "T1" and six digits: 500 becomes T1000500. The remainder keeps
// the number at six digits for a larger argument too.
std::string zorAFPParser::defaultCodePageName(unsigned long cpgid)
{
    // CPGIDs are 16-bit: six places always hold them.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06lu", cpgid % 1000000UL);
    return std::string("T1") + digits;
}

// Sets the entry's code page name from its CPGID. An entry without a CPGID is left as it is, so a
// code page name it already has stays.
void zorAFPParser::nameMCFCodePage(zorMapCodedFont* entry)
{
    const char* cpgid = entry->getCPGID();
    if (cpgid == nullptr || cpgid[0] == '\0')
        return;
    const char* mapped = nullptr;
    zorFileFontMapper* mapper = zorGlobalDSPool::getSingleton()->getFileFontMapper();
    // A missing or closed mapper, a CPGID it does not know and an empty mapping all lead to the
    // default name below.
    if (mapper != nullptr && mapper->isOpen())
        mapped = mapper->getCodePageNameFromCPGID(cpgid);
    std::string name;
    if (mapped != nullptr && *mapped != '\0') {
        name = mapped;
    } else {
        // The CPGID is decimal text. Text that does not start with a number converts to 0 and
        // gives T1000000.
        name = defaultCodePageName(std::strtoul(cpgid, nullptr, 10));
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Using default codepage %s\n", name.c_str());
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("Using default codepage %s", name.c_str());
    }
    entry->setCodePageNameReference(name.c_str());
}

// Picks the name by preference: coded font reference, then coded font name, then font character
// set name. The last one is returned untested, so the result can be empty or null when the entry
// has no name at all.
const char* zorAFPParser::mcfFontName(zorMapCodedFont* entry)
{
    if (entry->getCodedFontReference() != nullptr && entry->getCodedFontReference()[0] != '\0')
        return entry->getCodedFontReference();
    if (entry->getCodedFontNameReference() != nullptr && entry->getCodedFontNameReference()[0] != '\0')
        return entry->getCodedFontNameReference();
    return entry->getFontCharacterSetNameReference();
}

// Looks a character set up from the closest match to the most general: both identifiers, the
// GCSGID alone, the FGID under "DEFAULT", then the 255/255 entry. Each step runs only while no
// name has been found, and without a mapping definition the built-in name is used.
std::string zorAFPParser::charSetFromMapping(const char* gcsgid, const char* fgid)
{
    zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
    const char* name = nullptr;
    if (def != nullptr) {
        if (fgid != nullptr)
            name = def->getCharSetNamefromGCSGID(gcsgid, fgid);
        if (name == nullptr)
            name = def->getCharSetNamefromGCSGID(gcsgid, nullptr);
        if (name == nullptr && fgid != nullptr)
            name = def->getCharSetNamefromGCSGID("DEFAULT", fgid);
        if (name == nullptr)
            name = def->getCharSetNamefromGCSGID(255, 255);
    }
    std::string result = name != nullptr ? name : "C0H20000";
    // Cuts the name to eight characters. The caller gets its own string, independent of the
    // mapping definition.
    return result.substr(0, 8);
}

// Counts the object only if a MO:DCA parser instance already exists. A null warning counts
// silently, and quiet mode suppresses the message but not the count.
void zorAFPParser::countDroppedObject(const char* warning)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER))
        pool->getModcaParser()->incUnsupportedObjectCount();
    if (warning != nullptr && !zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! %s\n", warning);
}

// Lends the bar code parser this parser's presentation default colour and colour space, and takes
// both back afterwards.
void zorAFPParser::parseBarcodeObject(zorMedia* media, zorStructuredField* begin)
{
    zorBarcodeParser* parser = zorGlobalDSPool::getSingleton()->getBarcodeParser();
    parser->setPPDefColor(ppDefColor);
    parser->setPPDefColorSpace(ppDefColorSpace);
    zorBarcodeObject* barcode = parser->parse(begin);
    // Copied back before the null test, so a colour change made while parsing is kept even when no
    // bar code results.
    ppDefColor = parser->getPPDefColor();
    ppDefColorSpace = parser->getPPDefColorSpace();
    if (barcode == nullptr)
        return;
    // Without a media there is nothing to hold the bar code, so it is deleted here.
    if (media != nullptr)
        media->addObject(barcode);
    else
        delete barcode;
}

// Decodes one font entry per repeating group and passes it to the callback, which takes over
// ownership. The loop ends when fewer than two bytes, too few for a group length, are left.
void zorAFPParser::readMapCodedFontFormat2(const std::function<void(zorMapCodedFont*, const char*)>& use)
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MCF-2", "Map Coded Font Format 2", nullptr);
    zorTripletParser* decoder = tripletDecoder();
    // The decoder's lines need the font bit while the fonts are read.
    decoder->setLogLevel(4);
    // The destructor puts the decoder at level 2 on every way out, including an exception from the
    // callback. It sets that fixed level, not the one found on entry.
    struct LevelBack {
        zorTripletParser* d;
        ~LevelBack() { d->setLogLevel(2); }
    } back{decoder};
    while (bytesLeft(currentField) >= 2) {
        unsigned int length = currentField->getShort();
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL2))
            log->logInfo("Repeating group length: 0x%x", length);
        std::unique_ptr<zorMapCodedFont> entry(new zorMapCodedFont());
        // The group length includes its own two bytes, already read: a length of 0x20 leaves 30
        // bytes of triplets.
        decoder->MCF_Triplets(0x2, 0x101F9003, (long)length - 2, currentField, entry.get());
        // Cleared after each group so that the value does not carry over into the next one.
        decoder->setReplaceFirstGID(nullptr);
        nameMCFCodePage(entry.get());
        // Fetched before the call below: within one argument list release() could run first and
        // leave the pointer null.
        const char* fontName = mcfFontName(entry.get());
        use(entry.release(), fontName);
    }
}
