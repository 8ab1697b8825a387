/*
 * Reads an AFP form definition field by field and turns each medium map in it into a zorMediumMap
 * in the global resource pool. Three entries (by name, from a stream, or from a Begin Form Map
 * already read) lead to parseFormMap, which runs one nested loop for the document environment
 * group and one per medium map; the same readUntil drives them. The field methods share their
 * state through members: with no current medium map their values go to the parser itself,
 * otherwise to that map. The group must therefore come before the maps that are to start from its
 * descriptor and overlays. The first map finished also becomes the active one of the AFP or
 * mixed-mode parser.
 */
#include "zorFormDefParser.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMMDDataParser.h"
#include "zorMediumMap.h"
#include "zorModcaParser.h"
#include "zorPageOffset.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorTripletParser.h"

namespace
{
// MO:DCA structured field identifiers without their leading class byte: Begin Form Map is
// X'D3A8CD' in the data and 0xA8CD here, as getSFTypeID gives it.
constexpr unsigned int kBFM = 0xA8CD;
constexpr unsigned int kEFM = 0xA9CD;
constexpr unsigned int kBDG = 0xA8C4;
constexpr unsigned int kEDG = 0xA9C4;
constexpr unsigned int kMDD = 0xA688;
constexpr unsigned int kMSU = 0xABEA;
constexpr unsigned int kPGP1 = 0xACAF;
constexpr unsigned int kPGP2 = 0xB1AF;
constexpr unsigned int kMMO = 0xB1DF;
constexpr unsigned int kBMM = 0xA8CC;
constexpr unsigned int kEMM = 0xA9CC;
constexpr unsigned int kMCC = 0xA288;
constexpr unsigned int kMMC = 0xA788;
constexpr unsigned int kPMC = 0xA7AF;
constexpr unsigned int kMPO = 0xABD8;
constexpr unsigned int kMMT = 0xAB88;
constexpr unsigned int kMFC = 0xA088;
constexpr unsigned int kBFG = 0xA8C5;
constexpr unsigned int kEFG = 0xA9C5;
constexpr unsigned int kFGD = 0xA6C5;

// Triplet masks: X'01', X'62', X'65' (Begin Form Map); X'01', X'65' (group);
// X'68' (Medium Descriptor); X'01', X'45', X'65' (Begin Medium Map); X'4B',
// X'6C' (Page Modification Control); X'02', X'24' and X'01', X'46', X'47'
// (Map Page Overlay groups).
constexpr long kBFMTriplets = 0x181;
// Each triplet has its own bits here, unrelated to its id. This mask is X'01' (0x1) with X'65'
// (0x100), so the 0x80 that the Begin Form Map mask has beyond it is X'62'.
constexpr long kBDGTriplets = 0x101;
constexpr long kMDDTriplets = 0x600000;
constexpr long kBMMTriplets = 0x2000101;
constexpr long kPMCTriplets = 0x1000020;
constexpr long kMPOMandatory = 0x1002;
constexpr long kMPOOptional = 0xC01;

// The medium overlays one medium modification holds.
constexpr int kMaxMediumOverlays = 8;

// Null when none of the asked log bits is on, so callers test the result before they format
// anything.
zorLogStream* logAt(uint32_t bits)
{
    return zorGlobalDSPool::logWith(bits);
}

void console(const char* text)
{
    if (!zorGlobalDSPool::isQuietMode())
        std::fputs(text, pSTDERR);
}

// Tests that n bytes are left before they are read. The field methods ask this ahead of each
// group, so a field that ends early keeps its earlier values.
bool has(zorStructuredField* f, long n)
{
    return zorAFPParser::bytesLeft(f) >= n;
}

// A big-endian value of n bytes, or the default when the field ends first.
unsigned int readOr(zorStructuredField* f, int n, unsigned int value)
{
    // All or nothing: with one byte left and n = 2 the default is returned and that byte stays
    // unread.
    if (!has(f, n))
        return value;
    unsigned int v = 0;
    // The first byte ends up highest: X'2D' then X'00' gives 0x2D00.
    for (int i = 0; i < n; ++i)
        v = (v << 8) | f->getByte();
    return v;
}

// Words the log entry for one medium extent. Nothing is corrected here: an extent called invalid
// is stored by the caller as it was read.
void logExtent(zorLogStream* log, char axis, unsigned short extent, short units)
{
    // The units count ten inches or ten centimeters, so a tenth of them is one inch or centimeter
    // and the limit is 22 of those: 14400 units give 1440 * 22 = 31680.
    const long limit = static_cast<long>(units) / 10 * 22;
    if (extent == 0)
        log->logInfo("Medium extent for %c axis: %d (%c-axis extent not specified)", axis, extent, axis);
    else if (extent == 0xFFFF)
        log->logInfo("Medium extent for %c axis: %d (Presentation process default)", axis, extent);
    else if (extent <= limit)
        log->logInfo("Medium extent for %c axis: %d", axis, extent);
    else
        log->logInfo("Medium extent for %c axis: %d (Invalid value, should be within 1 to %ld)", axis, extent, limit);
}
} // namespace

