#include "zorDataParser.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <iconv.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIPSLPDPage.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMediumMap.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"
#include "zorString.h"
#include "zorRightToLeft.h"
#include "zorTextObject.h"
#include "zorUtils.h"
#include "zorVelmora.h"

namespace
{
// Bytes of a record descriptor word: the length, then two bytes unread.
const long RDW_SIZE = 4;

zorIni* settings()
{
    return zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getIni() : nullptr;
}

bool isInfo(const zorException* e, int code)
{
    return e->getExceptionType() == zorException::TYPE_INFO && e->getErrorCode() == code;
}

bool isBadRecord(const zorException* e)
{
    return e->getExceptionType() == zorException::TYPE_ERROR &&
           e->getErrorCode() == zorException::INVALID_RECORD_FORMAT;
}

// The warning of records whose first byte is no carriage control.
const int UNKNOWN_CARRIAGE_CONTROL = 25;
// The warning of letters the page's text cannot hold.
const int UNPRINTABLE_CHARACTERS = 27;
// The warning of texts placed outside their page.
const int TEXT_OFF_PAGE = 30;
// The warning of an input that gives no page to write.
const int NO_PAGE_FOUND = 23;
} // namespace

zorDataParser::zorDataParser()
    : utf8(false), asciiCodePage(false), utf8Converter(nullptr), unprintable(0), firstUnprintable(0), layoutPosition(0), layoutCarry(1), immediateControls(false), recordsRead(0), unknownControls(0),
      firstUnknownControl(0), rdw(false), lineCounter(0), recordCache(nullptr), recordCacheSize(0), recordLength(0),
      recordFormat(zorSpoolFileType::RF_NONE), documentCount(0), currentDocument(nullptr), currentLine(nullptr),
      lineCapacity(0), pendingLine(nullptr), currentPage(nullptr), heldPage(nullptr), pendingEnd(nullptr),
      ascii(false), trc(false), cc(true), startPage(-1), endPage(-1), quiet(false), nextLineNewPage(false),
      firstEndMessage(true), pageFeedOnly(false), formLines(LAYOUT_LINES), skipsSeen(true), reportSkips(false),
      inkAhead(-1), keptPages(0), crRecords(false),
      sawLineEnd(false), blockedRecords(false), blockLeft(0), codePageName(nullptr)
{
}

zorDataParser::~zorDataParser()
{
    close();
    delete codePageName;
    if (currentLine != nullptr)
        delete[] currentLine->data;
    delete currentLine; // the pending line is this holder, never a second one
    currentLine = nullptr;
    pendingLine = nullptr;
    delete[] recordCache;
    delete currentDocument;
    delete heldPage;
    delete pendingEnd;
    if (utf8Converter != nullptr)
        iconv_close(static_cast<iconv_t>(utf8Converter));
    // Line data resolves its resources per input; the pool goes with the parser.
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
            pool->deleteInstance(zorGlobalDSPool::DS_GLOBALRES);
    }
}

int zorDataParser::getType()
{
    return 28;
}

void zorDataParser::setCodePageName(const char* name)
{
    delete codePageName;
    codePageName = name != nullptr ? new zorString(name) : nullptr;
}

const char* zorDataParser::getCodePageName() const
{
    return codePageName != nullptr ? codePageName->getValue() : nullptr;
}

unsigned char zorDataParser::getCarriageControlValue(int command) const
{
    return command >= 0 && command <= CC_END ? ccValues[command].code : 0;
}

void zorDataParser::setCarriageControlValue(int command, unsigned char code)
{
    if (command >= 0 && command < CC_END)
        ccValues[command].code = code;
}

void zorDataParser::clearCarriageControlValues()
{
    for (_zorCarriageControlValue& v : ccValues)
        v.code = 0;
}

void zorDataParser::dropLine(_zorDataLine* line)
{
    if (line == nullptr)
        return;
    delete[] line->data;
    line->data = nullptr;
    line->length = 0;
}

bool zorDataParser::hasObjects(zorPage* page)
{
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    return media != nullptr && media->getObjectList() != nullptr && media->getObjectList()->getCount() > 0;
}

void zorDataParser::devTrace(const char* text)
{
    zorIni* ini = settings();
    if (ini != nullptr && (ini->getDevTestLevel() & 1) != 0)
        std::fprintf(pSTDERR, "[DataParser]: %s\n", text);
}

const char* zorDataParser::spoolFileTypeName()
{
    zorIni* ini = settings();
    zorSpoolFileType* sft = ini != nullptr ? ini->getSpoolFileType() : nullptr;
    return sft != nullptr && sft->getName() != nullptr ? sft->getName() : "(none)";
}

const char* zorDataParser::inputName()
{
    const char* name = getFileName();
    if (name == nullptr && pmIOStream != nullptr && pmIOStream->getStream() != nullptr)
        name = pmIOStream->getName();
    return name != nullptr ? name : "";
}

// ------------------------------------------------------------ set-up

int zorDataParser::initialize()
{
    lineCounter = 0;
    if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
        log->logInfo("%s", "");
    zorIni* ini = settings();
    zorSpoolFileType* sft = ini != nullptr ? ini->getSpoolFileType() : nullptr;
    if (sft != nullptr) {
        recordLength = sft->getRecordLength();
        recordFormat = sft->getRecordFormat();
        setCodePageName(sft->getCodePageFile());
    }
    const char* cpName = getCodePageName();
    ascii = cpName != nullptr && zorString::compare(cpName, "ASCII", true);
    // UTF-8 (IBM's code page 1208) is read as ASCII is, its letters by
    // their sequences.
    utf8 = isUtf8CodePage(cpName);
    ascii = ascii || utf8;
    unprintable = 0;
    firstUnprintable = 0;
    asciiCodePage = false;
    if (!ascii && cpName != nullptr) {
        codePage.setCodePageName(cpName);
        codePage.setCodePagePath(ini != nullptr ? ini->getCodePagePath() : nullptr);
        codePage.setCPGID(cpName);
        codePage.mapCodePage(false);
        // A code page by number may be one of the ASCII-based ones: its
        // records, their carriage controls and blanks are ASCII.
        asciiCodePage = isAsciiBased(codePage);
        ascii = asciiCodePage;
    }
    if (currentLine == nullptr)
        currentLine = new _zorDataLine();
    dropLine(currentLine);
    lineCapacity = 0;
    pendingLine = nullptr;
    delete[] recordCache;
    recordCache = nullptr;
    recordCacheSize = 0;
    if (recordFormat >= zorSpoolFileType::RF_VAR && recordFormat <= zorSpoolFileType::RF_CRLF && recordLength > 0) {
        // Room for a whole record of record length bytes and its CR LF.
        recordCache = new (std::nothrow) unsigned char[static_cast<size_t>(recordLength) + 3];
        if (recordCache == nullptr)
            throw "Unable to allocate cache for VAR records";
        recordCache[0] = 0;
        recordCacheSize = recordLength;
    }
    if (sft != nullptr) {
        trc = sft->hasTRC();
        // Records carry a carriage-control byte unless the spool file type
        // says "off" for it.
        cc = !sft->hasCCItem() || sft->hasCC();
    }
    recordsRead = 0;
    crRecords = false;
    sawLineEnd = false;
    blockedRecords = false;
    blockLeft = 0;
    pageFeedOnly = false;
    formLines = LAYOUT_LINES;
    skipsSeen = true;
    reportSkips = false;
    inkAhead = -1;
    keptPages = 0;
    unknownControls = 0;
    firstUnknownControl = 0;
    textsOffPage = 0;
    firstTextOffPage = 0;
    if (ini != nullptr) {
        startPage = ini->getStartPageId();
        endPage = ini->getEndPageId();
        quiet = ini->isQuiet();
    }
    nextLineNewPage = false;
    firstEndMessage = true;
    delete pendingEnd;
    pendingEnd = nullptr;
    open();
    return 0;
}

void* zorDataParser::open()
{
    if (pmIOStream == nullptr)
        return nullptr;
    switch (streamType) {
    case zorStream::STREAM_BUFFER:
        pmIOStream->openCallersBuffer(parseBuffer, parseBufferLength);
        break;
    case zorStream::STREAM_CALLER:
    case zorStream::STREAM_CHECKOUT:
        if (stream == nullptr)
            return nullptr;
        if (streamType == zorStream::STREAM_CALLER)
            pmIOStream->openCallersStream(stream);
        else
            pmIOStream->open(stream);
        if (stream->getName() != nullptr)
            setFileName(stream->getName());
        break;
    case 3:
        break;
    default:
        pmIOStream->open(getFileName(), false);
        break;
    }
    return pmIOStream;
}

