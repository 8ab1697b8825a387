/*
 * Turns an AFP font character set, read as structured fields from a stream, into a font
 * representation with metrics, name map and glyph bitmaps. parse() resets the state and runs a
 * loop from BFN to EFN that hands each field to a handler, which reads it strictly in order
 * through currentField. The handlers depend on each other through members: FNC supplies group
 * lengths and pattern alignment, FNO the orientation order that FNP and FNI index into, FNM the
 * glyphs and offsets that FNI and FNG use. FNN data is gathered over a run of fields and matched
 * against characters FNI has already created.
 */
#include "zorAFPFontParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "zorAFPFontRepresentation.h"
#include "zorAFPParser.h"
#include "zorException.h"
#include "zorFontMetrics.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorString.h"
#include "velmora.h"
#include "zorUtils.h"

namespace {
// Field ids without their X'D3'.
constexpr unsigned int kBFN = 0xA889;
constexpr unsigned int kFND = 0xA689;
constexpr unsigned int kFNC = 0xA789;
constexpr unsigned int kEFN = 0xA989;
constexpr unsigned int kFNO = 0xAE89;
constexpr unsigned int kFNP = 0xAC89;
constexpr unsigned int kFNI = 0x8C89;
constexpr unsigned int kFNN = 0xAB89;
constexpr unsigned int kFNM = 0xA289;
constexpr unsigned int kFNG = 0xEE89;

// Font detail logging: log level token 5.
constexpr uint32_t kFontDetail = 0x20;
constexpr uint32_t kLogErrors = 0x2;

// Indexed by class minus one, so the order is fixed: class 1 is the first entry and class 9 the
// last. fontDescriptor() checks the range 1 to 9 before it indexes.
const char* const kWeights[] = {"Ultralight", "Extralight",     "Light",    "Semilight", "Medium (normal)",
                                "Semibold",   "Bold",           "Extrabold", "Ultrabold"};
// Indexed like kWeights, by class minus one: class 5 gives entry 4, "Normal (medium)".
const char* const kWidths[] = {"Ultracondensed", "Extracondensed", "Condensed",     "Semicondensed", "Normal (medium)",
                               "Semiexpanded",   "Expanded",       "Extraexpanded", "Ultraexpanded"};

// When no byte is left, v keeps the value the caller gave it. Callers build on this: fontControl()
// presets its unit bases to 0xFF, and fontOrientation() carries values over from the group before.
bool readByte(zorStructuredField* f, unsigned& v)
{
    if (zorAFPParser::bytesLeft(f) < 1)
        return false;
    v = f->getByte();
    return true;
}

// Takes both bytes or none. With a single byte left it fails without consuming it, so a later
// readByte() can still pick that byte up; the group loops need this to reach the end of odd-sized
// data.
bool readShort(zorStructuredField* f, unsigned& v)
{
    if (zorAFPParser::bytesLeft(f) < 2)
        return false;
    v = f->getShort();
    return true;
}

// An EBCDIC text of n bytes (at most 32) into out, translated and
// stripped; empty when fewer than n bytes are left.
// Passes over n reserved bytes; false when fewer are left.
bool skip(zorStructuredField* f, int n)
{
    // On failure nothing is consumed, so the caller decides whether to stop or to read the
    // remaining bytes as something else.
    if (zorAFPParser::bytesLeft(f) < n)
        return false;
    f->skipBytes(n);
    return true;
}

// The output is set empty first, so a text that does not fit out or is not fully present gives ""
// and leaves the read position alone. An n bytes long text needs an outSize of at least n + 1.
void readText(zorStructuredField* f, int n, char* out, size_t outSize)
{
    out[0] = '\0';
    if (zorAFPParser::bytesLeft(f) < n || (size_t)n >= outSize)
        return;
    // One byte longer than the longest text and zero-filled, so the translated characters are
    // terminated when stripSpaces() walks them. The result is copied to out before raw goes out of
    // scope.
    char raw[33] = {0};
    f->getChars(raw, n);
    zorUtils::XlateData(raw, n);
    std::snprintf(out, outSize, "%s", zorString::stripSpaces(raw));
}
} // namespace

// The structured-field reading every AFP parser shares: No Operation fields
// are passed over, invalid fields dropped and a damaged field resynchronised
// on; trace lines go at nesting depth 1.
class zorAFPFontParser::FieldReader : public zorAFPParser {
public:
    FieldReader() : zorAFPParser(false) {}
    int getLevelToShift() override { return 1; }
    // The reader is an object of its own with its own log pointer, so parse() has to pass its log
    // on at the start of a run.
    void setLog(zorLogStream* log) { pmLogStream = log; }
};

zorAFPFontParser::zorAFPFontParser()
    : reader(new FieldReader()), representation(nullptr), fontMetrics(nullptr), currentField(nullptr),
      detailLog(false)
{
    initialize();
}

// Once a run has begun, parse() sets representation to null both when it returns and when it
// throws, so a font already handed to a caller is not deleted a second time here.
zorAFPFontParser::~zorAFPFontParser()
{
    delete representation;
}

// Called by the constructor and again at the start of each run, because one parser can read
// several fonts and group lengths, offsets or pending bytes of the last one would corrupt the
// next. The pointers are dropped without deleting, so call it only when representation is not
// owned any more. The alignment of -1 means that no usable code has been read, and
// parseRasterData() refuses to work with it.
void zorAFPFontParser::initialize()
{
    representation = nullptr;
    fontMetrics = nullptr;
    currentField = nullptr;
    rasterPatternDataCount = 0;
    patternAlignment = -1;
    FNMRGLength = 0;
    FNNRGLength = 0;
    FNIRGLength = 0;
    FNNNameCount = 0;
    orientationCount = 0;
    // The value 4 means "no orientation", one past the valid indexes 0 to 3. fontIndex() leaves
    // out the per-orientation metrics for a slot that still holds it.
    for (int& o : orientations)
        o = 4;
    fnnData.clear();
    patternOffsets.clear();
    pendingPattern.clear();
    patternBytesRead = 0;
    nextPatternIndex = 0;
    fngResult.reset();
    fngCount = 0;
}

// Gives the log only while font detail logging is on. Handlers fetch it once and then test for
// null instead of testing the level before each line.
zorLogStream* zorAFPFontParser::detail() const
{
    return detailLog ? pmLogStream : nullptr;
}

// Reads one character set and gives the caller ownership of the result. The result is null when
// stream is null or when the first field is not a BFN. Any exception passes through after the
// half-built font has been deleted, so the caller never has to clean up a partial one.
zorFontRepresentation* zorAFPFontParser::parse(zorIOStream* stream)
{
    // The level is sampled once per run; a change of the log level while a font is being read
    // takes effect with the next parse().
    if (pmLogStream != nullptr)
        detailLog = (pmLogStream->logLevel & kFontDetail) != 0;
    if (stream == nullptr) {
        if (zorLogStream* log = logWith(kLogErrors))
            log->logInfo("Error! NULL IOSteam passed to zorAFPFontParser::parse() for resource %s",
                         name != nullptr ? name : "NULL");
        return nullptr;
    }
    pmIOStream = stream;
    reader->setLog(pmLogStream);
    // Comes after the null check, so a call without a stream leaves the values announced by the
    // previous font as they were.
    initialize();
    try {
        parseCharacterSet();
    } catch (...) {
        // fontMetrics is only set to null and not deleted, since it was handed to the
        // representation through setFontMetrics().
        delete representation;
        representation = nullptr;
        fontMetrics = nullptr;
        currentField = nullptr;
        throw;
    }
    // The caller owns the font; what the records announced stays readable.
    zorAFPFontRepresentation* result = representation;
    // Giving up the pointer here is what transfers ownership; if it stayed set, the destructor
    // would delete the caller's font.
    representation = nullptr;
    fontMetrics = nullptr;
    currentField = nullptr;
    return result;
}

