/*
 * Reads a page definition field by field and builds a ResPageDefinition of data maps and
 * conditional processing controls. The public parse calls choose the source; parsePageDefinition
 * then loops to the end of the page map and hands each data map to parseDataMap, which loops to
 * the end of that map. Both put the field at hand in currentField, and the process methods read it
 * front to back, so a read left out shifts every value after it. Unfinished objects stay in
 * pageDefinition and dataMap until they are passed on or, after an exception, deleted.
 */
#include "zorPageDefParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "Error.h"
#include "PageDefinitionFields.h"
#include "ResPageDefinition.h"
#include "zorAFPAEGParser.h"
#include "zorAFPTripletParser.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorResPageDef.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorUtils.h"

using zor::afp::CCPRepeatingGroup;

namespace
{
// These are the last two bytes of the three-byte AFP field identifiers, without the leading 0xD3:
// BPM is D3A8CB in the data and 0xA8CB here.
constexpr unsigned int kBPM = 0xA8CB;
constexpr unsigned int kEPM = 0xA9CB;
constexpr unsigned int kCCP = 0xA7CA;
constexpr unsigned int kBDM = 0xA8CA;
constexpr unsigned int kEDM = 0xA9CA;
constexpr unsigned int kDXD = 0xA6E3;
constexpr unsigned int kLND = 0xA6E7;
constexpr unsigned int kBAG = 0xA8C9;
constexpr unsigned int kBDX = 0xA8E3;
constexpr unsigned int kEDX = 0xA9E3;
constexpr unsigned int kLNC = 0xAAE7;
constexpr unsigned int kFDS = 0xAAEC;
constexpr unsigned int kFDX = 0xEEEC;

// The bytes of a conditional processing group before its comparison string.
constexpr unsigned short kGroupFixedLength = 20;

// The detail lines of the handlers.
zorLogStream* detailLog()
{
    return zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
}

// An ASCII copy of EBCDIC bytes.
std::string translated(const unsigned char* bytes, size_t n)
{
    // XlateData works in place, so it gets a copy and the caller keeps the original bytes. The
    // added zero byte is not counted in n and does not reach the result.
    std::vector<char> text(bytes, bytes + n);
    text.push_back('\0');
    zorUtils::XlateData(text.data(), static_cast<int>(n));
    return std::string(text.data(), n);
}

// The names and meanings of the codes of a conditional processing group.
struct CodeName {
    int code;
    const char* name;
    const char* meaning;
};
const CodeName kTimings[] = {
    {0x00, "DEF", "Take default action"},
    {0x01, "AIBPCL", "Take action immediately before presenting current line"},
    {0x02, "ABPCSP", "Take action before presenting current sub page"},
    {0x81, "AIAPCL", "Take action immediately after presenting current line"},
    {0x82, "AAPCSP", "Take action after presenting current sub page"},
};
const CodeName kMediumMapActions[] = {
    {0, "IGN", "Ignore"},
    {1, "CCM", "Continue using current medium map with page eject"},
    {2, "IMM", "Invoke named Medium Map"},
    {3, "IFM", "Invoke first Medium Map"},
    {4, "INM", "Invoke next Medium Map"},
};
const CodeName kDataMapActions[] = {
    {0, "IGN", "Ignore"},
    {1, "CCD", "Continue using current Data Map with page eject"},
    {2, "IDM", "Invoke named Data Map"},
    {3, "IFD", "Invoke first Data Map"},
    {4, "IND", "Invoke next Data Map"},
};
const CodeName kComparisons[] = {
    {0, "AC", "Any Change"},
    {1, "EQ", "Equal to"},
    {2, "LT", "Less than"},
    {3, "LE", "Equal to or Less than"},
    {4, "GT", "Greater than"},
    {5, "GE", "Equal to or Greater than"},
    {6, "NE", "Not Equal"},
    {7, "NC", "Take the action without comparision"},
};

// Codes come unchecked from the field, so a value missing from the table, such as 0x83 as a
// timing, has to give a printable text and not a null pointer for %s.
template <size_t N> const char* nameOf(const CodeName (&table)[N], int code)
{
    for (const CodeName& c : table)
        if (c.code == code)
            return c.name;
    return "(null)";
}

// One repeating group as read, for the group table of the detail log.
struct GroupLine {
    // The defaults stand for what a group cut short did not supply: its codes print as 0 and its
    // empty names as (null).
    int timing = 0, mediumMapAction = 0, dataMapAction = 0, comparison = 0;
    std::string mediumMapName, dataMapName, original;
};

// The first row carries the title and the others 20 blanks, which is the 18 characters of each
// title plus the colon and space. A title of another length would break the alignment. A width of
// 0 means no padding.
template <size_t N> void logLegend(zorLogStream* log, const char* title, const CodeName (&table)[N], int width)
{
    for (size_t i = 0; i < N; ++i) {
        const char* end = i + 1 == N ? "\n" : "";
        if (i == 0)
            log->logInfo("%s: %-*s - %s%s", title, width, table[i].name, table[i].meaning, end);
        else
            log->logInfo("%20s%-*s - %s%s", "", width, table[i].name, table[i].meaning, end);
    }
}

void logGroupTable(zorLogStream* log, const std::vector<GroupLine>& groups)
{
    const std::string rule(121, '=');
    log->logInfo("Short form details");
    log->logInfo("==================");
    logLegend(log, "Timing of Action  ", kTimings, 6);
    logLegend(log, "Medium Map Action ", kMediumMapActions, 0);
    logLegend(log, "Data Map Action   ", kDataMapActions, 0);
    logLegend(log, "Comparison Type   ", kComparisons, 0);
    log->logInfo("%s", rule.c_str());
    log->logInfo("%-17s%c %-18s%c %-16s%c %-16s%c %-14s%c %-11s%c %-18s", "Timing of Action", '|',
                 "Medium Map Action", '|', "Medium Map Name", '|', "Data Map Action", '|', "Data Map Name", '|',
                 "Comparison", '|', "Comparison String");
    log->logInfo("%s", rule.c_str());
    for (const GroupLine& g : groups) {
        std::string hex;
        char cell[8];
        // The loop variable is unsigned because a signed char holding 0xC1 would be widened with
        // its sign and print as FFFFFFC1.
        for (unsigned char b : g.original) {
            std::snprintf(cell, sizeof cell, " %02X", b);
            hex += cell;
        }
        const std::string ascii = translated(reinterpret_cast<const unsigned char*>(g.original.data()),
                                             g.original.size());
        // The parts of each cell add up to the heading's width: a medium map action takes 4 for
        // the name, 5 for the number in brackets and 9 blanks, which makes the 18 of its heading.
        // Change both formats together.
        log->logInfo("%-17s%c %-4s(%03d)%9s%c %-9s%7s%c %-4s(%03d)%7s%c %-9s%5s%c %-3s(%03d)%3s%c %s (%s )",
                     nameOf(kTimings, g.timing), '|', nameOf(kMediumMapActions, g.mediumMapAction),
                     g.mediumMapAction, "", '|', g.mediumMapName.empty() ? "(null)" : g.mediumMapName.c_str(), "",
                     '|', nameOf(kDataMapActions, g.dataMapAction), g.dataMapAction, "", '|',
                     g.dataMapName.empty() ? "(null)" : g.dataMapName.c_str(), "", '|',
                     nameOf(kComparisons, g.comparison), g.comparison, "", '|', ascii.c_str(), hex.c_str());
    }
    log->logInfo("%s", rule.c_str());
}
} // namespace

