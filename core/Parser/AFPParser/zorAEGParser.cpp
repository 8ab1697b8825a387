/*
 * Walks the structured fields of an AFP active environment group, from the begin field given to
 * parse() up to the end field, and turns them into settings on a zorMedia object. The loop in
 * parse() picks a handler by field type; the handler reads currentField byte by byte, logs what it
 * finds and, for fonts and page size, passes the result to media. Initial text conditions are
 * gathered in the condition member instead. Reading moves a cursor, so handlers must consume bytes
 * in field order and check bytesLeft() first. Fonts reach media as zorMappedRes objects holding a
 * zorMapCodedFont.
 */
#include "zorAEGParser.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorMedia.h"
#include "zorPtocaMedia.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"
#include "zorUtils.h"
#include "zorSFIds.h"

namespace {

// The registered object identifier of TrueType and OpenType fonts.
const char kTrueTypeOID[] = "06072B120004010133";
// Encoding scheme of two-byte UTF-16 user data (big-endian).
const uint16_t kUtf16Scheme = 0x7200;

// Text shown in a TrueType/OpenType font is Unicode: UTF-16BE when the
// group names a UTF-16 CCSID, and when it names none at all, which is the
// default for data-object fonts. Another CCSID keeps its single-byte path.
bool isUtf16Text(const _zor_MDRRepeatingGroup& group)
{
    // An encoding scheme stated in the group wins over anything the CCSID might suggest, so it is
    // tested first.
    if (group.encodingSchemeUserData != 0)
        return false;
    // With a nonzero gcsgid, cpgid is a code page number paired with a character set, not a CCSID,
    // and must not be compared with the UTF-16 values below.
    if (group.gcsgid != 0)
        return false;
    // With gcsgid 0 the cpgid field carries the CCSID. For example 1200 yields true, while 500
    // yields false and the caller keeps the group's own scheme value.
    uint16_t ccsid = group.cpgid;
    return ccsid == 0 || ccsid == 1200 || ccsid == 13488 || ccsid == 17584;
}

// A warning about the field's bytes, with the offset of the last byte read.
void logWarnAt(zorStructuredField* field, const char* format, unsigned int value)
{
    // A null log means that messages of this level are not wanted; returning here avoids
    // formatting the text for nothing.
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    if (log == nullptr)
        return;
    char text[256];
    // Some callers pass a format without a conversion and a value of 0; snprintf ignores the
    // surplus argument. Text longer than 255 characters is cut. The result is logged through "%s"
    // so that it is not interpreted as a format a second time.
    std::snprintf(text, sizeof text, format, value);
    log->logInfo((unsigned long)field->getLastDataFileOffset(), "%s", text);
}

// Prints regardless of the log level; quiet mode alone suppresses it.
void console(const char* text)
{
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
}

zorIni* ini()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// Base 0 stands for ten inches; every other value is shown as ten centimetres.
const char* unitBaseText(unsigned int base)
{
    return base == 0 ? "ten inches" : "tencentimeters";
}

// The height of an FGID font from its width and descriptor flags.
int fgidFontHeight(int width, unsigned char flags, long fgid)
{
    // Nonzero flags decide alone, through bit 0x04; the FGID is consulted only when the flags are
    // 0. Two ratios exist: 3 times the width, or width * 1000 / 600. With flags 0 and a width of
    // 144, FGID 85 gives 240, while FGID 800 gives 432. The ranges 0 to 749 and 3840 to 4095 use
    // the smaller ratio.
    float w = (float)width;
    float h;
    if (flags != 0)
        h = (flags & 0x04) != 0 ? 3.0f * w : w * 1000.0f / 600.0f;
    else if (fgid <= 749)
        h = w * 1000.0f / 600.0f;
    else if (fgid <= 3839)
        h = 3.0f * w;
    else if (fgid <= 4095)
        h = w * 1000.0f / 600.0f;
    else
        h = 3.0f * w;
    return (int)zorUtils::round(h);
}

} // namespace

zorAEGParser::zorAEGParser() : media(nullptr), condition(nullptr) {}

zorAEGParser::~zorAEGParser() {}

// Resets the state of one run. Both entry points call it before they assign media, since it would
// otherwise wipe the new target.
void zorAEGParser::initialize()
{
    level = 2;
    media = nullptr;
    condition = nullptr;
}