// Expects BFN as the first field and then dispatches until EFN. The loop has no other end test, so
// apart from EFN only an exception leaves it. Unknown fields are reported to the reader and passed
// over.
void zorAFPFontParser::parseCharacterSet()
{
    currentField = reader->getSFIBlock(pmIOStream);
    if (currentField->getSFTypeID() != kBFN) {
        reader->unknownSFIId((int)currentField->getSFTypeID());
        return;
    }
    // Created only after BFN has been recognised, which is why a stream that starts with another
    // field makes parse() return null. The metrics are attached at once so that deleting the
    // representation is enough on a later failure.
    representation = new zorAFPFontRepresentation();
    fontMetrics = new zorAFPFontMetrics();
    representation->setFontMetrics(fontMetrics);
    representation->setName(name);
    // Runs outside the try block of the loop, so an exception from the BFN record ends the whole
    // parse instead of costing just that record.
    beginFont();
    // Number of FNI fields met so far, which doubles as the orientation slot of the next one. It
    // is raised before fontIndex() runs, so an FNI that is cut short still uses up its slot and
    // the following ones stay paired with the right orientation.
    int fniCount = 0;
    bool inNameMap = false;
    for (;;) {
        currentField = reader->getSFIBlock(pmIOStream);
        const unsigned int id = currentField->getSFTypeID();
        // FNN fields in a row (No Operation fields between them are never
        // seen here) form one name map, decoded once the run ends.
        if (inNameMap && id != kFNN) {
            // The decoding happens before the field that ended the run is dispatched, so a name
            // map directly followed by EFN is still applied. For FNN, FNN, FNG it runs once, when
            // FNG arrives. Clearing the bytes afterwards matters because name offsets count from
            // the start of a run; leftovers would shift those of a second run.
            inNameMap = false;
            parseFNNData();
            fnnData.clear();
        }
        // Set before the handler is called, so an FNN that fails part way still belongs to the run
        // and what was gathered gets decoded.
        inNameMap = id == kFNN;
        try {
            switch (id) {
            case kFND: fontDescriptor(); break;
            case kFNC: fontControl(); break;
            case kFNO: fontOrientation(); break;
            case kFNP: fontPosition(); break;
            case kFNI: fontIndex(fniCount++); break;
            case kFNN: fontNameMap(); break;
            case kEFN:
                endFont();
                endOfSet(fniCount);
                return;
            case kFNM: fontPatternsMap(); break;
            case kFNG: fontGraphicPatterns(); break;
            default: reader->unknownSFIId((int)id); break;
            }
        } catch (zorException* e) {
            // A record shorter than its handler reads loses only itself.
            if (!zorAFPParser::isFieldCutShort(e))
                throw;
            // Exceptions travel as pointers here, so the place that swallows one has to delete it.
            // The rethrow above passes the same object on and must not.
            delete e;
            // A damaged EFN still closes the set; going on would read fields that come after this
            // font.
            if (id == kEFN) {
                endOfSet(fniCount);
                return;
            }
        }
    }
}

// Sets up names from BFN and from the name the font was requested by. The alias buffer takes eight
// characters and a terminator.
void zorAFPFontParser::beginFont()
{
    char alias[9];
    zorAFPParser::readFieldName(currentField, alias);
    if (detailLog)
        reader->logStructuredField("BFN", "Begin Font", alias);
    if (alias[0] != '\0')
        representation->setAliasName(alias);
    // The character set is known by the name it was asked for.
    representation->setCharacterSetName(name);
    // Has to run before getAfpFontName() is asked for below, as that name then becomes the
    // typeface name. An FND record later replaces it with its own text.
    zorIPSFontRepresentation::fillAttrUsingName(representation, name);
    if (representation->getAfpFontName() != nullptr)
        representation->setFontTypeFaceName(representation->getAfpFontName());
}

// Reads the descriptor fields in their fixed order. A field missing at the end leaves the
// representation's earlier value, with one exception: the three names are set from the typeface
// text even when that text is empty. Many sizes and classes are read only to move on and to log
// them.
void zorAFPFontParser::fontDescriptor()
{
    if (detailLog)
        reader->logStructuredField("FND", "Font Descriptor", nullptr);
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    char typeface[33];
    readText(f, 32, typeface, sizeof typeface);
    representation->setFontTypeFaceName(typeface);
    representation->setAFPTypeFaceName(typeface);
    representation->setAfpFontName(typeface);
    if (log != nullptr)
        log->logInfo("Typeface Name : %s", typeface);

    unsigned v = 0;
    if (readByte(f, v)) {
        if (v >= 1 && v <= 9) {
            representation->setFontWeight(kWeights[v - 1]);
            // Folds the nine classes into three words: 1 to 4 give "Light", 5 gives "Medium
            // (normal)", 6 to 9 give "Bold". Class 6, for example, is logged as "Semibold" but
            // stored as "Bold". Both setters receive the same word.
            const char* boldWord = v <= 4 ? "Light" : v == 5 ? "Medium (normal)" : "Bold";
            representation->setBold(boldWord);
            representation->setLight(boldWord);
            if (log != nullptr)
                log->logInfo("Weight Class (0x%x): %s", v, kWeights[v - 1]);
        } else if (log != nullptr) {
            log->logInfo("Warning! Illegal Weightclass Value : 0x%x ", v);
        }
    }
    if (readByte(f, v)) {
        if (v >= 1 && v <= 9) {
            representation->setFontWidth(kWidths[v - 1]);
            if (log != nullptr)
                log->logInfo("Width Class (0x%x): %s", v, kWidths[v - 1]);
        } else if (log != nullptr) {
            log->logInfo("Warning! Illegal Widthclass Value : 0x%x", v);
        }
    }
    // Sizes in tenths of a point.
    if (readShort(f, v) && log != nullptr)
        log->logInfo("Maximum Vertical Size %u", v);
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Nominal Vertical Size %u", v);
        // Stored even when zero, because fontControl() takes a nominal size of zero or less as the
        // sign that it must derive one from the character box. Values above 32767 turn negative in
        // the cast and count as missing too.
        representation->setNominalVerticalSize((int16_t)v);
        // The height, unlike the nominal size, keeps its earlier value when the record says zero.
        if (v != 0)
            representation->setHeight((int32_t)v);
    }
    if (readShort(f, v) && log != nullptr)
        log->logInfo("Minimum Vertical Size %u", v);
    if (readShort(f, v) && log != nullptr)
        log->logInfo("Maximum Horizontal Size %u", v);
    if (readShort(f, v)) {
        representation->setNominalHorizontalSize((int16_t)v);
        if (log != nullptr)
            log->logInfo("Nominal Horizontal Size %u", v);
    }
    if (readShort(f, v) && log != nullptr)
        log->logInfo("Minimum Horizontal Size %u", v);
    if (readByte(f, v) && log != nullptr)
        log->logInfo("Design General Class 0x%x", v);
    if (readByte(f, v) && log != nullptr)
        log->logInfo("Design Subclass 0x%x", v);
    if (readByte(f, v) && log != nullptr)
        log->logInfo("Design Specific Group 0x%x", v);
    // If these bytes are not all there, the record ends here and the style flags and typeface id
    // keep their defaults.
    if (!skip(f, 15))
        return;
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Font Design Flags %u", v);
        // Each bit is tested on its own, so styles combine: 0xC000 gives italic and underlined.
        // The setters are also called with false, so the flags replace any style set before, for
        // instance from the font name.
        representation->setItalic((v & 0x8000) != 0);
        representation->setUnderLine((v & 0x4000) != 0);
        representation->setHollow((v & 0x1000) != 0);
        representation->setStrikeOver((v & 0x0800) != 0);
        if (log != nullptr) {
            if (v & 0x8000)
                log->logInfo("Italic Set");
            if (v & 0x4000)
                log->logInfo("UnderLine Set");
            if (v & 0x1000)
                log->logInfo("Hollow Set");
            if (v & 0x0800)
                log->logInfo("Overstruck Set");
        }
    }
    if (!skip(f, 10))
        return;
    if (readShort(f, v) && log != nullptr)
        log->logInfo(v != 0 && v != 0xFFFF ? "Graphic Character Set GID (%u): Registered GCSGID"
                                           : "Graphic Character Set GID (%u): No information is given",
                     v);
    if (readShort(f, v)) {
        // Without a registered typeface id the font still needs a name of
        // its own that no other font of the process shares.
        if (v != 0 && v != 0xFFFF) {
            // Room for the five digits of the largest 16-bit value and a terminator.
            char id[8];
            std::snprintf(id, sizeof id, "%u", v);
            representation->setFontGlobalId((uint16_t)v);
            representation->setFGIDName(id);
            if (log != nullptr)
                log->logInfo("Font Typeface GID (FGID) (%u): Registered FGID", v);
        } else {
            // getUniqueGlobalID() returns an array that this code must free; the unique_ptr does
            // so at the end of the block, also if a setter throws. Both 0 and 0xFFFF mean "no
            // information", and both are stored as id 0.
            std::unique_ptr<char[]> id(zorUtils::getUniqueGlobalID(true));
            representation->setFontGlobalId(0);
            representation->setFGIDName(id.get());
            if (log != nullptr)
                log->logInfo("Font Typeface GID (FGID) (%u): No information is given", v);
        }
    }
}