void zorDataParser::close()
{
    if (pmIOStream != nullptr && pmIOStream->getStream() != nullptr)
        pmIOStream->close();
}

// ------------------------------------------------------------ carriage controls

bool zorDataParser::skipPage(long pageNumber) const
{
    // The settings decide the range for every input.
    if (zorIni* ini = settings())
        return ini->isPageLeftOut(pageNumber);
    return startPage > 0 && pageNumber < startPage;
}

bool zorDataParser::holdsBytes(const _zorDataLine* line)
{
    return line != nullptr && line->data != nullptr && line->length > 0;
}

void zorDataParser::setASACarriageControlValues()
{
    clearCarriageControlValues();
    setCarriageControlValue(CC_SPACE_BEFORE + 0, '+');
    setCarriageControlValue(CC_SPACE_BEFORE + 1, ' ');
    setCarriageControlValue(CC_SPACE_BEFORE + 2, '0');
    setCarriageControlValue(CC_SPACE_BEFORE + 3, '-');
    for (int channel = 1; channel <= 9; ++channel)
        setCarriageControlValue(CC_SKIP_BEFORE + channel - 1, static_cast<unsigned char>('0' + channel));
    setCarriageControlValue(CC_SKIP_BEFORE + 9, 'A');
    setCarriageControlValue(CC_SKIP_BEFORE + 10, 'B');
    setCarriageControlValue(CC_SKIP_BEFORE + 11, 'C');
}

void zorDataParser::setMachineCodeCarriageControlValues()
{
    clearCarriageControlValues();
    for (int n = 0; n <= 3; ++n) {
        setCarriageControlValue(CC_SPACE_BEFORE + n, static_cast<unsigned char>(0x03 + 8 * n));
        setCarriageControlValue(CC_SPACE_AFTER + n, static_cast<unsigned char>(0x01 + 8 * n));
    }
    for (int channel = 0; channel < 12; ++channel) {
        setCarriageControlValue(CC_SKIP_BEFORE + channel, static_cast<unsigned char>(0x8B + 8 * channel));
        setCarriageControlValue(CC_SKIP_AFTER + channel, static_cast<unsigned char>(0x89 + 8 * channel));
    }
}

void zorDataParser::setSiemensCarriageControlValues()
{
    clearCarriageControlValues();
    for (int n = 0; n <= 15; ++n) {
        setCarriageControlValue(CC_SPACE_BEFORE + n, static_cast<unsigned char>(0x40 + n));
        // X'00' is one line after printing: the only defined entry that is 0.
        setCarriageControlValue(CC_SPACE_AFTER + n, static_cast<unsigned char>(n));
    }
    for (int channel = 0; channel < 12; ++channel) {
        setCarriageControlValue(CC_SKIP_BEFORE + channel, static_cast<unsigned char>(0xC1 + channel));
        setCarriageControlValue(CC_SKIP_AFTER + channel, static_cast<unsigned char>(0x81 + channel));
    }
}

bool zorDataParser::asaNewPage(const _zorDataLine* line)
{
    if (!holdsBytes(line) || !cc)
        return false;
    unsigned char code = line->data[0];
    if (!isASCII())
        getCodePage()->mapData(&line->data[0], &code, 1);
    return code == getCarriageControlValue(CC_SKIP_BEFORE);
}

bool zorDataParser::machineCodeNewPage(const _zorDataLine* line)
{
    if (!holdsBytes(line) || !cc)
        return false;
    if (nextLineNewPage) {
        nextLineNewPage = false;
        return true;
    }
    const unsigned char b = line->data[0];
    nextLineNewPage = b == getCarriageControlValue(CC_SKIP_AFTER);
    return b == getCarriageControlValue(CC_SKIP_BEFORE);
}

// ------------------------------------------------------------ records

unsigned char* zorDataParser::lineBuffer(int64_t n)
{
    if (currentLine->data == nullptr || lineCapacity < n + 1) {
        delete[] currentLine->data;
        currentLine->data = nullptr;
        lineCapacity = 0;
        currentLine->data = new (std::nothrow) unsigned char[static_cast<size_t>(n) + 1];
        if (currentLine->data == nullptr)
            throw "Unable to allocate line data while parsing LPD data";
        lineCapacity = n + 1;
    }
    currentLine->data[n] = 0;
    currentLine->length = n;
    return currentLine->data;
}

_zorDataLine* zorDataParser::readLine()
{
    if (currentLine == nullptr || pmIOStream == nullptr || pmIOStream->getStream() == nullptr)
        return nullptr;
    try {
        if (pmIOStream->isOpen() && pmIOStream->getAvailableBytes() <= 0) {
            // The end of the input: the holder goes, and nothing reads again.
            delete[] currentLine->data;
            delete currentLine;
            currentLine = nullptr;
            pendingLine = nullptr;
            lineCapacity = 0;
            return nullptr;
        }
        _zorDataLine* line = nullptr;
        switch (recordFormat) {
        case zorSpoolFileType::RF_FIXED: line = readFixed(); break;
        case zorSpoolFileType::RF_RDW: line = readRDW(); break;
        case zorSpoolFileType::RF_VAR:
        case zorSpoolFileType::RF_CR:
        case zorSpoolFileType::RF_LF:
        case zorSpoolFileType::RF_CRLF: line = readDelimited(); break;
        default: return nullptr;
        }
        if (line != nullptr) {
            ++lineCounter;
            ++recordsRead;
            // A byte-order mark before the first record says the input is
            // UTF-8; it is no part of the record, its carriage control
            // comes after it.
            if (recordsRead == 1 && ascii && !asciiCodePage && line->data != nullptr && line->length >= 3 &&
                line->data[0] == 0xEF && line->data[1] == 0xBB && line->data[2] == 0xBF) {
                std::memmove(line->data, line->data + 3, static_cast<size_t>(line->length - 3) + 1);
                line->length -= 3;
                utf8 = true;
            }
        }
        return line;
    } catch (zorException* e) {
        if (isInfo(e, 1) || isInfo(e, 199) || isBadRecord(e))
            throw;
        if (!quiet)
            std::fprintf(pSTDERR, "Warning! Unable to read LPD Input file %s\n", inputName());
        if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS)) {
            const char* message = e->getExceptionMessage();
            log->logInfo("%s", message != nullptr ? message : "");
            log->logInfo("Warning! Unable to read LPD Input file %s", inputName());
        }
        throw;
    }
}

_zorDataLine* zorDataParser::readFixed()
{
    return readRecordBytes(recordLength);
}

_zorDataLine* zorDataParser::readRecordBytes(int64_t n)
{
    const long left = pmIOStream->getAvailableBytes();
    if (n > left)
        n = left; // a record cut by the end of the input is a shorter last record
    if (n < 0)
        n = 0;
    unsigned char* data = lineBuffer(n);
    // One block copy per record; the count was cut to what the input holds.
    const long got = n > 0 ? pmIOStream->getStream()->readBytes(data, static_cast<long>(n)) : 0;
    std::memset(data + got, 0, static_cast<size_t>(n - got) + 1);
    return currentLine;
}

void zorDataParser::returnTo(long offset)
{
    if (pmIOStream->getOffset() != offset)
        pmIOStream->setOffset(offset);
}

bool zorDataParser::startsWithBlocks()
{
    // A variable-blocked file sent with its block descriptor words: a word
    // of the block's length (its own four bytes included) and two zero
    // bytes, then record descriptor words that fill the block exactly. A
    // plain RDW file's first record would have to begin with such words
    // itself to be taken for one.
    const long offset = pmIOStream->getOffset();
    const long left = pmIOStream->getAvailableBytes();
    if (left < 2 * RDW_SIZE)
        return false;
    unsigned char bdw[4];
    for (unsigned char& b : bdw)
        b = pmIOStream->getByte();
    bool blocks = false;
    const long length = (static_cast<long>(bdw[0]) << 8) | bdw[1];
    if (bdw[2] == 0 && bdw[3] == 0 && length > RDW_SIZE && length <= left) {
        long at = offset + RDW_SIZE;
        int records = 0;
        while (at + RDW_SIZE <= offset + length) {
            pmIOStream->setOffset(at);
            const long word = static_cast<long>(pmIOStream->getShort());
            const unsigned short low = pmIOStream->getShort();
            // The second half: a spanned record's segment flag, then zero.
            if (word < RDW_SIZE || (low & 0xFF) != 0 || (low >> 8) > SEGMENT_MIDDLE)
                break;
            at += word;
            ++records;
        }
        blocks = records > 0 && at == offset + length;
    }
    pmIOStream->setOffset(offset);
    return blocks;
}

