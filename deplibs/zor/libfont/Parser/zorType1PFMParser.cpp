/*
 * Reads a PFM file by seeking to the offsets its header gives, and probes files for PFM or PFB
 * content. The parse fills the header first, since the places of the extended metrics, the name
 * and the width table all come from it, and then derives style flags and boundaries from the two
 * records. Both records are handed to the representation as soon as they exist; the parser's own
 * pointers to them last only for the length of one parse. The probe is static and uses none of
 * that state.
 */
#include "zorType1PFMParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "zorException.h"
#include "zorFontMetrics.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {

// The probe reads this much: the device name "PostScript" stands at offset
// 199, behind the 147-byte header and the 52-byte extended text metrics.
const long PROBE_SIZE = 250;
const long PFM_DEVICE_OFFSET = 199;
const long PFM_DRIVER_INFO_OFFSET = 139;
// The PostScript name is the first word of at most this many bytes at
// dfDriverInfo, and is cut at 63 characters.
const size_t DRIVER_INFO_READ = 256;
const size_t PS_NAME_MAX = 63;

// Lets a smart pointer close the file on every way out, including the throws in invalid(). It is
// not called for a null file, so a failed open needs no special care.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Reads up to n bytes at offset; what is not there stays as it was.
size_t readAt(FILE* f, long offset, unsigned char* out, size_t n)
{
    // Seeking past the end normally succeeds, and the read then returns 0 bytes, so a wild offset
    // leaves the caller's zeroed buffer as it was.
    if (std::fseek(f, offset, SEEK_SET) != 0)
        return 0;
    return std::fread(out, 1, n, f);
}

} // namespace

zorType1PFMParser::zorType1PFMParser() : header(nullptr), extTextMetrics(nullptr) {}

zorType1PFMParser::~zorType1PFMParser() {}

void zorType1PFMParser::initialize()
{
    // The records are forgotten, not deleted, because they have been handed to the representation.
    header = nullptr;
    extTextMetrics = nullptr;
}

void zorType1PFMParser::clear()
{
    initialize();
}

unsigned short zorType1PFMParser::getUnsignedShort(const unsigned char* p)
{
    // The low byte comes first: 00 01 gives 0x0100, which is 256.
    return (unsigned short)(p[0] | (p[1] << 8));
}

unsigned long zorType1PFMParser::getLong(const unsigned char* p)
{
    // Only the top byte needs the cast, since shifting it by 24 as an int could reach the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned long)p[3] << 24);
}

void zorType1PFMParser::invalid() const
{
    // The message uses the parser's name, so setName() has to come before any call.
    throw new zorException(__FILE__, __LINE__, zorException::INVALID_PFM_FILE, zorException::SEVERITY_WARNING, false,
                           name != nullptr ? name : "");
}

zorType1PFMRepresentation* zorType1PFMParser::parse(zorIOStream*)
{
    return nullptr;
}