zorPageDefParser::zorPageDefParser()
    : aegParser(nullptr), tripletParser(nullptr), pageDefinition(nullptr), dataMap(nullptr), lndCounter(0)
{
}

zorPageDefParser::~zorPageDefParser()
{
    // Just the two helper parsers are freed. A finished definition belongs to the resource or the
    // caller, and parsePageDefinition has already deleted an unfinished one.
    delete aegParser;
    delete tripletParser;
    pageDefinition = nullptr;
    dataMap = nullptr;
}

void zorPageDefParser::initialize()
{
    setObjectType(OBJ_PAGE_DEFINITION);
    resource = nullptr;
    pageDefinition = nullptr;
    dataMap = nullptr;
    lndCounter = 0;
    setResName(nullptr);
    setResPhysicalName(nullptr);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Without an ini object there is no configured extension, and null is set in its place.
    setResExtension(ini != nullptr ? ini->getPageDefExtension() : nullptr);
    setUpPathList(5, "PageDef", "PageDef");
}

zorRes* zorPageDefParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    return parseFrame(name, where, physical, [this, name] {
        resource = new zorResPageDef();
        resource->setName(name);
        nameNewResource(resource);
        currentField = getSFIBlock();
        // The first field has to open a page definition. If it does not and unknownSFIId returns,
        // pageDefinition is still null from initialize, and the resource is given that null.
        if (isSFTypeMatching(currentField->getSFTypeID()))
            parsePageDefinition(nullptr);
        else
            unknownSFIId(static_cast<int>(currentField->getSFTypeID()));
        static_cast<zorResPageDef*>(resource)->setResPageDefinition(pageDefinition);
        pageDefinition = nullptr; // the resource's now
        return true;
    });
}

