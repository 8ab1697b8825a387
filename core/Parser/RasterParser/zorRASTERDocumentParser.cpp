/*
 * Groups the images of a raster input into documents, one for each call of parseFirst or
 * parseNext. parseFirst sets up the image processor and page parser on first use, then parse picks
 * one of three groupings by the file creation mode. All three fetch pages through parsePage, with
 * pageIndex as the cursor that runs on across documents. The end of the input and the page and
 * document limits travel as info exceptions, which parse turns into parserStatus and a cleared
 * moreDocuments. currentDocument belongs to this parser until parseFirst or parseNext hands it
 * out; heldPage carries a page from one script-cut document into the next.
 */
#include "zorRASTERDocumentParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorRASTERPageParser.h"
#include "zorRasterPage.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"
#include "zorUtils.h"
#include "zorVelmora.h"

namespace {
// The image library's message as far as it goes into the E013 text.
const size_t IMAGE_MESSAGE_MAX = 511;
const long STREAM_BLOCK = 4096;

// May give null; the callers then fall back to defaults of their own.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// E013 with the image library's message; the library's exception is
// deleted.
zorException* imageError(zorImgException* e)
{
    const char* message = e != nullptr ? e->getExceptionMessage() : nullptr;
    // The text is copied before the exception is deleted, since the message may lie inside it. A
    // null exception or message gives an empty text.
    std::string text = message != nullptr ? message : "";
    delete e;
    if (text.size() > IMAGE_MESSAGE_MAX)
        text.resize(IMAGE_MESSAGE_MAX);
    return new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true,
                            text.c_str());
}

// Tells apart the info exceptions that steer parse: 1 is the end of the input, 22 the page limit,
// 83 the document limit.
bool isInfo(zorException* e, int code)
{
    return e->getExceptionType() == zorException::TYPE_INFO && e->getErrorCode() == code;
}
} // namespace

zorRASTERDocumentParser::zorRASTERDocumentParser()
    : initialised(false), moreDocuments(false), imageProcessor(nullptr), pageParser(nullptr),
      currentDocument(nullptr), heldPage(nullptr), pageIndex(0), documentCount(0), ownsParseBuffer(false)
{
}

zorRASTERDocumentParser::~zorRASTERDocumentParser()
{
    // finalize resets each pointer it frees, so it does no harm if it already ran.
    finalize();
}

void* zorRASTERDocumentParser::open()
{
    return nullptr;
}

int zorRASTERDocumentParser::getType()
{
    return 33;
}

zorDocument* zorRASTERDocumentParser::parseFirst(zorVelmora* k)
{
    // Set before parse, because writeAtOnce sends script-cut pages to this kernel while the
    // document is still being read.
    kernel = k;
    if (!initialised)
        initialize();
    moreDocuments = true;
    zorDocument* document = parse();
    // The document now belongs to the caller. Without the reset, the next newDocument or finalize
    // would delete it under the caller's hands.
    currentDocument = nullptr;
    return document;
}

zorDocument* zorRASTERDocumentParser::parseNext(zorVelmora* k)
{
    kernel = k;
    // Once parse has met the end, a limit or an error, further calls give null without touching
    // the input.
    if (!moreDocuments)
        return nullptr;
    zorDocument* document = parse();
    currentDocument = nullptr;
    return document;
}