// A unit base of 255 is neither ten inches (0) nor ten centimeters (1), so it tells that no Medium
// Descriptor has set one yet.
zorFormDefParser::zorFormDefParser()
    : currentModification(nullptr), currentMediumMap(nullptr), firstMediumMap(true), pagePositionX(0),
      pagePositionY(0), offsetX(NOT_SET), offsetY(NOT_SET), xmBase(255), ymBase(255), xmUnits(0), ymUnits(0),
      xmSize(0), ymSize(0), mddFlags(0)
{
}

// Both pointers are null after a complete read, since a finished map goes to the resource pool and
// a finished modification to its map. What is deleted here was left by a read that broke off
// midway.
zorFormDefParser::~zorFormDefParser()
{
    delete currentModification;
    delete currentMediumMap;
}

// Prepares a search by name. Names and resource of the form definition read before are cleared, as
// one parser can read several in turn; without settings there is no file extension.
void zorFormDefParser::initialize()
{
    setObjectType(OBJ_FORM_DEFINITION);
    resource = nullptr;
    setResName(nullptr);
    setResPhysicalName(nullptr);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    setResExtension(ini != nullptr ? ini->getFormDefExtension() : nullptr);
    setUpPathList(1, "FormDef", "FormDef", "Warning! No FormDef path valid, using resource path %s\r\n");
}

// Finds the form definition by name and parses it inside parseFrame. A null result means failure,
// and the maps pooled up to then are then cut loose from their parent.
zorRes* zorFormDefParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    mapsRead.clear();
    zorRes* result = parseFrame(name, where, physical, [this, name] {
        // The form definition has to be in resource before the fields are read, because mediumMap
        // takes the parent of each map from there.
        zorFORMDEF* formDef = new zorFORMDEF();
        formDef->setName(name);
        resource = formDef;
        nameNewResource(formDef);
        currentField = getSFIBlock();
        if (currentField->getSFTypeID() == kBFM)
            parseFormMap(nullptr);
        else
            unknownSFIId(static_cast<int>(currentField->getSFTypeID()));
        // Also reached when the first field was no Begin Form Map: that is reported as an unknown
        // field, and the form definition stays without medium maps.
        return true;
    });
    if (result == nullptr)
        forgetParent();
    return result;
}

// Both parse methods that return a resource call this on failure. Without it the pooled maps would
// keep a pointer to a deleted form definition.
void zorFormDefParser::forgetParent()
{
    // The medium maps of a form definition that failed stay pooled; the
    // form definition itself is gone.
    for (zorMediumMap* map : mapsRead)
        map->setParent(nullptr);
    mapsRead.clear();
}

// Parses from a stream the caller supplies. No search takes place, so initialize is not called,
// and the new form definition is passed to the frame at once instead of being made in the
// callback.
zorRes* zorFormDefParser::parse(zorStream* input, ResLocation where, const char* physical)
{
    setObjectType(OBJ_FORM_DEFINITION);
    resource = nullptr;
    mapsRead.clear();
    zorRes* result = parseStreamFrame(input, where, physical, new zorFORMDEF(), [this] {
        currentField = getSFIBlock();
        if (currentField->getSFTypeID() == kBFM)
            parseFormMap(nullptr);
        else
            unknownSFIId(static_cast<int>(currentField->getSFTypeID()));
    });
    if (result == nullptr)
        forgetParent();
    return result;
}

// For a caller that has met the Begin Form Map in its own input and already read that field. There
// is no form definition object here, so resource is null and the maps get no parent; they are
// reached through the pool.
void zorFormDefParser::parse(zorStructuredField* bfm, zorIOStream* input)
{
    if (bfm == nullptr || input == nullptr)
        return;
    resource = nullptr;
    currentField = bfm;
    parseFormMap(input);
}

// Reads fields and passes each identifier to read, up to and including the field endId. The end
// field is passed on as well, so that it gets logged. Loops nest: a callback may run a further
// readUntil that consumes a whole group.
template <class Read> void zorFormDefParser::readUntil(zorIOStream* input, unsigned int endId, Read read)
{
    for (;;) {
        currentField = getSFIBlock(input);
        // Kept in a local because a nested loop moves currentField on. After a document
        // environment group currentField is its end field, while id here is still the Begin field
        // that opened it.
        const unsigned int id = currentField->getSFTypeID();
        try {
            read(id);
        } catch (zorException* e) {
            // A field shorter than its contents claim costs only itself: the exception is dropped
            // and the loop goes on with the next field. Any other exception ends the whole parse.
            // The test of endId comes after the catch, so a damaged end field still closes its
            // loop.
            if (!isFieldCutShort(e))
                throw;
            delete e;
        }
        if (id == endId)
            return;
    }
}