// Unlike the parse by name, this one does not call initialize, so the resource names, extension
// and path list are not set here. The LND counter needs no reset either, since parseDataMap zeroes
// it for each map.
zorRes* zorPageDefParser::parse(zorStream* input, ResLocation where, const char* physical)
{
    setObjectType(OBJ_PAGE_DEFINITION);
    resource = nullptr;
    pageDefinition = nullptr;
    dataMap = nullptr;
    return parseStreamFrame(input, where, physical, new zorResPageDef(), [this] {
        currentField = getSFIBlock();
        if (currentField->getSFTypeID() == kBPM)
            parsePageDefinition(nullptr);
        else
            unknownSFIId(static_cast<int>(currentField->getSFTypeID()));
        // resource was set to null above, so this body relies on parseStreamFrame having stored
        // the new zorResPageDef there before running it.
        static_cast<zorResPageDef*>(resource)->setResPageDefinition(pageDefinition);
        pageDefinition = nullptr;
    });
}

// For a caller that has already read the begin field from its own stream. There is no resource
// here: the result stays in pageDefinition, and with a null argument the call returns at once and
// leaves that member as it was.
void zorPageDefParser::parse(zorStructuredField* bpm, zorIOStream* input)
{
    if (bpm == nullptr || input == nullptr)
        return;
    lndCounter = 0;
    currentField = bpm;
    parsePageDefinition(input);
}

// Limits the damage of a field that ends too early to that field: the exception is deleted, since
// it was thrown as a pointer and this is its last holder, and the calling loop goes on with the
// next field. Any other exception passes through and ends the parse.
template <class F> void zorPageDefParser::handle(F handler)
{
    try {
        handler();
    } catch (zorException* e) {
        if (!isFieldCutShort(e))
            throw;
        delete e;
    }
}

// Takes the eight name bytes off the front of currentField, so it has to run before a handler's
// other reads; in processBeginDataMap the next byte is then the line format. The ninth element of
// the buffer holds the terminating zero.
std::string zorPageDefParser::fieldName(const char* shortName, const char* longName)
{
    char name[9] = {0};
    readFieldName(currentField, name);
    logStructuredField(shortName, longName, name);
    return name;
}

// ------------------------------------------------------------ loops

void zorPageDefParser::parsePageDefinition(zorIOStream* input)
{
    // The definition before is a resource's, or the caller's.
    pageDefinition = new zor::afp::ResPageDefinition();
    try {
        // The caller has already read the begin field into currentField, so it is handled before
        // the loop fetches the next one.
        handle([this] { processBeginPageMap(); });
        // The loop is left by the end field or by an exception; the end of the input is not tested
        // here.
        for (;;) {
            currentField = getSFIBlock(input);
            const unsigned int id = currentField->getSFTypeID();
            if (id == kEPM) {
                // The return stands outside the handler, so an end field that is itself cut short
                // still closes the definition.
                handle([this] { processEndPageMap(); });
                return;
            }
            switch (id) {
            case kCCP: handle([this] { processConditionalProcessControl(); }); break;
            // Not wrapped in handle, because parseDataMap wraps its own handlers one at a time. An
            // exception that gets out of it must end the definition, or this loop would carry on
            // in the middle of a data map and take its fields for page-level ones.
            case kBDM: parseDataMap(input); break;
            default: unknownSFIId(static_cast<int>(id)); break;
            }
        }
    } catch (...) {
        // A definition cut short is no definition.
        delete dataMap;
        // parseDataMap clears this pointer once the map has been added, so the map deleted here is
        // one the definition does not hold yet.
        dataMap = nullptr;
        delete pageDefinition;
        pageDefinition = nullptr;
        throw;
    }
}