_zorDataLine* zorDataParser::readRDW()
{
    // Variable spanned records (VBS) come in segments, each with its own
    // record descriptor word whose third byte says which part of the record
    // it holds: X'00' a whole record, X'01' the first segment, X'03' one in
    // the middle, X'02' the last. The segments are one record, one printed
    // line; a segment out of its order is a broken record.
    unsigned char flags = SEGMENT_WHOLE;
    long at = pmIOStream->getOffset();
    _zorDataLine* line = readSegment(&flags);
    if (line == nullptr || flags == SEGMENT_WHOLE)
        return line;
    auto broken = [&](const char* what) {
        char text[512];
        std::snprintf(text, sizeof text, "%s. %s Offset=0x%lx", what, inputName(), static_cast<unsigned long>(at));
        return new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT, zorException::SEVERITY_ERROR,
                                true, text);
    };
    char what[256];
    if (flags != SEGMENT_FIRST) {
        std::snprintf(what, sizeof what, "%s segment (X'%02X') of a spanned record without its first segment",
                      flags == SEGMENT_LAST ? "last" : "middle", flags);
        throw broken(what);
    }
    std::vector<unsigned char> record(line->data, line->data + line->length);
    while (flags != SEGMENT_LAST) {
        at = pmIOStream->getOffset();
        if (pmIOStream->getAvailableBytes() <= 0 && (!blockedRecords || blockLeft == 0))
            throw broken("spanned record without its last segment at the end of the input");
        line = readSegment(&flags);
        if (line == nullptr)
            throw broken("spanned record without its last segment at the end of the input");
        if (flags != SEGMENT_MIDDLE && flags != SEGMENT_LAST) {
            std::snprintf(what, sizeof what, "%s (X'%02X') where a spanned record goes on",
                          flags == SEGMENT_FIRST ? "first segment" : "whole record", flags);
            throw broken(what);
        }
        if (static_cast<int64_t>(record.size()) + line->length > MAX_SPANNED_RECORD) {
            std::snprintf(what, sizeof what, "spanned record longer than %ld bytes", static_cast<long>(MAX_SPANNED_RECORD));
            throw broken(what);
        }
        record.insert(record.end(), line->data, line->data + line->length);
    }
    unsigned char* data = lineBuffer(static_cast<int64_t>(record.size()));
    if (!record.empty())
        std::memcpy(data, record.data(), record.size());
    return currentLine;
}

_zorDataLine* zorDataParser::readSegment(unsigned char* flags)
{
    if (recordsRead == 0 && pmIOStream->getOffset() == 0) {
        blockedRecords = startsWithBlocks();
        blockLeft = 0;
    }
    if (blockedRecords) {
        while (blockLeft == 0) {
            const long at = pmIOStream->getOffset();
            const long bytes = pmIOStream->getAvailableBytes();
            char text[512];
            if (bytes < RDW_SIZE) {
                std::snprintf(text, sizeof text, "block descriptor word cut short: %ld of its 4 bytes. %s Offset=0x%lx",
                              bytes, inputName(), static_cast<unsigned long>(at));
                throw new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT,
                                       zorException::SEVERITY_ERROR, true, text);
            }
            const long length = static_cast<long>(pmIOStream->getShort());
            const unsigned short low = pmIOStream->getShort();
            if (length < RDW_SIZE || low != 0 || length - RDW_SIZE > bytes - RDW_SIZE) {
                std::snprintf(text, sizeof text,
                              "block descriptor word length %ld (and %u) is no block of the %ld bytes left. %s Offset=0x%lx",
                              length, low, bytes, inputName(), static_cast<unsigned long>(at));
                throw new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT,
                                       zorException::SEVERITY_ERROR, true, text);
            }
            blockLeft = length - RDW_SIZE;
            if (blockLeft == 0 && pmIOStream->getAvailableBytes() <= 0)
                return nullptr;
        }
        const long at = pmIOStream->getOffset();
        const long word = blockLeft >= 2 ? (static_cast<long>(pmIOStream->getShort())) : 0;
        pmIOStream->setOffset(at);
        if (word < RDW_SIZE || word > blockLeft) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "record descriptor word length %ld does not fit the %ld bytes left of its block. %s Offset=0x%lx",
                          word, blockLeft, inputName(), static_cast<unsigned long>(at));
            throw new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT,
                                   zorException::SEVERITY_ERROR, true, text);
        }
        blockLeft -= word;
    }
    // A record descriptor word names the length of its record, the word's
    // own four bytes included. A word shorter than that (0 among them) or
    // a record that runs past the end of the input is a broken record:
    // the run ends with it rather than print a cut record, a page break no
    // control asked for, or almost 64 KB of whatever follows.
    const long offset = pmIOStream->getOffset();
    const long left = pmIOStream->getAvailableBytes();
    auto broken = [&](const char* what) {
        char text[512];
        std::snprintf(text, sizeof text, "%s. %s Offset=0x%lx", what, inputName(), static_cast<unsigned long>(offset));
        return new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT, zorException::SEVERITY_ERROR,
                                true, text);
    };
    char what[256];
    if (left < RDW_SIZE) {
        std::snprintf(what, sizeof what, "record descriptor word cut short: %ld of its 4 bytes", left);
        throw broken(what);
    }
    const unsigned short word = pmIOStream->getShort();
    // The second half of the record descriptor word: the segment flag of a
    // spanned record and a byte of zero. Any other pair is not read.
    const unsigned short low = pmIOStream->getShort();
    *flags = (low & 0xFF) == 0 && (low >> 8) <= SEGMENT_MIDDLE ? static_cast<unsigned char>(low >> 8)
                                                                : static_cast<unsigned char>(SEGMENT_WHOLE);
    if (word < RDW_SIZE) {
        std::snprintf(what, sizeof what, "record descriptor word length %u below 4", word);
        throw broken(what);
    }
    if (word - RDW_SIZE > left - RDW_SIZE) {
        std::snprintf(what, sizeof what, "record descriptor word length %u runs past the end of the input (%ld bytes left)",
                      word, left - RDW_SIZE);
        throw broken(what);
    }
    return readRecordBytes(word - RDW_SIZE);
}

_zorDataLine* zorDataParser::readDelimited()
{
    if (recordCache == nullptr)
        return nullptr;
    // A record of record length bytes is read whole with its CR LF; one
    // byte more without its end is a longer record.
    const bool pair = recordFormat == zorSpoolFileType::RF_VAR || recordFormat == zorSpoolFileType::RF_CRLF;
    const long start = pmIOStream->getOffset();
    const long left = pmIOStream->getAvailableBytes();
    long most = static_cast<long>(recordCacheSize) + (pair ? 2 : 1);
    if (most > left)
        most = left;
    const unsigned char CR = 0x0D, LF = 0x0A;
    const bool crEnds = recordFormat == zorSpoolFileType::RF_CR || crRecords;
    // The record's own bytes (own), and the bytes of its end that it keeps
    // as zero bytes (ends): one for LF, CR or a CR LF pair, two for the CR
    // LF of VAR records, whose every CR is a zero byte. A CR inside a
    // record prints as a blank either way.
    long own = -1;
    int ends = 0;
    long n = 0;
    while (n < most) {
        const unsigned char b = pmIOStream->getByte();
        if (crEnds && b == CR) {
            own = n;
            ends = 1;
            // A CR LF pair in a file of CR records is one end.
            if (recordFormat != zorSpoolFileType::RF_CR && pmIOStream->getAvailableBytes() > 0) {
                const long at = pmIOStream->getOffset();
                if (pmIOStream->getByte() != LF)
                    pmIOStream->setOffset(at);
            }
            break;
        }
        if (!crEnds && b == LF) {
            if (recordFormat == zorSpoolFileType::RF_CRLF && (n == 0 || recordCache[n - 1] != CR)) {
                recordCache[n++] = b; // a lone LF of CR LF records is a byte of the record
                continue;
            }
            own = n;
            ends = 1;
            if (recordFormat == zorSpoolFileType::RF_CRLF)
                --own;
            else if (recordFormat == zorSpoolFileType::RF_VAR && own > 0 && recordCache[own - 1] == CR) {
                --own;
                ends = 2;
            }
            sawLineEnd = true;
            break;
        }
        recordCache[n++] = b;
    }
    if (own < 0 && !crEnds && !sawLineEnd) {
        // No LF before the record length or the end of the input, but a CR:
        // the file's lines end with CR alone (as classic Mac OS and some
        // transfers write them). The rest of it is read so.
        const unsigned char* cr = static_cast<const unsigned char*>(std::memchr(recordCache, CR, static_cast<size_t>(n)));
        if (cr != nullptr) {
            crRecords = true;
            own = cr - recordCache;
            ends = 1;
            returnTo(start + own + 1);
            if (pmIOStream->getAvailableBytes() > 0) {
                const long at = pmIOStream->getOffset();
                if (pmIOStream->getByte() != LF)
                    pmIOStream->setOffset(at);
            }
        }
    }
    const bool ended = own >= 0;
    if (!ended)
        own = n;
    if (own > recordCacheSize || (!ended && pmIOStream->getAvailableBytes() > 0)) {
        // Cut in two, its tail would be read as a record of its own with a
        // byte of text taken for its carriage control.
        char what[512];
        std::snprintf(what, sizeof what,
                      "record %ld of %s is longer than %d bytes, the record length of spool file type %s",
                      recordsRead + 1, inputName(), recordCacheSize, spoolFileTypeName());
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_RECORD_FORMAT, zorException::SEVERITY_ERROR,
                               true, what);
    }
    unsigned char* data = lineBuffer(own + ends);
    if (own > 0)
        std::memcpy(data, recordCache, static_cast<size_t>(own));
    std::memset(data + own, 0, static_cast<size_t>(ends));
    if (recordFormat == zorSpoolFileType::RF_VAR && !crRecords)
        for (long i = 0; i < own; ++i)
            if (data[i] == CR)
                data[i] = 0;
    return currentLine;
}