void zorRASTERDocumentParser::initialize()
{
    if (initialised)
        return;
    try {
        // A processor given through setImageProcessor is kept, and the input is then not opened
        // here. finalize deletes it all the same.
        if (imageProcessor == nullptr) {
            switch (getStreamType()) {
            case zorStream::STREAM_FILE:
                if (getFileName() != nullptr)
                    imageProcessor = new zorImgProcessor(getFileName());
                break;
            case zorStream::STREAM_BUFFER:
                if (getParseBuffer() != nullptr && getParseBufferLength() > 0)
                    imageProcessor = new zorImgProcessor(getParseBuffer(),
                                                         static_cast<unsigned long>(getParseBufferLength()));
                break;
            // The image processor works on a file name or a memory block, so a caller's stream is
            // first read whole into memory.
            case zorStream::STREAM_CALLER: {
                zorStream* input = getStream();
                if (input == nullptr)
                    break;
                if (!input->isOpen())
                    input->open();
                const long length = input->getDataLen();
                if (input->getName() != nullptr)
                    setFileName(input->getName());
                if (length <= 0)
                    break;
                unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
                if (buffer == nullptr)
                    throw "Unable to allocate buffer for streamed input at zorRASTERDocumentParser::initialize";
                long got = 0;
                // Reads may come back short, so got advances by what really arrived. With full
                // reads, 10000 bytes come as 4096, 4096 and 1808. A result of 0 or less ends the
                // loop early and only the bytes received count.
                while (got < length) {
                    const long want = length - got < STREAM_BLOCK ? length - got : STREAM_BLOCK;
                    const long n = input->readBytes(buffer + got, want);
                    if (n <= 0)
                        break;
                    got += n;
                }
                // The buffer is registered with its ownership flag before the processor is built,
                // so that finalize can still free it if that constructor throws.
                setParseBuffer(buffer, got);
                ownsParseBuffer = true;
                if (got > 0)
                    imageProcessor = new zorImgProcessor(buffer, static_cast<unsigned long>(got));
                break;
            }
            default:
                break;
            }
        }
    } catch (zorImgException* e) {
        throw imageError(e);
    }
    // Reached for an unknown stream type, a missing name or stream, or empty input. This throws a
    // plain string, which the zorException handler in parse would not catch; initialize runs
    // outside parse anyway.
    if (imageProcessor == nullptr)
        throw "Unable to allocate zorImageProcessor instance at zorRASTERDocumentParser::initialize";
    try {
        setPageCount(imageProcessor->getPageCount());
    } catch (zorImgException* e) {
        throw imageError(e);
    }
    pageParser = new (std::nothrow) zorRASTERPageParser();
    if (pageParser == nullptr)
        throw "Unable to allocate RASTERPageParser instance at zorRASTERDocumentParser::initialize";
    pageParser->setSFMethodsFactory(getSFMethodsFactory());
    currentDocument = nullptr;
    pageIndex = 0;
    documentCount = 0;
    // Set last: if a step above throws, the flag stays false and a later parseFirst runs the
    // set-up again.
    initialised = true;
}

// The processor goes before the parse buffer, because it may have been built over that buffer.
// Afterwards parseFirst can initialize afresh.
void zorRASTERDocumentParser::finalize()
{
    delete currentDocument;
    currentDocument = nullptr;
    delete heldPage;
    heldPage = nullptr;
    delete imageProcessor;
    imageProcessor = nullptr;
    delete pageParser;
    pageParser = nullptr;
    // Only a buffer filled in initialize from a caller's stream is freed; one that was set from
    // outside stays with its owner.
    if (ownsParseBuffer) {
        delete[] getParseBuffer();
        setParseBuffer(nullptr, 0);
        ownsParseBuffer = false;
    }
    initialised = false;
}

zorDocument* zorRASTERDocumentParser::newDocument()
{
    const char* name = getFileName();
    zorDocument* document = nullptr;
    if (name != nullptr) {
        // getFileNameOnly gives an array that has to be freed here.
        std::unique_ptr<char[]> shortName(zorUtils::getFileNameOnly(name, false));
        document = new zorDocument(shortName.get(), zorDocument::DOC_PAGEWISE);
        document->setInputFilename(name);
    } else {
        document = new zorDocument();
    }
    // Frees a document that was left behind when an earlier parse threw before handing it out.
    delete currentDocument;
    currentDocument = document;
    return document;
}

// The result may be a document without pages, for instance when the input ends on the first page
// asked for.
zorDocument* zorRASTERDocumentParser::parse()
{
    zorIni* ini = settings();
    const int mode = ini != nullptr ? ini->getOPFileCreationMode() : zorIni::FCM_ALL;
    const bool scripted = mode == zorIni::FCM_DOC_COLD;
    // A document that ends with the input still meets the script's
    // initializeDoc.
    auto initializeForScript = [&]() {
        if (scripted && sfMethodsFactory != nullptr && currentDocument != nullptr &&
            !currentDocument->isInitialized()) {
            sfMethodsFactory->initializeDoc(currentDocument);
            currentDocument->setInitialize(true);
        }
    };
    try {
        // The inner block turns the library's exception into a zorException. The nesting is needed
        // because a handler does not catch what another handler of the same try throws.
        try {
            if (mode == zorIni::FCM_PAGE)
                parseSinglePageDocument();
            else if (scripted)
                parseSFDocument();
            else
                parseAsOneDocument();
        } catch (zorImgException* e) {
            throw imageError(e);
        }
    } catch (zorException* e) {
        const char* name = getFileName();
        // Code 199 ends the input just like code 1, but without the closing message.
        if (isInfo(e, 1) || isInfo(e, 199)) {
            initializeForScript();
            parserStatus = STATUS_END_OF_INPUT;
            moreDocuments = false;
            if (isInfo(e, 1) && !zorGlobalDSPool::isQuietMode()) {
                if (name != nullptr && std::strcmp(name, "stdin") == 0)
                    std::fprintf(pSTDERR, "End of processing Stdin \n");
                else if (name != nullptr)
                    std::fprintf(pSTDERR, "End of File - %s\n", name);
                else
                    std::fprintf(pSTDERR, "End of File.\n");
            }
            delete e;
        } else if (isInfo(e, 22)) {
            initializeForScript();
            parserStatus = STATUS_PAGE_LIMIT;
            moreDocuments = false;
            // The exception was only a signal, so it is deleted here and the pages gathered so far
            // are returned in their document.
            delete e;
        } else if (isInfo(e, 83)) {
            // parseSFDocument raises this before it calls newDocument, so no new document comes
            // with it.
            parserStatus = STATUS_DOC_LIMIT;
            moreDocuments = false;
            delete e;
        } else if (e->getExceptionType() == zorException::TYPE_INFO) {
            // Other info exceptions go on to the caller, which then owns the exception object;
            // hence no delete in this branch.
            exceptionFlag = true;
            parserStatus = STATUS_ERROR;
            moreDocuments = false;
            throw;
        } else if (e->getExceptionType() == zorException::TYPE_WARNING) {
            // A warning ends this call only: moreDocuments stays true, and the next call goes on
            // after the current pageIndex.
            delete e;
        } else {
            moreDocuments = false;
            throw;
        }
    }
    return currentDocument;
}

