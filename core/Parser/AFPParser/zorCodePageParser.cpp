/*
 * Reads one code page, from its begin field to its end field, into a zorCodePage that maps code
 * points to character names. parse resets the state and passes parseResource a callback;
 * parseCodePage then creates the page and sends each field to its handler in stream order. The
 * handlers share currentField, the page in resource, and the descriptor and control records. The
 * order of fields matters: the descriptor creates the mapping table, and the control field
 * supplies the group length and space code point that the index handler relies on.
 */
#include "zorCodePageParser.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "velmora.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
// Field ids without their X'D3'.
constexpr unsigned int kBCP = 0xA887;
constexpr unsigned int kECP = 0xA987;
constexpr unsigned int kCPD = 0xA687;
constexpr unsigned int kCPC = 0xA787;
constexpr unsigned int kCPI = 0x8C87;

// The FOCA field trace of the log level mask.
constexpr uint32_t kCodePageTrace = 0x20;

// Optional triplets of a BCP: time stamp and checksum in their FOCA forms,
// object origin identifier, comment.
constexpr long kBcpTriplets = 0x600180;

// Lets a handler decide once whether it traces: the result is null when tracing is off, and later
// blocks test just the pointer.
zorLogStream* traceLog(bool on)
{
    return on ? zorGlobalDSPool::logWith(~0u) : nullptr;
}

// Returns the trace text and, through width, the bytes per code point. X'0200', X'6200' and
// X'8200' give 2; a scheme not listed gives an empty text and width 1, so codePageDescriptor falls
// back to the 256-entry table.
const char* encodingText(uint16_t scheme, int& width)
{
    width = 1;
    switch (scheme) {
    case 0x0000: return "  No encoding scheme specified";
    case 0x0100:
        return "  BasicEncodingStructure: 0 (No specified organization), Bytes/CodePoint: 1 (single byte), "
               "CodeExtensionMethod: 00";
    case 0x0200:
        width = 2;
        return "  BasicEncodingStructure: 0 (No specified organization), Bytes/CodePoint: 2 (double byte), "
               "CodeExtensionMethod: 00";
    case 0x2100:
        return "  BasicEncodingStructure: 2 (IBM-PC Data), Bytes/CodePoint: 1 (single byte), CodeExtensionMethod: 00";
    case 0x6100:
        return "  BasicEncodingStructure: 6 (EBCDIC Presentation), Bytes/CodePoint: 1 (single byte), "
               "CodeExtensionMethod: 00";
    case 0x6200:
        width = 2;
        return "  BasicEncodingStructure: 6 (EBCDIC Presentation), Bytes/CodePoint: 2 (double byte), "
               "CodeExtensionMethod: 00";
    case 0x8200:
        width = 2;
        return "  BasicEncodingStructure: 8 (UCS Presentation), Bytes/CodePoint: 2 (double byte), "
               "CodeExtensionMethod: 00";
    default: return "";
    }
}
} // namespace

void _afp_cdp_cpd::clear()
{
    std::memset(description, 0, sizeof description);
    gcgidLength = 0;
    codePointCount = 0;
    gcsgid = 0;
    cpgid = 0;
    encodingScheme = 0;
}

// A zero cpiGroupLength has a meaning of its own: codePageIndex returns at once on it, so index
// fields are ignored until a control field has supplied a valid length.
void _afp_cdp_cpc::clear()
{
    std::memset(defaultGcgid, 0, sizeof defaultGcgid);
    defaultCharFlags = 0;
    cpiGroupLength = 0;
    spaceSection = 0;
    spaceCodePoint = 0;
    useFlags = 0;
}

zorCodePageParser::zorCodePageParser() : traceFields(false) {}

zorCodePageParser::~zorCodePageParser()
{
    delete resource;
    resource = nullptr;
}

bool zorCodePageParser::isSFTypeMatching(unsigned int id)
{
    return id == kBCP;
}

// The cast is unchecked and relies on parseCodePage having stored a zorCodePage. The result is
// null after a damaged page was dropped, which parse tests for.
zorCodePage* zorCodePageParser::codePage() const
{
    return static_cast<zorCodePage*>(resource);
}