void zorAEGParser::parse(zorMedia* target, zorStructuredField* bag)
{
    bool trace = devTrace(2);
    if (trace)
        std::fprintf(pSTDERR, "[AEGParser]: (Begin): parse\n");
    initialize();
    media = target;
    currentField = bag;
    // The name and triplets of the begin field must be read before the loop asks for the next
    // field.
    beginGroup();
    bool ended = false;
    while (!ended) {
        zorStructuredField* field = nullptr;
        // Reading the next field has its own try block: a failure here ends the whole group,
        // whereas a failure inside a handler may cost only one field.
        try {
            field = getSFIBlock();
        } catch (...) {
            // The end of the input inside the group: nobody takes the
            // conditions read so far.
            dropCondition();
            throw;
        }
        unsigned int id = field->getSFTypeID();
        try {
            switch (id) {
            // This type is recognised so that it is not reported as unknown, but its contents are
            // not used.
            case kMCC: break;
            case kOBD: objectAreaDescriptor(); break;
            case kPTD1: textDescriptorFormat1(); break;
            case kPGD: pageDescriptor(); break;
            case kCTC: composedTextControl(); break;
            case kEAG:
                beginOrEndField("EAG", "End Active Environment Group", 0);
                ended = true;
                break;
            case kMCF2: mapCodedFontFormat2(); break;
            case kMDR: mapDataResource(); break;
            case kMPO: mapPageOverlay(); break;
            case kOBP: objectAreaPosition(); break;
            case kMPS: pageSegmentMigration(); break;
            case kMCF1: mapCodedFontFormat1(); break;
            case kPTD2: textDescriptorFormat2(); break;
            default: unknownSFIId((int)id); break;
            }
        } catch (zorException* e) {
            // Exceptions travel as pointers, so the one swallowed here has to be deleted, while a
            // rethrown one passes to the caller. Conditions survive a field that was cut short:
            // values a text descriptor had set before its data ran out stay in place.
            if (isFieldCutShort(e)) {
                delete e; // the field's data ended early: only that field is lost
                continue;
            }
            dropCondition();
            throw;
        } catch (const char*) {
            // Plain text exceptions pass through with their type unchanged; the next handler would
            // turn them into an unknown error.
            dropCondition();
            throw;
        } catch (...) {
            dropCondition();
            // Anything else thrown by a handler is replaced by a zorException, so callers of
            // parse() need not know foreign exception types coming from the handlers.
            throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR,
                                   true);
        }
    }
    if (trace)
        std::fprintf(pSTDERR, "[AEGParser]: (End): parse\n");
}

// Used on the failure paths of parse(). Setting the pointer to null keeps a later delete from
// touching the freed record, and a call without a record does nothing.
void zorAEGParser::dropCondition()
{
    delete condition;
    condition = nullptr;
}

// Handles one Map Coded Font field on its own, without a surrounding group. There is no field loop
// here, so an exception about a field cut short goes straight to the caller instead of being
// swallowed as in parse().
void zorAEGParser::parseMapCodedFont(zorMedia* target, zorStructuredField* mcf)
{
    initialize();
    media = target;
    currentField = mcf;
    mapCodedFontFormat2();
}

void zorAEGParser::beginGroup()
{
    // Eight name characters and the terminator.
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BAG", "Begin Active Environment Group", name);
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x101);
}

// The base reader decodes the field and hands over fonts through the callback below, which builds
// a zorMappedRes for each of them. Fonts identified only by an FGID get a character set name made
// up from the mapping, with the height coded into it.
void zorAEGParser::mapCodedFontFormat2()
{
    readMapCodedFontFormat2([this](zorMapCodedFont* font, const char* fontName) {
        // The callback owns the font it receives. Holding it in a unique_ptr frees it if one of
        // the lookups below throws.
        std::unique_ptr<zorMapCodedFont> entry(font);
        std::string madeUp;
        bool fgidFont = false;
        // A font without a name but with an FGID needs a made-up name. With neither, fontName
        // stays null and the resource is created without a name.
        if (fontName == nullptr && entry->getFGID() != nullptr) {
            madeUp = charSetFromMapping(entry->getGCSGID() != nullptr ? entry->getGCSGID() : "", entry->getFGID());
            int height = fgidFontHeight(entry->getFontWidth(), entry->getFontDsFlags(),
                                        std::strtol(entry->getFGID(), nullptr, 10));
            entry->setFontHeight(height);
            // The seventh character encodes a tenth of the height: 1 to 9 become the digits, 11 to
            // 36 become the letters A to Z, and 10 keeps '0', as do values outside these ranges. A
            // height of 240 gives d = 24 and 24 + 54 = 78, the letter 'N'.
            int d = height / 10;
            char seventh = '0';
            if (d >= 1 && d <= 9)
                seventh = (char)('0' + d);
            else if (d >= 11 && d <= 36)
                seventh = (char)(d + 54);
            // Brings the name to exactly eight characters, padding with '0' or cutting, so that
            // writing positions 6 and 7 stays in bounds even if the mapping returned a short or
            // empty string.
            madeUp.resize(8, '0');
            madeUp[6] = seventh;
            madeUp[7] = '0';
            entry->setFontCharacterSetNameReference(madeUp.c_str());
            fontName = entry->getFontCharacterSetNameReference();
            fgidFont = true;
        }
        zorMappedRes* mapped = new zorMappedRes(entry->getResourceLocalID(), zorRes::RES_FONT, fontName);
        mapped->setFGIDFont(fgidFont);
        // Both sizes must be read before release() below, after which entry no longer points to
        // the font.
        int width = entry->getFontWidth();
        int height = entry->getFontHeight();
        mapped->setMapCodedFont(entry.release());
        if (media != nullptr && media->isMODCA()) {
            media->addMappedRes(mapped);
            if (ini()->getOutputFormat() == 2)
                media->setMinFontValues(width, height);
        } else {
            delete mapped;
        }
    });
}