// Reads the record that steers the others: the FNI, FNM and FNN group lengths, the pattern
// alignment, the raster data count and the FNN name count are kept in members for the handlers
// that follow. It must therefore precede those fields. The first part carries on past fields it
// cannot read, while from the resolution part on the first missing field ends the handler.
void zorAFPFontParser::fontControl()
{
    if (detailLog)
        reader->logStructuredField("FNC", "Font Control", nullptr);
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    unsigned v = 0;
    if (readByte(f, v) && log != nullptr)
        log->logInfo("Retired Parameter 0x%x", v);
    if (readByte(f, v)) {
        representation->setPatTechId((uint8_t)v);
        const char* what = nullptr;
        switch (v) {
        case zorIPSFontRepresentation::PATTECH_RASTER:
            representation->setOutlineFont(false);
            what = "Laser Matrix N-bit Wide";
            break;
        case zorIPSFontRepresentation::PATTECH_CID_OUTLINE:
            representation->setOutlineFont(true);
            what = "CID Keyed font (Type 0)";
            break;
        case zorIPSFontRepresentation::PATTECH_OUTLINE:
            representation->setOutlineFont(true);
            what = "PFB (Type 1)";
            break;
        default:
            // Neither the raster nor the outline path applies.
            representation->setPatTechId(0);
            break;
        }
        if (log != nullptr) {
            if (what != nullptr)
                log->logInfo("Pattern Technology Identifier (0x%x): %s", v, what);
            else
                log->logInfo("Warning! Illegal Pattern Technology Identifier : 0x%x", v);
        }
    }
    if (readByte(f, v) && v != 0 && log != nullptr)
        log->logInfo("Warning! Illegal Reserved Byte: 0x%x", v);
    if (readByte(f, v)) {
        if (log != nullptr)
            log->logInfo("Font Use Flags 0x%x", v);
        if (v & 0x80) {
            representation->setMICRPrint(true);
            if (log != nullptr)
                log->logInfo("Printing Type : Magnetic Ink Character Recognition");
        }
        if (v & 0x40) {
            representation->setExtensionFont(true);
            if (log != nullptr)
                log->logInfo("Font Resource Type : Extension Font");
        }
        if (v & 0x02) {
            representation->setUniformCharBox(true);
            if (log != nullptr)
                log->logInfo("Raster Pattern is Uniform");
        }
    }
    // Both start with a value that is not a valid base, so a missing byte is not taken for 0,
    // which means 10 inches, or for 2, which means relative.
    unsigned bx = 0xFF, by = 0xFF;
    if (readByte(f, bx) && log != nullptr) {
        if (bx == 0 || bx == 2)
            log->logInfo(bx == 0 ? "X Unitbase ( 0x%x ) = 10 Inches" : "X Unitbase ( 0x%x ) = Relative", bx);
        else
            log->logInfo("Warning! Illegal X Unitbase Value : 0x%x", bx);
    }
    if (readByte(f, by) && log != nullptr) {
        if (by == 0 || by == 2)
            log->logInfo(by == 0 ? "Y Unitbase ( 0x%x ) = 10 Inches" : "Y Unitbase ( 0x%x ) = Relative", by);
        else
            log->logInfo("Warning! Illegal Y Unitbase : 0x%x", by);
    }
    if (bx == 2 && by == 2)
        representation->setRelativeMetricUnitBase(true);
    // Units per unit base: pels per 10 inches, or 1000 relative units.
    auto unitWords = [](unsigned u) -> const char* {
        switch (u) {
        case 2400: return "240 Pel Fixed";
        case 3000: return "300 Pel Fixed";
        case 6000: return "600 Pel Fixed";
        case 1000: return "1000 Relative";
        default: return nullptr;
        }
    };
    unsigned ux = 0, uy = 0;
    if (readShort(f, ux) && log != nullptr) {
        if (const char* w = unitWords(ux))
            log->logInfo("Font Units per Unit Base X-value ( 0x%x ) = %s", ux, w);
        else
            log->logInfo("Warning! Illegal Font X Unit Value : 0x%x", ux);
    }
    if (readShort(f, uy)) {
        if (log != nullptr) {
            if (const char* w = unitWords(uy))
                log->logInfo("Font Units per Unit Base Y-value ( 0x%x ) = %s", uy, w);
            else
                log->logInfo("Warning! Illegal Font Y Unit Value : 0x%x", uy);
        }
        if (uy == 2400 || uy == 3000 || uy == 6000) {
            // The units count pels per 10 inches, so 3000 becomes 300 pels per inch. The
            // resolution is only taken when both directions agree; with different values neither
            // resolution is set here.
            if (ux == uy) {
                representation->setFontResolution((int32_t)uy / 10);
                representation->setMetricResolution((int32_t)uy / 10);
            }
        } else if (uy == 1000) {
            // With 1000 units the metrics are relative, so only the metric resolution changes. The
            // font resolution has to come from the resolution fields further on.
            representation->setMetricResolution(1000);
        } else {
            representation->setMetricResolution((int32_t)ux);
        }
    }
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Maximum Character Box Width %u", v);
        // The field holds the box width less one: 23 stands for 24 pels. fontPatternsMap() adds
        // one in the same way, so that the two maxima can be compared.
        fontMetrics->setMaximumXBoundary((int32_t)v + 1);
    }
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Maximum Character Box Height %u", v);
        fontMetrics->setMaximumYBoundary((int32_t)v + 1);
    }
    // Without a size in the descriptor, the size (tenths of a point) comes
    // from the tallest character box at the font's resolution.
    if (representation->getNominalVerticalSize() <= 0) {
        // Only the resolution derived from the units above is available at this point; the
        // explicit resolution fields come later in the record and do not cause a second
        // calculation.
        const int32_t resolution = representation->getFontResolution();
        // An inch has 720 tenths of a point. A box 50 pels high at 300 pels per inch gives 50 *
        // 720 / 300 = 120, a 12 point font. A resolution of zero gives size 0 instead of a
        // division by zero, and fractions are cut off by the casts.
        const float size =
            resolution != 0 ? (float)fontMetrics->getMaximumYBoundary() * 720.0f / (float)resolution : 0.0f;
        representation->setNominalVerticalSize((int16_t)(int32_t)size);
    }
    if (readByte(f, v) && log != nullptr)
        log->logInfo("FNO Repeating Group Length 0x%x", v);
    if (readByte(f, v)) {
        // A length of zero makes fontIndex() return at once, so without this byte no character
        // metrics are created.
        FNIRGLength = (uint8_t)v;
        if (log != nullptr)
            log->logInfo("FNI Repeating Group Length 0x%x", v);
    }
    if (readByte(f, v)) {
        // Codes 0, 2 and 3 align each pattern on 1, 4 or 8 bytes; code 1
        // is not defined.
        patternAlignment = v == 0 ? 1 : v == 2 ? 4 : v == 3 ? 8 : -1;
        if (log != nullptr) {
            if (patternAlignment > 0)
                log->logInfo("Pattern Data Alignment Code (0x%x): %d Byte Alignment", v, patternAlignment);
            else
                log->logInfo("Warning! Illegal Pattern Data Alignment Code : 0x%x", v);
        }
    }
    unsigned high = 0;
    if (readByte(f, high) && readShort(f, v)) {
        // The count is three bytes long: a high byte of 1 followed by 0x0200 gives 65536 + 512 =
        // 66048. parseRasterData() uses it as the end of the last pattern, which has no following
        // offset to mark it.
        rasterPatternDataCount = high * 65536u + v;
        if (log != nullptr)
            log->logInfo("Raster Pattern Data Count %u", rasterPatternDataCount);
    }
    if (readByte(f, v) && log != nullptr)
        log->logInfo("FNP Repeating Group Length 0x%x", v);
    if (readByte(f, v)) {
        // This length decides how FNG is read: 8 selects raster patterns and 0 the outline path.
        // FNM also divides its data by it to size the glyph table.
        FNMRGLength = (uint8_t)v;
        if (log != nullptr) {
            if (v == 0 || v == 8)
                log->logInfo(v == 0 ? "FNM Repeating Group Length (0x%x): No Raster Data"
                                    : "FNM Repeating Group Length (0x%x): Raster Data",
                             v);
            else
                log->logInfo("Warning! Illegal FNM Repeating Group Length : 0x%x", v);
        }
    }
    // The rest is read only as far as each field is whole.
    if (!skip(f, 2))
        return;
    if (log != nullptr) {
        log->logInfo("Font Resolution X unit Base =10 Inches");
        log->logInfo("Font Resolution Y unit Base =10 Inches");
    }
    auto pelWords = [](unsigned u) -> int { return u == 2400 ? 240 : u == 3000 ? 300 : u == 6000 ? 600 : 0; };
    unsigned sx = 0, sy = 0;
    if (!readShort(f, sx))
        return;
    if (log != nullptr) {
        if (pelWords(sx) != 0)
            log->logInfo("Font resolution X-value (%u): %d Pel", sx, pelWords(sx));
        else if (sx == 0)
            log->logInfo("Font resolution X-value (%u): No Value Provided", sx);
        else
            log->logInfo("Warning! Illegal Value for Font resolution X-value : 0x%x", sx);
    }
    if (!readShort(f, sy))
        return;
    if (pelWords(sy) != 0) {
        // When X and Y agree, this replaces the font resolution worked out from the units per
        // base. If they differ, both font and shape resolution stay as they are.
        if (sx == sy) {
            representation->setFontResolution(pelWords(sy));
            representation->setShapeResolution(pelWords(sy));
        }
        if (log != nullptr)
            log->logInfo("Font resolution Y-value (%u): %d Pel", sy, pelWords(sy));
    } else if (sy == 0) {
        // Zero means that the record gives no value; the font resolution from the units per base
        // then remains in force.
        representation->setShapeResolution(0);
        if (log != nullptr)
            log->logInfo("Font resolution Y-value (%u): No Value Provided", sy);
    } else {
        representation->setShapeResolution((int32_t)sx);
        if (log != nullptr)
            log->logInfo("Warning! Illegal Value for Font resolution Y-value : 0x%x", sy);
    }
    // Tested once for both halves, so the two getShort() calls below need no check of their own.
    // The outline count is only logged.
    if (zorAFPParser::bytesLeft(f) < 4)
        return;
    const uint32_t outlineCount = (uint32_t)f->getShort() << 16;
    v = f->getShort();
    if (log != nullptr)
        log->logInfo("Outline Pattern Data Count 0x%x", outlineCount | v);
    // Requires four bytes, the three that are skipped and the group length after them.
    if (zorAFPParser::bytesLeft(f) <= 3 || !skip(f, 3))
        return;
    if (!readByte(f, v))
        return;
    // parseFNNData() steps through the name map by this length. Below 12 it cannot hold an id and
    // an offset, and the entries are passed over.
    FNNRGLength = (uint8_t)v;
    if (log != nullptr)
        log->logInfo("FNN Repeating Group Length 0x%x", v);
    if (zorAFPParser::bytesLeft(f) < 4)
        return;
    const uint32_t fnnCount = (uint32_t)f->getShort() << 16;
    v = f->getShort();
    if (log != nullptr)
        log->logInfo("FNN Data Count 0x%x", fnnCount | v);
    if (!readShort(f, v))
        return;
    // Upper limit for the entries read from the name map. If the record ends before this field the
    // count stays 0, and parseFNNData() then assigns no names.
    FNNNameCount = (uint16_t)v;
    if (log != nullptr)
        log->logInfo("FNN Name Count %u", v);
}

