/*
 * Turns a TIFF file into one document with a page for each image directory that the page settings
 * let through. parseFirst checks the format in initialize, then lets parseOneDoc open the file and
 * walk its directories. The two share currentDocument rather than a return value, so pages read
 * before a page limit survive the exception that reports it. While the file is open, libtiff calls
 * the two static handlers with the reader as user data, and the first error is kept in
 * currentException until setCurrentException(nullptr) empties it.
 */
#include "zorTiffParser.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorFileFormat.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorTIFFAdditions.h"
#include "zorTiffPage.h"
#include "zorUtils.h"

namespace {
const uint32_t LOG_PAGES = 0x2;

// Closes the handle on every way out of parseOneDoc, also when a page limit or a failed directory
// change throws.
struct TIFFCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TIFFHandle = std::unique_ptr<TIFF, TIFFCloser>;

// libtiff's message with ".\n" appended, then "\nFile Name: ..\nLibTiffMsg: ..".
void composeTiffText(char (&text)[1024], const char* module, const char* format, va_list args)
{
    // The message is cut at 509 characters: the size passed is 510 with the terminator, which
    // leaves room for the two characters of ".\n" and a final terminator in the 512 bytes.
    char message[512];
    int n = std::vsnprintf(message, sizeof message - 2, format != nullptr ? format : "", args);
    // vsnprintf returns the length the full text would have had, so the length of a cut message is
    // measured instead.
    size_t used = n < 0 ? 0 : std::strlen(message);
    std::snprintf(message + used, sizeof message - used, ".\n");
    std::snprintf(text, sizeof text, "\nFile Name: %s\nLibTiffMsg: %s", module != nullptr ? module : "", message);
}

// The stored resolution: the tag's value truncated, 0 when it is missing or
// out of the 16-bit range.
unsigned short resolutionOf(TIFF* tif, uint32_t tag, float* read)
{
    float value = 0;
    // The negated comparison also catches NaN, which would pass a plain "value < 0" test. 299.9
    // gives 299, while 70000 gives 0; without the limit the cast to 16 bits would be undefined.
    if (!TIFFGetField(tif, tag, &value) || !(value >= 0) || value > 65535.0f)
        value = 0;
    *read = value;
    return static_cast<unsigned short>(value);
}
} // namespace

zorTiffParser::zorTiffParser() : currentDocument(nullptr), currentException(nullptr), errorReported(false)
{
}

zorTiffParser::~zorTiffParser()
{
    delete currentException;
}

void* zorTiffParser::open()
{
    return nullptr;
}

int zorTiffParser::getType()
{
    return 26;
}

void zorTiffParser::setCurrentException(zorException* e)
{
    // Storing the exception that is already held must not delete it.
    if (e != currentException)
        delete currentException;
    currentException = e;
    // Emptying also lifts errorReported, so the error handler stores the next error again.
    if (e == nullptr)
        errorReported = false;
}

int zorTiffParser::zorTiffParserWarningHandler(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[1024];
    composeTiffText(text, module, format, args);
    if (!zorGlobalDSPool::isQuietMode())
        std::fputs(text, pSTDERR != nullptr ? pSTDERR : stderr);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->log("%s", text);
    // A nonzero result tells libtiff that the message is dealt with, so its process-wide handler
    // does not run as well.
    return 1;
}

int zorTiffParser::zorTiffParserErrorHandler(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    zorTiffParser* parser = static_cast<zorTiffParser*>(user);
    // Later errors are dropped while one is stored, and also after parseFirst has failed the input
    // and set errorReported.
    if (parser == nullptr || parser->currentException != nullptr || parser->errorReported)
        return 1;
    char text[1024];
    composeTiffText(text, module, format, args);
    // Raising prints and logs it; one per input.
    parser->currentException = new zorException(__FILE__, __LINE__, zorException::LIBTIFF_ERROR,
                                                zorException::SEVERITY_ERROR, true, text);
    return 1;
}

void zorTiffParser::initialize()
{
    // The pointer is dropped without a delete because parseFirst has by then handed the document
    // over or deleted it.
    currentDocument = nullptr;
    const char* name = getFileName();
    if (name == nullptr)
        return;
    if (zorUtils::getFileFormat(name) != FILE_FORMAT_TIFF)
        throw new zorException(__FILE__, __LINE__, zorException::NOT_A_TIFF_FILE, zorException::SEVERITY_ERROR, true,
                               name);
}

zorDocument* zorTiffParser::parseFirst(zorVelmora* k)
{
    kernel = k;
    // Runs outside the try block, so the error for a file of another format reaches the caller as
    // it is and is not turned into BAD_TIFF_HEADER.
    initialize();
    try {
        parseOneDoc();
    } catch (zorException* e) {
        // Matches the exception that parseOneDoc throws at a page limit; the type and the code
        // must stay the same in both places.
        const bool pageLimit = e->getExceptionType() == zorException::TYPE_INFO && e->getErrorCode() == 22;
        delete e;
        if (!pageLimit) {
            // A failure part way through discards the pages already read, so the caller gets no
            // incomplete document from a damaged file.
            delete currentDocument;
            currentDocument = nullptr;
            throw new zorException(__FILE__, __LINE__, zorException::BAD_TIFF_HEADER, zorException::SEVERITY_ERROR,
                                   true, getFileName() != nullptr ? getFileName() : "");
        }
        setParserStatus(STATUS_PAGE_LIMIT);
    }
    // A file the TIFF library cannot open has shown its E087 already; the
    // input still fails, naming the file, rather than ending with nothing
    // written.
    if (currentDocument == nullptr && getFileName() != nullptr) {
        setCurrentException(nullptr);
        // Has to follow setCurrentException(nullptr), which clears this flag.
        errorReported = true;
        throw new zorException(__FILE__, __LINE__, zorException::BAD_TIFF_HEADER, zorException::SEVERITY_ERROR, true,
                               getFileName());
    }
    zorDocument* document = currentDocument;
    currentDocument = nullptr;
    return document;
}