// Decodes fixed-layout repeating groups. The values are read and logged even when no suitable
// media is present; only the creation of resources depends on it.
void zorAEGParser::mapCodedFontFormat1()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MCF-1", "Map Coded Font Format 1", nullptr);
    // False means that the groups are still decoded for the log but no font is created.
    bool keep = true;
    if (media == nullptr) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! NULL media object in mapCodedFontFormat1.");
        keep = false;
    } else if (!media->isMODCA()) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Method mapCodedFontFormat1 cannot process non PTOCA media");
        keep = false;
    }
    zorStructuredField* f = currentField;
    // Stays 0 for an empty field. The value does not bound the reads below; it only tells whether
    // a group ends with a rotation.
    unsigned int groupLength = 0;
    if (bytesLeft(f) >= 1) {
        groupLength = f->getByte();
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Length of repeating group : (rglength) 0x%02x ", groupLength);
    }
    // The order of the two tests matters: getShort() runs only with two bytes left, and it
    // consumes them whether or not the warning follows. The same pattern is used for reserved
    // bytes throughout the handlers.
    if (bytesLeft(f) >= 2 && f->getShort() != 0)
        logWarnAt(f, "Warning! Illegal reserved Bytes", 0);
    if (bytesLeft(f) >= 1 && f->getByte() != 0)
        logWarnAt(f, "Warning! Illegal reserved byte", 0);
    // Needs a buffer of nine bytes. With fewer than eight bytes left it reads nothing and returns
    // an empty string, which the code below treats as a missing name. Translation comes first so
    // that stripSpaces works on the translated characters.
    auto readName = [f](char* out) {
        out[0] = '\0';
        if (bytesLeft(f) >= 8) {
            f->getChars(out, 8);
            out[8] = '\0';
            zorUtils::XlateData(out, 8);
            zorUtils::stripSpaces(out);
        }
    };
    while (bytesLeft(f) > 0) {
        unsigned int localId = f->getByte();
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Coded Font Local ID (CFLid) :  0x%x", localId);
        if (bytesLeft(f) >= 1) {
            unsigned int b = f->getByte();
            if (b != 0)
                logWarnAt(f, "Warning! Illegal reserved byte: 0x%x", b);
        }
        if (bytesLeft(f) >= 1) {
            // The section only selects the text for the log; it is not stored in the font.
            unsigned int section = f->getByte();
            const char* kind = section == 0 ? "Single-byte coded font "
                               : (section >= 0x41 && section <= 0xFE) ? "Double-byte coded font "
                                                                       : "Illegal value";
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Coded Font Section ID (0x%02X) : %s", section, kind);
        }
        if (bytesLeft(f) >= 1) {
            unsigned int b = f->getByte();
            if (b != 0)
                logWarnAt(f, "Warning! Illegal reserved byte : 0x%x", b);
        }
        char coded[9], codePage[9], charSet[9];
        readName(coded);
        readName(codePage);
        readName(charSet);
        // Both formats contain a %s so that they can share one argument; for a missing name the
        // string is empty and adds nothing to the warning.
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, coded[0] ? "Coded Font Name : %s" : "Warning! NULL CodedFont Name%s",
                               coded);
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, codePage[0] ? "Codepage Name : %s" : "Warning! NULL CodePage Name%s",
                               codePage);
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2,
                               charSet[0] ? "Characterset Name : %s" : "Warning! NULL Character set Name%s",
              charSet);
        // A group has 4 single bytes and three names of 8, which makes 28. A length of 30
        // therefore means two more bytes, the character rotation.
        if (groupLength == 30 && bytesLeft(f) >= 2) {
            unsigned int rotation = f->getShort();
            // A negative result marks a rotation that is not a legal value. The rotation is logged
            // but not set on the font.
            int degrees = getAngleInDegress((uint16_t)rotation);
            if (degrees < 0)
                logWarnAt(f, "Warning! Illegal Value for Character Rotation : 0x%x", rotation);
            else
                zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Character Rotation : %d degrees", degrees);
        }
        // This test must come after the reads above; skipping earlier would leave the cursor in
        // the middle of a group.
        if (!keep)
            continue;
        // The coded font name takes precedence as the resource name, with the character set name
        // as the fallback. charSet may be empty at this point.
        zorMappedRes* mapped =
            new zorMappedRes((unsigned char)localId, zorRes::RES_FONT, coded[0] != '\0' ? coded : charSet);
        zorMapCodedFont* font = new zorMapCodedFont();
        // Only names that are present are set, so that an absent name is not recorded as an empty
        // one.
        if (coded[0] != '\0')
            font->setCodedFontNameReference(coded);
        if (charSet[0] != '\0')
            font->setFontCharacterSetNameReference(charSet);
        if (codePage[0] != '\0')
            font->setCodePageNameReference(codePage);
        font->setResourceLocalID((unsigned char)localId);
        mapped->setMapCodedFont(font);
        media->addMappedRes(mapped);
    }
}