void zorPageDefParser::parseDataMap(zorIOStream* input)
{
    delete dataMap; // left over from an interrupted parse
    dataMap = new zor::afp::DataMap();
    // Descriptor numbers in the log start again at 1 in each data map.
    lndCounter = 0;
    handle([this] { processBeginDataMap(); });
    for (;;) {
        currentField = getSFIBlock(input);
        const unsigned int id = currentField->getSFTypeID();
        if (id == kEDM) {
            handle([this] { processEndDataMap(); });
            break;
        }
        switch (id) {
        case kDXD: handle([this] { processDataMapTransmissionSubcaseDescriptor(); }); break;
        case kLND: handle([this] { processLineDescriptor(); }); break;
        case kBAG: handle([this] { parseActiveEnvironmentGroup(); }); break;
        case kBDX: handle([this] { processBeginDataMapTransmissionSubcase(); }); break;
        case kEDX: handle([this] { processEndDataMapTransmissionSubcase(); }); break;
        case kLNC: handle([this] { processLineDescriptorCount(); }); break;
        case kFDS: handle([this] { processFixedDataSize(); }); break;
        case kFDX: handle([this] { processFixedDataText(); }); break;
        default: unknownSFIId(static_cast<int>(id)); break;
        }
    }
    // The map joins the definition after its end field has been reached, so a map broken off by an
    // exception is not found there. From here on the definition holds it, and the member is
    // cleared so that the error path does not delete it a second time.
    pageDefinition->addDataMap(dataMap);
    dataMap = nullptr;
}

// ------------------------------------------------------------ fields

void zorPageDefParser::processBeginPageMap()
{
    const std::string name = fieldName("BPM", "Begin Page Map");
    pageDefinition->addBeginPageMap(new zor::afp::BeginPageMap(name.c_str()));
}

void zorPageDefParser::processEndPageMap()
{
    const std::string name = fieldName("EPM", "End Page Map");
    pageDefinition->addEndPageMap(new zor::afp::EndPageMap(name.c_str()));
}

void zorPageDefParser::processBeginDataMap()
{
    const std::string name = fieldName("BDM", "Begin Data Map");
    // Held by the unique_ptr until the last step: if reading the triplets throws, the object is
    // freed and the data map gets no begin field.
    std::unique_ptr<zor::afp::BeginDataMap> bdm(new zor::afp::BeginDataMap(name.c_str()));
    zorLogStream* log = detailLog();
    zor::afp::BeginDataMap::eLineFormat format = zor::afp::BeginDataMap::LF_TRADITIONAL;
    if (bytesLeft(currentField) >= 1) {
        const unsigned char b = currentField->getByte();
        // Just 0 and 1 are cast to the enum. A byte of 0x02 becomes LF_NONE, while a missing byte
        // leaves the traditional format chosen above.
        if (b == 0 || b == 1) {
            format = static_cast<zor::afp::BeginDataMap::eLineFormat>(b);
            if (log != nullptr)
                log->logInfo(b == 0 ? "Line format: 0x00 (Traditional Line Data)"
                                    : "Line format: 0x01 (Record Line Data)");
        } else {
            format = zor::afp::BeginDataMap::LF_NONE;
            if (log != nullptr)
                log->logInfo("Line format: 0x%02X (Invalid)", b);
        }
    } else if (log != nullptr) {
        log->logInfo("Line format not given. Using default value: 0x00 (Traditional Line Data)");
    }
    bdm->setLineFormat(format);
    if (bytesLeft(currentField) > 0)
        parseTriplets(currentField, bdm.get());
    dataMap->addBeginDataMap(bdm.release());
}

void zorPageDefParser::processEndDataMap()
{
    const std::string name = fieldName("EDM", "End Data Map");
    dataMap->addEndDataMap(new zor::afp::EndDataMap(name.c_str()));
}

