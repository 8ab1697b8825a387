#include "zorAFPFontParser.h"

#include <algorithm>
#include <cstdio>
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
#include "zorUtils.h"

namespace {
// Field ids without their X'D3'.
constexpr unsigned int kBFN = 0xA889;
constexpr unsigned int kFND = 0xA689;
constexpr unsigned int kFNC = 0xA789;
constexpr unsigned int kEFN = 0xA989;
// The per-character records, read by the metric and glyph handlers.
constexpr unsigned int kPerCharacter[] = {0xA289, 0xAE89, 0xAC89, 0x8C89, 0xAB89, 0xEE89};

// Font detail logging: log level token 5.
constexpr uint32_t kFontDetail = 0x20;
constexpr uint32_t kLogErrors = 0x2;

const char* const kWeights[] = {"Ultralight", "Extralight",     "Light",    "Semilight", "Medium (normal)",
                                "Semibold",   "Bold",           "Extrabold", "Ultrabold"};
const char* const kWidths[] = {"Ultracondensed", "Extracondensed", "Condensed",     "Semicondensed", "Normal (medium)",
                               "Semiexpanded",   "Expanded",       "Extraexpanded", "Ultraexpanded"};

bool readByte(zorStructuredField* f, unsigned& v)
{
    if (zorAFPParser::bytesLeft(f) < 1)
        return false;
    v = f->getByte();
    return true;
}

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
    if (zorAFPParser::bytesLeft(f) < n)
        return false;
    f->skipBytes(n);
    return true;
}

void readText(zorStructuredField* f, int n, char* out, size_t outSize)
{
    out[0] = '\0';
    if (zorAFPParser::bytesLeft(f) < n || (size_t)n >= outSize)
        return;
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
    void setLog(zorLogStream* log) { pmLogStream = log; }
};

zorAFPFontParser::zorAFPFontParser()
    : reader(new FieldReader()), representation(nullptr), fontMetrics(nullptr), currentField(nullptr),
      detailLog(false)
{
    initialize();
}

zorAFPFontParser::~zorAFPFontParser()
{
    delete representation;
}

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
}

zorLogStream* zorAFPFontParser::detail() const
{
    return detailLog ? pmLogStream : nullptr;
}

zorFontRepresentation* zorAFPFontParser::parse(zorIOStream* stream)
{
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
    initialize();
    try {
        parseCharacterSet();
    } catch (...) {
        delete representation;
        representation = nullptr;
        fontMetrics = nullptr;
        currentField = nullptr;
        throw;
    }
    // The caller owns the font; what the records announced stays readable.
    zorAFPFontRepresentation* result = representation;
    representation = nullptr;
    fontMetrics = nullptr;
    currentField = nullptr;
    return result;
}

void zorAFPFontParser::parseCharacterSet()
{
    currentField = reader->getSFIBlock(pmIOStream);
    if (currentField->getSFTypeID() != kBFN) {
        reader->unknownSFIId((int)currentField->getSFTypeID());
        return;
    }
    representation = new zorAFPFontRepresentation();
    fontMetrics = new zorAFPFontMetrics();
    representation->setFontMetrics(fontMetrics);
    representation->setName(name);
    beginFont();
    for (;;) {
        currentField = reader->getSFIBlock(pmIOStream);
        const unsigned int id = currentField->getSFTypeID();
        try {
            switch (id) {
            case kFND: fontDescriptor(); break;
            case kFNC: fontControl(); break;
            case kEFN: endFont(); return;
            default:
                if (std::find(std::begin(kPerCharacter), std::end(kPerCharacter), id) == std::end(kPerCharacter))
                    reader->unknownSFIId((int)id);
                break;
            }
        } catch (zorException* e) {
            // A record shorter than its handler reads loses only itself.
            if (!zorAFPParser::isFieldCutShort(e))
                throw;
            delete e;
            if (id == kEFN)
                return;
        }
    }
}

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
    zorIPSFontRepresentation::fillAttrUsingName(representation, name);
    if (representation->getAfpFontName() != nullptr)
        representation->setFontTypeFaceName(representation->getAfpFontName());
}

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
        representation->setNominalVerticalSize((int16_t)v);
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
    if (!skip(f, 15))
        return;
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Font Design Flags %u", v);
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
            char id[8];
            std::snprintf(id, sizeof id, "%u", v);
            representation->setFontGlobalId((uint16_t)v);
            representation->setFGIDName(id);
            if (log != nullptr)
                log->logInfo("Font Typeface GID (FGID) (%u): Registered FGID", v);
        } else {
            std::unique_ptr<char[]> id(zorUtils::getUniqueGlobalID(true));
            representation->setFontGlobalId(0);
            representation->setFGIDName(id.get());
            if (log != nullptr)
                log->logInfo("Font Typeface GID (FGID) (%u): No information is given", v);
        }
    }
}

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
            if (ux == uy) {
                representation->setFontResolution((int32_t)uy / 10);
                representation->setMetricResolution((int32_t)uy / 10);
            }
        } else if (uy == 1000) {
            representation->setMetricResolution(1000);
        } else {
            representation->setMetricResolution((int32_t)ux);
        }
    }
    if (readShort(f, v)) {
        if (log != nullptr)
            log->logInfo("Maximum Character Box Width %u", v);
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
        const int32_t resolution = representation->getFontResolution();
        const float size =
            resolution != 0 ? (float)fontMetrics->getMaximumYBoundary() * 720.0f / (float)resolution : 0.0f;
        representation->setNominalVerticalSize((int16_t)(int32_t)size);
    }
    if (readByte(f, v) && log != nullptr)
        log->logInfo("FNO Repeating Group Length 0x%x", v);
    if (readByte(f, v)) {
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
        rasterPatternDataCount = high * 65536u + v;
        if (log != nullptr)
            log->logInfo("Raster Pattern Data Count %u", rasterPatternDataCount);
    }
    if (readByte(f, v) && log != nullptr)
        log->logInfo("FNP Repeating Group Length 0x%x", v);
    if (readByte(f, v)) {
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
        if (sx == sy) {
            representation->setFontResolution(pelWords(sy));
            representation->setShapeResolution(pelWords(sy));
        }
        if (log != nullptr)
            log->logInfo("Font resolution Y-value (%u): %d Pel", sy, pelWords(sy));
    } else if (sy == 0) {
        representation->setShapeResolution(0);
        if (log != nullptr)
            log->logInfo("Font resolution Y-value (%u): No Value Provided", sy);
    } else {
        representation->setShapeResolution((int32_t)sx);
        if (log != nullptr)
            log->logInfo("Warning! Illegal Value for Font resolution Y-value : 0x%x", sy);
    }
    if (zorAFPParser::bytesLeft(f) < 4)
        return;
    const uint32_t outlineCount = (uint32_t)f->getShort() << 16;
    v = f->getShort();
    if (log != nullptr)
        log->logInfo("Outline Pattern Data Count 0x%x", outlineCount | v);
    if (zorAFPParser::bytesLeft(f) <= 3 || !skip(f, 3))
        return;
    if (!readByte(f, v))
        return;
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
}