void zorAFPFontParser::endFont()
{
    char name8[9];
    zorAFPParser::readFieldName(currentField, name8);
    if (detailLog)
        reader->logStructuredField("EFN", "End Font", name8);
    // Called at EFN because no further FNG can follow, and for each font, whatever its pattern
    // technology.
    endOfOutline();
}

// ------------------------------------------------------------ metric records

namespace {
// Degrees of the four character rotations, and the rotation values of the
// FNO (X'0000', X'2D00', X'5A00', X'8700').
const int kDegrees[4] = {0, 90, 180, 270};
// Shares its index with kDegrees. The high byte is half the angle: 0x2D is 45 and stands for 90
// degrees, 0x87 is 135 and stands for 270. An index of this table is what the code passes around
// as an orientation.
const unsigned kRotations[4] = {0x0000, 0x2D00, 0x5A00, 0x8700};

// Reads a 16-bit field as two's complement, so 0xFFF6 becomes -10. Needed for values that can be
// negative, such as the A-space or the underscore position.
int16_t s16(unsigned v)
{
    return (int16_t)(uint16_t)v;
}

// The head of a detail table: a rule, the legend, a rule, the column
// titles and a rule.
void logTableHead(zorLogStream* log, size_t width, std::initializer_list<const char*> legend, const char* columns)
{
    const std::string rule(width, '=');
    log->logInfo("%s", rule.c_str());
    log->logInfo("Conventions :");
    for (const char* line : legend)
        log->logInfo("%s", line);
    log->logInfo("%s", rule.c_str());
    log->logInfo("%s", columns);
    log->logInfo("%s", rule.c_str());
}

std::string upperCase(const char* text)
{
    // A null text is treated as empty, since constructing a string from a null pointer is
    // undefined.
    std::string s = text != nullptr ? text : "";
    // The cast to unsigned char is required: toupper() is undefined for negative values, which
    // plain char can hold for bytes from 0x80 up.
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}
} // namespace

// Records the order in which rotations appear. That order is the key to the rest of the set: the
// k-th FNP group and the k-th FNI field belong to orientations[k], so this handler has to run
// before either of them.
void zorAFPFontParser::fontOrientation()
{
    if (detailLog)
        reader->logStructuredField("FNO", "Font Orientation", nullptr);
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    bool seen[4] = {false, false, false, false};
    // A field missing at the end of the data keeps the previous group's value.
    unsigned reserved = 0, rotation = 0, value = 0, flags = 0;
    // Each pass consumes something even with one byte left, since the readShort() calls then fail
    // and the flags byte takes it. Without such a one-byte read an odd tail would loop forever.
    while (zorAFPParser::bytesLeft(f) > 0) {
        if (readShort(f, reserved) && reserved != 0 && log != nullptr)
            log->logInfo("Warning! Illegal Reserved Bytes %u", reserved);
        // Stays 4 for an unknown rotation. The rest of the group is read all the same, so that the
        // next group starts at the right byte.
        int o = 4;
        if (readShort(f, rotation)) {
            for (int i = 0; i < 4; ++i)
                if (rotation == kRotations[i])
                    o = i;
        }
        if (o < 4) {
            seen[o] = true;
            // At most four slots exist. A rotation that occurs twice takes two slots, because
            // position and not value ties it to its FNP group and FNI field; a fifth group gets no
            // slot.
            if (orientationCount < 4) {
                orientations[orientationCount++] = o;
                fontMetrics->addOrnSequence((ZOR_FONTLIB_ORIENTATION)o);
            }
            if (log != nullptr)
                log->logInfo("Character Rotation (%u): %d\xB0 degrees", rotation, kDegrees[o]);
        } else if (log != nullptr) {
            log->logInfo("Warning! Illegal Character Rotation : 0x%x", rotation);
        }
        if (readShort(f, value) && log != nullptr)
            log->logInfo("Maximum Baseline Offset %u", value);
        if (readShort(f, value)) {
            fontMetrics->setCharacterIncrement(o, (uint16_t)value);
            if (log != nullptr)
                log->logInfo("Maximum Character Increment %u", value);
        }
        if (readShort(f, value)) {
            fontMetrics->setSpaceCharacterIncrement(o, (uint16_t)value);
            if (log != nullptr)
                log->logInfo("Space Character Increment %u", value);
        }
        if (readShort(f, value) && log != nullptr)
            log->logInfo("Maximum Baseline Extent %u", value);
        if (readByte(f, flags)) {
            if (log != nullptr)
                log->logInfo("Orientation Control Flags 0x%x", flags);
            // These flags are kept twice, per orientation in the metrics and for the whole font in
            // the representation. The font-wide ones are only ever switched on here, so one
            // orientation with kerning is enough to mark the font.
            if (flags & 0x08) {
                representation->setKerning(true);
                fontMetrics->setKern(o, true);
                if (log != nullptr)
                    log->logInfo("\tFont Contains Kerning Data");
            }
            if (flags & 0x04) {
                representation->setUniformASpace(true);
                fontMetrics->setUniformASpace(o, true);
                if (log != nullptr)
                    log->logInfo("\tFont have Uniform A-Space Value");
            }
            if (flags & 0x02) {
                representation->setUniformBaselineOffset(true);
                if (log != nullptr)
                    log->logInfo("\tFont have Uniform Baseline Offset Value");
            }
            if (flags & 0x01) {
                representation->setUniformCharIncrement(true);
                representation->setFixedPitch(true);
                fontMetrics->setUniformCharIncrement(o, true);
                if (log != nullptr)
                    log->logInfo("\tFont have Uniform Character Increment Value");
            }
        }
        if (readByte(f, value) && value != 0 && log != nullptr)
            log->logInfo("Warning! Illegal Reserved Byte 0x%x", value);
        if (readShort(f, value) && log != nullptr)
            log->logInfo("Em-Space Increment %u", value);
        if (readShort(f, value) && value != 0 && log != nullptr)
            log->logInfo("Warning! Illegal Reserved Bytes %u", value);
        if (readShort(f, value)) {
            representation->setFigureSpaceIncrement((int32_t)value);
            if (log != nullptr)
                log->logInfo("Figure Space Increment %u", value);
        }
        if (readShort(f, value) && log != nullptr)
            log->logInfo("Nominal Character Increment %u", value);
        if (readShort(f, value) && log != nullptr)
            log->logInfo("Default Baseline increment %u", value);
        if (readShort(f, value)) {
            fontMetrics->setASpace(o, s16(value));
            if (log != nullptr)
                log->logInfo("Minimum A-Space %d\n", s16(value));
        }
    }
    if (log != nullptr)
        for (int i = 0; i < 4; ++i)
            if (!seen[i])
                log->logInfo("Warning! Font Orientation missing for %d\xB0 rotation", kDegrees[i]);
}