zorType1PFMRepresentation* zorType1PFMParser::parse(char* fileName)
{
    if (fileName == nullptr) {
        const char* text = "Error! NULL Filename parameter passed to zorType1PFMParser::parse()";
        if (zorLogStream* log = logWith(ZOR_LOG_DETAIL))
            log->logInfo("%s", text);
        if (!quietMode)
            std::fprintf(stderr, "%s\n", text);
        return nullptr;
    }
    setName(fileName);
    std::unique_ptr<zorType1PFMRepresentation> rep(new zorType1PFMRepresentation);
    rep->setFontMetrics(new zorFontMetrics);
    rep->setName(fileName);
    initialize();
    header = new ZOR_FONT_PFM_Header;
    rep->setPFMHeader(header);
    extTextMetrics = new ZOR_FONT_PFM_ExtTextMetrics;
    rep->setPFMExtTextMetrics(extTextMetrics);
    struct Forget {
        zorType1PFMParser* p;
        ~Forget() { p->clear(); }
    } forget{this};

    std::unique_ptr<FILE, FileCloser> file(std::fopen(fileName, "rb"));
    if (!file)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_WARNING,
                               false, fileName, std::strerror(errno));
    FILE* f = file.get();
    if (zorLogStream* log = dumpLog())
        log->logInfo("\n\tParsing Type1 PFM File \"%s\"", fileName);

    // Short reads of the records are no failure: what is missing stays 0.
    unsigned char head[ZOR_FONT_PFM_HEADER_SIZE] = {0};
    readAt(f, 0, head, sizeof head);
    header->fromBytes(head);
    // All three conditions must hold for a rejection. The zeroed header of an empty file passes
    // here because its size field is 0.
    if (header->dfSize != 0 && header->dfSizeFields != 30 && header->dfDriverInfo >= 76 &&
        header->dfDriverInfo <= 511)
        invalid();

    unsigned char etm[ZOR_FONT_PFM_ETM_SIZE] = {0};
    readAt(f, (long)header->dfExtMetricsOffset, etm, sizeof etm);
    extTextMetrics->fromBytes(etm);

    // The name is taken from the bytes the file holds, never beyond them.
    unsigned char info[DRIVER_INFO_READ + 1] = {0};
    // The buffer is one byte longer than the read, so a zero always ends the text and the scans
    // below stop inside it.
    readAt(f, (long)header->dfDriverInfo, info, DRIVER_INFO_READ);
    const char* word = reinterpret_cast<const char*>(info);
    while (*word == ' ' || *word == '\t' || *word == '\n' || *word == '\r' || *word == '\f' || *word == '\v')
        ++word;
    size_t wordLen = std::strcspn(word, " \t\n\r\f\v");
    // A word of 70 characters keeps its first 63; an offset beyond the file gives an empty name.
    std::string psName(word, wordLen < PS_NAME_MAX ? wordLen : PS_NAME_MAX);

    // The font counts as proportional only when the low pitch bit is set and the average and
    // maximum widths differ. With the bit set, widths 500 and 1000 give proportional and a left
    // boundary of -100; 600 and 600 give fixed pitch and -20.
    const bool fixedPitch = !((header->dfPitchAndFamily & 1) != 0 && header->dfAvgWidth != (uint16_t)header->dfMaxWidth);
    rep->setFixedPitch(fixedPitch);
    zorFontMetrics* metrics = rep->getFontMetrics();
    metrics->setMinimumXBoundary(fixedPitch ? -20 : -100);
    // The descent is widened before the sum and negated after it: 200 becomes -205.
    metrics->setMinimumYBoundary(-((int32_t)extTextMetrics->etmLowerCaseDescent + 5));
    metrics->setMaximumXBoundary(header->dfMaxWidth + 10);
    metrics->setMaximumYBoundary(header->dfAscent + 5);
    rep->setStemV(80);

    // Slants end up zero or negative in the record itself: 120 becomes -120, and -120 stays.
    if (extTextMetrics->etmSlant > 0)
        extTextMetrics->etmSlant = (int16_t)-extTextMetrics->etmSlant;
    // The division is in floating point, so a slant of -5 gives -0.5 and still counts;
    // whole-number division would give 0.
    if (header->dfItalic != 0 && extTextMetrics->etmSlant / 10.0 != 0)
        rep->setItalic(true);
    // Weights outside both ranges, such as 400, set neither flag.
    if (header->dfWeight >= 100 && header->dfWeight <= 300)
        rep->setLight(true);
    if (header->dfWeight >= 600 && header->dfWeight <= 900)
        rep->setBold(true);

    if (parseWidth) {
        // A last character below the first gives no width table at all.
        const int count = header->dfLastChar - header->dfFirstChar + 1;
        // Characters 32 to 255 give 224 widths, or 448 bytes. Unlike the records above, a table
        // that is cut short is a failure.
        if (count < 1 || std::fseek(f, (long)header->dfExtentTable, SEEK_SET) != 0)
            invalid();
        std::unique_ptr<unsigned char[]> raw(new unsigned char[2 * count]);
        if (std::fread(raw.get(), 2, count, f) != (size_t)count)
            invalid();
        // Allocated only after the whole table has been read, so a short file leaves no array to
        // free.
        int16_t* widths = new int16_t[count];
        for (int i = 0; i < count; i++)
            widths[i] = (int16_t)getUnsignedShort(raw.get() + 2 * i);
        rep->setFirstUsedChar(header->dfFirstChar);
        rep->setLastUsedChar(header->dfLastChar);
        rep->setUsedCharWidthArray(widths);
    }

    rep->setPSFontName(psName.c_str());
    if (zorLogStream* log = dumpLog())
        log->logInfo("\n\tPostScript Name \"%s\"", psName.c_str());
    return rep.release();
}

int zorType1PFMParser::getFontType(char* path, ZOR_FONT_TYPE* type)
{
    *type = ZOR_FONT_UNKNOWN;
    // A null path counts as size 0 and so gets the same answer as an empty file.
    const int64_t size = path != nullptr ? zorUtils::getFileSize(path) : 0;
    if (size <= 0)
        return -2;
    if (size < PROBE_SIZE)
        return 0;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return errno;
    unsigned char head[PROBE_SIZE];
    size_t got = std::fread(head, 1, sizeof head, file.get());
    // The size was large enough a moment ago, so a short read is either a read error or a file
    // that has since shrunk.
    if (got < sizeof head)
        return std::ferror(file.get()) ? errno : -1;
    // A PFM needs a known version, a driver offset within the file and the device name. Otherwise
    // the clear-text start "%!PS" is looked for at offset 0, or at offset 6 behind a segment
    // header of marker, type and four length bytes.
    if ((getUnsignedShort(head) == 0x0100 || getUnsignedShort(head) == 0x0200) && size > 198 &&
        getLong(head + PFM_DRIVER_INFO_OFFSET) <= (unsigned long)size &&
        std::memcmp(head + PFM_DEVICE_OFFSET, "PostScript", 10) == 0)
        *type = ZOR_FONT_PFM;
    else if (std::memcmp(head, "%!PS", 4) == 0 ||
             (head[0] == 0x80 && head[1] == 0x01 && std::memcmp(head + 6, "%!PS", 4) == 0))
        *type = ZOR_FONT_PFB;
    return 0;
}