void zorAEGParser::pageDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("PGD", "Page Descriptor", nullptr);
    zorStructuredField* f = currentField;
    // These values stand when the field ends early, and a unit count of 0 then leads to the
    // default resolution below.
    unsigned int xBase = 0, yBase = 0, xUnits = 0, yUnits = 0;
    unsigned int width = 0, height = 0;
    if (bytesLeft(f) >= 1)
        xBase = f->getByte();
    if (bytesLeft(f) >= 1)
        yBase = f->getByte();
    if (bytesLeft(f) >= 2)
        xUnits = f->getShort();
    if (bytesLeft(f) >= 2)
        yUnits = f->getShort();
    if (bytesLeft(f) >= 3) {
        f->getByte();
        width = f->getShort();
    }
    if (bytesLeft(f) >= 3) {
        f->getByte();
        height = f->getShort();
    }
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page unit base for X axis (XpgBase) : %s ", unitBaseText(xBase));
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page unit base for Y axis (YpgBase) : %s", unitBaseText(yBase));
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page units per unit base for X axis (XpgUnits) : %d", (int)xUnits);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page units per unit base for Y axis (YpgUnits) : %d", (int)yUnits);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page extents for X axis (XpgSize) : %d (0x%x)", (int)width, width);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page extents for Y axis (YpgSize) : %d (0x%x)", (int)height, height);
    if (media != nullptr) {
        // The media uses the opposite numbering to the field: 0 (ten inches) becomes 1, and any
        // other base becomes 0.
        media->setUnitBase(xBase == 0 ? 1 : 0);
        // The field counts units per ten inches or centimetres and the media wants them per single
        // one, so 14400 becomes 1440. A count of 0 falls back to 240. Only the X axis is used; the
        // Y values of base and units go no further than the log.
        media->setResolution((unsigned short)(xUnits == 0 ? 240 : xUnits / 10));
        media->setWidth(width);
        media->setHeight(height);
        // The presentation size exists only on zorPtocaMedia, so the cast is checked as well as
        // the kind of media.
        if (media->isMODCA())
            if (zorPtocaMedia* ptoca = dynamic_cast<zorPtocaMedia*>(media))
                ptoca->setPresentationSize(tagSIZE{(int)width, (int)height});
    }
    // With more than 14 bytes left, three reserved bytes are read ahead of the triplets, otherwise
    // two.
    if (bytesLeft(f) > 14) {
        if (bytesLeft(f) >= 2 && f->getShort() != 0)
            logWarnAt(f, "Warning! Illegal Reserved Bytes", 0);
        if (bytesLeft(f) >= 1 && f->getByte() != 0)
            logWarnAt(f, "Warning! Illegal Reserved Byte", 0);
    } else if (bytesLeft(f) >= 2 && f->getShort() != 0) {
        logWarnAt(f, "Warning! Illegal Reserved Bytes", 0);
    }
    // One or two remaining bytes are not passed to the triplet decoder.
    if (bytesLeft(f) >= 3)
        decodeFieldTriplets(0, 0x20000200);
}

// Logs the descriptor and stores nothing in media or condition. Initial text conditions are taken
// from format 2 only.
void zorAEGParser::textDescriptorFormat1()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("PTD", "Presentation Text Descriptor", nullptr);
    zorStructuredField* f = currentField;
    // The byte is read inside the argument of the log call, and arguments are evaluated at
    // whatever log level is set. Putting such a call behind a level check would leave the byte
    // unread and shift the values that follow.
    if (bytesLeft(f) >= 1)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page unit base for X axis : %s", unitBaseText(f->getByte()));
    if (bytesLeft(f) >= 1)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page unit base for Y axis : %s", unitBaseText(f->getByte()));
    // The order of the labels is the order of the two-byte values in the field; the loop below
    // pairs them by position.
    const char* const labels[] = {"Page Units per unit base for X axis (Xptunits) : %d (0x%x)",
                                  "Page Units per unit base for Y axis (Yptunits) : %d (0x%x)",
                                  "Page extents for X axis (XptSize) : %d (0x%x)",
                                  "Page extents for Y axis (Yptunits) : %d (0x%x)"};
    for (const char* label : labels)
        if (bytesLeft(f) >= 2) {
            unsigned int v = f->getShort();
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, label, (int)v, v);
        }
    if (bytesLeft(f) >= 2 && f->getShort() != 0)
        logWarnAt(f, "Warning! Illegal Reserved Bytes", 0);
    long rest = bytesLeft(f);
    if (rest > 0)
        f->skipBytes((int)rest);
}