void zorCodePageParser::initialize()
{
    resource = nullptr;
    // Both records must be emptied for each code page; otherwise a short or absent field would
    // leave the previous page's group length, space code point or flags in force.
    descriptor.clear();
    control.clear();
    setResName(nullptr);
    setResPhysicalName(nullptr);
    setObjectType(OBJ_CODE_PAGE);
    traceFields = zorGlobalDSPool::logWith(kCodePageTrace) != nullptr;
    setResExtension(zorGlobalDSPool::getSingleton()->getIni()->getCodePageExtension());
    setUpPathList(3, "AFPFont", "AFPFont", "Warning! AFPFontPath list is empty, using resource path %s");
}

zorRes* zorCodePageParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    return parseResource(name, where, physical, kBCP, [this] {
        // Only text exceptions are absorbed here; any other type passes through to the caller of
        // the callback.
        try {
            parseCodePage();
        } catch (const char* text) {
            // A damaged code page (a second descriptor) is that code page's
            // loss, not the print file's: report it and go on without it.
            if (zorLogStream* log = zorGlobalDSPool::logWith(~0u))
                log->logInfo("%s", text);
            // Quiet mode is checked just for the stderr copy; the log entry above does not depend
            // on this test.
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "%s\r\n", text);
            delete resource;
            // The pointer must be nulled after the delete, because the destructor deletes resource
            // as well.
            resource = nullptr;
            return;
        }
        if (zorCodePage* page = codePage()) {
            page->setCodePagePath(zorGlobalDSPool::getSingleton()->getIni()->getCodePagePath());
            page->setPhysicalName(getResPhysicalName());
        }
    });
}

void zorCodePageParser::parseCodePage()
{
    zorCodePage* page = new zorCodePage();
    // The page must be in resource before any handler runs, since they reach it through
    // codePage(). It also lets the catch block in parse delete a half-read page.
    resource = page;
    nameNewResource(page);
    // Must run before readFieldsUntil moves on, as it takes the name and triplets from the begin
    // field, which is still currentField.
    beginCodePage();
    readFieldsUntil(
        kECP,
        [this](unsigned int id, zorStructuredField*) {
            switch (id) {
            case kCPI: codePageIndex(); break;
            case kCPD: codePageDescriptor(); break;
            case kCPC: codePageControl(); break;
            default: unknownSFIId((int)id); break;
            }
        },
        [this] { endCodePage(); });
}

// Extracts the code page number from a resource name as text without leading zeros; out needs room
// for 9 bytes. "T1V10500" takes its last four characters, "0500", and gives "500". An 8-character
// name ending in SS takes characters 3 to 6 instead, as does a 6-character name. A null name,
// another length, or S followed by something else gives an empty string. The characters are not
// checked to be digits.
void zorCodePageParser::cpgidFromName(const char* name, char* out)
{
    out[0] = '\0';
    size_t n = name != nullptr ? std::strlen(name) : 0;
    std::string digits;
    if (n == 8) {
        if (name[6] == 'S' || name[6] == 's') {
            if (name[7] == 'S' || name[7] == 's')
                digits.assign(name + 2, 4);
        } else {
            digits.assign(name + 4, 4);
        }
    } else if (n == 6) {
        digits.assign(name + 2, 4);
    }
    size_t first = digits.find_first_not_of('0');
    // A name part that is empty or all zeros has no first significant digit, and substr would
    // throw on npos, so that case becomes an empty string.
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    std::snprintf(out, 9, "%s", digits.c_str());
}

bool zorCodePageParser::isKnownByNumber(const char* name)
{
    char cpgid[9];
    cpgidFromName(name, cpgid);
    return zorCodePage::isIBMCodePage(zorCodePage::numberOf(cpgid));
}

// The inherited check comes first; the number in the name is consulted only when that check fails,
// so a page can count as resident by its number alone.
bool zorCodePageParser::isResident(const char* name)
{
    return zorResParser::isResident(name) || isKnownByNumber(name);
}