// ------------------------------------------------------------ loops

void zorFormDefParser::parseFormMap(zorIOStream* input)
{
    if (devTrace(1))
        std::fputs("[FormDefParser]: (Begin): parse", pSTDERR);
    // Values of an earlier form definition must not reach this one: its page position, descriptor
    // and group overlays would otherwise be given to the new medium maps. A map or modification
    // left over from a broken read is freed here too.
    pagePositionX = pagePositionY = 0;
    xmBase = ymBase = 255;
    xmUnits = ymUnits = 0;
    xmSize = ymSize = 0;
    mddFlags = 0;
    delete currentMediumMap;
    currentMediumMap = nullptr;
    delete currentModification;
    currentModification = nullptr;
    firstMediumMap = true;
    groupOverlays.clear();
    readFieldOrSkip([this] { beginOrEndField("BFM", "Begin Form Map", kBFMTriplets); });
    readUntil(input, kEFM, [this, input](unsigned int id) {
        switch (id) {
        case kBDG: documentEnvironmentGroup(input); break;
        case kBMM: mediumMap(input); break;
        case kEFM: beginOrEndField("EFM", "End Form Map", 0); break;
        default: unknownSFIId(static_cast<int>(id)); break;
        }
    });
    if (devTrace(1))
        std::fputs("[FormDefParser]: (End): parse", pSTDERR);
}

// Reads the defaults that apply to the whole form definition. No medium map is open at this time,
// so the field methods called here store into the parser's members and groupOverlays, from which
// mediumMap later fills each map.
void zorFormDefParser::documentEnvironmentGroup(zorIOStream* input)
{
    readFieldOrSkip([this] { beginOrEndField("BDG", "Begin Document Environment Group", kBDGTriplets); });
    readUntil(input, kEDG, [this](unsigned int id) {
        switch (id) {
        case kMDD: mediumDescriptor(); break;
        case kMSU: mapSuppression(); break;
        case kPGP1: pagePositionFormat1(); break;
        case kPGP2: pagePositionFormat2(); break;
        case kMMO: mapMediumOverlay(); break;
        case kEDG: beginOrEndField("EDG", "End Document Environment Group", 0); return;
        default: unknownSFIId(static_cast<int>(id)); return;
        }
        // The other fields are done at this point; only a page position has to be passed on. It
        // also stays in pagePositionX and pagePositionY for the medium maps.
        if (id != kPGP1 && id != kPGP2)
            return;
        // The page offset of the form definition; while the AFP parser has
        // its form definition parsed it goes to the shared offset table.
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorModcaParser* modca =
            pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER) ? pool->getModcaParser() : nullptr;
        if (modca != nullptr && modca->isFormDefParsed())
            pool->getPageOffset()->setPageOffset(pagePositionX, pagePositionY);
        else
            setPageOffset(pagePositionX, pagePositionY);
    });
}