// ------------------------------------------------------------ pages

void zorDataParser::throwPendingEnd()
{
    if (pendingEnd != nullptr) {
        zorException* e = pendingEnd;
        pendingEnd = nullptr;
        throw e;
    }
}

bool zorDataParser::beginPage()
{
    ++pageCount;
    checkUserReqPages();
    const bool printed = !skipPage(pageCount);
    char text[64];
    std::snprintf(text, sizeof text, "Parsing Page %ld\n", pageCount);
    if (printed && !quiet)
        std::fputs(text, pSTDERR);
    if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
        log->logInfo("%s", text);
    return printed;
}

zorIPSLPDPage* zorDataParser::parsePage()
{
    throwPendingEnd();
    if (pmIOStream == nullptr || pmIOStream->getStream() == nullptr)
        return nullptr;
    if (pendingLine == nullptr && (currentLine == nullptr || pmIOStream->getAvailableBytes() <= 0))
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, true,
                               inputName());

    zorIPSLPDPage* page = nullptr;
    try {
        const bool printed = beginPage();
        char text[64];

        page = new (std::nothrow) zorIPSLPDPage();
        if (page == nullptr)
            throw "Unable to allocate page while parsing LPD data";
        page->setWidth(PAGE_WIDTH);
        page->setHeight(PAGE_HEIGHT);
        page->setResolution(PAGE_RESOLUTION);
        std::snprintf(text, sizeof text, "%ld", pageCount);
        page->setName(text);
        if (sfMethodsFactory != nullptr && printed)
            sfMethodsFactory->initializePage(page);

        lineCounter = 0;
        startLayoutPage();
        if (pendingLine != nullptr) {
            ++lineCounter;
            placeRecord(pendingLine, page, true);
            pendingLine = nullptr;
        }
        _zorDataLine* line = readLine();
        if (line == nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING,
                                   true, inputName());
        while (line != nullptr) {
            // The kind is asked for every record (some decide one record
            // late); with carriage controls, a record below the last line
            // of the form opens the next page as well. The kinds without
            // them (one page, hexadecimal id, script) keep their pages.
            const bool feed = formFeedOpensPage(line);
            const bool newPage = isNewPage(line) || feed;
            if (newPage)
                skipsSeen = reportSkips = true;
            const Placement at = placementOf(line);
            const bool overflows = getCarriageControlValue(CC_SKIP_BEFORE) != 0 && at.printed &&
                                   at.line > formLines && !newPage && !longerForm(at);
            // Skips at the end of a report that print nothing after them
            // (a skip for every page the program might have printed, a
            // skip after a full last page) open no page: the blank page
            // they would open takes them all, and the input's end drops it.
            if ((newPage || overflows) && hasObjects(page) && !(blankAtEnd() && printsNothing(page) && restPrintsNothing())) {
                pendingLine = line;
                finishLayoutPage(page);
                return page;
            }
            placeRecord(line, page, false);
            line = readLine();
        }
        // The input ended on this page: one that prints nothing is dropped
        // below, as a page the input only skipped to.
        if (pageCount > 1 && (blankAtEnd() ? printsNothing(page) : !hasObjects(page)))
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING,
                                   true, inputName());
        finishLayoutPage(page);
        return page;
    } catch (zorException* e) {
        // The end of the input, and a record that cannot be read, end the
        // input after the page built so far is delivered.
        if (isInfo(e, 1) || isInfo(e, 199) || isBadRecord(e)) {
            // A last page that the input only skipped to (trailing skips
            // to channel 1 or form feeds, records of blanks) prints
            // nothing: the input ends without it.
            if (page != nullptr && (blankAtEnd() ? printsNothing(page) : !hasObjects(page)) && pageCount > 1 &&
                !isBadRecord(e)) {
                delete page;
                --pageCount;
                throw;
            }
            delete pendingEnd;
            pendingEnd = e;
            if (page == nullptr) {
                page = new zorIPSLPDPage();
                page->setWidth(PAGE_WIDTH);
                page->setHeight(PAGE_HEIGHT);
                page->setResolution(PAGE_RESOLUTION);
                startLayoutPage();
            }
            finishLayoutPage(page);
            return page;
        }
        delete page;
        throw;
    } catch (const char*) {
        delete page;
        throw;
    } catch (...) {
        delete page;
        throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR, true);
    }
}