void zorPageDefParser::processBeginDataMapTransmissionSubcase()
{
    const std::string name = fieldName("BDX", "Begin Data Map Transmission Subcase");
    dataMap->addBeginDataMapTransmissionSubcase(new zor::afp::BeginDataMapTransmissionSubcase(name.c_str()));
}

void zorPageDefParser::processEndDataMapTransmissionSubcase()
{
    const std::string name = fieldName("EDX", "End Data Map Transmission Subcase");
    dataMap->addEndDataMapTransmissionSubcase(new zor::afp::EndDataMapTransmissionSubcase(name.c_str()));
}

void zorPageDefParser::processDataMapTransmissionSubcaseDescriptor()
{
    logStructuredField("DXD", "Data Map Transmission Subcase Descriptor", "");
    unsigned char constant[4] = {0, 0, 0, 0};
    // Missing bytes stay 0, so a field holding just 00 01 is logged as invalid 0x00010000. The
    // value is checked for the log alone; the descriptor is added whatever it is.
    for (int i = 0; i < 4 && bytesLeft(currentField) > 0; ++i)
        constant[i] = currentField->getByte();
    if (zorLogStream* log = detailLog()) {
        if (constant[0] == 0x00 && constant[1] == 0x01 && constant[2] == 0x00 && constant[3] == 0xFF)
            log->logInfo("Constant data: 0x000100FF");
        else
            log->logInfo("Warning! Invalid constant data: 0x%02X%02X%02X%02X", constant[0], constant[1], constant[2],
                         constant[3]);
    }
    dataMap->addDataMapTransmissionSubcaseDescriptor(new zor::afp::DataMapTransmissionSubcaseDescriptor());
}

void zorPageDefParser::processLineDescriptorCount()
{
    logStructuredField("LNC", "Line Descriptor Count", "");
    // A field too short for the count gives 0. The number is stored as read and is not compared
    // with the descriptors found.
    const unsigned short count = bytesLeft(currentField) >= 2 ? currentField->getShort() : 0;
    if (zorLogStream* log = detailLog())
        log->logInfo("Line Descriptor Count: 0x%04X", count);
    zor::afp::LineDescriptorCount* lnc = new zor::afp::LineDescriptorCount();
    lnc->setLNDCount(count);
    dataMap->addLineDescriptorCount(lnc);
}