// Reads one medium map from its Begin to its End field. The new map is first filled with the
// values known so far, so a map without a Medium Descriptor of its own keeps that of the group,
// and one in the map then overwrites only the map's copy.
void zorFormDefParser::mediumMap(zorIOStream* input)
{
    delete currentMediumMap;
    currentMediumMap = new zorMediumMap();
    currentMediumMap->setPageOffsetPosition(pagePositionX, pagePositionY);
    currentMediumMap->setXmBase(xmBase);
    currentMediumMap->setYmBase(ymBase);
    currentMediumMap->setXmUnits(xmUnits);
    currentMediumMap->setYmUnits(ymUnits);
    currentMediumMap->setXmSize(xmSize);
    currentMediumMap->setYmSize(ymSize);
    currentMediumMap->setMDDFlags(mddFlags);
    // The cast gives null when resource is null, as it is for a form definition met within the
    // caller's input; the map then has no parent.
    if (zorFORMDEF* formDef = dynamic_cast<zorFORMDEF*>(resource))
        currentMediumMap->setParent(formDef);
    // Each map gets its own entries for the group's overlays, so its modifications can name them
    // by local id. Overlays mapped inside the map are added to these.
    for (const auto& overlay : groupOverlays)
        currentMediumMap->addMappedOverlay(overlay.first, overlay.second.c_str());
    readFieldOrSkip([this] {
        char name[9];
        readFieldName(currentField, name);
        // A blank name leaves the map's name unset instead of setting an empty one.
        if (name[0] != '\0')
            currentMediumMap->setName(name);
        currentMediumMap->setPhysicalName(getResPhysicalName());
        if (logAt(ZOR_LOG_SF) != nullptr)
            logStructuredField("BMM", "Begin Medium Map", name);
        if (bytesLeft(currentField) > 0)
            decodeFieldTriplets(0, kBMMTriplets);
    });
    readUntil(input, kEMM, [this](unsigned int id) {
        switch (id) {
        case kMDD: mediumDescriptor(); break;
        case kPGP1:
        case kPGP2:
            if (id == kPGP1)
                pagePositionFormat1();
            else
                pagePositionFormat2();
            // Both formats leave their result in the members, so it has to be copied to the open
            // map. For format 2 that is the position of the last repeating group; the groups
            // themselves are added to the map one by one while reading.
            currentMediumMap->setPageOffsetPosition(pagePositionX, pagePositionY);
            break;
        case kMMO: mapMediumOverlay(); break;
        case kMCC: mediumCopyCount(); break;
        case kMMC: mediumModificationControl(); break;
        case kPMC: pageModificationControl(); break;
        case kMPO: mapPageOverlay(); break;
        case kMMT:
            if (zorLogStream* log = logAt(ZOR_LOG_SF))
                log->logInfo("Map Media Type - not processed");
            break;
        case kMFC:
            if (zorLogStream* log = logAt(ZOR_LOG_SF))
                log->logInfo("Medium Finishing Control - not processed");
            break;
        case kBFG: obsoleteField("BFG", "Begin Form Environment Group"); break;
        case kEFG: obsoleteField("EFG", "End Form Environment Group"); break;
        case kFGD: obsoleteField("FGD", "Form Environment Group Descriptor"); break;
        case kEMM: beginOrEndField("EMM", "End Medium Map", 0); break;
        default: unknownSFIId(static_cast<int>(id)); break;
        }
    });
    // Reached only once the End Medium Map was read. An exception that leaves the loop keeps the
    // unfinished map out of the pool; it stays in currentMediumMap until the next read or the
    // destructor deletes it.
    finishMediumMap();
}

// Hands the current map to the global resources and, for the first map of the form definition,
// makes it the active one.
void zorFormDefParser::finishMediumMap()
{
    zorMediumMap* map = currentMediumMap;
    // Cleared before the map is pooled, so that neither the destructor nor the next Begin Medium
    // Map deletes a map that is no longer the parser's.
    currentMediumMap = nullptr;
    map->setFound(true);
    // Inline means that the map came in with the spool data itself; without an input stream it
    // counts as not inline.
    map->setInline(pmIOStream != nullptr && pmIOStream->isSpoolStream());
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    pool->getGlobalRes()->add(map);
    // Remembered without ownership, so that forgetParent can find the map should the parse fail
    // later.
    mapsRead.push_back(map);
    if (!firstMediumMap)
        return;
    firstMediumMap = false;
    // The AFP parser goes first: the mixed-mode parser gets the map only when no AFP parser
    // exists. With neither of them the map is just pooled.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER)) {
        zorModcaParser* modca = pool->getModcaParser();
        modca->setActiveMediumMap(map);
        modca->setActiveMedMapName(map->getName());
        // The kernel's form definition of the run: the parser starts its
        // input with this map.
        if (modca->isFormDefParsed())
            modca->setRunMediumMap(map);
    } else if (pool->isInstanceCreated(zorGlobalDSPool::DS_MMDDOCUMENTPARSER)) {
        pool->getMMDDocumentParser()->setActiveMediumMap(map);
    }
    map->formMMCOverlayList();
}

// ------------------------------------------------------------ fields

void zorFormDefParser::obsoleteField(const char* shortName, const char* longName)
{
    char name[9] = {0};
    // The group descriptor has no name, unlike the Begin and End fields, so its bytes are left for
    // the dump below.
    if (std::strcmp(shortName, "FGD") != 0)
        readFieldName(currentField, name);
    char detail[64];
    std::snprintf(detail, sizeof detail, "%s (Obsolete Field)", name);
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField(shortName, longName, detail);
    if (std::strcmp(shortName, "FGD") != 0)
        return;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        std::string text = "Constant Data: ";
        char cell[8];
        while (bytesLeft(currentField) > 0) {
            std::snprintf(cell, sizeof cell, "0x%02X ", currentField->getByte());
            text += cell;
        }
        log->logInfo("%s", text.c_str());
    }
}