// Logs units and extents, then passes the remaining bytes on as a chain of text control sequences.
void zorAEGParser::textDescriptorFormat2()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("PTD", "Presentation Text Descriptor : 2", nullptr);
    zorStructuredField* f = currentField;
    if (bytesLeft(f) >= 1)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Unit base for X axis (XpBase) : %s", unitBaseText(f->getByte()));
    if (bytesLeft(f) >= 1)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Unit base for Y axis (YpBase) : %s", unitBaseText(f->getByte()));
    if (bytesLeft(f) >= 2)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Units per unit base for X axis (Xpunits) : %d", (int)f->getShort());
    if (bytesLeft(f) >= 2)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Units per unit base for Y axis (Ypunits) : %d", (int)f->getShort());
    for (const char* label : {"Page extents for X axis (Xpextent) : %d (0x%x)",
                              "Page extents for Y axis (Ypextent) : %d (0x%x)"})
        if (bytesLeft(f) >= 3) {
            // The high byte is read in a statement of its own because the order of two reads
            // within one expression is not fixed. The bytes 01 02 03 give 0x010203, or 66051.
            unsigned int v = (unsigned int)f->getByte() << 16;
            v |= f->getShort();
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, label, (int)v, v);
        }
    if (bytesLeft(f) >= 2) {
        unsigned int reserved = f->getShort();
        if (reserved != 0)
            logWarnAt(f, "Warning! Illegal reserved byte : 0x%x", reserved);
    }
    if (bytesLeft(f) > 0) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Initial text conditions in presentation text descriptor 2 format");
        initialTextConditions();
    }
}

// Fills the condition record from a chain of control sequences. A sequence consists of a length
// byte that counts itself, a type byte and the data.
void zorAEGParser::initialTextConditions()
{
    zorStructuredField* f = currentField;
    if (bytesLeft(f) >= 2) {
        unsigned int escape = f->getShort();
        // A wrong escape is only reported; decoding goes on with the bytes after it.
        if (escape != 0x2BD3)
            logWarnAt(f, "Warning! Illegal Reserved Bytes: 0x%x, should be 0x2BD3", escape);
    } else if (bytesLeft(f) > 0) {
        f->skipBytes((int)bytesLeft(f));
    }
    // A field with nothing after the escape returns here and leaves a condition from an earlier
    // field untouched.
    if (bytesLeft(f) == 0)
        return;
    // A second PTD in one group makes a new record; the first one's owner
    // is whoever took it, or nobody: it is not kept.
    delete condition;
    condition = new textCondition();
    // Must run before the loop, because the sequences then override single values and leave the
    // others as set here.
    setInitialTextValues(condition);
    // Yields 0 without reading when fewer than two bytes remain, so a truncated parameter does not
    // run past the field.
    auto two = [f]() -> unsigned int { return bytesLeft(f) >= 2 ? f->getShort() : 0u; };
    while (bytesLeft(f) > 0) {
        uint8_t length = (uint8_t)f->getByte();
        if (bytesLeft(f) == 0)
            break;
        unsigned int type = f->getByte();
        // The lowest bit of the type tells whether another sequence follows directly, and the rest
        // is the function. Type 0xC7 is thus function 0xC6 chained, and 0xC6 is the same function
        // ending the chain.
        bool chained = (type & 1) != 0;
        unsigned int function = type & 0xFE;
        // Length and type byte are already read. A move with length 4 leaves rest = 2, which its
        // two-byte value uses up.
        uint8_t rest = (uint8_t)(length - 2);
        uint8_t used = 0;
        switch (function) {
        case 0xC6:
            condition->initialInline = two();
            used = 2;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Absolute Move Inline: %d", (int)condition->initialInline);
            break;
        case 0xD2:
            condition->initialBaseline = two();
            used = 2;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Absolute Move Baseline: %d", (int)condition->initialBaseline);
            break;
        case 0xD0:
            condition->baselineIncrement = two();
            used = 2;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set BaseLine Increment: %d ", (int)condition->baselineIncrement);
            break;
        case 0xF0:
            condition->fontLocalId = (unsigned char)(bytesLeft(f) >= 1 ? f->getByte() : 0);
            used = 1;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set coded font Local: %d", condition->fontLocalId);
            break;
        case 0xC0:
            condition->inlineMargin = two();
            used = 2;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set Inline Margin: %d", (int)condition->inlineMargin);
            break;
        case 0xC2:
            condition->intercharAdjust = two();
            used = 2;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set Intercharacter Adjustment: %d",
                                   (int)condition->intercharAdjust);
            break;
        case 0x74:
            condition->textColor = two();
            condition->colorSpace = 5;
            used = 2;
            // Length 5 is 2 for length and type, 2 for the colour and 1 for the precision byte.
            if (length == 5 && bytesLeft(f) >= 1) {
                f->getByte(); // precision, not kept
                used = 3;
            }
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set Text Color: 0x%x", (unsigned int)condition->textColor);
            break;
        case 0x80:
            // Consumes the colour bytes and lowers what is left of the
            // sequence accordingly.
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set Extended Text Color: ");
            setExtendedTextColor(rest);
            // Colour and colour space are fetched from the state left by setExtendedTextColor(),
            // so these two lines must follow it. Here used stays 0, because rest has already been
            // adjusted.
            condition->textColor = getPPDefColor();
            condition->colorSpace = (int32_t)getColorSpecSpace();
            break;
        case 0xF6: {
            // Separate statements fix the order of the reads: inline axis first, then baseline
            // axis.
            unsigned int iAxis = two();
            unsigned int bAxis = two();
            used = 4;
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Set Text Orientation");
            setTextOrientation((uint16_t)iAxis, (uint16_t)bAxis);
            break;
        }
        default: {
            char text[96];
            std::snprintf(text, sizeof text, "Warning! Unknown Presentation Text attribute: 0x%x", function);
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "%s", text);
            console(text);
            break;
        }
        }
        // Clamped at 0 because the value is unsigned. Length 3 on a two-byte function leaves rest
        // = 1 with used = 2, and a plain subtraction would wrap to 255.
        rest = (uint8_t)(rest >= used ? rest - used : 0);
        // Skips data this code does not interpret, including the whole body of an unknown
        // function, so the next sequence starts at the right byte. A remainder longer than the
        // field is not skipped.
        if (rest > 0 && bytesLeft(f) >= rest)
            f->skipBytes(rest);
        if (!chained) {
            // An unchained sequence ends the chain: the next starts after
            // the next escape X'2BD3'.
            while (bytesLeft(f) > 0 && f->getByte() != 0x2B) {
            }
            if (bytesLeft(f) > 0)
                f->getByte();
        }
    }
}