// Reads one group of heights and underscore values per orientation, paired by position with the
// slots fontOrientation() filled. The variables live outside the loop, so a field cut off at the
// end of the data repeats the value of the previous group, or zero in the first one.
void zorAFPFontParser::fontPosition()
{
    if (detailLog)
        reader->logStructuredField("FNP", "Font Position", nullptr);
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    unsigned reserved = 0, lower = 0, cap = 0, ascender = 0, descender = 0, value = 0, width = 0, fraction = 0,
             position = 0;
    for (int k = 0; zorAFPParser::bytesLeft(f) > 0; ++k) {
        if (readShort(f, reserved) && reserved != 0 && log != nullptr)
            log->logInfo("Warning! illegal Reserved Bytes %u", reserved);
        readShort(f, lower);
        readShort(f, cap);
        readShort(f, ascender);
        readShort(f, descender);
        if (log != nullptr) {
            log->logInfo("Max Lower Case Height %u", lower);
            log->logInfo("Cap-M Height %u", cap);
            log->logInfo("Maximum Ascender Height %u", ascender);
            log->logInfo("Maximum Descender Depth %u", descender);
        }
        if (zorAFPParser::bytesLeft(f) > 4)
            skip(f, 5);
        if (readByte(f, value) && log != nullptr)
            log->logInfo("Retired Parameter 0x%x", value);
        if (readByte(f, value) && value != 0 && log != nullptr)
            log->logInfo("Warning! Illegal Reserved Bytes 0x%x", value);
        readShort(f, width);
        readByte(f, fraction);
        if (log != nullptr) {
            log->logInfo("Underscore Width (units) 0x%x", width);
            log->logInfo("Underscore Width (fraction) %u", fraction);
        }
        if (readShort(f, position)) {
            // The representation holds a single underscore position, so the last group read
            // decides it. The metrics below keep one for each orientation.
            representation->setUnderScorePosition(s16(position));
            if (log != nullptr)
                log->logInfo("Underscore Position %d\n", s16(position));
        }
        // orientations has four slots; further groups are read and logged but not stored.
        if (k <= 3) {
            const int o = orientations[k];
            fontMetrics->setCapHeight(o, s16(cap));
            fontMetrics->setXHeight(o, s16(lower));
            fontMetrics->setUnderscorePosition(o, s16(position));
            fontMetrics->setUnderscoreWidth(o, s16(width));
            fontMetrics->setMaxAscender(o, s16(ascender));
            fontMetrics->setMaxDescender(o, s16(descender));
        }
    }
}

// Reads the character table of one orientation; k is the position of this FNI in the set. The
// first one fixes the number of characters and creates the array, later ones fill in their
// orientation for the same slots. Characters are matched by position alone, so entry i has to mean
// the same character in each FNI.
void zorAFPFontParser::fontIndex(int k)
{
    if (detailLog)
        reader->logStructuredField("FNI", "Font Index", nullptr);
    if (FNIRGLength == 0)
        return;
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    // Only whole groups count: with 28-byte groups, 60 bytes give 2 groups and the last 4 bytes
    // are left unread.
    const long groups = zorAFPParser::bytesLeft(f) / FNIRGLength;
    if (k == 0 && fontMetrics->getCharMetricsArr() == nullptr && groups > 0) {
        // The trailing parentheses set each entry to null, which the loop below relies on to tell
        // which characters still have to be created.
        zorCharMetrics** array = new zorCharMetrics*[(size_t)groups]();
        fontMetrics->setCharMetricsArr(array, (int32_t)groups);
    }
    zorCharMetrics** array = fontMetrics->getCharMetricsArr();
    const long slots = array != nullptr ? fontMetrics->getCharMetricsCount() : 0;
    const int o = k <= 3 ? orientations[k] : 4;
    if (log != nullptr)
        logTableHead(log, 93,
                     {"GCGID       : Global Character Global IDentifier", "CharInc     : Character Increment",
                      "AscendHt    : Ascender Height", "DescendDp   : Descender Depth",
                      "FNMCnt      : Font Patterns Map Index", "BaseOset    : Baseline offset"},
                     "GCGID     CharInc  AscendHt  DescendDp  FNMCnt  ASpace  BSpace  CSpace  ABCSpaceSum  BaseOset");
    bool mismatch = false, noAscender = false, noDescender = false, r1Set = false, r2Set = false;
    for (long i = 0; i < groups; ++i) {
        char gcgid[33];
        readText(f, 8, gcgid, sizeof gcgid);
        unsigned increment = 0;
        readShort(f, increment);
        // The fields after the increment, two bytes each, as far as the
        // group length covers them.
        unsigned v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Ten bytes go to the id and the increment, the rest to two-byte fields, nine at the most.
        // A length of 28 gives (28 - 10) / 2 = 9; a length of 21 gives 5, and the remaining fields
        // stay zero.
        const int fields = std::min(9, std::max(0, ((int)FNIRGLength - 10) / 2));
        for (int j = 0; j < fields; ++j)
            readShort(f, v[j]);
        const int used = 10 + 2 * fields;
        // Moves to the start of the next group when this one is longer than what was read, for
        // instance by 2 bytes for a length of 30 or by 1 for a length of 21.
        if (FNIRGLength > used)
            skip(f, FNIRGLength - used);
        const int16_t ascender = s16(v[0]), descender = s16(v[1]), aSpace = s16(v[4]), cSpace = s16(v[6]),
                      baseline = s16(v[8]);
        // The B-space stays unsigned, whereas the A- and C-space are signed and may be negative.
        const unsigned r1 = v[2], fnmIndex = v[3], bSpace = v[5], r2 = v[7];
        // Added as long so that it cannot wrap at 16 bits. A = -2, B = 20 and C = 3 give 21, which
        // matches an increment of 21; any difference only leads to a star in the log.
        const long sum = (long)aSpace + (long)bSpace + (long)cSpace;
        const bool star = (long)increment != sum;
        mismatch |= star;
        noAscender |= ascender == 0;
        noDescender |= descender == 0;
        r1Set |= r1 != 0;
        r2Set |= r2 != 0;
        if (log != nullptr) {
            // The longest marker, with all three letters and both reserved fields, takes 28
            // characters, so the later writes always have room behind n.
            char marker[64];
            int n = std::snprintf(marker, sizeof marker, "%s%s%s", star ? " *" : "", ascender == 0 ? " A" : "",
                                  descender == 0 ? " D" : "");
            if (r1 != 0)
                n += std::snprintf(marker + n, sizeof marker - (size_t)n, " R1(0x%04X)", r1);
            if (r2 != 0)
                std::snprintf(marker + n, sizeof marker - (size_t)n, " R2(0x%04X)", r2);
            log->logInfo("%s  % 7d  % 8d  % 9d  % 6d  % 6d  % 6d  % 6d  % 11d  % 8d%s", gcgid, (int)increment,
                         (int)ascender, (int)descender, (int)fnmIndex, (int)aSpace, (int)bSpace, (int)cSpace,
                         (int)sum, (int)baseline, marker);
        }
        // A later FNI may list more characters than the first one. The surplus is still read and
        // logged, but it has no slot.
        if (i >= slots)
            continue;
        // Objects are made on first use and shared by the following orientations. Creating them as
        // zorAFPCharMetrics is what makes the static_cast below and the one in parseFNNData()
        // valid.
        if (array[i] == nullptr)
            array[i] = new zorAFPCharMetrics();
        zorAFPCharMetrics* c = static_cast<zorAFPCharMetrics*>(array[i]);
        if (o != 4) {
            c->setId(o, gcgid);
            c->setWidth(o, (uint16_t)increment);
            c->setAscender(o, ascender);
            c->setDescender(o, descender);
            c->setASpace(o, aSpace);
            c->setBSpace(o, (uint16_t)bSpace);
            c->setCSpace(o, cSpace);
            c->setBaselineOffset(o, baseline);
        }
        // The bitmap is bound through the first FNI only. The lookup goes to the glyph table that
        // fontPatternsMap() installs, so FNM has to be handled before this field.
        if (k == 0 && c->getFontGlyph() == nullptr) {
            c->setGlyphIndex((int32_t)fnmIndex);
            c->setFontGlyph(fontMetrics->getFontGlyph((int32_t)fnmIndex));
        }
    }
    if (log != nullptr) {
        if (mismatch)
            log->logInfo("'*' => Warning! Mismatch between character increment and sum of A, B and C spaces");
        if (noAscender)
            log->logInfo("'A' => Warning! Invalid Ascender Height value, using Maximum Ascender Height given in "
                         "Font Position SFI");
        if (noDescender)
            log->logInfo("'D' => Warning! Invalid Descender Depth value, using Maximum Descender Depth given in "
                         "Font Position SFI");
        if (r1Set)
            log->logInfo("'R1' => Warning! Invalid reserved bytes (14-15)");
        if (r2Set)
            log->logInfo("'R2' => Warning! Invalid reserved bytes (24-25)");
    }
}