// Reads units and extents of the medium, for the open map or, within the document environment
// group, for the parser's members. It starts from the values in force and replaces those the field
// still holds, so a short descriptor leaves the rest as inherited.
void zorFormDefParser::mediumDescriptor()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MDD", "Medium Descriptor", "");
    zorStructuredField* f = currentField;
    zorMediumMap* map = currentMediumMap;
    unsigned char xBase = map != nullptr ? map->getXmBase() : xmBase;
    unsigned char yBase = map != nullptr ? map->getYmBase() : ymBase;
    short xUnits = map != nullptr ? map->getXmUnits() : xmUnits;
    short yUnits = map != nullptr ? map->getYmUnits() : ymUnits;
    unsigned short xSize = map != nullptr ? map->getXmSize() : xmSize;
    unsigned short ySize = map != nullptr ? map->getYmSize() : ymSize;
    unsigned char flags = map != nullptr ? map->getMDDFlags() : mddFlags;
    xBase = static_cast<unsigned char>(readOr(f, 1, xBase));
    yBase = static_cast<unsigned char>(readOr(f, 1, yBase));
    xUnits = static_cast<short>(readOr(f, 2, static_cast<unsigned short>(xUnits)));
    yUnits = static_cast<short>(readOr(f, 2, static_cast<unsigned short>(yUnits)));
    // The extent takes three bytes, of which the first is read over and the last two are kept:
    // X'00 2F D0' gives 12240. Testing for all three at once keeps the old extent when the field
    // ends inside them.
    if (has(f, 3)) {
        f->getByte();
        xSize = f->getShort();
    }
    if (has(f, 3)) {
        f->getByte();
        ySize = f->getShort();
    }
    flags = static_cast<unsigned char>(readOr(f, 1, flags));
    if (map != nullptr) {
        map->setXmBase(xBase);
        map->setYmBase(yBase);
        map->setXmUnits(xUnits);
        map->setYmUnits(yUnits);
        map->setXmSize(xSize);
        map->setYmSize(ySize);
        map->setMDDFlags(flags);
    } else {
        xmBase = xBase;
        ymBase = yBase;
        xmUnits = xUnits;
        ymUnits = yUnits;
        xmSize = xSize;
        ymSize = ySize;
        mddFlags = flags;
    }
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        log->logInfo("Medium unit base for X axis: %s", xBase == 0 ? "Ten inches" : "Ten centimeters");
        log->logInfo("Medium unit base for Y axis: %s", yBase == 0 ? "Ten inches" : "Ten centimeters");
        log->logInfo("Medium Units per unit base for X axis: %d", xUnits);
        log->logInfo("Medium Units per unit base for Y axis: %d", yUnits);
        logExtent(log, 'X', xSize, xUnits);
        logExtent(log, 'Y', ySize, yUnits);
    }
    if (bytesLeft(f) > 0)
        decodeFieldTriplets(0, kMDDTriplets);
}

void zorFormDefParser::pagePositionFormat1()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("PGP", "Page Position", "");
    zorStructuredField* f = currentField;
    // A coordinate is three bytes, of which the low two are taken as a signed number: X'FF FF 38'
    // gives -200. A missing coordinate keeps its former value.
    if (has(f, 3)) {
        f->getByte();
        pagePositionX = f->getSignedShort();
    }
    if (has(f, 3)) {
        f->getByte();
        pagePositionY = f->getSignedShort();
    }
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        log->logInfo("X offset of page presentation space origin: %d", pagePositionX);
        log->logInfo("Y offset of page presentation space origin: %d", pagePositionY);
        if (bytesLeft(f) > 0)
            log->logInfo("Warning! Illegal reserved bytes: %ld", bytesLeft(f));
    }
}