// Needs an existing condition record, which initialTextConditions() creates beforehand. Each axis
// holds degrees in the upper nine bits and minutes in the next six; the lowest bit is ignored. For
// example 0x2D00 >> 7 is 90 with 0 minutes, and 0x8700 >> 7 is 270.
void zorAEGParser::setTextOrientation(uint16_t iRaw, uint16_t bRaw)
{
    int iDeg = iRaw >> 7, iMin = (iRaw >> 1) & 0x3F;
    int bDeg = bRaw >> 7, bMin = (bRaw >> 1) & 0x3F;
    // Axes that coincide or are parallel give no text direction: the
    // default orientation replaces them. Parallel axes are 180 degrees
    // apart, as (0, 180) and (90, 270).
    int apart = iDeg > bDeg ? iDeg - bDeg : bDeg - iDeg;
    // The last two tests catch degrees that add up to 360, such as (0, 360), and those a full turn
    // apart, such as (400, 40), which nine bits can express.
    if (iDeg == bDeg || apart == 180 || std::abs(iDeg - 360) == bDeg || std::abs(bDeg - 360) == iDeg) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2,
                               "Invalid: I Axis and B Axis ( %d, %d)Degrees. Set to Default Value (0, 90)", iDeg,
              bDeg);
        iDeg = 0;
        bDeg = 90;
    }
    // Only the four right angles are accepted. An inline axis of 45 degrees with a baseline axis
    // of 90 becomes (0, 90).
    auto right = [](int d) { return d == 0 || d == 90 || d == 180 || d == 270; };
    if (!right(iDeg)) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Invalid: I Axis Degrees: %d. Set to Default Value 0", iDeg);
        iDeg = 0;
    } else {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "I Axis Degrees: %d", iDeg);
    }
    if (!right(bDeg)) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Invalid: B Axis Degrees: %d. Set to Default Value 90", bDeg);
        bDeg = 90;
    } else {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "B Axis Degrees: %d", bDeg);
    }
    // Six bits can hold values up to 63, so 60 to 63 have to be ruled out explicitly.
    if (iMin >= 60) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Invalid: I Axis Minutes: %d. Set to Default Value 0", iMin);
        iMin = 0;
    } else {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "I Axis Minutes: %d", iMin);
    }
    if (bMin >= 60) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Invalid: B Axis Minutes: %d. Set to Default Value 0", bMin);
        bMin = 0;
    } else {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "B Axis Minutes: %d", bMin);
    }
    // The raw values are kept as read, even where the degrees or minutes stored beside them were
    // replaced by defaults.
    condition->iAxisRaw = iRaw;
    condition->bAxisRaw = bRaw;
    condition->iAxisDegrees = iDeg;
    condition->iAxisMinutes = iMin;
    condition->bAxisDegrees = bDeg;
    condition->bAxisMinutes = bMin;
}

// Leaves the decoding of each repeating group to the shared triplet decoder. This method itself
// only splits the field into groups.
void zorAEGParser::mapPageOverlay()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MPO", "Map Page Overlay", nullptr);
    zorTripletParser* decoder = tripletDecoder();
    while (bytesLeft(currentField) >= 2) {
        unsigned int length = currentField->getShort();
        // The group length includes its own two bytes: a length of 18 means 16 bytes of triplets.
        decoder->repeatedTriplets(0x1002, 0xC01, (int)length - 2, currentField);
        // The same decoder serves the following groups, so both names are cleared to keep one
        // overlay's name from carrying over to the next.
        decoder->setReplaceFirstGID(nullptr);
        decoder->setResourceName(nullptr);
    }
}