namespace
{
// The length of the UTF-8 sequence at text (at most n bytes) and its code
// point; 0 when the bytes are no UTF-8 sequence.
int utf8Sequence(const unsigned char* text, int64_t n, unsigned long* code)
{
    const unsigned char b = text[0];
    int length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || length > n)
        return 0;
    unsigned long c = length == 1 ? b : b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (text[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are none.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}
} // namespace

bool zorDataParser::isUtf8Text(const unsigned char* text, int64_t n)
{
    bool wide = false;
    for (int64_t i = 0; i < n;) {
        if (text[i] < 0x80) {
            ++i;
            continue;
        }
        unsigned long code = 0;
        const int length = utf8Sequence(text + i, n - i, &code);
        if (length == 0)
            return false;
        wide = true;
        i += length;
    }
    return wide;
}

unsigned char zorDataParser::fromUtf8(const unsigned char* text, int64_t n, int64_t* used, unsigned char substitute,
                                      int* letter)
{
    unsigned long code = 0;
    const int length = utf8Sequence(text, n, &code);
    *used = length > 0 ? length : 1;
    *letter = length > 0 ? static_cast<int>(code) : -1;
    if (length > 0 && code >= 0xA0 && code <= 0xFF)
        return static_cast<unsigned char>(code); // Latin-1 is the page text's own
    if (length > 0 && code < 0xA0) {
        *letter = ' ';
        return ' '; // the C1 controls print as blanks, as the C0 ones do
    }
    unsigned char out = 0;
    if (length > 0) {
        // The rest of Windows-1252 (the euro sign, the typographic quotes
        // and dashes) through iconv.
        if (utf8Converter == nullptr) {
            iconv_t cd = iconv_open("CP1252", "UTF-8");
            utf8Converter = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
        }
        if (utf8Converter != nullptr) {
            char in[4];
            std::memcpy(in, text, static_cast<size_t>(length));
            char* from = in;
            size_t fromLeft = static_cast<size_t>(length);
            char to[4];
            char* into = to;
            size_t toLeft = sizeof to;
            iconv(static_cast<iconv_t>(utf8Converter), nullptr, nullptr, nullptr, nullptr);
            if (iconv(static_cast<iconv_t>(utf8Converter), &from, &fromLeft, &into, &toLeft) != static_cast<size_t>(-1) &&
                into == to + 1)
                out = static_cast<unsigned char>(to[0]);
        }
    }
    if (out != 0)
        return out;
    const unsigned char shown = substitute != 0 && substitute != ' ' ? substitute : '?';
    // A letter Windows-1252 lacks keeps its character beside the converted
    // text; bytes that are no UTF-8 sequence are the substitute, counted
    // for the warning at the end of the input.
    if (length == 0) {
        *letter = shown;
        if (++unprintable == 1)
            firstUnprintable = recordsRead;
    }
    return shown;
}

bool zorDataParser::isAsciiBased(zorCodePage& page)
{
    tagCPMapping** table = page.getCPMapping();
    if (table == nullptr || page.getMaxSize() < 256)
        return false;
    auto letter = [&](int code) {
        const tagCPMapping* e = table[code];
        return e == nullptr ? -1 : e->unicode > 0 ? e->unicode : zorUtils::windows1252ToUnicode(e->singleByte);
    };
    // EBCDIC keeps its blank at X'40' and "A" at X'C1', ASCII at X'20' and X'41'.
    return letter(0x20) == ' ' && letter(0x41) == 'A' && letter(0x30) == '0';
}

// A record prints column for column: its bytes translated by its code
// page, every control byte (low-values, CR, LF, form feed, EBCDIC X'25',
// X'3F', X'FF' and their kin) a blank that keeps the columns after it, and a
// horizontal tab a run of blanks up to the next stop of eight printed
// columns. A zero byte never ends a record's text.
bool zorDataParser::printRecord(_zorDataLine* line, std::vector<unsigned char>& asRead)
{
    // Low-values at the end of a record (the zero bytes of a delimited
    // record's end among them) print nothing: the text ends before them.
    int64_t n = line->length;
    while (n > controlBytes() && line->data[n - 1] == 0)
        --n;
    asRead.assign(line->data, line->data + n);
    asRead.push_back(0);
    std::vector<unsigned char> translated(asRead);
    if (!ascii && n > 0)
        codePage.mapData(asRead.data(), translated.data(), static_cast<unsigned long>(n));
    // The code page's table for its letters: EBCDIC and the ASCII-based
    // code pages by number; plain ASCII is Windows-1252.
    tagCPMapping** table = !ascii || asciiCodePage ? codePage.getCPMapping() : nullptr;
    zorIni* ini = settings();
    const unsigned char substitute =
        static_cast<unsigned char>(ini != nullptr ? ini->getCodePageDefaultCharacter() : ' ');
    // UTF-8: the declared code page 1208, or an ASCII record whose bytes
    // above X'7F' are all UTF-8 sequences (as today's hosts write text).
    // A code page named by number is the records' own, also where their bytes
    // would pass for UTF-8.
    const bool utf8Record = utf8 || (ascii && !asciiCodePage && isUtf8Text(asRead.data(), n));
    const unsigned char tab = ascii ? 0x09 : 0x05;
    const unsigned char readBlank = ascii ? 0x20 : 0x40;
    const int skip = controlBytes();
    // A letter the converted text (Windows-1252) lacks is shown there as
    // the substitute; the text keeps the letter itself.
    const unsigned char narrowed = substitute != 0 && substitute != ' ' ? substitute : '?';
    printed.clear();
    printedAsRead.clear();
    printedLetters.clear();
    bool expanded = false;
    for (int64_t i = 0; i < n; ++i) {
        const unsigned char b = asRead[static_cast<size_t>(i)];
        bool control = ascii ? (b < 0x20 || b == 0x7F) : (b < 0x40 || b == 0xFF);
        if (control && b == tab && i >= skip) {
            do {
                printed.push_back(' ');
                printedAsRead.push_back(readBlank);
                printedLetters.push_back(' ');
            } while ((printed.size() - static_cast<size_t>(skip)) % TAB_STOP != 0);
            expanded = true;
            continue;
        }
        if (utf8Record && b >= 0x80) {
            int64_t used = 1;
            int letter = -1;
            const unsigned char c = fromUtf8(asRead.data() + i, n - i, &used, substitute, &letter);
            // A combining mark after its letter (decomposed text) makes one
            // letter with it where Unicode has it precomposed: it shares the
            // letter's column, as the record shows it.
            const int composed = !printedLetters.empty() && printedLetters.size() > static_cast<size_t>(skip)
                                     ? zorUtils::composedLetter(printedLetters.back(), letter)
                                     : -1;
            if (composed > 0) {
                std::string one;
                zorUtils::appendUTF8(one, composed);
                int64_t usedByComposed = 1;
                int composedLetter = -1;
                const unsigned char shown =
                    fromUtf8(reinterpret_cast<const unsigned char*>(one.data()), static_cast<int64_t>(one.size()),
                             &usedByComposed, substitute, &composedLetter);
                printed.back() = shown;
                printedAsRead.back() = shown;
                printedLetters.back() = composedLetter;
                expanded = true;
                i += used - 1;
                continue;
            }
            printed.push_back(c);
            printedAsRead.push_back(c);
            printedLetters.push_back(letter);
            expanded = true;
            i += used - 1;
            continue;
        }
        unsigned char c = translated[static_cast<size_t>(i)];
        int letter = c;
        if (!control && table != nullptr) {
            const tagCPMapping* e = table[b];
            letter = e == nullptr ? -1 : e->unicode > 0 ? e->unicode : c != 0 ? zorUtils::windows1252ToUnicode(c) : -1;
            if (ascii)
                c = e != nullptr ? e->singleByte : 0;
            if (c == 0 && letter > ' ')
                c = narrowed;
        } else if (!control && ascii) {
            letter = zorUtils::windows1252ToUnicode(b);
        }
        // Bytes of an ASCII-based code page that map to nothing (X'81',
        // X'8D', X'8F', X'90', X'9D' in Windows-1252) are controls too.
        if (!control && ascii && b >= 0x80 && letter <= 0)
            control = true;
        if (control) {
            c = ' ';
            letter = ' ';
        } else if (c == 0) {
            c = substitute == 0 ? ' ' : substitute; // a letter the code page maps to nothing
            letter = c;
        }
        printed.push_back(c);
        printedAsRead.push_back(control && i >= skip ? readBlank : b);
        printedLetters.push_back(letter > 0 ? letter : c);
    }
    // Hebrew and Arabic are drawn from left to right in the order a reader
    // sees them: each right-to-left stretch of the record is turned round
    // (its numbers reading on from left to right), and the text keeps its
    // columns as drawn. A reader of the page turns them back.
    if (zorRightToLeft::turnedOrder(printedLetters.data(), printedLetters.size(), turnOrder)) {
        zorRightToLeft::putInOrder(printedLetters, turnOrder);
        zorRightToLeft::putInOrder(printed, turnOrder);
        zorRightToLeft::putInOrder(printedAsRead, turnOrder);
        expanded = true;
    }
    // A record of more than 65,535 printed columns is cut to what a text
    // object holds.
    if (printed.size() > 0xFFFF) {
        printed.resize(0xFFFF);
        printedAsRead.resize(0xFFFF);
        printedLetters.resize(0xFFFF);
    }
    const int64_t m = static_cast<int64_t>(printed.size());
    unsigned char* data = line->data;
    if (m > n) {
        if (line == currentLine) {
            data = lineBuffer(m);
        } else {
            data = new unsigned char[static_cast<size_t>(m) + 1];
            delete[] line->data;
            line->data = data;
        }
    }
    if (m > 0)
        std::memcpy(data, printed.data(), static_cast<size_t>(m));
    data[m] = 0;
    line->length = m;
    printedAsRead.push_back(0);
    return expanded;
}

void zorDataParser::addLineToPage(_zorDataLine* line, zorPage* page)
{
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    if (line == nullptr || media == nullptr || line->data == nullptr || line->length < 0)
        return;
    // The table reference character follows the carriage control, or is
    // the first byte of records without one.
    const int trcAt = cc ? 1 : 0;
    const unsigned char trcByte = line->length > trcAt ? line->data[trcAt] : 0;
    std::vector<unsigned char> asRead;
    const bool expanded = printRecord(line, asRead);
    const unsigned short length = static_cast<unsigned short>(line->length);
    zorTextObject* text = new zorTextObject();
    // The bytes as read, where the record printed column for column; a
    // record whose tabs were expanded keeps them as the blanks they print.
    text->setTextLen(length);
    text->setOrgText(reinterpret_cast<const char*>(expanded ? printedAsRead.data() : asRead.data()));
    if (!ascii || asciiCodePage)
        text->setLPDCodePage(&codePage);
    if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
        log->logInfo("Line %06d: %s%s", lineCounter, reinterpret_cast<const char*>(line->data), "\r\n");
    text->setText(line->data);
    // The record's letters as its code page gives them, one a column: the
    // outputs choose their fonts by these, not by the converted text.
    if (printedLetters.size() == static_cast<size_t>(line->length))
        text->setUnicodeText(printedLetters.data(), static_cast<int>(printedLetters.size()));
    text->setUnitsPerInch(static_cast<unsigned short>(media->getResolution()));
    text->setIAbsolute(true);
    text->setBAbsolute(true);
    char id[16];
    std::snprintf(id, sizeof id, "%d", lineCounter);
    text->setId(id);
    if (trc && line->length > trcAt) {
        const unsigned char zero = ascii ? '0' : 0xF0;
        text->setCodedFontLocalId(trcByte >= zero && trcByte <= zero + 9 ? static_cast<unsigned char>(trcByte - zero)
                                                                          : 0);
    }
    media->addObject(text);
    if (zorIPSLPDPage* lpd = dynamic_cast<zorIPSLPDPage*>(page))
        lpd->updateMaxRecordLength(static_cast<int>(line->length));
}

// ------------------------------------------------------------ default layout

bool zorDataParser::formFeedOpensPage(_zorDataLine* line)
{
    pageFeedOnly = false;
    // Records without carriage control (plain text reports) start a page
    // with a form feed: the feed itself prints nothing.
    if (cc || !holdsBytes(line) || line->data[0] != FORM_FEED)
        return false;
    int64_t k = 0;
    while (k < line->length && line->data[k] == FORM_FEED)
        ++k;
    std::memmove(line->data, line->data + k, static_cast<size_t>(line->length - k) + 1);
    line->length -= k;
    // Nothing but the zero bytes of the record's end is left: a form feed
    // alone on its line.
    pageFeedOnly = true;
    for (int64_t i = 0; i < line->length && pageFeedOnly; ++i)
        pageFeedOnly = line->data[i] == 0;
    return true;
}

bool zorDataParser::longerForm(const Placement& at)
{
    // The record would print below line 66. When the report's own next
    // skip to channel 1 (or form feed) comes further down, within a form's
    // reach, the report is printed on a longer form (88 lines is the
    // common one): its page length is taken from its own skips. Without
    // such a skip the record starts the next page of the 66-line form.
    _zorDataLine* line = currentLine;
    // A report that ran past its form without a skip since the last look
    // ahead is not looked ahead again until its next skip.
    if (!skipsSeen || line == nullptr || pmIOStream == nullptr || pmIOStream->getStream() == nullptr ||
        at.line > MAX_FORM_LINES)
        return false;
    skipsSeen = false;
    const std::vector<unsigned char> held(line->data, line->data + line->length);
    const long offset = pmIOStream->getOffset();
    const int savedCounter = lineCounter;
    const long savedRead = recordsRead, savedBlockLeft = blockLeft;
    const bool savedCr = crRecords, savedEnd = sawLineEnd, savedNext = nextLineNewPage, savedFeed = pageFeedOnly;
    const int savedPosition = layoutPosition, savedCarry = layoutCarry;
    int deepest = at.line;
    layoutPosition = at.line;
    layoutCarry = at.carry;
    bool skipFound = false;
    try {
        while (!skipFound) {
            // The end of the input ends the report's last form as a skip
            // would, once the report has shown that it skips to channel 1:
            // its last (or only) page is as long as it runs. Text that
            // never skips keeps the 66-line form.
            if (pmIOStream->getAvailableBytes() <= 0) {
                skipFound = reportSkips;
                break;
            }
            _zorDataLine* next = readLine();
            if (next == nullptr) {
                skipFound = reportSkips;
                break;
            }
            const bool feed = formFeedOpensPage(next);
            if (isNewPage(next) || feed) {
                skipFound = true;
                break;
            }
            const Placement p = placementOf(next);
            if (p.printed && p.line > MAX_FORM_LINES)
                break;
            if (p.printed)
                deepest = p.line > deepest ? p.line : deepest;
            layoutPosition = p.line;
            layoutCarry = p.carry;
        }
    } catch (zorException* e) {
        // The record that cannot be read is met again when it is read.
        delete e;
        skipFound = false;
    }
    returnTo(offset);
    lineCounter = savedCounter;
    recordsRead = savedRead;
    blockLeft = savedBlockLeft;
    crRecords = savedCr;
    sawLineEnd = savedEnd;
    nextLineNewPage = savedNext;
    pageFeedOnly = savedFeed;
    layoutPosition = savedPosition;
    layoutCarry = savedCarry;
    unsigned char* data = lineBuffer(static_cast<int64_t>(held.size()));
    if (!held.empty())
        std::memcpy(data, held.data(), held.size());
    if (!skipFound)
        return false;
    skipsSeen = true;
    formLines = deepest;
    return true;
}

bool zorDataParser::recordPrints(const _zorDataLine* line)
{
    if (!holdsBytes(line) || !placementOf(line).printed)
        return false;
    for (int64_t i = controlBytes(); i < line->length; ++i) {
        const unsigned char b = line->data[i];
        if (ascii ? b > 0x20 && b != 0x7F : b > 0x40 && b != 0xFF)
            return true;
    }
    return false;
}

bool zorDataParser::printsNothing(zorPage* page) const
{
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    const int objects = media != nullptr && media->getObjectList() != nullptr ? media->getObjectList()->getCount() : 0;
    // Anything else on the page (a script's text or picture) prints.
    if (objects != static_cast<int>(layoutRecords.size()))
        return false;
    for (const LaidOutRecord& r : layoutRecords)
        if (r.columns > 0)
            return false;
    return true;
}

bool zorDataParser::restPrintsNothing()
{
    _zorDataLine* line = currentLine;
    if (line == nullptr || pmIOStream == nullptr || pmIOStream->getStream() == nullptr || recordPrints(line))
        return false;
    // A record further on that prints was found by an earlier look: no
    // need to read up to it again.
    const long offset = pmIOStream->getOffset();
    if (offset <= inkAhead)
        return false;
    const std::vector<unsigned char> held(line->data, line->data + line->length);
    const int savedCounter = lineCounter;
    const long savedRead = recordsRead, savedBlockLeft = blockLeft;
    const bool savedCr = crRecords, savedEnd = sawLineEnd, savedFeed = pageFeedOnly;
    bool prints = false;
    try {
        while (!prints && pmIOStream->getAvailableBytes() > 0) {
            _zorDataLine* next = readLine();
            if (next == nullptr)
                break;
            formFeedOpensPage(next);
            prints = recordPrints(next);
        }
    } catch (zorException* e) {
        // The record that cannot be read is met again when it is read.
        delete e;
        prints = true;
    }
    if (prints)
        inkAhead = pmIOStream->getOffset();
    returnTo(offset);
    lineCounter = savedCounter;
    recordsRead = savedRead;
    blockLeft = savedBlockLeft;
    crRecords = savedCr;
    sawLineEnd = savedEnd;
    pageFeedOnly = savedFeed;
    unsigned char* data = lineBuffer(static_cast<int64_t>(held.size()));
    if (!held.empty())
        std::memcpy(data, held.data(), held.size());
    return !prints;
}

void zorDataParser::startLayoutPage()
{
    layoutPosition = 0;
    layoutCarry = 1;
    layoutRecords.clear();
}

zorDataParser::Placement zorDataParser::placementOf(const _zorDataLine* line)
{
    Placement p;
    p.line = layoutPosition + layoutCarry;
    if (!holdsBytes(line) || !cc || getCarriageControlValue(CC_SKIP_BEFORE) == 0)
        return p;
    unsigned char code = line->data[0];
    // ASA characters are compared after translation, machine codes as read.
    const bool asa = getCarriageControlValue(CC_SPACE_BEFORE + 1) == ' ';
    if (asa && !ascii) {
        // EBCDIC's controls (X'00' to X'3F', X'FF') are no ASA character,
        // though the code page shows them as blanks in text.
        if (code < 0x40 || code == 0xFF)
            code = 0;
        else
            codePage.mapData(&line->data[0], &code, 1);
    }
    int command = -1;
    // A code of 0 stands for "none" in the table.
    for (int i = 0; i < CC_END && command < 0 && code != 0; ++i)
        if (ccValues[i].code == code)
            command = i;
    // X'00' is a code of the Siemens table only (where 0 also means none);
    // in any other kind it is a stranger.
    p.known = command >= 0 || (code == 0 && getCarriageControlValue(CC_SPACE_BEFORE) == 0x40);
    if (command >= CC_SPACE_BEFORE && command < CC_SKIP_BEFORE) {
        const int lines = command - CC_SPACE_BEFORE;
        if (immediateControls) {
            // Space immediately: the carriage moves, nothing prints.
            p.printed = false;
            p.line = layoutPosition;
            p.carry = layoutCarry + lines;
        } else {
            p.line = layoutPosition + lines;
        }
    } else if (command >= CC_SKIP_BEFORE && command < CC_SPACE_AFTER) {
        // Channel 1 is the first line; the default page has no other
        // channels, so a skip to one of them moves one line.
        const bool first = command == CC_SKIP_BEFORE;
        if (immediateControls) {
            p.printed = false;
            p.line = first ? 0 : layoutPosition;
            p.carry = first ? 1 : layoutCarry + 1;
        } else {
            p.line = first ? 1 : layoutPosition + 1;
        }
    } else if (command >= CC_SPACE_AFTER && command < CC_SKIP_AFTER) {
        p.carry = command - CC_SPACE_AFTER;
    }
    if (p.printed && p.line < 1)
        p.line = 1;
    return p;
}

void zorDataParser::placeRecord(_zorDataLine* line, zorPage* page, bool opensPage)
{
    if (pageFeedOnly && line != nullptr) {
        // A record that is a form feed alone prints nothing: the record
        // after it prints on the first line of the page.
        layoutPosition = 0;
        layoutCarry = 1;
        return;
    }
    Placement at = placementOf(line);
    // A record that opens a page starts it: its spacing went into the page
    // change.
    if (opensPage && at.printed)
        at.line = 1;
    if (!at.known && ++unknownControls == 1)
        firstUnknownControl = recordsRead;
    if (!at.printed) {
        layoutPosition = at.line;
        layoutCarry = at.carry;
        return;
    }
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    zorLinkedList<zorGraphicObject>* objects = media != nullptr ? media->getObjectList() : nullptr;
    const int before = objects != nullptr ? objects->getCount() : 0;
    addLineToPage(line, page);
    objects = media != nullptr ? media->getObjectList() : nullptr;
    if (objects == nullptr || objects->getCount() == before || objects->getLast() == nullptr)
        return;
    zorTextObject* text = dynamic_cast<zorTextObject*>(objects->getLast()->getInfo());
    if (text == nullptr)
        return;
    layoutPosition = at.line;
    layoutCarry = at.carry;
    const int skip = controlBytes();
    text->setRecordControlBytes(static_cast<unsigned char>(skip));
    // The columns it prints: the translated bytes after its control bytes,
    // up to the last that is not blank; the text ends at a zero byte.
    int columns = 0;
    for (int64_t i = 0; i < line->length && line->data[i] != 0; ++i)
        if (i >= skip && line->data[i] != ' ')
            columns = static_cast<int>(i - skip + 1);
    layoutRecords.push_back({text, at.line, columns});
    text->setRecordPointSize(10.0f);
    text->setAbsolutePos(static_cast<float>(LAYOUT_LEFT), static_cast<float>(LAYOUT_TOP + LAYOUT_LINE_PITCH * at.line));
}

void zorDataParser::finishLayoutPage(zorPage* page)
{
    zorIPSLPDPage* lpd = dynamic_cast<zorIPSLPDPage*>(page);
    int columns = 0;
    for (const LaidOutRecord& r : layoutRecords)
        columns = r.columns > columns ? r.columns : columns;
    // Portrait A4 in 10-point Courier (6 points a column, 1/6 inch a line)
    // holds 90 columns; a wider page turns to landscape, 66 lines of 8.5
    // points in Courier of 8 points (164 columns), or smaller for more.
    // A form longer than 66 lines is printed on the same page, its lines
    // closer (an 88-line form at 8 lines an inch).
    const float form = static_cast<float>(LAYOUT_LINES) / static_cast<float>(formLines);
    float points = 10.0f, top = LAYOUT_TOP, pitch = LAYOUT_LINE_PITCH * form;
    int width = PAGE_WIDTH, height = PAGE_HEIGHT;
    if (columns > LAYOUT_COLUMNS) {
        width = PAGE_HEIGHT;
        height = PAGE_WIDTH;
        top = 14.0f;
        pitch = 8.5f * form;
        // Courier's characters are 0.6 of its size wide; the text ends
        // half an inch short of the right edge.
        const float fits = (width - LAYOUT_LEFT - 18) / (0.6f * static_cast<float>(columns));
        points = fits < 8.0f ? static_cast<int>(fits * 10) / 10.0f : 8.0f;
        if (points < 0.1f)
            points = 0.1f;
    }
    if (lpd != nullptr) {
        lpd->setWidth(width);
        lpd->setHeight(height);
    }
    for (const LaidOutRecord& r : layoutRecords) {
        r.text->setRecordPointSize(points);
        r.text->setAbsolutePos(static_cast<float>(LAYOUT_LEFT), top + pitch * static_cast<float>(r.line));
    }
    layoutRecords.clear();
}

bool zorDataParser::isUtf8CodePage(const char* name)
{
    if (name == nullptr)
        return false;
    std::string n(name);
    for (char& c : n)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".cp") == 0)
        n.resize(n.size() - 3);
    for (const char* prefix : {"ibm-", "ibm", "cp"})
        if (n.compare(0, std::strlen(prefix), prefix) == 0) {
            n.erase(0, std::strlen(prefix));
            break;
        }
    n.erase(0, n.find_first_not_of('0') == std::string::npos ? n.size() : n.find_first_not_of('0'));
    return n == "1208" || n == "utf-8" || n == "utf8";
}