void zorCodePageParser::beginCodePage()
{
    char name[9];
    readFieldName(currentField, name);
    if (traceFields)
        logStructuredField("BCP", "Begin Code Page", name);
    zorCodePage* page = codePage();
    if (name[0] != '\0')
        page->setAliasName(name);
    // The page is known by the name it was asked for, not the one it bears.
    const char* asked = getResName() != nullptr ? getResName() : "";
    page->setCodePageName(asked);
    page->setName(asked);
    char cpgid[9];
    cpgidFromName(asked, cpgid);
    // This number is provisional: codePageDescriptor replaces it when the descriptor carries an
    // assigned identifier, and it stands when the descriptor has none or is too short.
    page->setCPGID(cpgid);
    if (bytesLeft(currentField) > 0) {
        // The triplets are traced with the FOCA fields, whatever the
        // decoder's own level; nothing of them is kept.
        zorTripletParser* decoder = tripletDecoder();
        // The level has to be restored on both paths, normal and exceptional, or later users of
        // the same decoder would inherit the code page trace level.
        unsigned short saved = decoder->getLogLevel();
        decoder->setLogLevel((unsigned short)kCodePageTrace);
        try {
            decodeFieldTriplets(0, kBcpTriplets);
        } catch (...) {
            decoder->setLogLevel(saved);
            throw;
        }
        decoder->setLogLevel(saved);
    }
}

// Reads the items in sequence, each guarded by the bytes left, so a field cut short keeps the
// cleared values for the rest. A 40-byte field, for example, ends after the GCSGID: the identifier
// derived from the name then stays, and the width stays 1.
void zorCodePageParser::codePageDescriptor()
{
    if (traceFields)
        logStructuredField("CPD", "Code Page Descriptor", "");
    zorLogStream* log = traceLog(traceFields);
    zorStructuredField* f = currentField;
    // The items stand at fixed offsets: a field too short for the
    // description holds nothing else worth reading, but the code page
    // still gets its single-byte table.
    bool complete = bytesLeft(f) >= 32;
    int width = 1;
    if (complete) {
        f->getChars(descriptor.description, 32);
        // The terminator has to be in place before stripSpaces, which is given no length.
        descriptor.description[32] = '\0';
        zorUtils::XlateData(descriptor.description, 32);
        zorUtils::stripSpaces(descriptor.description);
        if (log != nullptr)
            log->logInfo("Code Page Description: %s", descriptor.description);
        if (bytesLeft(f) >= 2) {
            descriptor.gcgidLength = f->getShort();
            if (log != nullptr)
                log->logInfo("Graphic Character GID Length: %d", descriptor.gcgidLength);
        }
        if (bytesLeft(f) >= 2) {
            uint32_t high = f->getShort();
            // The 4-byte count arrives as two 16-bit halves, high half first: 1 and 2 give 65538.
            // If the field ends between them, the low half keeps its earlier value.
            descriptor.codePointCount = (high << 16) | (descriptor.codePointCount & 0xFFFF);
            if (bytesLeft(f) >= 2)
                descriptor.codePointCount = (high << 16) | f->getShort();
            if (log != nullptr)
                log->logInfo("Number of Coded Graphic Characters: %d", (int)descriptor.codePointCount);
        }
        if (bytesLeft(f) >= 2) {
            descriptor.gcsgid = f->getShort();
            if (log != nullptr) {
                if (descriptor.gcsgid == 0 || descriptor.gcsgid == 0xFFFF)
                    log->logInfo("Graphic Character Set GID (GCSGID): %d - No GCSGID is assigned", descriptor.gcsgid);
                else
                    log->logInfo("Graphic Character Set GID (GCSGID): %d", descriptor.gcsgid);
            }
        }
        if (bytesLeft(f) >= 2) {
            descriptor.cpgid = f->getShort();
            // This log is fetched separately from the trace log, so the identifier is reported
            // even when field tracing is off.
            zorLogStream* always = zorGlobalDSPool::logWith(~0u);
            // Both 0 and X'FFFF' mean that no identifier is assigned; the page then keeps the
            // number taken from its name, and the map file location is not switched to MAP_CPGID.
            if (descriptor.cpgid != 0 && descriptor.cpgid != 0xFFFF) {
                if (always != nullptr)
                    always->logInfo("Code Page Global Identifier (CPGID): %d", descriptor.cpgid);
                codePage()->setCPGID((int)descriptor.cpgid);
                codePage()->setMapFileLocation(zorCodePage::MAP_CPGID);
            } else if (always != nullptr) {
                always->logInfo("Code Page Global Identifier (CPGID): %d - No CPGID is assigned", descriptor.cpgid);
            }
        }
        if (bytesLeft(f) >= 2) {
            descriptor.encodingScheme = f->getShort();
            // Called whether or not tracing is on, because the width it sets decides the table
            // size below.
            const char* text = encodingText(descriptor.encodingScheme, width);
            if (log != nullptr) {
                log->logInfo("Encoding Scheme: %d (0x%04X)", descriptor.encodingScheme, descriptor.encodingScheme);
                log->logInfo("%s", text);
            }
        }
    }
    // One entry per possible code point: 65536 for two bytes, 256 for one. This is outside the
    // length check so that a short descriptor still produces a table.
    codePage()->createAndInitMappingTable(width == 2 ? 65536 : 256);
}