// Turns references to TrueType and OpenType fonts into mapped fonts, so that text can select them
// by local ID in the same way as coded fonts. Other kinds of resource are decoded and then passed
// over.
void zorAEGParser::mapDataResource()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MDR", "Map Data Resource", nullptr);
    zorTripletParser* decoder = tripletDecoder();
    std::unique_ptr<_zor_MDRRepeatingGroup> group(new _zor_MDRRepeatingGroup());
    int n = 0;
    while (bytesLeft(currentField) >= 2) {
        unsigned int length = currentField->getShort();
        ++n;
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Repeating group: %d", n);
        decoder->parseMDRRepeatingTriplets((unsigned short)(length - 2), currentField, group.get(), 1);
        // The identifier is compared over the length of the constant only, so longer, padded
        // values match too. The test follows the triplet parsing, so a group that is passed over
        // has already been consumed.
        if (group->referenceType != 0xDE ||
            std::strncmp(group->objectIdentifier, kTrueTypeOID, sizeof kTrueTypeOID - 1) != 0 ||
            group->referenceName[0] == '\0' || media == nullptr || !media->isMODCA())
            continue;
        zorMapCodedFont* font = new zorMapCodedFont();
        font->setDataObject(true);
        font->setEncodingSchemeForCodePage(group->encodingSchemeCodePage);
        // isUtf16Text() looks at the group's original IDs; the swap further down works on copies
        // and does not affect it.
        font->setEncodingSchemeForUserData(isUtf16Text(*group) ? kUtf16Scheme : group->encodingSchemeUserData);
        // Scale and size are stored at half their value, so 240 becomes 120. The ratio below uses
        // the unhalved numbers: a scale of 120 with a size of 240 gives 0.5.
        font->setFontWidth(group->horizontalScaleFactor >> 1);
        font->setFontHeight(group->verticalFontSize >> 1);
        // A horizontal scale other than the vertical size draws the
        // characters narrower or wider by their ratio (0: their own
        // proportions), as a Map Coded Font's horizontal scale does.
        if (group->horizontalScaleFactor != 0 && group->verticalFontSize != 0 &&
            group->horizontalScaleFactor != group->verticalFontSize)
            font->setFontHorizontalScaleFactor(static_cast<float>(group->horizontalScaleFactor) /
                                               static_cast<float>(group->verticalFontSize));
        font->setFontTypeFaceName(group->referenceName);
        uint16_t gcsgid = group->gcsgid, cpgid = group->cpgid;
        // A lone cpgid is a CCSID and takes the place of the character set ID. With cpgid 1200 the
        // font gets GCSGID "1200", and the pair test further down fails because cpgid is now 0.
        if (gcsgid == 0 && cpgid != 0) {
            gcsgid = cpgid;
            cpgid = 0;
        }
        // Stays empty when the group names neither ID; the resource is then created with a null
        // name.
        std::string mappedName;
        if (gcsgid != 0) {
            std::string text = std::to_string(gcsgid);
            font->setGCSGID(text.c_str());
            zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
            // The name is searched in three steps: the entry for this ID, the mapping's entry for
            // 255 and 255, then the fixed name. Without a mapping definition only the last one
            // applies.
            const char* name = def != nullptr ? def->getCharSetNamefromGCSGID(text.c_str(), nullptr) : nullptr;
            if (name == nullptr && def != nullptr)
                name = def->getCharSetNamefromGCSGID(255, 255);
            mappedName = std::string(name != nullptr ? name : "C0H20000").substr(0, 8);
            font->setFontCharacterSetNameReference(mappedName.c_str());
        }
        // A code page name is derived from the number only if both IDs were given; otherwise the
        // name carried by the group is used, if there is one.
        if (gcsgid != 0 && cpgid != 0) {
            font->setCPGID(std::to_string(cpgid).c_str());
            font->setCodePageNameReference(defaultCodePageName(cpgid).c_str());
        } else if (group->codePageName[0] != '\0') {
            font->setCodePageNameReference(group->codePageName);
        }
        // The local name is a number in text form. Text that does not start with a number gives 0,
        // and the cast keeps the low eight bits, so "260" would become 4.
        unsigned char localId = (unsigned char)std::atoi(group->localName);
        font->setResourceLocalID(localId);
        font->setCharRot(group->characterRotation);
        zorMappedRes* mapped =
            new zorMappedRes(localId, zorRes::RES_FONT, mappedName.empty() ? nullptr : mappedName.c_str());
        // The sizes are read while this method still holds the font, before it is handed to
        // mapped.
        int width = font->getFontWidth(), height = font->getFontHeight();
        mapped->setMapCodedFont(font);
        media->addMappedRes(mapped);
        if (ini()->getOutputFormat() == 2)
            media->setMinFontValues(width, height);
    }
}