void zorRASTERDocumentParser::parseAsOneDocument()
{
    zorDocument* document = newDocument();
    documentCount = 1;
    document->setId(1);
    zorIni* ini = settings();
    // Missing settings count as immediate page write. Each call then gives a new document with id
    // 1, which stays empty if parsePage left the page out.
    if (ini == nullptr || ini->isImmediatePageWrite()) {
        // Every call gives a document of the next page.
        if (zorPage* page = parsePage(pageIndex + 1, document))
            document->addPage(page, 0);
        parserStatus = STATUS_PAGE_READY;
        return;
    }
    // The end of the image's pages ends the loop (I001).
    while (true) {
        if (zorPage* page = parsePage(pageIndex + 1, document))
            document->addPage(page, 0);
    }
}

void zorRASTERDocumentParser::parseSinglePageDocument()
{
    zorDocument* document = newDocument();
    // Counts each call, also one whose page was left out and whose document therefore has no
    // pages.
    ++documentCount;
    document->setId(static_cast<uint32_t>(documentCount));
    if (zorPage* page = parsePage(pageIndex + 1, document))
        document->addPage(page, 0);
    parserStatus = STATUS_PAGE_READY;
}

bool zorRASTERDocumentParser::isSkippedDocument() const
{
    zorIni* ini = settings();
    const int starting = ini != nullptr ? ini->getStartDocumentID() : 0;
    // documentCount already includes the document being read, so this must be asked after the
    // count was raised. With a start of 3, documents 1 and 2 are skipped and 3 is not.
    return starting > 0 && documentCount < starting;
}

void zorRASTERDocumentParser::writeAtOnce(zorDocument* document, zorPage* page)
{
    // A document read only to be dropped writes nothing.
    if (kernel != nullptr && !isSkippedDocument())
        kernel->writePage(document, page);
}

// Builds one document by asking the script about each page. If the script answers 0 for page 1, 0
// for page 2 and 2 for page 3, this call returns pages 1 and 2, and page 3 waits in heldPage to
// open the document of the next call.
void zorRASTERDocumentParser::parseSFDocument()
{
    zorIni* ini = settings();
    const int ending = ini != nullptr ? ini->getEndDocumentID() : 0;
    // With an end of 2, the third call stops here. A held page would have opened that third
    // document, so it is freed.
    if (ending >= 1 && documentCount >= ending) {
        delete heldPage;
        heldPage = nullptr;
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 83, zorException::SEVERITY_WARNING, true);
    }
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    zorDocument* document = newDocument();
    ++documentCount;
    document->setId(static_cast<uint32_t>(documentCount));
    if (sfMethodsFactory != nullptr && !document->isInitialized()) {
        sfMethodsFactory->initializeDoc(document);
        document->setInitialize(true);
    }
    // The script already decided on this page in the previous call, and pageIndex has passed it,
    // so it joins without going through addSFPage again.
    if (heldPage != nullptr) {
        zorPage* page = heldPage;
        heldPage = nullptr;
        retrieveCurrentDocIndex(document);
        document->addPage(page, 0);
        writeAtOnce(document, page);
    }
    bool ended = false;
    while (!ended) {
        zorPage* page = nullptr;
        try {
            page = parsePage(pageIndex + 1, document);
        } catch (zorException* e) {
            // The document ends here through the exception, so its index is collected now, before
            // parse takes over and returns it.
            if (isInfo(e, 1) || isInfo(e, 22) || isInfo(e, 83))
                retrieveCurrentDocIndex(document);
            throw;
        }
        if (page == nullptr)
            continue; // before StartingPage
        // Answer 0 also covers a dropped page, which addSFPage has already deleted. Only a grown
        // page count proves that the page pointer is still valid for writing: if 3 pages stay 3,
        // nothing is written.
        const int before = document->getPageCount();
        switch (addSFPage(document, static_cast<zorRasterPage*>(page))) {
        case 0:
            retrieveCurrentDocIndex(document);
            if (document->getPageCount() > before)
                writeAtOnce(document, page);
            break;
        case 2:
            ended = true;
            break;
        case 4:
            retrieveCurrentDocIndex(document);
            writeAtOnce(document, page);
            ended = true;
            break;
        default:
            break;
        }
    }
    // The pages go, but the document itself is still returned and keeps its number.
    if (isSkippedDocument())
        document->deleteAllPages();
    // A STATUS_DOC_END that is already set is kept.
    if (parserStatus != STATUS_DOC_END)
        parserStatus = STATUS_DOC_CUT;
}