void zorPageDefParser::processLineDescriptor()
{
    logStructuredField("LND", "Line Descriptor", "");
    zorLogStream* log = detailLog();
    if (log != nullptr)
        log->logInfo("LND Number: %u", ++lndCounter);
    zorStructuredField* f = currentField;
    auto has = [f](long n) { return bytesLeft(f) >= n; };
    // A descriptor short of its required part is dropped without a word;
    // the descriptors after it take the next numbers.
    std::unique_ptr<zor::afp::LineDescriptor> lnd(new zor::afp::LineDescriptor());
    if (!has(2))
        return;
    const unsigned short flags = f->getShort();
    lnd->setFlags(flags);
    if (log != nullptr)
        log->logInfo("Flags: 0x%04X", flags);
    // Reads one two-byte value, stores it through the given setter and returns false without
    // reading when fewer than two bytes are left. The text needs two number formats, as the value
    // is passed once for decimal and once for hex.
    auto short16 = [&](const char* text, void (zor::afp::LineDescriptor::*set)(unsigned short)) {
        if (!has(2))
            return false;
        const unsigned short v = f->getShort();
        (lnd.get()->*set)(v);
        if (log != nullptr)
            log->logInfo(text, v, v);
        return true;
    };
    auto byte8 = [&](const char* text, void (zor::afp::LineDescriptor::*set)(unsigned char)) {
        if (!has(1))
            return false;
        const unsigned char v = f->getByte();
        (lnd.get()->*set)(v);
        if (log != nullptr)
            log->logInfo(text, v, v);
        return true;
    };
    if (!short16("Inline Position: %d (0x%04X)", &zor::afp::LineDescriptor::setInlinePosition) || !has(2))
        return;
    // The baseline is signed: 0xFFF0 is -16. The cast in the log line drops the sign extension, so
    // it prints 0xFFF0 and not 0xFFFFFFF0.
    const short baseline = f->getSignedShort();
    lnd->setBaselinePosition(baseline);
    if (log != nullptr)
        log->logInfo("Baseline Position: %d (0x%04X)", baseline, static_cast<unsigned short>(baseline));
    if (!has(4))
        return;
    const unsigned int orientation = f->getInt();
    lnd->setTextOrientation(orientation);
    if (log != nullptr)
        log->logInfo("Text Orientation: %u (0x%08X)", orientation, orientation);
    // The operands run from left to right and stop at the first that fails, so their order is the
    // byte order of the field. Moving one would store the values under the wrong setters. The
    // closing has(8) guards the token name read next.
    if (!byte8("Font Local Id: %d (0x%02X)", &zor::afp::LineDescriptor::setFontLocalId) ||
        !byte8("Channel Code: %d (0x%02X)", &zor::afp::LineDescriptor::setChannelCode) ||
        !short16("Next LND (if skipping): %d (0x%04X)", &zor::afp::LineDescriptor::setNextSkipLND) ||
        !short16("Next LND (if spacing): %d (0x%04X)", &zor::afp::LineDescriptor::setNextSpaceLND) ||
        !short16("Next LND (if reuse data): %d (0x%04X)", &zor::afp::LineDescriptor::setNextReuseDataLND) || !has(8))
        return;
    char token[9] = {0};
    readFieldName(f, token);
    lnd->setSuppressionTokenName(token);
    if (log != nullptr)
        log->logInfo("Suppression Token Name: >%s<", token);
    if (!byte8("Shift Out Font Local Id: %d (0x%02X)", &zor::afp::LineDescriptor::setShiftOutFontLocalId) ||
        !has(4))
        return;
    const unsigned int start = f->getInt();
    lnd->setDataStart(start);
    if (log != nullptr)
        log->logInfo("Data Start: %u (0x%08X)", start, start);
    if (!short16("Data Length: %d (0x%04X)", &zor::afp::LineDescriptor::setDataLength))
        return;
    // The required part is 33 bytes. A field of exactly that length is kept as it is, and one of
    // 34 adds a Suppage Id alone. From 35 on the extension starts with the colour and has to be
    // complete at 40 bytes, or the return drops the whole descriptor; what follows byte 40 is read
    // as triplets.
    if (has(2)) {
        if (!short16("Text Color: %d (0x%04X)", &zor::afp::LineDescriptor::setTextColor) ||
            !short16("Next LND (if conditional processing): %d (0x%04X)", &zor::afp::LineDescriptor::setNextCCPLND) ||
            !byte8("Suppage Id: %d (0x%02X)", &zor::afp::LineDescriptor::setSuppageId) ||
            !short16("Conditional Processing Id: %d (0x%04X)", &zor::afp::LineDescriptor::setCCPId))
            return;
        if (bytesLeft(f) > 0)
            parseTriplets(f, lnd.get());
    } else if (has(1)) {
        byte8("Suppage Id: %d (0x%02X)", &zor::afp::LineDescriptor::setSuppageId);
    }
    // A null result means the data map did not take the descriptor, so the unique_ptr keeps it and
    // frees it on return. Releasing it regardless would leak it.
    if (dataMap->addLineDescriptor(lnd.get()) != nullptr)
        lnd.release();
}

void zorPageDefParser::processFixedDataSize()
{
    logStructuredField("FDS", "Fixed Data Size", "");
    const unsigned short size = bytesLeft(currentField) >= 2 ? currentField->getShort() : 0;
    if (zorLogStream* log = detailLog())
        log->logInfo("Data Size: 0x%04X", size);
    zor::afp::FixedDataSize* fds = new zor::afp::FixedDataSize();
    fds->setFDXLength(size);
    dataMap->addFixedDataSize(fds);
}