void zorDataParser::reportUnknownControls()
{
    if (unprintable > 0) {
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, UNPRINTABLE_CHARACTERS,
                                zorException::SEVERITY_WARNING, true, unprintable, inputName(), firstUnprintable);
        unprintable = 0;
    }
    if (textsOffPage > 0) {
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, TEXT_OFF_PAGE,
                                zorException::SEVERITY_WARNING, true, textsOffPage, inputName(), firstTextOffPage,
                                textOffPageSize.c_str());
        textsOffPage = 0;
    }
    if (unknownControls == 0)
        return;
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, UNKNOWN_CARRIAGE_CONTROL,
                            zorException::SEVERITY_WARNING, true, unknownControls, inputName(), spoolFileTypeName(),
                            firstUnknownControl);
    unknownControls = 0;
}

// ------------------------------------------------------------ documents

bool zorDataParser::immediatePageWrite() const
{
    zorIni* ini = settings();
    if (ini == nullptr || kernel == nullptr)
        return false;
    const int mode = ini->getOPFileCreationMode();
    if (ini->isImmediatePageWrite() && (mode == zorIni::FCM_ALL || mode == zorIni::FCM_DOC))
        return true;
    return writesColdPagesAtOnce(ini);
}

bool zorDataParser::writesColdPagesAtOnce(zorIni* ini) const
{
    // Without a script nothing can drop a page or end the document early:
    // the COLD document is the whole input, written in page order either
    // way, so its pages go out as they end instead of all at its end, and a
    // long input holds one page at a time in every output (the PDF writer
    // is told that the document's page count is not known when it starts).
    // A single-page output in memory is taken from the document's first
    // page at the end: it needs the whole document.
    if (ini == nullptr || kernel == nullptr || sfMethodsFactory != nullptr ||
        ini->getOPFileCreationMode() != zorIni::FCM_DOC_COLD)
        return false;
    return !(ini->isMemoryOutputStream() && ini->isSinglePageOutput());
}