// Only appends the raw bytes. An entry or a name may be split between two FNN fields and offsets
// count from the start of the joined data, so nothing can be decoded until the run is complete.
void zorAFPFontParser::fontNameMap()
{
    if (detailLog)
        reader->logStructuredField("FNN", "Font Name Map", nullptr);
    zorStructuredField* f = currentField;
    const long n = zorAFPParser::bytesLeft(f);
    if (zorLogStream* log = detail())
        log->logInfo("Available Bytes:%ld", n);
    if (n <= 0)
        return;
    const size_t at = fnnData.size();
    fnnData.resize(at + (size_t)n);
    f->getChars(reinterpret_cast<char*>(fnnData.data() + at), (int)n);
}

// Decodes the joined name map: two type bytes, then entries of an 8-byte EBCDIC character id and a
// 4-byte offset, and the names themselves at those offsets. Each name goes to the character with
// the same id. FNC must have supplied the entry length and count, and FNI the characters.
void zorAFPFontParser::parseFNNData()
{
    zorLogStream* log = detail();
    const char* who = name != nullptr ? (const char*)name : "(null)";
    if (fnnData.empty()) {
        if (log != nullptr)
            log->logInfo("FNN Data is null");
        if (!quietMode)
            std::fprintf(pSTDERR, "Warning! Font Name Map Data for resource %s is null\n", who);
        return;
    }
    static const char* const kFirst[5] = {"ISO Registered EBCDIC Glyph ID", "IBM Registered EBCDIC GCGID",
                                          "Font Specific ASCII Character Name", "Font Specific Binary Glyph Index",
                                          "CMap Binary Code Point"};
    static const char* const kSecond[5] = {"ISO Registered EBCDIC Glyph ID", "IBM Registered EBCDIC GCGID",
                                           "Font Specific (Adobe)ASCII Character Name",
                                           "Font Specific (Adobe CID)Binary Glyph Index", "CMap Binary Code Point"};
    const size_t size = fnnData.size();
    // With only one byte of data the second type becomes 0, which counts as illegal, so the
    // function returns before it reads any entry.
    const unsigned first = fnnData[0], second = size > 1 ? fnnData[1] : 0;
    const bool legal = first >= 1 && first <= 5 && second >= 1 && second <= 5;
    if (log != nullptr) {
        if (first >= 1 && first <= 5)
            log->logInfo("Graphic Character ID Type (0x%x) of First Repeating Group : %s", first, kFirst[first - 1]);
        else
            log->logInfo("Warning! Illegal Graphic Character ID Type of First Repeating Group : 0x%x", first);
        if (second >= 1 && second <= 5)
            log->logInfo("Graphic Character ID Type (0x%x) of Second Repeating Group : %s", second,
                         kSecond[second - 1]);
        else
            log->logInfo("Warning! Illegal Graphic Character ID Type of Second Repeating Group : 0x%x", second);
    }
    if (!legal)
        return;
    zorCharMetrics** array = fontMetrics->getCharMetricsArr();
    const int32_t count = array != nullptr ? fontMetrics->getCharMetricsCount() : 0;
    // Without characters the function still goes on, so that the table can be logged; the test of
    // i against count below then keeps it from looking any up.
    if (count <= 0) {
        if (log != nullptr)
            log->logInfo("Warning! Character Metrics object array is null");
        if (!quietMode)
            std::fprintf(pSTDERR, "Warning! Character Metrics object array is null for resource %s\n", who);
    }
    // The first character of each id, ignoring case: one pass over the
    // characters, so a large set stays linear in its size.
    std::unordered_map<std::string, zorAFPCharMetrics*> byId;
    for (int32_t i = 0; i < count; ++i) {
        zorAFPCharMetrics* c = static_cast<zorAFPCharMetrics*>(array[i]);
        if (c != nullptr && c->getId() != nullptr)
            byId.emplace(upperCase(c->getId()), c);
    }
    if (log != nullptr) {
        log->logInfo("Mapping between GCGID Name and Tech.Specific Name");
        log->logInfo("%s", std::string(49, '-').c_str());
    }
    // Entries start behind the two type bytes.
    size_t at = 2;
    for (unsigned i = 0; i < FNNNameCount && at < size; ++i) {
        if (FNNRGLength >= 12) {
            // An entry that is cut off ends the map; the names assigned so far are kept.
            if (size - at < 12)
                break;
            char raw[9] = {0};
            std::memcpy(raw, fnnData.data() + at, 8);
            zorUtils::XlateData(raw, 8);
            char gcgid[9];
            std::snprintf(gcgid, sizeof gcgid, "%s", zorString::stripSpaces(raw));
            // Most significant byte first: 00 00 01 2C gives 300. The offset is counted from the
            // start of fnnData, type bytes included, and not from the end of the entry table.
            const uint32_t offset = ((uint32_t)fnnData[at + 8] << 24) | ((uint32_t)fnnData[at + 9] << 16) |
                                    ((uint32_t)fnnData[at + 10] << 8) | fnnData[at + 11];
            at += 12;
            // A name entry: its length byte (counting itself), then the name.
            std::string psName;
            bool named = false;
            unsigned length = 0;
            // The offset comes from the data, so it is checked before it is used as an index.
            if (offset < size) {
                length = fnnData[offset];
                // The length includes its own byte. Offset 100 with length 6 takes bytes 101 to
                // 105, a name of five characters, and needs at least 106 bytes of data. Length 1
                // is a valid empty name; length 0, or a name running past the end, counts as no
                // name, and the character is given a null name.
                if (length >= 1 && (size_t)offset + length <= size) {
                    psName.assign(reinterpret_cast<const char*>(fnnData.data()) + offset + 1, length - 1);
                    named = true;
                }
            }
            if (log != nullptr)
                log->logInfo("GCGID:>%-8s< Offset:%04u Length:%02d Name:>%s<", gcgid, offset,
                             named ? (int)length - 1 : 0, psName.c_str());
            // Entries numbered beyond the count of characters are logged only.
            if ((int32_t)i < count) {
                auto hit = byId.find(upperCase(gcgid));
                if (hit != byId.end()) {
                    hit->second->setPSName(named ? psName.c_str() : nullptr);
                } else {
                    if (!quietMode)
                        std::fprintf(pSTDERR, "Warning! Character Metrics Object is null for character %s for resource %s\n",
                                     gcgid, who);
                    if (log != nullptr)
                        log->logInfo("Warning! Character Metrics Object is null for character %s for resource %s ",
                                     gcgid, who);
                }
            }
            // Groups may be longer than the 12 bytes used; a length of 16 leaves 4 to step over.
            if (FNNRGLength > 12) {
                if (size - at < (size_t)(FNNRGLength - 12))
                    break;
                at += FNNRGLength - 12;
            }
        } else {
            if (size - at < FNNRGLength)
                break;
            // A length of zero would never advance, so the position jumps past the end and the
            // loop stops.
            at += FNNRGLength == 0 ? size : FNNRGLength;
        }
    }
}