// Reads one repeating group per page position. The length byte counts itself: 1 + 3 + 3 + 2 + 1 =
// 10 bytes up to the sheet side, 11 with the flags, 12 with the page modification control id as
// well.
void zorFormDefParser::pagePositionFormat2()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("PGP", "Page Position", "");
    zorStructuredField* f = currentField;
    zorLogStream* values = logAt(ZOR_LOG_DETAIL);
    zorLogStream* details = logAt(ZOR_LOG_DETAIL2);
    if (!has(f, 1))
        return;
    const unsigned char constant = f->getByte();
    if (constant != 1 && values != nullptr)
        values->logInfo("Warning! Illegal reserved byte: 0x%02x", constant);
    while (bytesLeft(f) > 0) {
        const unsigned char length = f->getByte();
        // With a length outside 10 to 12 the start of the next group is unknown, so the rest of
        // the field is given up. Groups read before it stay in effect.
        if (length < 10 || length > 12) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "Warning! Invalid repeating group length page format 2 (RGLength): 0x%02x\n", length);
            if (details != nullptr)
                details->logInfo("%s", text);
            console(text);
            return;
        }
        int x = 0, y = 0;
        if (has(f, 3)) {
            f->getByte();
            x = f->getSignedShort();
        }
        if (has(f, 3)) {
            f->getByte();
            y = f->getSignedShort();
        }
        // The angle counts 128 to the degree: 0x2D00 is 11520, and 11520 / 128 = 90. Other angles
        // than the four quarter turns are reported and taken as 0 degrees.
        const unsigned int rotation = readOr(f, 2, 0);
        int degrees = 0;
        switch (rotation) {
        case 0x0000: degrees = 0; break;
        case 0x2D00: degrees = 90; break;
        case 0x5A00: degrees = 180; break;
        case 0x8700: degrees = 270; break;
        default:
            if (details != nullptr)
                details->logInfo("Warning! Illegal Value for The page Orientation: 0x%x", rotation);
            break;
        }
        const unsigned char side = static_cast<unsigned char>(readOr(f, 1, 0));
        const unsigned char flags = length > 10 ? static_cast<unsigned char>(readOr(f, 1, 0)) : 0;
        // 255 stands for no page modification control, when the group is too short to name one.
        const unsigned char pmcId = length == 12 ? static_cast<unsigned char>(readOr(f, 1, 255)) : 255;
        if (details != nullptr) {
            details->logInfo("Length of repeating group (RGLength): 0x%02x", length);
            details->logInfo("X[m] coordinate of page presentation space origin: 0x%x", x);
            details->logInfo("Y[m] coordinate of page presentation space origin: 0x%x", y);
            details->logInfo("Page Orientation %d degrees", degrees);
            details->logInfo("Sheet side and partition ID: 0x%x", side);
            details->logInfo("N up Partition Flags: 0x%x", flags);
            details->logInfo("Page Modification Control ID: 0x%x", pmcId);
        }
        // Each group overwrites the members, so the last one gives the single position used
        // outside the list. The list itself exists only in a medium map.
        pagePositionX = x;
        pagePositionY = y;
        if (currentMediumMap != nullptr) {
            zorPagePosition* position = new zorPagePosition(x, y);
            position->setPageOrientation(degrees);
            position->setSheetSide(side);
            position->setPageFlags(flags);
            position->setPageModificationControlId(pmcId);
            currentMediumMap->addPagePosition(position);
        }
    }
}

void zorFormDefParser::mapMediumOverlay()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MMO", "Map Medium Overlay", "");
    zorStructuredField* f = currentField;
    zorLogStream* values = logAt(ZOR_LOG_DETAIL);
    zorLogStream* details = logAt(ZOR_LOG_DETAIL2);
    // The length is given once for all groups of the field. A group is at least 12 bytes (id,
    // flags, two reserved, eight of name), and the loop reads that many each time, so a smaller
    // length is raised to 12.
    unsigned int groupLength = readOr(f, 1, 12);
    for (int i = 0; i < 3 && has(f, 1); ++i)
        if (f->getByte() != 0 && values != nullptr)
            values->logInfo("Warning! Illegal reserved Bytes (at 0x%lx )", f->getOffsetInFile());
    if (groupLength < 12)
        groupLength = 12;
    while (has(f, 12)) {
        const unsigned char id = f->getByte();
        // Local ids run from 1 to 127. Others are only reported; the overlay is mapped under the
        // id as read.
        if (id == 0 || id >= 128) {
            char text[128];
            std::snprintf(text, sizeof text, "Warning! Overlay local id is out of range (at 0x%lx )\n",
                          f->getOffsetInFile());
            console(text);
            if (values != nullptr)
                values->logInfo("Warning! Overlay local id is out of range (at 0x%x )",
                                static_cast<unsigned int>(f->getOffsetInFile()));
        }
        f->getByte(); // flags
        const unsigned int reserved = f->getShort();
        if (reserved != 0 && details != nullptr)
            details->logInfo("Warning! Illegal reserved Bytes");
        char name[9];
        readFieldName(f, name);
        if (details != nullptr)
            details->logInfo("Med Oly ID 0x%x mapped to external medium overlay %s", id, name);
        // Inside a medium map the overlay belongs to that map alone; in the document environment
        // group it is kept for the maps that follow.
        if (currentMediumMap != nullptr)
            currentMediumMap->addMappedOverlay(id, name);
        else
            groupOverlays.emplace_back(id, name);
        // Bytes of a longer group are read over.
        if (groupLength > 12 && has(f, groupLength - 12))
            f->skipBytes(static_cast<int>(groupLength - 12));
    }
}