void zorDataParser::writeImmediately(zorPage* page)
{
    if (page == nullptr || currentDocument == nullptr || !immediatePageWrite())
        return;
    if (kernel->writePage(currentDocument, page) > 0) {
        page->setWritten(true);
        // The page shell stays in the document for the page count; its
        // lines are not needed any more.
        if (zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page))
            ips->deleteObjects();
    }
}

void zorDataParser::createNewDocument()
{
    if (currentDocument != nullptr)
        return;
    const char* name = getFileName();
    if (name != nullptr) {
        char* shortName = zorUtils::getFileNameOnly(name, false);
        currentDocument = new zorDocument(shortName, 2);
        delete[] shortName;
        currentDocument->setInputFilename(name);
    } else {
        currentDocument = new zorDocument();
        currentDocument->setDocType(2);
    }
    ++documentCount;
    currentDocument->setId(static_cast<uint32_t>(documentCount));
    currentDocument->setPagesWrittenAsRead(writesColdPagesAtOnce(settings()));
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    if (sfMethodsFactory != nullptr) {
        sfMethodsFactory->initializeDoc(currentDocument);
        currentDocument->setInitialize(true);
    }
}

void zorDataParser::addPageToDocument(zorPage* page)
{
    if (page == nullptr)
        return;
    if (currentDocument == nullptr) {
        delete page;
        return;
    }
    zorLinkedList<zorPage> pages(false);
    pages.add(page);
    if (const char* mapName = page->getActiveMediumMapName()) {
        zorRes* res = zorGlobalDSPool::getSingleton()->getGlobalRes()->get(mapName, zorRes::RES_MEDIUMMAP);
        if (zorMediumMap* map = dynamic_cast<zorMediumMap*>(res)) {
            map->formMMCOverlayList();
            map->resetMMPageNr();
            map->apply(page, &pages);
        }
    }
    for (zorNode<zorPage>* n = pages.getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* p = n->getInfo();
        if (p == nullptr)
            continue;
        if (p->getType() == zorPage::PAGE_IPS) {
            if (zorIPSPage* ips = dynamic_cast<zorIPSPage*>(p))
                ips->bind();
        } else if (zorMedia* media = dynamic_cast<zorMedia*>(p)) {
            media->bind();
        }
        if (!currentDocument->addPage(p, 0)) {
            delete p;
            continue;
        }
        ++keptPages;
        writeImmediately(p);
        // Written COLD pages are gone for good: the document keeps only
        // their count, so a long input holds one page at a time.
        if (p->isWritten() && writesColdPagesAtOnce(settings()))
            currentDocument->releaseWrittenPage(p);
    }
}

