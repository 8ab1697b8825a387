/*
 * Tells what an engine stream is made of, from its run-time class and from the filter entries of
 * its dictionary. The filter functions share one lookup that accepts full and abbreviated keys and
 * names, so inline image dictionaries read like ordinary ones. Parameters start from the header's
 * defaults, are overwritten while a zorFilterParams is constructed, and are then asked for by
 * lower-cased name. The choice of data that a decoder may read directly rests on both sides: the
 * dictionary's filter count and the class of the stream below.
 */
#include "zorPDFStreamInfo.h"

#include <cctype>
#include <cstring>

#include <poppler/Decrypt.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

// The special base classes are tested before BaseStream, which they derive from; tested later,
// they would all come out as STREAM_CLASS_BASE. A null stream counts as a filter, so callers may
// pass the result of getNextStream unchecked.
int xpdf_getActualKind(Stream* str)
{
    if (str == nullptr)
        return STREAM_CLASS_FILTER;
    if (dynamic_cast<EmbedStream*>(str) != nullptr)
        return STREAM_CLASS_EMBEDDED;
    if (dynamic_cast<BaseMemStream<const char>*>(str) != nullptr || dynamic_cast<BaseMemStream<char>*>(str) != nullptr)
        return STREAM_CLASS_MEMORY;
    if (dynamic_cast<FileStream*>(str) != nullptr || dynamic_cast<CachedFileStream*>(str) != nullptr)
        return STREAM_CLASS_FILE;
    if (dynamic_cast<BaseStream*>(str) != nullptr)
        return STREAM_CLASS_BASE;
    // Our own decoders report the engine's kinds, so they are told first;
    // the engine's filters 1 to 7 follow their kinds.
    if (dynamic_cast<zorFilterStream*>(str) != nullptr)
        return STREAM_CLASS_FILTER;
    const StreamKind kind = str->getKind();
    // Relies on the engine listing these seven kinds in a row: strFlate stands six places after
    // strASCIIHex, so 6 + 1 gives 7, STREAM_CLASS_FLATE.
    if (kind >= strASCIIHex && kind <= strFlate)
        return static_cast<int>(kind) - static_cast<int>(strASCIIHex) + 1;
    return STREAM_CLASS_FILTER;
}

int64_t xpdf_getLength(Stream* str)
{
    if (str == nullptr)
        return -1;
    if (auto* base = dynamic_cast<BaseStream*>(str))
        return base->getLength();
    // Decrypting is not a BaseStream, so the length is sought one stream further down, repeatedly
    // if need be. It is the length of the encrypted bytes.
    if (str->getKind() == strCrypt) {
        Stream* wrapped = str->getNextStream();
        return wrapped != nullptr ? xpdf_getLength(wrapped) : -1;
    }
    return -1;
}