zorDocument* zorTiffParser::parseNext(zorVelmora*)
{
    return nullptr;
}

zorDocument* zorTiffParser::parseOneDoc()
{
    const char* name = getFileName();
    if (name == nullptr)
        return nullptr;
    std::unique_ptr<char[]> shortName(zorUtils::getFileNameOnly(name, false));
    std::unique_ptr<zorDocument> document(new zorDocument(shortName.get(), zorDocument::DOC_TIFF));
    document->setInputFilename(name);

    // The reader's handles report to this reader only: no process-wide
    // handler of the TIFF library is changed.
    zorTIFFHandlers handlers = {};
    handlers.error = zorTiffParserErrorHandler;
    handlers.warning = zorTiffParserWarningHandler;
    handlers.userData = this;
    TIFFHandle tif(zorTIFFOpenForReading(name, &handlers));
    if (!tif)
        return nullptr;
    // The member takes the document before the first directory is read, so that parseFirst can
    // keep or delete it when the loop throws. Until here the unique_ptr frees it if the file does
    // not open.
    currentDocument = document.release();

    // The whole directory count: a file of more than 65,535 pages keeps
    // them all.
    const tdir_t count = TIFFNumberOfDirectories(tif.get());
    if (zorLogStream* log = zorGlobalDSPool::logWith(LOG_PAGES))
        log->log("Total number of pages: %u", static_cast<unsigned>(count));
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const long parse = ini != nullptr ? ini->getPageParseCount() : -1;
    long current = 0; // the directory the handle is at
    for (long i = 1; i <= static_cast<long>(count); ++i) {
        // Tested before the page is read. With a parse count of 3, pages 1 to 3 are added and i =
        // 4 throws; a count of 0 throws at once and leaves a document without pages. A negative
        // count sets no limit.
        if ((parse >= 0 && i > parse) || (ini != nullptr && ini->isPastPageRange(i)))
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 22, zorException::SEVERITY_WARNING,
                                   true);
        if (ini != nullptr && ini->isPageLeftOut(i))
            continue;
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "Parsing Page: %ld\n", i);
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->log("Parsing Page: %ld\n", i);
        // Opening leaves the handle at directory 0, which is page 1. Page 2 then finds current 0
        // == 2 - 2 and steps on; if pages 2 to 4 are left out, page 5 compares 0 with 3 and goes
        // to directory 4 by number.
        if (i > 1) {
            // The next directory is one step on; a skipped stretch is reached
            // by number.
            const bool moved = current == i - 2 ? TIFFReadDirectory(tif.get()) != 0
                                                : TIFFSetDirectory(tif.get(), static_cast<tdir_t>(i - 1)) != 0;
            if (!moved) {
                char text[1100];
                std::snprintf(text, sizeof text, "Unable to select %ld directory of TIFF %s", i, name);
                throw new zorException(__FILE__, __LINE__, zorException::LIBTIFF_ERROR, zorException::SEVERITY_ERROR,
                                       true, text);
            }
            current = i - 1;
        }
        uint16_t unit = RESUNIT_INCH;
        // Units other than centimeters, including "no unit", count as inches.
        if (!TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit) || unit != RESUNIT_CENTIMETER)
            unit = RESUNIT_INCH;
        float xRead = 0, yRead = 0;
        const unsigned short xResolution = resolutionOf(tif.get(), TIFFTAG_XRESOLUTION, &xRead);
        const unsigned short yResolution = resolutionOf(tif.get(), TIFFTAG_YRESOLUTION, &yRead);
        uint32_t width = 0, height = 0;
        if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width))
            width = 0;
        if (!TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
            height = 0;
        uint16_t orientation = ORIENTATION_TOPLEFT;
        if (!TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation) || orientation == 0 ||
            orientation > 8)
            orientation = ORIENTATION_TOPLEFT;
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS)) {
            log->log("TIFF Resolution Unit:\t%d", unit);
            log->log("TIFF X Resolution:\t\t%g", xRead);
            log->log("TIFF Y Resolution:\t\t%g", yRead);
            log->log("TIFF X Size(width):\t\t%d", static_cast<int>(width));
            log->log("TIFF Y Size(height):\t\t%d", static_cast<int>(height));
            log->log("TIFF Orientation:\t\t%d", orientation);
        }
        // The page keeps its number in the file: with page 2 left out, the pages are numbered 1
        // and 3.
        zorTiffPage* page = new zorTiffPage(unit, xResolution, yResolution, static_cast<int>(width),
                                            static_cast<int>(height), orientation, static_cast<int>(i));
        page->setParseId(static_cast<unsigned int>(i));
        // The file's orientation turns the page from upright: left unset,
        // the PDF output would keep an orientation-8 page unturned.
        page->setRotation(0);
        // A page that the document does not accept still belongs to this method and is freed here.
        if (!currentDocument->addPage(page, 0))
            delete page;
    }
    setParserStatus(STATUS_END_OF_INPUT);
    return currentDocument;
}