void zorPageDefParser::processFixedDataText()
{
    logStructuredField("FDX", "Fixed Data Text", "");
    const long n = bytesLeft(currentField);
    // An empty field adds no text object at all.
    if (n <= 0)
        return;
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    currentField->getChars(reinterpret_cast<char*>(bytes.data()), static_cast<int>(n));
    const std::string text = translated(bytes.data(), bytes.size());
    if (zorLogStream* log = detailLog()) {
        static const char digits[] = "0123456789ABCDEF";
        std::string high, low;
        // Splits each byte into its two hex digits: 0xC1 adds C to high and 1 to low, so both
        // strings have one character for each byte of the text.
        for (unsigned char b : bytes) {
            high += digits[b >> 4];
            low += digits[b & 0x0F];
        }
        log->logInfo("Text: >%s<       %s", text.c_str(), high.c_str());
        log->logInfo("<");
        log->logInfo("      >%s<", low.c_str());
    }
    std::unique_ptr<zor::afp::FixedDataText> fdx(new zor::afp::FixedDataText());
    // The original goes in with its length because it can contain zero bytes. The translated copy
    // is passed as a C string and can be read just to its first zero, so code that needs exact
    // bytes has to use the original.
    fdx->setOriginalText(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned short>(n));
    fdx->setTranslatedText(text.c_str());
    dataMap->addFixedDataText(fdx.release());
}

void zorPageDefParser::parseActiveEnvironmentGroup()
{
    // Both helpers are made on first need, reused for later data maps and freed by the destructor.
    // The triplet parser has to exist before the group is parsed, since it is passed along.
    if (aegParser == nullptr)
        aegParser = new zorAFPAEGParser();
    if (tripletParser == nullptr)
        tripletParser = new zorAFPTripletParser();
    // A null result leaves the data map's environment group as it was.
    if (zor::afp::ActiveEnvironmentGroup* group = aegParser->parse(currentField, tripletParser))
        dataMap->setActiveEnvironmentGroup(group);
}

void zorPageDefParser::parseTriplets(zorStructuredField* field, zor::afp::StructuredField* target)
{
    if (field == nullptr || target == nullptr)
        return;
    if (tripletParser == nullptr)
        tripletParser = new zorAFPTripletParser();
    // Runs until the parser returns null. If addTriplet refuses one, the rest are not read, the
    // target keeps those it already has, and the caller carries on with it. A zorException from
    // the fetch is not caught here and goes up to handle.
    for (zor::afp::Triplet* t = tripletParser->fetchFirst(field); t != nullptr; t = tripletParser->fetchNext(field)) {
        try {
            target->addTriplet(t);
        } catch (zor::Error* e) {
            // The field would pass its largest size: the triplet was refused.
            delete e;
            return;
        }
    }
}