int zorDataParser::addSFPage(zorDocument* document, zorIPSPage* page)
{
    if (page == nullptr)
        return -1;
    if (sfMethodsFactory == nullptr)
        return 0;
    const int value = sfMethodsFactory->velmora();
    sfMethodsFactory->finalizePage();
    zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS);
    const bool hasPages = document != nullptr && document->getPageCount() > 0;
    if ((value & zorSFMethodsFactory::PAGE_DROP) != 0) {
        delete page;
        const int rest = value & ~zorSFMethodsFactory::PAGE_DROP;
        switch (rest) {
        case 0: return 0;
        case zorSFMethodsFactory::PAGE_NEW_DOCUMENT: return hasPages ? 2 : 0;
        case zorSFMethodsFactory::PAGE_END_DOCUMENT: return 4;
        default:
            if (log != nullptr)
                log->logInfo("Invalid page processing value (%d) returned with SKIP from velmora, Ignoring value",
                             rest);
            return 0;
        }
    }
    page->bindScriptIncludedRes();
    page->bindTextObjects();
    switch (value) {
    case 0:
        addPageToDocument(page);
        return 0;
    case zorSFMethodsFactory::PAGE_NEW_DOCUMENT:
        if (!hasPages) {
            addPageToDocument(page);
            return 0;
        }
        delete heldPage;
        heldPage = page;
        return 2;
    case zorSFMethodsFactory::PAGE_END_DOCUMENT:
        addPageToDocument(page);
        return 4;
    default:
        if (log != nullptr)
            log->logInfo("Invalid page processing value (%d) from velmora, Using default (APPEND)", value);
        addPageToDocument(page);
        return 0;
    }
}

void zorDataParser::discardHeldPages()
{
    delete heldPage;
    heldPage = nullptr;
}

void zorDataParser::stopAtEndDocument()
{
    zorIni* ini = settings();
    const int endDocument = ini != nullptr ? ini->getEndDocumentID() : 0;
    if (endDocument > 0 && documentCount >= endDocument) {
        discardHeldPages();
        delete currentDocument;
        currentDocument = nullptr;
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 83, zorException::SEVERITY_WARNING, true);
    }
}

void zorDataParser::parseDocument()
{
    stopAtEndDocument();
    if (currentDocument == nullptr)
        createNewDocument();
    if (heldPage != nullptr) {
        zorIPSPage* held = heldPage;
        heldPage = nullptr;
        addPageToDocument(held);
    }
    currentPage = parsePage();
    while (currentPage != nullptr) {
        if (skipPage(pageCount)) {
            delete currentPage;
            currentPage = parsePage();
            continue;
        }
        currentPage->setParseId(static_cast<unsigned int>(pageCount));
        if (sfMethodsFactory == nullptr) {
            zorPage* page = currentPage;
            currentPage = nullptr;
            addPageToDocument(page);
            currentPage = parsePage();
            continue;
        }
        zorIPSPage* page = dynamic_cast<zorIPSPage*>(currentPage);
        currentPage = nullptr;
        if (page == nullptr)
            break;
        const int result = addSFPage(currentDocument, page);
        if (result == 0) {
            currentPage = parsePage();
            retrieveCurrentDocIndex(currentDocument);
            continue;
        }
        if (result == 4)
            retrieveCurrentDocIndex(currentDocument);
        break;
    }
    parserStatus = STATUS_DOC_CUT;
}

zorDocument* zorDataParser::takeDocument()
{
    zorDocument* doc = currentDocument;
    currentDocument = nullptr;
    return doc;
}

zorDocument* zorDataParser::handleException(zorException* e, bool first)
{
    const zorException::Type type = e->getExceptionType();
    const int code = e->getErrorCode();
    if ((type == zorException::TYPE_INFO && (code == 1 || code == 199 || code == 22)) || isBadRecord(e))
        reportUnknownControls();
    // Pages were read, but the script dropped (or the page range skipped)
    // every one of them: the run says that nothing was written.
    if (type == zorException::TYPE_INFO && (code == 1 || code == 199 || code == 22) && pageCount > 0 &&
        keptPages == 0 && heldPage == nullptr)
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, NO_PAGE_FOUND,
                                zorException::SEVERITY_WARNING, true, inputName());
    if (type == zorException::TYPE_INFO && (code == 1 || code == 199)) {
        parserStatus = STATUS_END_OF_INPUT | STATUS_DOC_END;
        if (code == 1 && !quiet) {
            zorIni* ini = settings();
            const char* name = getFileName();
            if (ini != nullptr && ini->isStdin())
                std::fprintf(pSTDERR, first ? "End of processing Stdin \n" : "End of processing Stdin\n");
            else if (name != nullptr)
                std::fprintf(pSTDERR, "End of File - %s\n", name);
            else
                std::fprintf(pSTDERR, "End of File.\n");
        }
        delete e;
        // A document opened after the last page of the input holds nothing:
        // it would only make an empty output.
        if (currentDocument != nullptr && currentDocument->getPageCount() == 0 && documentCount > 1) {
            delete takeDocument();
            return nullptr;
        }
        retrieveCurrentDocIndex(currentDocument);
        return takeDocument();
    }
    if (type == zorException::TYPE_INFO && code == 22) {
        parserStatus = STATUS_PAGE_LIMIT;
        delete e;
        retrieveCurrentDocIndex(currentDocument);
        return takeDocument();
    }
    if (type == zorException::TYPE_INFO && code == 83) {
        parserStatus = STATUS_DOC_LIMIT;
        delete e;
        delete takeDocument();
        return nullptr;
    }
    if (type == zorException::TYPE_INFO) {
        parserStatus = STATUS_ERROR;
        delete takeDocument();
        devTrace(first ? "End(E1): parseFirst" : "End(E2): parseNext");
        throw e;
    }
    if (type == zorException::TYPE_WARNING) {
        delete e;
        return takeDocument();
    }
    if (isBadRecord(e)) {
        // The pages read before the record are delivered, nothing is read
        // after it, and the record's error ends the run once they are
        // written (at the next call): the run does not end as a success.
        parserStatus = STATUS_ERROR;
        retrieveCurrentDocIndex(currentDocument);
        zorDocument* doc = takeDocument();
        if (doc == nullptr || doc->getPageCount() == 0) {
            delete doc;
            throw e;
        }
        delete pendingEnd;
        pendingEnd = e;
        return doc;
    }
    if (!first)
        parserStatus = STATUS_ERROR;
    delete takeDocument();
    devTrace(first ? "End(E2): parseFirst" : "End(E3): parseNext");
    throw e;
}

zorDocument* zorDataParser::parseFirst(zorVelmora* k)
{
    devTrace("Begin: parseFirst");
    kernel = k;
    parserStatus = STATUS_PARSING;
    initialize();
    delete currentDocument;
    currentDocument = nullptr;
    try {
        parseDocument();
    } catch (zorException* e) {
        zorDocument* doc = handleException(e, true);
        devTrace("End: parseFirst");
        return doc;
    }
    devTrace("End: parseFirst");
    return takeDocument();
}

zorDocument* zorDataParser::parseNext(zorVelmora* k)
{
    devTrace("Begin: parseNext");
    kernel = k;
    if (pendingEnd != nullptr && isBadRecord(pendingEnd)) {
        zorException* e = pendingEnd;
        pendingEnd = nullptr;
        devTrace("End(E3): parseNext");
        throw e;
    }
    if ((parserStatus & (STATUS_PAGE_LIMIT | STATUS_DOC_LIMIT | STATUS_END_OF_INPUT)) != 0 ||
        parserStatus == STATUS_ERROR) {
        devTrace("End(E1): parseNext");
        return nullptr;
    }
    try {
        parseDocument();
    } catch (zorException* e) {
        zorDocument* doc = handleException(e, false);
        devTrace("End: parseNext");
        return doc;
    }
    devTrace("End: parseNext");
    return takeDocument();
}