void zorFormDefParser::mapSuppression()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MSU", "Map Suppression", "");
    zorStructuredField* f = currentField;
    zorLogStream* values = logAt(ZOR_LOG_DETAIL);
    zorLogStream* details = logAt(ZOR_LOG_DETAIL2);
    // A group is ten bytes: eight of name, one reserved, the local id. The mapping is written to
    // the log and not stored.
    while (has(f, 10)) {
        char name[9];
        readFieldName(f, name);
        if (f->getByte() != 0 && details != nullptr)
            details->logInfo("Warning! Illegal reserved Bytes");
        const unsigned char id = f->getByte();
        if (id == 0 || id >= 128) {
            char text[128];
            std::snprintf(text, sizeof text, "Warning! Map Suppression local id out of range (at 0x%lx )\n",
                          f->getOffsetInFile());
            console(text);
            if (values != nullptr)
                values->logInfo("Warning! Map Suppression local id out of range (at 0x%x )",
                                static_cast<unsigned int>(f->getOffsetInFile()));
        }
        if (details != nullptr)
            details->logInfo("Suppression Name: %s mapped to ID: %4x", name, id);
    }
}

// Each six-byte group ties a range of copies to a Medium Modification Control by id. The id is not
// looked up here, so the order of the two fields in the map does not matter to this method.
void zorFormDefParser::mediumCopyCount()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MCC", "Medium Copy Count", "");
    zorStructuredField* f = currentField;
    while (has(f, 6)) {
        const unsigned short start = f->getShort();
        const unsigned short stop = f->getShort();
        f->getByte();
        const unsigned char id = f->getByte();
        if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
            log->logInfo("Apply MMC ID: 0x%x to pages (0x%x to 0x%x )", id, start, stop);
        if (currentMediumMap != nullptr)
            currentMediumMap->addCopySubgroup(start, stop, id);
    }
}

// Reads a list of keyword and parameter pairs into one modification object, which the open medium
// map then takes over. X'F2 05 F4 02', for example, adds overlay 5 and sets duplex. Most keywords
// are logged only.
void zorFormDefParser::mediumModificationControl()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MMC", "Medium Modification Control", "");
    zorStructuredField* f = currentField;
    zorLogStream* values = logAt(ZOR_LOG_DETAIL);
    zorLogStream* details = logAt(ZOR_LOG_DETAIL2);
    const unsigned char id = static_cast<unsigned char>(readOr(f, 1, 0));
    if (values != nullptr)
        values->logInfo("ID of this Medium Modification Control : 0x%x", id);
    if (has(f, 1) && f->getByte() != 0xFF) {
        if (values != nullptr)
            values->logInfo("Warning! Reserved Byte should be 0xFF");
        console("Warning! Reserved Byte should be 0xFF\n");
    }
    // The member holds the object while the pairs are read. Should an exception leave the loop, it
    // is freed here at the next control or by the destructor.
    delete currentModification;
    currentModification = new zorMediumModifications(id);
    zorMediumModifications* mm = currentModification;
    while (has(f, 2)) {
        const unsigned char keyword = f->getByte();
        const unsigned char p = f->getByte();
        // The text serves as the format and p as its argument, so a text passed here needs exactly
        // one conversion for an integer. The texts without the parameter, such as that of 0xB5, go
        // to the log directly.
        auto detail = [details, p](const char* text) {
            if (details != nullptr)
                details->logInfo(text, p);
        };
        switch (keyword) {
        case 0x0E: detail("Keyword:0x0E, Horizontal print Adjustment: 0x%x"); break;
        case 0x90: detail("Keyword:0x90, Media Destination Selctor(High-Order): 0x%x"); break;
        case 0x91: detail("Keyword:0x91, Media Destination Selctor(Low-Order): 0x%x"); break;
        case 0xA0: detail("Keyword:0xA0, Fixed Medium Information: 0x%x"); break;
        case 0xA1: detail("Keyword:0xA1, Fixed Perforation Cut: 0x%x"); break;
        case 0xA2: detail("Keyword:0xA2, Fixed Separation Cut: 0x%x"); break;
        case 0xB4: detail("Keyword:0xB4, Presentation Sub System setup ID(MSB): 0x%x"); break;
        case 0xB5:
            if (details != nullptr)
                details->logInfo("Keyword:0xB5, Presentation Sub System setup ID(LSB)");
            break;
        case 0xD1: detail("Keyword:0xD1, Offset Edge Mark Change: 0x%x"); break;
        case 0xE0: detail("Keyword:0xE0, Media Source Selection: 0x%x"); break;
        case 0xE1: detail("Keyword:0xE1, Media Source Selector: 0x%x"); break;
        case 0xE8: detail("Keyword:0xE8, Media Type Local Id(High-Order): 0x%x"); break;
        case 0xE9: detail("Keyword:0xE9, Media Type Local Id(Low-Order): 0x%x"); break;
        case 0xF1: detail("Keyword:0xF1, Forms Flash: 0x%x"); break;
        case 0xF2:
            detail("Keyword:0xF2, Medium Overlay Local ID: 0x%x");
            // The count is tested first, so a ninth overlay is not added: it is reported, and the
            // eight before it stay.
            if (mm->getOverlayCount() >= kMaxMediumOverlays || mm->addOverlayID(p) < 0) {
                console("Medium Overlay exceeds the maximum limit \n");
                if (details != nullptr)
                    details->logInfo("Medium Overlay exceeds the maximum limit ");
            }
            break;
        case 0xF3:
            detail("Keyword:0xF3, Text Suppression Local ID: 0x%x");
            // Unlike the overlay ids above, a suppression id outside 1 to 127 is not stored.
            if (p >= 1 && p <= 127)
                mm->addTextSuppressionID(p);
            else
                detail("Warning! Invalid Range Text suppression local id: 0x%x");
            break;
        case 0xF4:
            mm->setDuplexControl(p);
            if (p == 1)
                detail("Keyword:0xF4, Duplex Control ID: 0x%x  ( Simplex )");
            else if (p == 2)
                detail("Keyword:0xF4, Duplex Control: 0x%x  ( Duplex )");
            else if (p == 3)
                detail("Keyword:0xF4, Duplex Control: 0x%x  ( Tumble Duplex)");
            else
                detail("Warning! Illegal duplex control value: 0x%x");
            break;
        case 0xF8: detail("Keyword:0xF8, Print Quality Control: 0x%x"); break;
        case 0xF9:
            mm->setConstantFormsControl(p);
            if (p == 0)
                detail("Keyword:(0xF9, Constant Forms Control): 0x%x ( Present both Variable and Medium Overlay "
                       "data )");
            else if (p == 1)
                detail("Keyword:(0x0xF9, Constant Forms Control): 0x%x ( Present Only Medium Overlay data )");
            else
                detail("Warning! Unexpected Constant Forms Control: 0x%x");
            break;
        case 0xFC:
            mm->setNUpFormatControl(p);
            detail("Keyword:0xFC, N UP Format Control: 0x%x");
            break;
        default: {
            // An unknown keyword is skipped with its parameter: taking the
            // parameter for the next keyword would misread every pair after.
            char text[64];
            std::snprintf(text, sizeof text, "Warning! Unexpected Keyword 0x%x \n", keyword);
            console(text);
            if (details != nullptr)
                details->logInfo("Warning! Unexpected Keyword 0x%x ", keyword);
            break;
        }
        }
    }
    // The member gives up the object before the map takes it; otherwise the next control or the
    // destructor would delete it a second time.
    currentModification = nullptr;
    if (currentMediumMap != nullptr)
        currentMediumMap->addMediumModification(mm);
    else
        delete mm;
}