void zorCodePageParser::codePageControl()
{
    if (traceFields)
        logStructuredField("CPC", "Code Page Control", "");
    zorLogStream* log = traceLog(traceFields);
    zorStructuredField* f = currentField;
    zorCodePage* page = codePage();
    // Measured before the name is read, since reading uses up bytes. Without a full 8-byte name
    // the items after it are not at their expected places, so they are all skipped.
    bool complete = bytesLeft(f) >= 8;
    readFieldName(f, control.defaultGcgid);
    page->setDefaultCharName(control.defaultGcgid);
    if (log != nullptr)
        log->logInfo("Default Graphic Character Global ID: %s", control.defaultGcgid);
    if (complete && bytesLeft(f) >= 1) {
        control.defaultCharFlags = f->getByte();
        if (log != nullptr) {
            // Bits are numbered from the most significant end, so bit 0 is X'80', bit 1 is X'40'
            // and bit 4 is X'08'.
            unsigned char b = control.defaultCharFlags;
            log->logInfo("Default Character Use Flags: 0x%X", b);
            log->logInfo("  Bit 0: %d - %s", (b & 0x80) ? 1 : 0,
                         (b & 0x80) ? "Invalid Coded Character" : "Valid Coded Character");
            log->logInfo("  Bit 1: %d - %s", (b & 0x40) ? 1 : 0, (b & 0x40) ? "No Presentation" : "Present Character");
            log->logInfo("  Bit 2: %d - %s", (b & 0x20) ? 1 : 0, (b & 0x20) ? "No Increment" : "Increment Position");
        }
    }
    if (complete && bytesLeft(f) >= 1) {
        control.cpiGroupLength = f->getByte();
        if (log != nullptr) {
            switch (control.cpiGroupLength) {
            case 0x0A: log->logInfo("CPI Repeating Group Length: 0x0A - Single-byte code point"); break;
            case 0x0B: log->logInfo("CPI Repeating Group Length: 0x0B - Double-byte code point"); break;
            case 0xFE:
                log->logInfo("CPI Repeating Group Length: 0xFE - Single-byte code point, Variable repeating group length");
                break;
            case 0xFF:
                log->logInfo("CPI Repeating Group Length: 0xFF - Double-byte code point, Variable repeating group length");
                break;
            default: log->logInfo("CPI Repeating Group Length: 0x%02X - Invalid value", control.cpiGroupLength); break;
            }
        }
    }
    if (complete && bytesLeft(f) >= 1) {
        control.spaceSection = f->getByte();
        if (log != nullptr)
            log->logInfo("Space Character Section Number: 0x%02X", control.spaceSection);
    }
    if (complete && bytesLeft(f) >= 1) {
        control.spaceCodePoint = f->getByte();
        if (log != nullptr)
            log->logInfo("Space Character Code Point: 0x%02X", control.spaceCodePoint);
    }
    if (complete && bytesLeft(f) >= 1) {
        control.useFlags = f->getByte();
        if (log != nullptr) {
            unsigned char b = control.useFlags;
            log->logInfo("Code Page Use Flags  0x%02X", b);
            log->logInfo("  Bit 0: %d - Code Page Index (CPI) repeating groups are sorted in Ascending %s Order",
                         (b & 0x80) ? 1 : 0, (b & 0x80) ? "code point" : "character id");
            log->logInfo("  Bit 4: %d - PTOCA variable space character increment is %s", (b & 0x08) ? 1 : 0,
                         (b & 0x08) ? "allowed" : "not allowed");
        }
    }
    page->setUseFlags(control.useFlags);
    // The group length tells how wide code points are. Single-byte pages use the code point byte
    // alone; double-byte pages put the section in front, so section X'40' and point X'40' give 64
    // * 256 + 64 = 16448. With any other length the page's space code point is left alone.
    switch (control.cpiGroupLength) {
    case 0x0A:
    case 0xFE: page->setSpaceCharCodePoint(control.spaceCodePoint); break;
    case 0x0B:
    case 0xFF: page->setSpaceCharCodePoint(control.spaceSection * 256 + control.spaceCodePoint); break;
    default: break;
    }
}