// Reports the orientations that FNO announced but no FNI followed for. FNI fields fill the slots
// in order, so the missing ones are those from fniCount on: one FNI against four orientations
// gives warnings for slots 1 to 3.
void zorAFPFontParser::endOfSet(int fniCount)
{
    if (zorLogStream* log = detail())
        for (int k = fniCount; k < orientationCount; ++k)
            if (orientations[k] >= 0 && orientations[k] <= 3)
                log->logInfo("Warning! Character metrics missing for %d\xB0 rotation", kDegrees[orientations[k]]);
}

// ------------------------------------------------------------ raster patterns

void zorAFPFontParser::fontPatternsMap()
{
    if (detailLog)
        reader->logStructuredField("FNM", "Font Patterns Map", nullptr);
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    const char* who = name != nullptr ? (const char*)name : "NULL";
    long count = 0;
    zorFontGlyph** glyphs = nullptr;
    // Glyphs are built for raster fonts with a group length only. Otherwise glyphs stays null, and
    // the entries below serve just for the log and the box maxima.
    if (FNMRGLength != 0 && representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_RASTER) {
        count = zorAFPParser::bytesLeft(f) / FNMRGLength;
        // Uses the same index as the glyph table, so parseRasterData() can pair offset i with
        // glyph i. A second FNM replaces the offsets of the first.
        patternOffsets.assign((size_t)count, 0);
        glyphs = new zorFontGlyph*[(size_t)count + 1]();
    }
    if (log != nullptr) {
        const std::string rule(44, '=');
        log->logInfo("%s", rule.c_str());
        log->logInfo("Index  CharBoxWd  CharBoxHt  PatDOset");
        log->logInfo("%s", rule.c_str());
    }
    unsigned w = 0, h = 0, maxW = 0, maxH = 0;
    uint32_t offset = 0;
    long created = 0;
    while (zorAFPParser::bytesLeft(f) > 0) {
        readShort(f, w);
        readShort(f, h);
        unsigned hi = 0, lo = 0;
        // Less than a full offset means that the data ends inside the entry. The rest is skipped,
        // which also lets the loop finish, and the entry repeats the offset of the one before it.
        if (zorAFPParser::bytesLeft(f) >= 4) {
            readShort(f, hi);
            readShort(f, lo);
            offset = (uint32_t)(hi << 16 | lo);
        } else if (zorAFPParser::bytesLeft(f) > 0) {
            skip(f, (int)zorAFPParser::bytesLeft(f));
        }
        maxW = std::max(maxW, w);
        maxH = std::max(maxH, h);
        if (log != nullptr)
            log->logInfo("% 5d  % 9d  % 9d  % 6d (0x%0X)", (int)created, (int)w, (int)h, (int)offset, offset);
        if (glyphs == nullptr)
            continue;
        if (created < count) {
            zorFontGlyph* g = new zorFontGlyph();
            // Width and height are stored less one, as in FNC: a width of 19 describes a glyph 20
            // pels wide.
            g->setWidth((uint16_t)(w + 1));
            g->setHeight((uint16_t)(h + 1));
            patternOffsets[(size_t)created] = offset;
            glyphs[created++] = g;
        } else {
            if (!quietMode)
                std::fprintf(pSTDERR, "Warning! Font patterns map for resource %s contains more characters than expected: 0x%x\n",
                             who, (unsigned)count);
            if (log != nullptr)
                log->logInfo("Warning! Font patterns map contains more characters than expected: 0x%x\n", (unsigned)count);
        }
    }
    // The largest box among the entries wins over the maxima announced by FNC. With a largest
    // stored width of 23 this gives 24, the same value fontControl() derives from 23, so
    // consistent data causes no warning.
    const int32_t boxW = (int32_t)maxW + 1, boxH = (int32_t)maxH + 1;
    if (fontMetrics->getMaximumXBoundary() != boxW || fontMetrics->getMaximumYBoundary() != boxH) {
        const int32_t oldW = fontMetrics->getMaximumXBoundary(), oldH = fontMetrics->getMaximumYBoundary();
        fontMetrics->setMaximumXBoundary(boxW);
        fontMetrics->setMaximumYBoundary(boxH);
        const char* text = "Warning! Glyph box maximum boundary mismatch (FNC: W=<%d> H=<%d>, FNP: W=<%d> H=<%d>), using "
                           "maximum value evaluated from actual glyph data (FNP) \n";
        if (!quietMode)
            std::fprintf(pSTDERR, text, oldW, oldH, boxW, boxH);
        if (log != nullptr)
            log->logInfo(text, oldW, oldH, boxW, boxH);
    }
    // The array goes to the metrics with the number of glyphs really created, which can be smaller
    // than its allocated size.
    if (glyphs != nullptr)
        fontMetrics->setFontGlyphArr(glyphs, (int32_t)created);
}

// Chooses by the FNM group length from FNC and not by the content of the field. Length 8 means
// raster data, length 0 outlines if the pattern technology is one of the two outline kinds; with
// any other length the field is ignored.
void zorAFPFontParser::fontGraphicPatterns()
{
    if (detailLog)
        reader->logStructuredField("FNG", "Font Patterns", nullptr);
    if (FNMRGLength == 8)
        parseRasterData();
    else if (FNMRGLength == 0 && (representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE ||
                                  representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_OUTLINE))
        outlinePatterns();
    else if (FNMRGLength == 0) {
        if (zorLogStream* log = detail())
            log->logInfo("Invalid Pattern Technology Id: %d", representation->getPatTechId());
    }
}