// Creates the control in the open map and attaches the resource includes that its triplets name.
// The id is what a format 2 page position refers to.
void zorFormDefParser::pageModificationControl()
{
    zorStructuredField* f = currentField;
    const unsigned char id = static_cast<unsigned char>(readOr(f, 1, 0));
    zorPageModificationControl* control = nullptr;
    if (currentMediumMap != nullptr) {
        control = new zorPageModificationControl();
        control->setId(id);
        // Added before the triplets are decoded, so the map owns the control even if decoding
        // throws, and a field without triplets still leaves its control in the map.
        currentMediumMap->addPageModificationControl(control);
    }
    if (zorLogStream* log = logAt(ZOR_LOG_SF))
        log->logInfo("Page Modification Control Id: 0x%02X", id);
    readOr(f, 1, 0); // reserved
    if (bytesLeft(f) <= 0)
        return;
    decodeFieldTriplets(0, kPMCTriplets);
    zorTripletParser* decoder = tripletDecoder();
    zorLinkedList<_zorResourceObjectInclude>* includes = decoder->getResObjectIncludeList();
    // Takes the list away from the shared decoder, so that the includes of this field do not mix
    // with those of the next one and the list has a single owner.
    decoder->setResObjectIncludeList(nullptr);
    if (control != nullptr)
        control->setResObjectIncludeList(includes);
    else
        delete includes;
}

void zorFormDefParser::mapPageOverlay()
{
    if (logAt(ZOR_LOG_SF) != nullptr)
        logStructuredField("MPO", "Map Page Overlay", "");
    zorStructuredField* f = currentField;
    zorTripletParser* decoder = tripletDecoder();
    while (has(f, 2)) {
        const unsigned short length = f->getShort();
        // The length counts its own two bytes, so 2 or less means a group without triplets, and
        // reading stops. A length of 18 leaves 16 bytes of triplets for the decoder.
        if (length <= 2)
            break;
        decoder->repeatedTriplets(kMPOMandatory, kMPOOptional, static_cast<int>(length) - 2, f);
        // The decoder keeps what it found between calls. Clearing type, local id and name stops a
        // group that lacks one of them from showing that of the group before.
        decoder->setResourceType(0);
        decoder->setResourceLocalId(0);
        decoder->setFullyQualifiedName(nullptr);
    }
}