void zorCodePageParser::codePageIndex()
{
    if (traceFields)
        logStructuredField("CPI", "Code Page Index", "");
    // Fixed groups: GCGID, flags, one or two code point bytes. The variable
    // forms (X'FE', X'FF') add a count of 4-byte Unicode values after the
    // code point, which the code page does not keep.
    unsigned char kind = control.cpiGroupLength;
    bool variable = kind == 0xFE || kind == 0xFF;
    if (kind != 0x0A && kind != 0x0B && !variable)
        return;
    int pointBytes = (kind == 0x0B || kind == 0xFF) ? 2 : 1;
    // Eight name bytes, one flag byte, the code point and, in the variable forms, the count byte:
    // 10 for X'0A', 11 for X'0B' and X'FE', 12 for X'FF'.
    int fixedLength = 9 + pointBytes + (variable ? 1 : 0);
    zorStructuredField* f = currentField;
    long count = 0;
    if (!variable) {
        // The division drops an incomplete group at the end: 25 bytes of 10-byte groups count as
        // 2.
        count = bytesLeft(f) / fixedLength;
    } else {
        // Groups of varying length are counted in a first pass over the raw data, which leaves the
        // field's read position where it is for the loop below.
        const unsigned char* data = f->getSFData();
        long left = bytesLeft(f);
        long at = (long)f->getSFDataIndex();
        while (left >= fixedLength) {
            // The last byte of the fixed part holds the number of 4-byte values that follow. With
            // X'FE' and a count of 2, the group takes 11 + 8 = 19 bytes. A group that would run
            // beyond the field ends the count.
            long group = fixedLength + 4L * data[at + fixedLength - 1];
            if (group > left)
                break;
            ++count;
            at += group;
            left -= group;
        }
    }
    zorLogStream* log = traceLog(traceFields);
    if (log != nullptr) {
        log->logInfo("Number of Code Points: %d", (int)count);
        log->logInfo("Convention Used");
        log->logInfo("ICC  - Invalid Coded Character");
        log->logInfo("NPC  - Non - Presentable ( Printable ) Character");
        log->logInfo("NIPP - No Increment for Print Position of Character");
        log->logInfo("List of Code Points: ");
        log->logInfo("GCGID    EBCDIC ASCII Character ICC NPC NIPP");
        log->logInfo("-----    ------ ----- --------- --- --- ----");
    }
    zorCodePage* page = codePage();
    // The reads in this loop have no length checks of their own; they depend on count covering
    // whole groups only.
    for (long i = 0; i < count; ++i) {
        char gcgid[9];
        readFieldName(f, gcgid);
        unsigned char flags = f->getByte();
        int codePoint = f->getByte();
        if (pointBytes == 2)
            codePoint = codePoint * 256 + f->getByte();
        // The count byte is read before the skip takes place, so the skip starts right behind it
        // and ends at the next group.
        if (variable)
            f->skipBytes(4 * f->getByte());
        if (log != nullptr) {
            // Only the low byte is translated for the trace, also for double-byte code points. The
            // copy is needed because XlateData changes its buffer in place.
            char last = (char)(codePoint & 0xFF);
            char translated[2] = {last, '\0'};
            zorUtils::XlateData(translated, 1);
            log->logInfo(pointBytes == 1 ? "%s 0x%02x   0x%02x  %1s         %d   %d   %d"
                                         : "%s 0x%04x   0x%02x  %1s         %d   %d   %d",
                         gcgid, codePoint, (unsigned char)zorUtils::toAsciiChar(last), translated, flags & 0x80,
                         flags & 0x40, flags & 0x20);
        }
        page->setCharName(codePoint, gcgid);
        // The space character's name is found by comparing code points, so the control field must
        // have set the space code point before this group is read.
        if (codePoint == page->getSpaceCharCodePoint())
            page->setSpaceCharName(gcgid);
    }
}

// The name serves the trace alone; it is not compared with the one in the begin field, so a
// mismatch has no effect here.
void zorCodePageParser::endCodePage()
{
    char name[9];
    readFieldName(currentField, name);
    if (traceFields)
        logStructuredField("ECP", "End Code Page", name);
}