// Checks the field and logs the segment name; nothing is passed to media.
void zorAEGParser::pageSegmentMigration()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MPS", "Page Segment Migration", nullptr);
    zorStructuredField* f = currentField;
    if (bytesLeft(f) < 1)
        return;
    unsigned int length = f->getByte();
    // An unexpected length is reported but does not stop the decoding or change which bytes are
    // read.
    if (length != 12)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Illegal RG Length : 0x%x Should be 0x0C", length);
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Length of repeating group (rglength) : 0x%x", length);
    if (bytesLeft(f) > 6) {
        // The order of the two reads is not fixed within one expression. It does not matter here,
        // as only zero or nonzero counts and three bytes are consumed either way.
        unsigned int r = (unsigned int)f->getByte() | f->getShort();
        if (r != 0)
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Illegal reserved (3) Bytes");
        for (int i = 0; i < 2; ++i)
            if (bytesLeft(f) >= 2 && f->getShort() != 0)
                zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Illegal Reserved(2) Bytes.");
    }
    char name[9];
    readFieldName(f, name);
    if (name[0] != '\0')
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Page Segment Name : %s", name);
}

// The field has constant content, four zero shorts and then 0x2D00, so it is only checked. A
// shorter field ends the loop without a warning.
void zorAEGParser::composedTextControl()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("CTC", "Composed Text Control", nullptr);
    zorStructuredField* f = currentField;
    for (int i = 0; i < 5 && bytesLeft(f) >= 2; ++i) {
        unsigned int v = f->getShort();
        if ((i < 4 && v != 0) || (i == 4 && v != 0x2D00))
            logWarnAt(f, "Warning! Illegal Reserved Bytes.", 0);
    }
}

// An empty field is not an error that stops the group; it is reported and parsing goes on with the
// next field.
void zorAEGParser::objectAreaDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBD", "Object Area Descriptor", nullptr);
    if (bytesLeft(currentField) > 0) {
        decodeFieldTriplets(0x70, 0x20000200);
        return;
    }
    // Sent to the console as well, because the log call depends on the log level.
    console("Warning! Missing Mandatory Triplet.");
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Missing Mandatory Triplet.");
}

// Reads the position for the log only; media is not changed. The lambdas below move the cursor, so
// their calls must follow the layout of the field: two offsets and two rotations for the area, a
// reserved byte, then the same four for the content.
void zorAEGParser::objectAreaPosition()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBP", "Object Area Position", nullptr);
    zorStructuredField* f = currentField;
    // Offsets take three bytes and can be negative. The sign comes from the lower two: FF FF F6 is
    // read as 0xFFF6, which is -10. With fewer than three bytes left the result is 0 and nothing
    // is consumed.
    auto offset = [f]() -> int {
        if (bytesLeft(f) < 3)
            return 0;
        f->getByte();
        return (int16_t)f->getShort();
    };
    // Takes one message for a legal angle and one for an illegal raw value, since the four
    // rotations differ only in their text. A missing value is passed over without a message.
    auto rotation = [f](const char* good, const char* bad) {
        if (bytesLeft(f) < 2)
            return;
        unsigned int raw = f->getShort();
        int degrees = getAngleInDegress((uint16_t)raw);
        if (degrees < 0)
            logWarnAt(f, bad, raw);
        else
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, good, degrees);
    };
    if (bytesLeft(f) >= 1) {
        unsigned int id = f->getByte();
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Object area position ID : %d (0x%x)", (int)id, id);
    }
    if (bytesLeft(f) >= 1 && f->getByte() != 23)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! RG Length not equal to 23");
    int x = offset();
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "X axis origin of the object area (XoaOset) : %d (0x%x)", x,
                           (unsigned int)x);
    int y = offset();
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Y axis origin of the object area (YoaOset) : %d (0x%x)", y,
                           (unsigned int)y);
    rotation("object area's X axis rotation (XoaOrent) : %d degrees",
             "Warning! Illegal Value for object area's X axis rotation: %d");
    rotation("object area's Y axis rotation (YoaOrent)  : %d degrees",
             "Warning! Illegal Value for object area's Y axis rotation : %d");
    if (bytesLeft(f) >= 1 && f->getByte() != 0) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Reseved bytes not equal to 0x00");
        console("Warning! Reseved bytes not equal to 0x00");
    }
    x = offset();
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "X axis origin for object content (XocaOset): %d (0x%x)", x,
                           (unsigned int)x);
    y = offset();
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Y axis origin for object content (YocaOset): %d (0x%x)", y,
                           (unsigned int)y);
    rotation("object content's  X axis rotation (XocaOrent): %d degrees",
             "Warning! Illegal Value for object content's  X axis rotation: %d");
    rotation("object content's Y axis rotation (YocaOrent) : %d degrees",
             "Warning! Illegal Value for object content's Y axis rotation: %d");
    if (bytesLeft(f) >= 1)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Reference coordinate system (RefCSys) : %d", (int)f->getByte());
}