void zorPageDefParser::processConditionalProcessControl()
{
    logStructuredField("CCP", "Conditional Processing Control", "");
    zorLogStream* log = detailLog();
    zorStructuredField* f = currentField;
    std::unique_ptr<zor::afp::ConditionalProcessingControl> ccp(new zor::afp::ConditionalProcessingControl());
    auto has = [f](long n) { return bytesLeft(f) >= n; };
    // Each header value is read if its bytes are there and stays 0 if not, so a short header
    // raises no exception. A complete header is 12 bytes, and the repeating groups follow
    // directly.
    unsigned short id = 0, next = 0, count = 0, groupLength = 0, compareLength = 0;
    unsigned char flags = 0;
    if (has(2))
        id = f->getShort();
    ccp->setId(id);
    if (has(2))
        next = f->getShort();
    ccp->setNextCCPId(next);
    if (has(1))
        flags = f->getByte();
    ccp->setCCPFlags(flags);
    // Read even though it is just logged, because the group count starts at the byte after it.
    unsigned char reserved = 0;
    if (has(1))
        reserved = f->getByte();
    if (has(2))
        count = f->getShort();
    ccp->setRGCount(count);
    if (has(2))
        groupLength = f->getShort();
    ccp->setRGLength(groupLength);
    if (has(2))
        compareLength = f->getShort();
    ccp->setComparisonStringLength(compareLength);
    if (log != nullptr) {
        log->logInfo("CCP Identifier: %d (0x%02X)", id, id);
        log->logInfo("Next CCP Identifier: %d (0x%02X)", next, next);
        log->logInfo("CCP Flags: %d (0x%02X)", flags, flags);
        if (flags & 0x80)
            log->logInfo("\tRequires action before subpage boundary");
        if (flags & 0x40)
            log->logInfo("\tRequires action after subpage boundary");
        if (flags & 0x20)
            log->logInfo("\tRequires spacing action at the top of a page");
        if (reserved != 0)
            log->logInfo("Warning! Illegal reserved byte: 0x%x", reserved);
        log->logInfo("Number of repeating groups: %d (0x%02X)", count, count);
        log->logInfo("Length of repeating group: %d (0x%02X)", groupLength, groupLength);
        log->logInfo("Length of comparison string: %d (0x%02X)", compareLength, compareLength);
    }
    std::vector<GroupLine> lines;
    // The header's group count is stored only: the groups run to the end of
    // the field.
    while (bytesLeft(f) > 0) {
        // Each pass takes at least the timing byte, as the loop condition has seen one byte left,
        // so the loop ends even when the group length is 0.
        std::unique_ptr<CCPRepeatingGroup> group(new CCPRepeatingGroup());
        GroupLine line;
        // Counts down from the declared length by the bytes actually read. The fixed part takes
        // 1+1+8+1+8+1 = 20, so a length of 24 leaves 4 for the comparison string. It is signed
        // because a length below 20 takes it under zero, and then no string is read.
        long left = groupLength;
        auto byte = [&](int& value) {
            if (!has(1))
                return;
            value = f->getByte();
            --left;
        };
        auto name = [&](std::string& value) {
            if (!has(8))
                return;
            char text[9] = {0};
            readFieldName(f, text);
            value = text;
            left -= 8;
        };
        byte(line.timing);
        group->setTimingOfAction(static_cast<CCPRepeatingGroup::TimingOfAction>(line.timing));
        byte(line.mediumMapAction);
        group->setMediumMapAction(static_cast<CCPRepeatingGroup::MediumMapAction>(line.mediumMapAction));
        name(line.mediumMapName);
        group->setMediumMapName(line.mediumMapName.c_str());
        byte(line.dataMapAction);
        group->setDataMapAction(static_cast<CCPRepeatingGroup::DataMapAction>(line.dataMapAction));
        name(line.dataMapName);
        group->setDataMapName(line.dataMapName.c_str());
        byte(line.comparison);
        group->setComparison(static_cast<CCPRepeatingGroup::Comparison>(line.comparison));
        long n = left;
        if (n >= 1) {
            long surplus = 0;
            if (n < compareLength) {
                if (log != nullptr)
                    log->logInfo("Warning! Mismatching comparison string length (%d) and repeating group remaining "
                                 "bytes length (%ld), using later",
                                 compareLength, n);
                // With a string length of 4 and a group length of 22, just 2 bytes remain, so 2
                // becomes the string length of the control and of the groups still to come.
                compareLength = static_cast<unsigned short>(n);
                ccp->setComparisonStringLength(compareLength);
            } else if (n > compareLength) {
                // Bytes of a group beyond its comparison string are read
                // over; the control's groups are as long as what they hold.
                surplus = n - compareLength;
                // With a string length of 4 and a group length of 30, 10 bytes remain: 4 are kept,
                // 6 are surplus and the stored group length becomes 24. The local groupLength
                // stays 30, because the next group in the field still begins 30 bytes after this
                // one.
                n = compareLength;
                ccp->setRGLength(static_cast<unsigned short>(kGroupFixedLength + compareLength));
            }
            // The declared lengths can reach past the end of the field, so the string, and below
            // it the surplus, are cut to the bytes that are left.
            if (n > bytesLeft(f))
                n = bytesLeft(f);
            if (n > 0) {
                line.original.resize(static_cast<size_t>(n));
                f->getChars(&line.original[0], static_cast<int>(n));
                group->setOriginalComparisonString(reinterpret_cast<const unsigned char*>(line.original.data()),
                                                   static_cast<unsigned short>(n));
                group->setComparisonString(
                    translated(reinterpret_cast<const unsigned char*>(line.original.data()), line.original.size())
                        .c_str());
            }
            if (surplus > bytesLeft(f))
                surplus = bytesLeft(f);
            if (surplus > 0)
                f->skipBytes(static_cast<int>(surplus));
        }
        // The control takes over the group here; until then an exception frees it through its
        // unique_ptr.
        ccp->addRepeatingGroup(group.release());
        lines.push_back(line);
    }
    if (log != nullptr && !lines.empty())
        logGroupTable(log, lines);
    // Controls belong to the page definition and not to a data map. An exception in the groups
    // skips this line, and the unique_ptr then frees the control with the groups it has so far.
    pageDefinition->addConditionalProcessingControl(ccp.release());
}