namespace {
std::string lower(const char* name)
{
    std::string out = name != nullptr ? name : "";
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 have where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The full name of a filter given in full or abbreviated.
std::string fullName(const char* name)
{
    static const char* const pairs[][2] = {{"AHx", "ASCIIHexDecode"},  {"A85", "ASCII85Decode"},
                                           {"LZW", "LZWDecode"},       {"RL", "RunLengthDecode"},
                                           {"CCF", "CCITTFaxDecode"},  {"DCT", "DCTDecode"},
                                           {"Fl", "FlateDecode"}};
    // The match is exact and respects case; a name not in the table, such as JBIG2Decode, comes
    // back unchanged. name must not be null.
    for (const auto& p : pairs)
        if (std::strcmp(name, p[0]) == 0)
            return p[1];
    return name;
}

// The dictionary entry key, else its abbreviation.
Object lookup(Dict* dict, const char* key, const char* abbreviation)
{
    Object value = dict->lookup(key);
    // A missing key reads as null, so the abbreviation is tried only when the full key gives
    // nothing; the full key wins when both are present.
    if (value.isNull())
        value = dict->lookup(abbreviation);
    return value;
}
} // namespace

zorFilterParams::zorFilterParams(const char* name, Object* params)
{
    if (name == nullptr)
        return;
    filter = fullName(name);
    Dict* dict = params != nullptr && params->isDict() ? params->getDict() : nullptr;
    auto takeInt = [&](const char* key, int* value, DecodeParms id) {
        if (dict == nullptr)
            return;
        Object entry = dict->lookup(key);
        // The flag is set even when the given value equals the default, so an explicit Predictor 1
        // can be told from an absent one. A value of another type leaves both the default and the
        // flag alone.
        if (entry.isInt()) {
            *value = entry.getInt();
            setDecodeParmFound(id, 1);
        }
    };
    auto takeBool = [&](const char* key, bool* value, DecodeParms id) {
        if (dict == nullptr)
            return;
        Object entry = dict->lookup(key);
        if (entry.isBool()) {
            *value = entry.getBool();
            setDecodeParmFound(id, 1);
        }
    };
    if (filter == "LZWDecode" || filter == "FlateDecode") {
        takeInt("Predictor", &predictor, dpPredictor);
        takeInt("Columns", &columns, dpColumns);
        takeInt("Colors", &colors, dpColors);
        takeInt("BitsPerComponent", &bitsPerComponent, dpBitsPerComponent);
        if (filter == "LZWDecode")
            takeInt("EarlyChange", &earlyChange, dpEarlyChange);
    } else if (filter == "CCITTFaxDecode") {
        takeInt("K", &k, dpK);
        takeBool("EndOfLine", &endOfLine, dpEndOfLine);
        takeBool("EncodedByteAlign", &byteAlign, dpEncodedByteAlign);
        // Columns has two fields because its default depends on the filter: 1 for the predictors,
        // 1728 for fax data. Both share the flag dpColumns.
        takeInt("Columns", &faxColumns, dpColumns);
        takeInt("Rows", &rows, dpRows);
        takeBool("EndOfBlock", &endOfBlock, dpEndOfBlock);
        takeBool("BlackIs1", &blackIs1, dpBlackIs1);
    } else if (filter == "DCTDecode") {
        takeInt("ColorTransform", &colorTransform, dpColorTransform);
    } else if (filter == "JBIG2Decode") {
        if (dict != nullptr) {
            setDecodeParmFound(dpJBIG2Globals, 1);
            jbig2Globals = dict->hasKey("JBIG2Globals");
        }
    }
}

zorFilterParams zorFilterParams::ofStream(Stream* str)
{
    Dict* dict = str != nullptr ? str->getDict() : nullptr;
    if (dict == nullptr)
        return zorFilterParams();
    Object filter = lookup(dict, "Filter", "F");
    Object params = lookup(dict, "DecodeParms", "DP");
    if (filter.isName())
        return zorFilterParams(filter.getName(), &params);
    if (filter.isArray() && filter.arrayGetLength() > 0) {
        // Filters are listed in decoding order, so the last is the outermost: for [ASCII85Decode
        // FlateDecode], last is 1 and FlateDecode is taken.
        const int last = filter.arrayGetLength() - 1;
        Object name = filter.arrayGet(last);
        if (!name.isName())
            return zorFilterParams();
        // Parameters pair with filters by position. When the array is too short, or a single
        // dictionary stands beside a filter array, a null object is passed and the defaults hold.
        Object own = params.isArray() && params.arrayGetLength() > last ? params.arrayGet(last) : Object();
        return zorFilterParams(name.getName(), &own);
    }
    return zorFilterParams();
}

void zorFilterParams::setDecodeParmFound(DecodeParms id, int given)
{
    // The cast turns a negative id into a huge number, so one comparison guards both ends of the
    // 13 flags. Any given other than 1 clears the flag.
    if (static_cast<unsigned>(id) < sizeof found)
        found[id] = given == 1 ? 1 : 0;
}

bool zorFilterParams::isDecodeParmFound(DecodeParms id) const
{
    return static_cast<unsigned>(id) < sizeof found && found[id] != 0;
}

// -1 can also be a real value, as with K or an unset ColorTransform; isDecodeParmFound tells
// whether the PDF gave it.
int zorFilterParams::getIntProperty(const char* requested) const
{
    const std::string name = lower(requested);
    if (filter == "LZWDecode" || filter == "FlateDecode") {
        // Answered before the predictor test, as it does not depend on one: LZW with EarlyChange 0
        // and Predictor 1 gives 0 for "early" but -1 for "columns".
        if (name == "early" && filter == "LZWDecode")
            return earlyChange;
        // Without a predictor (Predictor 1) nothing else is known.
        if (predictor == 1)
            return -1;
        if (name == "predictor")
            return predictor;
        if (name == "columns")
            return columns;
        if (name == "colors")
            return colors;
        if (name == "bitspercomponent")
            return bitsPerComponent;
    } else if (filter == "CCITTFaxDecode") {
        if (name == "encoding" || name == "k")
            return k;
        if (name == "columns")
            return faxColumns;
        if (name == "rows")
            return rows;
    } else if (filter == "DCTDecode") {
        if (name == "colorxform")
            return colorTransform;
    }
    return -1;
}

bool zorFilterParams::getBoolProperty(const char* requested) const
{
    // False therefore means either switched off or not a fax filter. EndOfBlock is true by
    // default, so a fax filter without parameters answers true for it.
    if (filter != "CCITTFaxDecode")
        return false;
    const std::string name = lower(requested);
    if (name == "endofline")
        return endOfLine;
    if (name == "bytealign" || name == "encodedbytealign")
        return byteAlign;
    if (name == "endofblock")
        return endOfBlock;
    if (name == "blackis1")
        return blackIs1;
    return false;
}

// The first filter is the one applied to the raw data, whereas ofStream takes the last; the two
// agree when there is just one.
std::string xpdf_getFirstFilterName(Stream* str)
{
    Dict* dict = str != nullptr ? str->getDict() : nullptr;
    if (dict == nullptr)
        return std::string();
    Object filter = lookup(dict, "Filter", "F");
    if (filter.isName())
        return fullName(filter.getName());
    if (filter.isArray() && filter.arrayGetLength() > 0) {
        Object first = filter.arrayGet(0);
        if (first.isName())
            return fullName(first.getName());
    }
    return std::string();
}

int xpdf_getFilterCount(Stream* str)
{
    Dict* dict = str != nullptr ? str->getDict() : nullptr;
    if (dict == nullptr)
        return 0;
    Object filter = lookup(dict, "Filter", "F");
    if (filter.isName())
        return 1;
    // Array elements are counted without looking at their type, and an empty array gives 0.
    return filter.isArray() ? filter.arrayGetLength() : 0;
}

Stream* xpdf_getDecodableData(Stream* str)
{
    if (str == nullptr || xpdf_getFilterCount(str) != 1)
        return nullptr;
    Stream* below = str->getNextStream();
    const int kind = xpdf_getActualKind(below);
    // A decrypting stream below has the class of a filter and is refused, so encrypted bytes never
    // reach a decoder as if they were plain. The stream returned is the one str itself reads, so
    // reading it moves str as well.
    if (below == nullptr ||
        (kind != STREAM_CLASS_FILE && kind != STREAM_CLASS_MEMORY && kind != STREAM_CLASS_EMBEDDED))
        return nullptr;
    return below;
}

zorFilterStream::~zorFilterStream()
{
    // When owns is false, the stream below must be deleted elsewhere, and must outlive the
    // filter's use, since the forwarding methods call it unchecked.
    if (owns)
        delete str;
}
