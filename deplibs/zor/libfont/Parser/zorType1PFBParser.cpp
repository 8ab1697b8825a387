/*
 * Turns the three segments of a printer font binary, clear text, binary and clear text again, into
 * one representation. Both public parse methods end in the private one, which for each segment
 * checks the header, reads the length and then the data; the order matters because each step
 * consumes the next bytes of the shared input. That pointer is set only while a stream is being
 * parsed, so the helpers cannot be called outside a parse.
 */
#include "zorType1PFBParser.h"

#include <memory>

#include "zorException.h"
#include "zorFontUtils.h"
#include "zorIOStream.h"
#include "zorLogStream.h"

namespace {

const unsigned char SEGMENT_MARKER = 128;
const unsigned char SEGMENT_ASCII = 1;
const unsigned char SEGMENT_BINARY = 2;
// Segments are read in blocks of this size, so memory grows only with the
// bytes that actually arrive.
const long READ_BLOCK = 65536;

} // namespace

zorType1PFBParser::zorType1PFBParser() : input(nullptr) {}

zorType1PFBParser::~zorType1PFBParser() {}

void zorType1PFBParser::checkType(int expected, int section)
{
    int marker = input->getByte();
    // A wrong marker uses up one byte where a good header uses two, so the length is then read
    // from right behind this byte.
    if (marker != SEGMENT_MARKER) {
        if (pmLogStream != nullptr)
            pmLogStream->log("\n==>CS=%s Warning! Bad magic number: %d (128 expected) in section %d while parsing "
                             "PFB content.",
                             name != nullptr ? name : "", marker, section);
        // The byte read stands in for the type; the length follows.
        return;
    }
    int type = input->getByte();
    if (type != expected && pmLogStream != nullptr)
        pmLogStream->log("\n==>CS=%s Warning! Unexpected type: %d (%d expected) in section %d while parsing PFB "
                         "content.",
                         name != nullptr ? name : "", type, expected, section);
}

unsigned long zorType1PFBParser::readLength()
{
    unsigned long length = 0;
    // The bytes 34 12 00 00 give 0x1234, which is 4660. The cast comes before the shift so that a
    // large fourth byte is not moved into the sign bit of an int.
    for (int i = 0; i < 4; i++)
        length |= (unsigned long)input->getByte() << (8 * i);
    return length;
}

std::vector<unsigned char> zorType1PFBParser::readSegment(unsigned long length)
{
    zorStream* s = input->getStream();
    const long known = s->getDataLen();
    const long left = s->getAvailableBytes();
    auto overrun = [&](long have) {
        return new zorException(__FILE__, __LINE__, zorException::DATA_OVERRUN, zorException::SEVERITY_ERROR, true,
                                "PFB segment", (long)length, have);
    };
    // The length comes from the file: it is held against what is there
    // before any room is made for it.
    if (known > 0 && length > (unsigned long)left)
        throw overrun(left);
    std::vector<unsigned char> bytes;
    // A segment of 150000 bytes arrives as blocks of 65536, 65536 and 18928. A short block ends
    // the read with an error that tells how many bytes were obtained in total.
    while (bytes.size() < length) {
        const long want = (long)std::min<unsigned long>(READ_BLOCK, length - bytes.size());
        const size_t at = bytes.size();
        bytes.resize(at + want);
        long got = s->readBytes(bytes.data() + at, want);
        if (got < want)
            throw overrun((long)(at + (got > 0 ? got : 0)));
    }
    return bytes;
}

zorType1PFBRepresentation* zorType1PFBParser::parse()
{
    // Frees the half-filled representation when a later segment throws.
    std::unique_ptr<zorType1PFBRepresentation> rep(new zorType1PFBRepresentation);
    checkType(SEGMENT_ASCII, 1);
    std::vector<unsigned char> part = readSegment(readLength());
    zorFontUtils::cr2lf(part.data(), part.size());
    rep->setASCII1Data(part.empty() ? nullptr : part.data(), part.size());

    // No line-end conversion here: a byte 13 in this segment is data, and changing it would
    // corrupt the font.
    checkType(SEGMENT_BINARY, 1);
    part = readSegment(readLength());
    rep->setBinaryData(part.empty() ? nullptr : part.data(), part.size());

    checkType(SEGMENT_ASCII, 2);
    part = readSegment(readLength());
    zorFontUtils::cr2lf(part.data(), part.size());
    rep->setASCII2Data(part.empty() ? nullptr : part.data(), part.size());
    return rep.release();
}

zorType1PFBRepresentation* zorType1PFBParser::parse(zorIOStream* stream)
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_DATA_BUFFER, zorException::SEVERITY_ERROR,
                               true);
    input = stream;
    // Drops the borrowed pointer on return and on a throw alike, so the parser does not hold on to
    // a stream its caller may destroy.
    struct Forget {
        zorIOStream*& held;
        ~Forget() { held = nullptr; }
    } forget{input};
    return parse();
}

zorType1PFBRepresentation* zorType1PFBParser::parse(char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    // When parsing throws, close() is skipped and the smart pointer destroys the stream.
    std::unique_ptr<zorIOStream> file(new zorIOStream(fileName));
    file->open();
    zorType1PFBRepresentation* rep = parse(file.get());
    file->close();
    return rep;
}