// Takes over the page: it ends up in the document, in heldPage or deleted.
int zorRASTERDocumentParser::addSFPage(zorDocument* document, zorRasterPage* page)
{
    if (page == nullptr || document == nullptr)
        return -1;
    if (sfMethodsFactory == nullptr) {
        // Without a script every page belongs to the document.
        document->addPage(page, 0);
        return 0;
    }
    const int value = sfMethodsFactory->velmora();
    // Runs for dropped pages too, and before the page can be deleted below.
    sfMethodsFactory->finalizePage();
    delete heldPage;
    heldPage = nullptr;
    if ((value & zorSFMethodsFactory::PAGE_DROP) != 0) {
        delete page;
        // Without the drop bit, what is left is the script's decision about the document.
        const int rest = value & ~zorSFMethodsFactory::PAGE_DROP;
        switch (rest) {
        case 0: return 0;
        // A dropped page cannot open the next document, so 2 merely ends this one. If the document
        // is still empty, reading goes on instead, which avoids cutting a document without pages.
        case 2: return document->getPageCount() > 0 ? 2 : 0;
        case 4: return 4;
        default:
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
                log->log("Invalid page processing value (%d) returned with SKIP from velmora, Ignoring value", rest);
            return 0;
        }
    }
    page->bindScriptIncludedRes();
    int decided = value;
    // A page that asks for a new document while this one is empty simply becomes its first page;
    // otherwise an empty document would come out ahead of it.
    if (decided == 2 && document->getPageCount() == 0)
        decided = 0;
    switch (decided) {
    case 0:
        document->addPage(page, 0);
        return 0;
    case 2:
        heldPage = page;
        return 2;
    case 4:
        document->addPage(page, 0);
        return 4;
    default:
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->log("Invalid page processing value (%d) from velmora, Using default (APPEND)", value);
        document->addPage(page, 0);
        return 0;
    }
}

zorPage* zorRASTERDocumentParser::parsePage(long index, zorDocument* document)
{
    if (pageParser == nullptr || document == nullptr)
        return nullptr;
    zorIni* ini = settings();
    const long parseCount = ini != nullptr ? ini->getPageParseCount() : -1;
    const long startingDocument = ini != nullptr ? ini->getStartDocumentID() : 0;
    // A parse count of 5 lets page 5 through and stops at 6; a negative count means no limit. The
    // check comes before pageIndex moves.
    if ((parseCount >= 0 && index > parseCount) || (ini != nullptr && ini->isPastPageRange(index)))
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 22, zorException::SEVERITY_WARNING, true);
    // Moved before the page is read, so that a caller passing pageIndex + 1 gets past a left-out
    // page instead of asking for it forever.
    pageIndex = index;
    if (ini != nullptr && ini->isPageLeftOut(index)) {
        // A skipped page past the image's last still ends the input: a
        // StartingPage beyond the pages would otherwise never end the run.
        if (index > getPageCount())
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING,
                                   true, getFileName() != nullptr ? getFileName() : "");
        // The image library counts the page as passed: its next page is
        // the one after.
        imageProcessor->skipPage(1);
        return nullptr;
    }
    // With a start of 3, pages read while documentCount is 1 are not announced, but those read at
    // 2 are: the page that opens document 3 is found while document 2 is still being cut.
    const bool announce = !(startingDocument > 0 && documentCount < startingDocument - 1);
    // The page parser takes the processor from the document, so both calls must come before its
    // parse.
    document->setImgProcessor(imageProcessor);
    pageParser->setDocumentReference(document);
    // The smart pointer frees the page if bind or the script's initializePage throws.
    std::unique_ptr<zorRasterPage> page(pageParser->parse(index, getSpoolType(), getFileName(), announce));
    // A page that could not be described is treated as the end of the input, just like having no
    // more pages.
    if (!page)
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, true,
                               getFileName() != nullptr ? getFileName() : "");
    page->bind();
    if (sfMethodsFactory != nullptr)
        sfMethodsFactory->initializePage(page.get());
    return page.release();
}
