/*
 * Reads a coded font, from its begin field to its end field, into a new zorAFPFont. parse resets
 * the state and hands the inherited parseResource a callback; that callback runs parseCodedFont,
 * which creates the font and sends the fields that follow to their handlers. The handlers share
 * the inherited resource and currentField and read each field front to back, so the order of the
 * reads within a handler must not change.
 */
#include "zorCodedFontParser.h"

#include <cstdio>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace {
// Field ids without their X'D3'.
constexpr unsigned int kBCF = 0xA88A;
constexpr unsigned int kECF = 0xA98A;
constexpr unsigned int kCFC = 0xA78A;
constexpr unsigned int kCFI = 0x8C8A;

// The FOCA field trace of the log level mask.
constexpr uint32_t kCodedFontTrace = 0x20;
} // namespace

zorCodedFontParser::zorCodedFontParser() : traceFields(false) {}

zorCodedFontParser::~zorCodedFontParser()
{
    delete resource;
    resource = nullptr;
}

bool zorCodedFontParser::isSFTypeMatching(unsigned int id)
{
    return id == kBCF;
}

// The cast is unchecked. It holds because parseCodedFont is the one place in this class that
// stores a new object in resource, and it stores a zorAFPFont.
zorAFPFont* zorCodedFontParser::font() const
{
    return static_cast<zorAFPFont*>(resource);
}

void zorCodedFontParser::initialize()
{
    // The pointer is dropped, not deleted, so an earlier font must already have been handed over
    // when this runs.
    resource = nullptr;
    setObjectType(OBJ_CODED_FONT);
    setResExtension(zorGlobalDSPool::getSingleton()->getIni()->getCodedFontExtension());
    setUpPathList(3, "AFPFont", "AFPFont");
    setResName(nullptr);
    setResPhysicalName(nullptr);
    traceFields = zorGlobalDSPool::logWith(kCodedFontTrace) != nullptr;
}

zorRes* zorCodedFontParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    // The callback marks the font as found only after parseCodedFont returns, so an exception on
    // the way leaves the mark unset.
    return parseResource(name, where, physical, kBCF, [this] {
        parseCodedFont();
        font()->setCodedFontFound(true);
        font()->setPhysicalName(getResPhysicalName());
    });
}

void zorCodedFontParser::parseCodedFont()
{
    zorAFPFont* coded = new zorAFPFont();
    // This must come before the first handler, since they all reach the font through font().
    resource = coded;
    nameNewResource(coded);
    beginCodedFont();
    readFieldsUntil(
        kECF,
        [this](unsigned int id, zorStructuredField*) {
            switch (id) {
            case kCFI: CodedFontIndex(); break;
            case kCFC: CodedFontControl(); break;
            default: unknownSFIId((int)id); break;
            }
        },
        [this] { endCodedFont(); });
}

void zorCodedFontParser::beginCodedFont()
{
    char name[9];
    // Eight characters and the terminator fill the buffer. A name borne by the field itself is
    // kept as an alias only.
    readFieldName(currentField, name);
    zorAFPFont* coded = font();
    if (name[0] != '\0')
        coded->setAliasName(name);
    // The font is known by the name it was asked for, not the one it bears.
    const char* asked = getResName() != nullptr ? getResName() : "";
    coded->setCodedFontName(asked);
    coded->setName(asked);
    // The name must be set before this call, which has only the font to work from; the typeface
    // name is then copied from the AFP font name.
    zorAFPFont::fillAttrUsingName(coded);
    coded->setFontTypeFaceName(coded->getAfpFontName());
    if (traceFields)
        logStructuredField("BCF", "Begin Coded Font", asked);
}

void zorCodedFontParser::CodedFontControl()
{
    if (traceFields)
        logStructuredField("CFC", "Coded Font Control", "");
    zorLogStream* log = traceFields ? zorGlobalDSPool::logWith(~0u) : nullptr;
    // A field that is too short reads as 0. Both bytes go to the trace alone and change nothing on
    // the font.
    unsigned groupLength = bytesLeft(currentField) >= 1 ? currentField->getByte() : 0;
    unsigned retired = bytesLeft(currentField) >= 1 ? currentField->getByte() : 0;
    if (log != nullptr) {
        log->logInfo("CFI Repeating Group Length 0x%x", groupLength);
        log->logInfo("Retired Parameter 0x%x", retired);
    }
}

void zorCodedFontParser::CodedFontIndex()
{
    if (traceFields)
        logStructuredField("CFI", "Coded Font Index", "");
    zorLogStream* log = traceFields ? zorGlobalDSPool::logWith(~0u) : nullptr;
    zorStructuredField* f = currentField;
    zorAFPFont* coded = font();
    // Only the first repeating group counts: the further groups of a
    // double-byte coded font name its other sections.
    // The items stand at fixed offsets: a field too short for the names
    // holds nothing else worth reading.
    bool complete = bytesLeft(f) >= 16;
    char charSet[9], codePage[9];
    readFieldName(f, charSet);
    coded->setCharacterSetName(charSet);
    if (log != nullptr)
        log->logInfo("Font Character Set Name %s", charSet);
    readFieldName(f, codePage);
    coded->setCodePageName(codePage);
    if (log != nullptr)
        log->logInfo("Code Page Name %s", codePage);
    if (!complete || bytesLeft(f) < 2)
        return;
    unsigned size = f->getShort();
    // 0 and 0xFFFF mean that no size is given, and the font keeps its height. A size of 240 is
    // 240/1440 inch, or 12 points, and is stored as 120; an odd size loses its half unit.
    if (size != 0 && size != 0xFFFF) {
        if (log != nullptr)
            log->logInfo("Specified Vertical Font Size %d", size);
        // The size is in 1440ths of an inch; the nominal size in 720ths.
        coded->setNominalVerticalSize((unsigned short)(size / 2));
        coded->setHeight((int)(size / 2));
        coded->setOutlineFont(true);
    } else if (log != nullptr) {
        log->logInfo("Specified Vertical Font Size: out of range");
    }
    if (bytesLeft(f) < 2)
        return;
    // The scale factor is only traced, but it must be read to reach the bytes behind it.
    unsigned scale = f->getShort();
    if (log != nullptr) {
        if (scale != 0 && scale != 0xFFFF)
            log->logInfo("Specified Horizontal Scale Factor %d", scale);
        else
            log->logInfo("Specified Horizontal Scale Factor: out of range");
    }
    if (bytesLeft(f) < 1)
        return;
    unsigned retired = f->getByte();
    if (log != nullptr)
        log->logInfo("Retired Parameter 0x%x", retired);
    // Skipping needs three bytes and the section a fourth: with exactly three left, the skip
    // succeeds and the next check returns.
    if (bytesLeft(f) <= 2)
        return;
    f->skipBytes(3);
    if (bytesLeft(f) < 1)
        return;
    unsigned section = f->getByte();
    if (log == nullptr)
        return;
    // Sections 0x01 to 0x40 fall in no range here and leave no trace line.
    if (section == 0)
        log->logInfo("Section Number (0x%x): Singlebyte ", section);
    else if (section >= 0x41 && section <= 0xFE)
        log->logInfo("Section Number (0x%x): Doublebyte Raster ", section);
    else if (section == 0xFF)
        log->logInfo("Section Number: Reserved one");
}

void zorCodedFontParser::endCodedFont()
{
    char name[9];
    // The name is read for the trace and is not compared with the one in the begin field.
    readFieldName(currentField, name);
    if (traceFields)
        logStructuredField("ECF", "End Coded Font", name);
}