// Cuts the bytes of one FNG field into glyph bitmaps. The fields of a set form one long stream,
// and a pattern may start in one field and end in a later one. Three members carry the position
// across calls: nextPatternIndex is the glyph to go on with, pendingPattern its bytes so far,
// patternBytesRead the size of all earlier fields. FNC and FNM must have been handled first.
void zorAFPFontParser::parseRasterData()
{
    zorLogStream* log = detail();
    zorStructuredField* f = currentField;
    const char* who = name != nullptr ? (const char*)name : "(null)";
    const long B = zorAFPParser::bytesLeft(f);
    auto refuse = [&](const char* logText, const char* warning, int value) {
        if (log != nullptr)
            log->logInfo(logText, value);
        if (!quietMode)
            std::fprintf(pSTDERR, warning, who, value);
    };
    if (B <= 0)
        return refuse("Warning! Pattern data is null", "Warning! Pattern data for resource %s is null\n", 0);
    if (patternOffsets.empty())
        return refuse("Warning! Pattern offset information not available",
                      "Warning! Pattern offset information not available for resource %s\n", 0);
    if (patternAlignment < 1) {
        if (log != nullptr)
            log->logInfo("Warning! Illegal Pattern Data Alignment Code: %d", patternAlignment);
        if (!quietMode)
            std::fprintf(pSTDERR, "Warning! Illegal Pattern Data Alignment Code: %d for resource %s\n", patternAlignment,
                         who);
        return;
    }
    zorFontGlyph** glyphs = fontMetrics->getFontGlyphArr();
    const int32_t glyphCount = glyphs != nullptr ? fontMetrics->getFontGlyphCount() : 0;
    if (glyphCount <= 0)
        return refuse("Warning! Glyph information(FontPatternsMap) is null",
                      "Warning! Glyph information(FontPatternsMap) is null for resource %s\n", 0);
    if (log != nullptr)
        log->logInfo("Pattern Data Length: %ld", B);
    std::vector<unsigned char> data((size_t)B);
    f->getChars(reinterpret_cast<char*>(data.data()), (int)B);
    if (log != nullptr)
        logTableHead(log, 78,
                     {"GCGID       : Global Character Global IDentifier", "CharBoxWd   : Character box width",
                      "CharBoxHt   : Character box height", "FNMCnt      : Font Patterns Map Index",
                      "PatDOset    : Pattern data offset", "PatDLen     : Pattern data length",
                      "AvlBytes    : Available bytes", "BytesRead   : Bytes Read"},
                     "GCGID     CharBoxWd  CharBoxHt  FNMCnt  PatDOset  PatDLen  AvlBytes  BytesRead");
    const int64_t align = patternAlignment;
    // Bytes of this field not yet given to a pattern. Zero ends the loop before the next glyph is
    // looked at.
    int64_t R = B;
    uint32_t i = nextPatternIndex;
    for (; i < (uint32_t)glyphCount; ++i) {
        if (R == 0) {
            if (log != nullptr)
                log->logInfo("No of patterns read:%u", i);
            break;
        }
        // Offsets are stored in alignment units: 10 with an alignment of 4 is byte 40 of the whole
        // pattern stream. A pattern ends where the next begins, and the last one at the raster
        // data count, which is already in bytes.
        const int64_t O = (int64_t)patternOffsets[i] * align;
        const int64_t next = i + 1 < (uint32_t)glyphCount ? (int64_t)patternOffsets[i + 1] * align
                                                          : (int64_t)rasterPatternDataCount;
        const int64_t L = next - O;
        // P bytes are already held, T are still wanted and S is where they start in this field.
        // Take 72-byte patterns at 0, 72 and 144 and a first field of 100 bytes. Glyph 0 takes 72;
        // glyph 1 starts at S = 72, would end at 144, and leaves 28 bytes pending. In the second
        // field of 116 bytes it has P = 28, so T = 44 and S = 0. Glyph 2 then starts at S = 144 -
        // 100 = 44 and ends exactly at 116.
        const int64_t P = (int64_t)pendingPattern.size();
        const int64_t T = L - P;
        const int64_t S = P > 0 ? 0 : O - (int64_t)patternBytesRead;
        // The pattern would start in a field that has already been consumed, and earlier fields
        // are not kept.
        if (S < 0) {
            if (log != nullptr)
                log->logInfo("Trying to read from invalid data offset(%lld) within Font Patterns", (long long)S);
            break;
        }
        zorFontGlyph* g = glyphs[i];
        if (g == nullptr) {
            if (!quietMode)
                std::fprintf(pSTDERR, "Warning! Glyph information is null for FNM Index:%u\n", i);
            if (log != nullptr)
                log->logInfo("Warning! Glyph information for resource %s is null for FNM Index:%u", who, i);
            break;
        }
        // The pattern starts beyond this field. The index stays on this glyph while
        // patternBytesRead still grows below, so a later field can supply it.
        if (S > B) {
            if (log != nullptr)
                log->logInfo("Warning! Pattern offset is greater than available bytes in pattern data buffer. "
                             "Index:%u, Offset:%ld, Total bytes:%ld, Available bytes:%ld",
                             i, (long)S, B, (long)R);
            if (!quietMode)
                std::fprintf(pSTDERR, "Warning! Pattern offset is greater than available bytes in pattern data buffer. "
                                      "ResName:%s, Index:%u, Offset:%ld, Total bytes:%ld, Available bytes:%ld",
                             who, i, (long)S, B, (long)R);
            break;
        }
        // The character using the pattern is looked up (a scan) only for a
        // detail line or a fault.
        auto gcgidOf = [&](uint32_t index) -> const char* {
            zorCharMetrics* user = fontMetrics->getCharMetrics((int32_t)index);
            return user != nullptr && user->getId() != nullptr ? user->getId() : "(null)";
        };
        // Rows are padded to whole bytes: a width of 20 takes 3 bytes, and with a height of 24 the
        // bitmap needs 72.
        const int64_t rowBytes = (g->getWidth() + 7) / 8;
        const int64_t E = (int64_t)g->getHeight() * rowBytes;
        // Keeps what this field has and leaves i unchanged, so the next FNG resumes with the same
        // glyph. As the held bytes add up, a pattern can stretch over more than two fields.
        if (T > 0 && S + T > B) {
            // The pattern goes on in the next FNG field.
            if (log != nullptr)
                log->logInfo("%s  % 9d  % 9d  % 6d  % 8d  % 7lld  % 8lld  % 9lld", gcgidOf(i), g->getWidth(), g->getHeight(),
                             (int)i, (int)patternOffsets[i], (long long)L, (long long)R, (long long)R);
            pendingPattern.insert(pendingPattern.end(), data.begin() + S, data.end());
            R = 0;
            break;
        }
        // Offsets that do not ascend, or a last offset beyond the announced
        // count, leave the pattern no bytes: short data, never a negative copy.
        const int64_t take = T > 0 ? T : 0;
        if (log != nullptr)
            log->logInfo("%s  % 9d  % 9d  % 6d  % 8d  % 7lld  % 8lld  % 9lld", gcgidOf(i), g->getWidth(), g->getHeight(),
                         (int)i, (int)patternOffsets[i], (long long)L, (long long)R, (long long)take);
        std::vector<unsigned char> bits;
        // Starts the bitmap with the bytes held from earlier fields and empties the store in one
        // step; the next glyph must find it empty, or it would take S = 0 as its start.
        bits.swap(pendingPattern);
        if (L > 0)
            bits.insert(bits.end(), data.begin() + S, data.begin() + S + take);
        else
            bits.clear();
        g->setData(bits.empty() ? nullptr : bits.data(), (int32_t)bits.size());
        g->setDataLen((int32_t)bits.size());
        // Too few bytes is an error, too many is not, because alignment can pad a pattern: 23 rows
        // of 3 bytes are 69, which an alignment of 8 stretches to 72.
        if ((int64_t)bits.size() < E) {
            if (log != nullptr)
                log->logInfo("Warning! Pattern data length (%d) for FNM index %u is less than expected data length(%d)",
                             (int)bits.size(), i, (int)E);
            if (!quietMode)
                std::fprintf(pSTDERR,
                             "Warning! Pattern data length(%d) for FNM index %u is less than expected data length(%d) "
                             "for resource %s\n",
                             (int)bits.size(), i, (int)E, who);
            // Thrown as a pointer, the form parseCharacterSet() catches. Unless isFieldCutShort()
            // accepts it there, it ends the parse and the font is deleted. The position members
            // below are not updated in that case.
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 93, zorException::SEVERITY_ERROR,
                                   true, gcgidOf(i), who, (int)bits.size(), (int)E);
        }
        // Bitmap dumps have a log level bit of their own and do not depend on detail logging.
        if (pmLogStream != nullptr && (pmLogStream->logLevel & 0x1) != 0)
            logBitmap(g);
        R -= take;
    }
    // Counts the whole field, including gaps between patterns and bytes moved to pendingPattern,
    // because pattern offsets refer to the complete stream.
    patternBytesRead += (uint64_t)B;
    nextPatternIndex = i;
}

// Writes a bitmap first as hex, 40 bytes to a line, and then as a picture. It uses pmLogStream
// without a test, so the caller has to make sure that a log is set.
void zorAFPFontParser::logBitmap(zorFontGlyph* g)
{
    zorLogStream* log = pmLogStream;
    const unsigned char* bits = g->getData();
    const int32_t n = bits != nullptr ? g->getDataLen() : 0;
    log->logInfo("%s", "");
    for (int32_t j = 0; j < n; ++j) {
        log->write("%02X ", bits[j]);
        if ((j + 1) % 40 == 0)
            log->logInfo("%s", "");
    }
    if (n <= 0) {
        log->logInfo("Bitmap data is null");
        return;
    }
    // One character per pel, rows top to bottom; only the bytes held.
    const int rowBytes = (g->getWidth() + 7) / 8;
    log->logInfo("%s", "");
    int32_t at = 0;
    // Driven by the bytes held and not by the glyph height, so data that is longer than the box
    // shows up as extra rows.
    while (at < n) {
        std::string row;
        for (int b = 0; b < rowBytes && at < n; ++b, ++at) {
            // The last byte of a row shows only the pels that belong to the glyph: at a width of
            // 20 the third byte contributes 4 and its padding bits are left out. A width that is a
            // multiple of 8 uses all bits.
            const int pels = (b == rowBytes - 1 && g->getWidth() % 8 != 0) ? g->getWidth() % 8 : 8;
            // The highest bit is the leftmost pel, so 0xA0 starts with set, clear, set.
            for (int p = 0; p < pels; ++p)
                row += (bits[at] & (0x80 >> p)) ? '\xDB' : '.';
        }
        log->write("%s", row.c_str());
        if (at < n)
            log->logInfo("%s", "");
    }
}
