// zorVelmora: the document loop, the composite visitor and its engines, the
// writing of documents and pages, and where each output is finished: per
// page (PAGE), per document (DOC, DOC_INDEX, DOC_COLD), per input (ALL) or
// per run (DOC_MERGE).

#include "zorVelmora.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "Error.h"
#include "Library.h"
#include "Spool.h"
#include "velmora.h"
#include "zorAFPVisitor.h"
#include "zorASCIIVisitor.h"
#include "zorRasterVisitor.h"
#include "zorSimpleRasterVisitor.h"
#include "zorXPDFSplashVisitor.h"
#include "zorCompositeVisitors.h"
#include "zorDataParser.h"
#include "zorDocument.h"
#include "zorDocumentParser.h"
#include "zorDocumentWriter.h"
#include "zorException.h"
#include "zorFormDefParser.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorHTMLVisitor.h"
#include "zorImgException.h"
#include "zorIndexImplementor.h"
#include "zorMemoryIndexImplementors.h"
#include "zorModcaParser.h"
#include "zorImgProcessor.h"
#include "zorBarcodeProcessor.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPDFAVisitor.h"
#include "zorPDFVisitor.h"
#include "zorPage.h"
#include "zorProcessInfo.h"
#include "zorResGroupParser.h"
#include "zorStatistic.h"
#include "zorString.h"
#include "zorVisitor.h"
#include "zorSFMethodsFactory.h"
#include "zorVisitorMethodsFactory.h"

namespace
{
const uint32_t KERNEL_WRITE_LOG = 0x10F;

// Trace lines of the kernel go to the process's standard error, not to the
// console stream, when the developer trace bit is set.
void trace(const char* line)
{
    // The kernel can trace before an ini exists, so a null ini drops the line. Bit 1 of the
    // developer test level turns tracing on; the other bits are ignored here.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && (ini->getDevTestLevel() & 1) != 0)
        fputs(line, stderr);
}

bool quietWrite()
{
    return zorGlobalDSPool::isQuietMode();
}

// A copy of the visitor's output name in a fixed buffer: the visitor may be
// finished and deleted before the name is used.
void copyOutputName(zorVisitor* v, char (&name)[1024], int& pageNo, int none)
{
    // Without a visitor the caller gets an empty name and its own fallback page number: 0 from
    // writeDocument and finalize, -1 from finalizeFileProcess. A name longer than 1023 characters
    // is cut to fit, still terminated.
    name[0] = '\0';
    pageNo = none;
    if (v == nullptr)
        return;
    const char* n = v->getOutputFileName();
    if (n != nullptr)
        std::snprintf(name, sizeof name, "%s", n);
    pageNo = v->getCurrentPageNo();
}
} // namespace

// Decides whether finished output goes to the document writer callback through handOver and
// whether the index is built as a list in memory. Either the check-in setting or the pair
// isVelmora_s plus memory output turns it on; one half of the pair is not enough.
bool zorVelmora::isCheckInMode()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini != nullptr && (ini->isCheckIn() || (ini->isVelmora_s() && ini->isMemoryOutputStream()));
}

// ================================================================ loop

int zorVelmora::process()
{
    if (!processInitialized || documentParser == nullptr)
        return -1;
    if (zorGlobalDSPool::getSingleton()->getIni() == nullptr)
        throw "Unable to allocate INI at zorVelmora";

    // The MO:DCA and line-data readers take the check-out stream over when
    // they open it; other parsers do not read check-out streams, which then
    // stays ours.
    if (dynamic_cast<zorModcaParser*>(documentParser) != nullptr ||
        dynamic_cast<zorDataParser*>(documentParser) != nullptr)
        static_cast<void>(checkoutStream.release());
    // Reset for each input. It turns true when a parsed document holds pages or when writePage is
    // called, and decides on the warning after the loop.
    pageHandedOut = false;
    zorDocument* doc = documentParser->parseFirst(this);
    while (doc != nullptr) {
        pageHandedOut = pageHandedOut || doc->getPageCount() > 0;
        try {
            writeDocument(doc, documentParser->getParserStatus());
        } catch (...) {
            // This path must do the same release as the normal one below, because the exception
            // leaves the loop: the document is owned here and nobody else deletes it. The parser
            // is also told that its document failed.
            delete doc;
            zorGlobalDSPool::getSingleton()->getGlobalRes()->resetSFDocumentList();
            documentParser->setException(true);
            // The exception is thrown again inside the handler so that it can be sorted by type. A
            // char* or zorException* goes on as it is; an image exception is turned into a
            // zorException, so callers do not need to know the image library's type.
            try {
                throw;
            } catch (char*) {
                throw;
            } catch (zorException*) {
                throw;
            } catch (zorImgException* e) {
                const char* message = e->getExceptionMessage();
                // The text is copied before the exception is deleted, since the message pointer
                // belongs to it.
                std::string text = message != nullptr ? message : "";
                delete e;
                throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR,
                                       true, text.c_str());
            } catch (...) {
                throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR,
                                       true);
            }
        }
        delete doc;
        zorGlobalDSPool::getSingleton()->getGlobalRes()->resetSFDocumentList();
        // The abort flag is looked at between documents, after the current one has been written
        // and released, so no document is left behind by the break.
        if (abortProcess)
            break;
        doc = documentParser->parseNext(this);
    }
    // An input with pages of which none reached the output (a script
    // dropped every one and added none of its own, or the page range or the
    // first document asked for lies past the input's end) leaves no output:
    // the run says so, as line data's reader does for its own input and the
    // program for an input without pages.
    const bool scriptDroppedAll = sfMethodsFactory != nullptr && sfMethodsFactory->getPagesAnswered() > 0 &&
                                  sfMethodsFactory->getPagesDropped() == sfMethodsFactory->getPagesAnswered();
    if (!pageHandedOut && dynamic_cast<zorDataParser*>(documentParser) == nullptr &&
        (scriptDroppedAll || documentParser->getPageCount() > 0)) {
        const char* name = documentParser->getFileName();
        // The exception object is built for what its constructor does and deleted at once. Nothing
        // is thrown, so process still returns 0.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 23, zorException::SEVERITY_WARNING,
                                true, name != nullptr ? name : "standard input");
    }
    return 0;
}

// ================================================================ visitor

void zorVelmora::checkAndCreateVisitor()
{
    trace("[Velmora]: Begin: checkAndCreateVisitor\n");
    if (visitor != nullptr) {
        trace("[Velmora]: End(E1): checkAndCreateVisitor\n");
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const uint64_t out = ini->getOutputFormat();
    const uint64_t in = ini->getInputFormat();
    // The format is a bit value and exactly one bit may be set: 4 passes, while a combination such
    // as 3 (1 and 2) is refused here before an engine is looked for.
    switch (out) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: case 512: case 1024: case 2048: case 4096:
        break;
    default:
        trace("[Velmora]: End(E2): checkAndCreateVisitor\n");
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_OUTPUT_FORMAT, zorException::SEVERITY_ERROR,
                               true, ini->getOutputFormatAsText());
    }
    // A known format can still be one this build carries no engine for. It gets its own error, so
    // the user can tell it from a mistyped format.
    if (!isOutputFormatBuilt(out)) {
        trace("[Velmora]: End(E4): checkAndCreateVisitor\n");
        throw new zorException(__FILE__, __LINE__, zorException::NOT_BUILT_FOR, zorException::SEVERITY_ERROR, true,
                               ini->getOutputFormatAsText(), "output format");
    }
    if (ini->isCodedOutput()) {
        // The engine first: making it may throw (an output script that does
        // not compile), and nothing is held yet then.
        zorVisitor* engine = createOutputEngine(out, false);
        zorCodedVisitor* composite = new zorCodedVisitor();
        if (engine == nullptr) {
            delete composite;
            trace("[Velmora]: End(E4): checkAndCreateVisitor\n");
            throw "Unable to allocate output engine for coded visitor";
        }
        composite->setOutputEngine(engine);
        // What PDF input marks for rasterising (shadings, patterns, clipped
        // content) is rendered from the PDF into raster blocks, which the
        // composite writes into the output at page end: AFP and the raster
        // formats take them, the other engines draw or describe the page
        // themselves.
        if (in == FILE_FORMAT_PDF && takesRasterBlocks(out)) {
            // Needed for PDF input going to a format that takes raster blocks. In the other coded
            // cases the composite runs with its output engine alone.
            zorVisitor* raster = createRasterEngine(in, out);
            if (raster == nullptr) {
                delete composite;
                trace("[Velmora]: End(E5): checkAndCreateVisitor\n");
                throw "Unable to allocate raster engine for coded visitor";
            }
            composite->setRasterEngine(raster);
        }
        visitor = composite;
    } else {
        // Non-coded output needs both engines whatever the input: the raster engine renders the
        // page and the output engine, asked for in its simple form, takes the images.
        zorVisitor* engine = createOutputEngine(out, true);
        zorNonCodedVisitor* composite = new zorNonCodedVisitor();
        if (engine == nullptr) {
            delete composite;
            trace("[Velmora]: End(E4): checkAndCreateVisitor\n");
            throw "Unable to allocate output engine for non coded visitor";
        }
        composite->setOutputEngine(engine);
        zorVisitor* raster = createRasterEngine(in, out);
        if (raster == nullptr) {
            delete composite;
            trace("[Velmora]: End(E4): checkAndCreateVisitor\n");
            throw "Unable to allocate raster engine for non coded visitor";
        }
        composite->setRasterEngine(raster);
        visitor = composite;
    }
    trace("[Velmora]: End: checkAndCreateVisitor\n");
}

// Returns a new engine for the caller to hand to a composite, or null for a format without one.
// simpleRaster matters for the five image formats and is ignored by the rest.
zorVisitor* zorVelmora::createOutputEngine(uint64_t outputFormat, bool simpleRaster)
{
    // The engines this build carries; the others give none.
    switch (outputFormat) {
    case zorIni::OUT_ASCII:
        return new zorASCIIVisitor();
    case zorIni::OUT_HTML: {
        // The output script writes the HTML; without its executor the
        // visitor walks the pages and writes nothing. A script that does not
        // compile or start fails the set-up before the visitor exists.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        // The executor is made once and then kept, so later HTML visitors of the run share it. The
        // test order matters: creation is tried when none exists, and the factory is initialised
        // after a result of 0, not after a failed creation.
        if (visitorExecutor == nullptr && createVisitorExecutor(ini) == 0 && visitorMethodsFactory != nullptr)
            visitorMethodsFactory->initialize(ini, this);
        zorHTMLVisitor* html = new zorHTMLVisitor();
        if (visitorExecutor != nullptr)
            html->setScriptHandlerRef(visitorMethodsFactory);
        return html;
    }
    case zorIni::OUT_AFP:
        return new zorAFPVisitor();
    case zorIni::OUT_PDF:
        return new zorPDFVisitor();
    case zorIni::OUT_PDFA:
        return new zorPDFAVisitor();
    case zorIni::OUT_PDFUA: {
        // Level R is PDF/A as well; any other level is plain PDF tagged.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        // Without an ini the level is 0, which falls to the plain PDF engine. Either case of the
        // letter is accepted: 'r' gives the PDF/A engine just as 'R' does.
        const char level = ini != nullptr ? ini->getPDFUAConformanceLevel() : 0;
        zorPDFVisitor* engine = level == 'R' || level == 'r' ? new zorPDFAVisitor() : new zorPDFVisitor();
        // Set on both engines, so the tagging does not depend on the level chosen above.
        engine->setUniversalAccessibility(true);
        return engine;
    }
    case zorIni::OUT_GIF:
    case zorIni::OUT_JPEG:
    case zorIni::OUT_PNG:
    case zorIni::OUT_TIFF:
    case zorIni::OUT_PCX:
        // Non-coded output takes the rendered page images as they come.
        if (simpleRaster)
            return new zorSimpleRasterVisitor();
        return new zorRasterVisitor();
    default:
        return nullptr;
    }
}

// Must agree with the engines of createOutputEngine: a format listed here makes the composite
// carry a PDF renderer and pass its blocks on at page end. PDF to HTML, for example, gives false
// and gets no raster engine.
bool zorVelmora::takesRasterBlocks(uint64_t outputFormat)
{
    switch (outputFormat) {
    case zorIni::OUT_AFP:
    case zorIni::OUT_GIF:
    case zorIni::OUT_JPEG:
    case zorIni::OUT_PNG:
    case zorIni::OUT_TIFF:
    case zorIni::OUT_PCX:
        return true;
    default:
        return false;
    }
}

zorVisitor* zorVelmora::createRasterEngine(uint64_t inputFormat, uint64_t)
{
    // PDF pages are rendered by the PDF engine; pages of every other input
    // are drawn object by object.
    if (inputFormat == FILE_FORMAT_PDF)
        return new zorXPDFSplashVisitor();
    return new zorRasterVisitor();
}

// ================================================================ documents

void zorVelmora::doDocStartup(zorDocument* doc)
{
    trace("[Velmora]: Begin: doDocStartup\n");
    const bool checkIn = isCheckInMode();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (!documentOpen && doc->getCurrentPageNr() == 0 && doc->getPageList() != nullptr) {
        documentOpen = true;
        if (ini->getDocumentCount() > 0 && outputFilePath != nullptr) {
            // Documents are grouped into numbered subdirectories by integer division. With start
            // ID 0, 100 documents per directory and a counter of 250, n is 2 and the directory is
            // "02". The counter field starts at -1 after clear, so group 0 gets its "00" as well.
            int n = (ini->getStartDocumentID() + zorStatistic::getDocumentCounter()) / ini->getDocumentCount();
            if (subDirectoryCount < n) {
                // Raised before the directory is made, so a failed creation is tried and warned
                // about once per group, not for each document in it.
                subDirectoryCount = n;
                // The base path stays in outputFilePath and the subdirectory goes into the ini
                // alone. Building from the base each time keeps "02" from ending up inside "01".
                std::string dir = outputFilePath->getValue();
                if (!dir.empty() && dir.back() != '/')
                    dir += '/';
                char number[16];
                std::snprintf(number, sizeof number, "%02d", n);
                dir += number;
                if (zorUtils::makeDirectory(dir.c_str()) == 0) {
                    std::string withSlash = dir + "/";
                    // Both paths change together, so the index lands beside its output. If the
                    // directory cannot be made, both keep their former value and the output goes
                    // on there.
                    ini->setOutputFilePath(withSlash.c_str());
                    ini->setIndexFilePath(withSlash.c_str());
                } else if (!quietWrite()) {
                    fprintf(pSTDERR, "Warning! Unable to create Sub Directory : %s \n", dir.c_str());
                }
            }
        }
        // Comes after the directory switch and before the protocol asks the visitor for its output
        // name.
        visitor->initializeDoc(doc);
        if (protocol != nullptr) {
            endTime = time(nullptr);
            protocol->setTimeStamp(startTime, endTime);
            protocol->incrementDocumentId(1);
            if (!ini->isVMRServer()) {
                protocol->setFQOPFileName(visitor->getOutputFileName());
                protocol->write();
            }
            // A document counts as failed until writeDocument marks it OK, so one broken off by an
            // exception keeps the error status without any further code.
            protocol->setCurrentDocumentStatus(zorProtocol::DOC_STATUS_ERROR);
        }
        if (checkIn)
            sCheckInOutputFilename = doc->getDocName() != nullptr ? doc->getDocName() : "";
    }
    trace("[Velmora]: End: doDocStartup\n");
}

// Reads the size from documentBufferLength, so it must run after cleanupAndPreview has filled the
// buffer and before handOver resets it. The record borrows the name, which must stay valid until
// createCPropertiesList has copied it. An empty name becomes null and is then left out of the
// list.
void zorVelmora::fillProperties(_vmrDocProperties& record, const char* name, int pageNo)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    record.name = name != nullptr && *name != '\0' ? name : nullptr;
    record.id = 1;
    record.format = ini != nullptr ? ini->getDefaultOutputFormatExt() : nullptr;
    record.size = documentBufferLength;
    record.pageCount = pageNo;
    record.pageId = 0;
    record.pageGroup = nullptr;
}

// Gives the finished buffer to the document writer callback. It takes over the property list and
// frees it on both paths. The record, the properties and the index and user data lists live for
// the length of the call; the buffer alone passes to the writer.
void zorVelmora::handOver(const char* name, _vmr_AttributeKeyValue* properties, const zorDocument* doc)
{
    // Zeroed memory matters: without a document the two list fields stay null. If the allocation
    // fails the callback is not called and the buffer stays the kernel's.
    vmrDocument* record = static_cast<vmrDocument*>(calloc(1, sizeof(vmrDocument)));
    if (record == nullptr) {
        deleteCPropertiesList(properties);
        return;
    }
    record->name = const_cast<char*>(name);
    record->buffer = documentBuffer;
    record->length = static_cast<long>(documentBufferLength);
    record->properties = properties;
    if (doc != nullptr) {
        record->indexList = doc->createCIndexList();
        record->userDataList = doc->createCUserDataList();
    }
    // From the call on the buffer is the writer's.
    resetDocumentBufferAndLength();
    invokeDocumentWriterCallback(record);
    zorDocument::freeCList(record->indexList);
    zorDocument::freeCList(record->userDataList);
    deleteCPropertiesList(properties);
    free(record);
}

// Note the two names: the visitor's output name becomes the "Name" property, while the record
// itself is handed over under the document name kept by doDocStartup.
void zorVelmora::finishOutputStart(const char* name, int pageNo, bool hand)
{
    _vmrDocProperties record;
    fillProperties(record, name, pageNo);
    if (hand)
        handOver(sCheckInOutputFilename.c_str(), createCPropertiesList(&record));
}

// Writes one parsed document and, depending on the creation mode and the parser's status bits,
// finishes the output. For ALL and DOC_MERGE the visitor stays open here: finalizeFileProcess ends
// the first at the end of the input, finalize the second at the end of the run.
int zorVelmora::writeDocument(zorDocument* doc, unsigned int status)
{
    trace("[Velmora]: Begin: writeDocument\n");
    checkAndCreateVisitor();
    if (visitor == nullptr) {
        trace("[Velmora]: End(E1): writeDocument\n");
        return -1;
    }
    doDocStartup(doc);
    const bool checkIn = isCheckInMode();
    doc->write(visitor);
    keepFirstPageOutput(doc->getPage(0));
    // Read now, because cleanupAndPreview deletes the visitor and the switch below still needs to
    // know whether an output had been opened.
    const bool initialised = visitor->isInitialized();
    pageFrom = static_cast<int>(doc->getSpoolFromPageId());
    pageTo = static_cast<int>(doc->getSpoolToPageId());
    pageCount = doc->getPageCount();

    const int mode = zorGlobalDSPool::getSingleton()->getIni()->getOPFileCreationMode();
    // With one output per page every call ends the visitor's document; otherwise a status bit from
    // 4 to 128 must say so. Resetting the page number and documentOpen lets doDocStartup open the
    // next output.
    if (mode == PAGE || (status & 0xFC) != 0) {
        doc->resetCurrentPageNr();
        visitor->finalizeDoc();
        documentOpen = false;
    }
    char name[1024];
    int pageNo = 0;
    // Taken before the switch, whose branches may delete the visitor and with it the name.
    copyOutputName(visitor, name, pageNo, 0);

    // Each mode passes the status bits that count as success for it. A document whose visitor
    // never opened an output keeps the error status set at its start.
    auto markOk = [&](unsigned int bits) {
        if (initialised && protocol != nullptr && (status & bits) != 0)
            protocol->setCurrentDocumentStatus(zorProtocol::DOC_STATUS_OK);
    };
    bool written = false;
    switch (mode) {
    case ALL:
        markOk(128 | 16 | 32);
        break;
    case DOC:
        markOk(128 | 16 | 8);
        // This mask is the earlier 0xFC without bit 4: status 4 finalizes the document in the
        // visitor but leaves the output open, while status 8 does both.
        if ((status & 0xF8) != 0) {
            cleanupAndPreview(nullptr);
            written = true;
            finishOutputStart(name, pageNo, checkIn && initialised);
        }
        break;
    case PAGE:
        markOk(2 | 16 | 128 | 8);
        // The visitor goes after each page, so the next page builds its own visitor and its own
        // output. The hand-over depends on status bit 2 here, not on the visitor having been
        // opened.
        cleanupAndPreview(nullptr);
        finishOutputStart(name, pageNo, checkIn && (status & 2) != 0);
        break;
    case DOC_INDEX:
    case DOC_COLD:
        // Made on first need and kept over several calls, so that a document arriving in parts
        // collects all its entries in one index. writeIndexFile clears it, and the next document
        // gets a new one. It may stay null when no index is wanted or no format fits.
        if (indexImplementor == nullptr && wantsIndex(mode, checkIn))
            indexImplementor = createIndexImplementor();
        if (initialised && indexImplementor != nullptr)
            indexImplementor->addIndexes(doc);
        if ((status & 0xFC) != 0) {
            char kept[1024];
            std::snprintf(kept, sizeof kept, "%s", name);
            // Index and attachments are written through the visitor, so they must come before
            // cleanupAndPreview deletes it.
            doc->writeIndex(visitor);
            doc->writeAttachments(visitor);
            cleanupAndPreview(doc);
            written = true;
            // Measured after the clean-up has finished the file; earlier the size could fall
            // short. A result that is not positive, such as for a missing file, is stored as 0.
            int64_t size = zorUtils::getFileSize(kept);
            doc->setOutputFileSize(size > 0 ? static_cast<uint64_t>(size) : 0);
            writeIndexFile(kept);
        }
        markOk(16 | 128 | 8 | 4 | 32);
        if (checkIn && written && initialised) {
            _vmrDocProperties record;
            fillProperties(record, name, pageNo);
            // The document goes along here, so the writer also gets its index and user data lists.
            // The call must follow cleanupAndPreview, which fills the buffer.
            handOver(doc->getDocName(), createCPropertiesList(&record), doc);
        }
        if (mode == DOC_COLD) {
            zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
            // After a hand-over the buffer belongs to the writer and must not be shown to the
            // document, hence the repeated condition.
            if (ini->isMemoryOutputStream() && !(checkIn && written && initialised)) {
                // The document sees the output; the kernel keeps owning it
                // for the memory front end.
                doc->setOutputBuffer(documentBuffer, static_cast<int64_t>(documentBufferLength));
            }
        }
        break;
    default:
        break;
    }
    // The script that began the document ends it, once it is written; it
    // sees a memory output through the document while it runs.
    if (sfMethodsFactory != nullptr && doc->isInitialized()) {
        // The document merely borrows the kernel's buffer. The destructor takes the pointer back
        // when the script ends, also when it throws, so the document never outlives the loan with
        // a pointer to memory it does not own.
        struct ForgetBuffer {
            zorDocument* doc;
            ~ForgetBuffer() { doc->setOutputBuffer(nullptr, 0); }
        } forget{doc};
        sfMethodsFactory->finalizeDoc();
    }
    trace("[Velmora]: End: writeDocument\n");
    return 0;
}

// Writes one page ahead of the document's end. Pages the document still holds with lower numbers
// go out first, so the output keeps page order. Returns 1 when written and -1 without a document,
// page or visitor.
int zorVelmora::writePage(zorDocument* doc, zorPage* page)
{
    if (doc == nullptr || page == nullptr)
        return -1;
    checkAndCreateVisitor();
    if (visitor == nullptr)
        return -1;
    doDocStartup(doc);
    pageHandedOut = true;
    // Must follow doDocStartup, which takes page number 0 as the sign of an unopened document.
    doc->incrementCurrentPageNr();
    long n = doc->getCurrentPageNr();
    const long id = page->getId();
    auto bindAndWrite = [&](zorPage* p) {
        // Media pages are bound once, before writing; a page already bound is not bound again.
        if (zorMedia* media = dynamic_cast<zorMedia*>(p))
            if (!media->isBounded())
                media->bind();
        if (!quietWrite())
            fprintf(pSTDERR, "Writing Page %d...\n", doc->getCurrentPageNr());
        doc->writePage(visitor, p);
        // Done right after writing, while the page's own output buffer is at hand.
        keepFirstPageOutput(p);
    };
    // n walks the page ids, while the document's number counts pages written. Starting at 0 with
    // page id 3: if page 1 is gone and page 2 is held, page 2 goes out as number 1 and page 3 as
    // number 2. Gaps advance n alone.
    while (n < id) {
        if (zorPage* earlier = doc->getPage(n, true)) {
            bindAndWrite(earlier);
            doc->incrementCurrentPageNr();
        }
        ++n;
    }
    bindAndWrite(page);
    return 1;
}

// In memory runs with one output per page, the first page that has output becomes the result. An
// existing documentBuffer stops later pages from replacing it, so it can be called for every page
// and with a null page.
void zorVelmora::keepFirstPageOutput(zorPage* page)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (page == nullptr || documentBuffer != nullptr || ini == nullptr || !ini->isMemoryOutputStream() ||
        !ini->isSinglePageOutput() || page->getOutputBuffer() == nullptr || page->getOutputBufferLength() <= 0)
        return;
    const auto length = static_cast<size_t>(page->getOutputBufferLength());
    // The caller releases what it gets with free().
    auto* copy = static_cast<unsigned char*>(malloc(length));
    if (copy == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, "memory output", std::strerror(ENOMEM));
    // Copied, not taken over: the page keeps its buffer and the document deletes its pages in its
    // own time.
    std::memcpy(copy, page->getOutputBuffer(), length);
    setDocumentBuffer(copy);
    documentBufferLength = length;
}

// Ends the current output: lets the visitor finish, fetches a memory output into documentBuffer or
// previews the file, then deletes the visitor. Anything still needed from the visitor must be
// copied before the call. The document is needed for single-page memory output alone, and null is
// allowed.
void zorVelmora::cleanupAndPreview(zorDocument* doc)
{
    if (visitor == nullptr)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (visitor->isInitialized()) {
        if (protocol != nullptr && !ini->isVMRServer())
            protocol->writeProcessStatus();
        // Set before cleanup, which does the finishing and has to know whether the run was
        // aborted.
        visitor->setExceptionProcess(abortProcess);
        visitor->cleanup();
        if (ini->isMemoryOutputStream()) {
            const char* data = nullptr;
            long length = 0;
            std::unique_ptr<char[]> taken;
            // An engine that built its document in a malloc'd block hands
            // the block over: it goes to the caller as it is, never copied.
            zorVisitor* engine = visitor;
            // The composite is a wrapper, so the request for a ready block goes to the output
            // engine inside it.
            if (auto* composite = dynamic_cast<zorCompositeVisitor*>(visitor))
                engine = composite->getOutputEngine();
            unsigned char* whole =
                engine != nullptr && !ini->isSinglePageOutput() ? engine->takeMallocOutput(&length) : nullptr;
            if (whole != nullptr) {
                setDocumentBuffer(whole);
                documentBufferLength = static_cast<uint64_t>(length);
            } else if (!ini->isSinglePageOutput()) {
                length = visitor->getOutputBufferLength();
                // The holder releases the block with delete[] after copying, also when the
                // allocation below throws.
                taken.reset(visitor->getOutputBuffer());
                data = taken.get();
            } else if (doc != nullptr) {
                // The page keeps owning this buffer, so it is not put into the holder above.
                zorPage* first = doc->getPage(0);
                if (first != nullptr) {
                    data = reinterpret_cast<const char*>(first->getOutputBuffer());
                    length = static_cast<long>(first->getOutputBufferLength());
                }
            }
            // The engine hands over a new[] block; the caller of the library
            // releases what it gets with free(), so the kernel keeps a
            // malloc'd copy.
            unsigned char* copy = nullptr;
            if (data != nullptr && length > 0) {
                copy = static_cast<unsigned char*>(malloc(static_cast<size_t>(length)));
                // An output that does not fit is a failure, never an empty
                // result.
                if (copy == nullptr)
                    throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                                           zorException::SEVERITY_ERROR, true, "memory output", std::strerror(ENOMEM));
                std::memcpy(copy, data, static_cast<size_t>(length));
            }
            // With single-page output and nothing to copy, the buffer kept by keepFirstPageOutput
            // stays. For a whole-document run an empty result replaces the buffer by null and
            // length 0, so an earlier document's data is not taken for this one's.
            if (whole == nullptr && (copy != nullptr || !ini->isSinglePageOutput())) {
                setDocumentBuffer(copy);
                documentBufferLength = copy != nullptr ? static_cast<uint64_t>(length) : 0;
            }
        } else if (ini->isPreviewOn()) {
            zorUtils::preview(visitor->getOutputFileName());
        }
    }
    if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_WRITE_LOG))
        log->logRaw("\n");
    // Remembered as a copy for writeStatistics, which runs at the end of the run when the visitor
    // is usually gone.
    if (visitor != nullptr && visitor->getOutputFileName() != nullptr)
        lastOutputFilename = visitor->getOutputFileName();
    delete visitor;
    visitor = nullptr;
    documentOpen = false;
}

// Picks the index writer from the configured format, compared without regard to case, with
// separate kinds for single-page output. CSV also needs a record structure: without one, as with
// any other format, the result is null and no index is written.
zorIndexImplementor* zorVelmora::createIndexImplementor()
{
    // Check-in and memory-stream runs give the index back in memory.
    if (isCheckInMode())
        return new zorCListIndexImplementor();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* format = ini->getIndexFormat();
    const bool pageOutput = ini->isSinglePageOutput();
    if (format != nullptr && strcasecmp(format, "xml") == 0) {
        if (pageOutput)
            return new zorSPXMLIndexImplementor();
        return new zorXMLIndexImplementor();
    }
    const char* record = ini->getIndexRecordStructure();
    if (format != nullptr && strcasecmp(format, "csv") == 0 && record != nullptr && *record != '\0') {
        if (pageOutput)
            return new zorSPCSVIndexImplementor();
        return new zorCSVIndexImplementor();
    }
    return nullptr;
}

bool zorVelmora::wantsIndex(int mode, bool checkIn)
{
    // A true result means an index may be made; createIndexImplementor can still answer null when
    // the format does not fit.
    if (mode != DOC_COLD)
        return true;
    // In DOC_COLD an index file is made only when the user chose its format.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini->isVMRServer() || !ini->isDefault(4) || checkIn;
}

void zorVelmora::writeIndexFile(const char* outputName)
{
    if (indexImplementor == nullptr)
        return;
    // One writer serves one output file: written now, then gone.
    std::unique_ptr<zorIndexImplementor> writer(indexImplementor);
    // Cleared before writing, so that an exception from writeIndex, which frees the writer, leaves
    // no pointer to it behind for clear to delete again.
    indexImplementor = nullptr;
    writer->writeIndex(outputName);
    std::unique_ptr<zorDocumentIndex> result(writer->getIndex());
    // The C list is released separately, while the index object that leads to it still exists.
    if (result != nullptr && result->getType() == zorDocumentIndex::TYPE_CLIST)
        zorCListIndex::releaseIndexList(static_cast<zorCListIndex*>(result.get())->getIndexList());
}

void zorVelmora::writeAFPResourceSpool()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // A run that collected no AFP resources has no spool, and then there is nothing to write or
    // release.
    if (!pool->isInstanceCreated(zorGlobalDSPool::DS_AFPLIBRESOURCESPOOL))
        return;
    // The run's resource spool leaves the registry on every path, also when
    // its resource group cannot be written.
    struct Release {
        zorGlobalDSPool* pool;
        ~Release() { pool->deleteInstance(zorGlobalDSPool::DS_AFPLIBRESOURCESPOOL); }
    } release{pool};
    zor::afp::Spool* spool = pool->getAFPLibResourceSpool();
    if (spool == nullptr)
        return;
    // Fetched before finalize, because the group must be closed on the failing path as well as on
    // the normal one.
    zor::afp::ResourceGroup* group = spool->getResourceGroup();
    try {
        spool->finalize();
    } catch (zor::Error* e) {
        // A resource the group could not write (a resource file that cannot
        // be read): the run ends with the library's error, not with a
        // resource file that silently lacks it.
        std::string text = e->getErrorMsg() != nullptr ? e->getErrorMsg() : "";
        delete e;
        if (group != nullptr)
            group->close();
        throw new zorException(__FILE__, __LINE__, zorException::AFP_LIBRARY_ERROR, zorException::SEVERITY_ERROR,
                               true, text.c_str());
    }
    if (group != nullptr)
        group->close();
}

// ================================================================ ends

void zorVelmora::finalizeFileProcess()
{
    processInitialized = false;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    if (fileCreationMode == ALL) {
        char name[1024];
        int pageNo = -1;
        copyOutputName(visitor, name, pageNo, -1);
        cleanupAndPreview(nullptr);
        finishOutputStart(name, pageNo, isCheckInMode());
    } else if (abortProcess && visitor != nullptr && visitor->isInitialized()) {
        // The document a failure interrupted is dropped with its open
        // file: no partly written output is left.
        cleanupAndPreview(nullptr);
    }
    // With DOC_MERGE the resources of all inputs belong to one output, so finalize writes the
    // spool after the last input.
    if (fileCreationMode != DOC_MERGE && ini != nullptr && ini->getResourceGroup() != nullptr &&
        strcasecmp(ini->getResourceGroup(), "1") == 0)
        writeAFPResourceSpool();
    endTime = time(nullptr);
    pool->setEndTime(endTime);
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX))
        pool->getGlobalAFPIndex()->resetGlobalAFPIndex();
    if (inputFileFormat == FILE_FORMAT_AFP && pool->isInstanceCreated(zorGlobalDSPool::DS_FORMDEFPARSER))
        pool->getFormDefParser()->setPageOffset(zorFormDefParser::NOT_SET, zorFormDefParser::NOT_SET);
    if (ini != nullptr && ini->getDocumentCount() > 0 && outputFilePath != nullptr) {
        // doDocStartup may have pointed the ini at a numbered subdirectory; the base path goes
        // back so the next input does not start inside it.
        ini->setOutputFilePath(outputFilePath->getValue());
        setOutputFilePath(nullptr);
    }
    setInputFilename(nullptr);
    setIndexFilename(nullptr);
    setResourceFilename(nullptr);
    // The parser holds the page count and clear releases it, so the count is added to the run's
    // total now.
    if (ini != nullptr && ini->isStatisticOn() && documentParser != nullptr)
        zorStatistic::setTotalInputPageCount(zorStatistic::getTotalInputPageCount() +
                                             static_cast<int>(documentParser->getPageCount()));
    clear();
}

// Ends the run. A DOC_MERGE output is finished first, then statistics and protocol are written,
// and after that the libraries are shut down and the times, counters and creation mode return to
// their starting values.
void zorVelmora::finalize()
{
    initialized = false;
    setParameterList(nullptr);
    setOutputFilePath(nullptr);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    char name[1024];
    int pageNo = 0;
    copyOutputName(visitor, name, pageNo, 0);
    // clear leaves the visitor alone in this mode, so the output all inputs were written to is
    // still open and is finished here.
    if (fileCreationMode == DOC_MERGE && visitor != nullptr) {
        cleanupAndPreview(nullptr);
        // Handed over when there is a buffer to give, so a merge run that went to a file does not
        // call the writer with nothing.
        finishOutputStart(name, pageNo, isCheckInMode() && documentBuffer != nullptr);
        if (ini != nullptr && ini->getResourceGroup() != nullptr && strcasecmp(ini->getResourceGroup(), "1") == 0)
            writeAFPResourceSpool();
    }
    // Must run before the resets below, which wipe the times, the last output name and the
    // counters it reports.
    if (ini != nullptr && !ini->isVMRServer() && ini->isStatisticOn())
        writeStatistics(ini);
    if (ini != nullptr && !ini->isVMRServer() && protocol != nullptr) {
        protocol->setTimeStamp(startTime, endTime);
        protocol->writeFooter();
        delete protocol;
        // Set to null because the write methods test this pointer before they use the protocol.
        protocol = nullptr;
    }
    zorImgProcessor::finalizeLibrary();
    startTime = 0;
    endTime = 0;
    startTimeSet = false;
    lastOutputFilename.clear();
    zor::finalizeLibrary();
    zorBarcodeProcessor::finalizeLibrary();
    zorStatistic::resetAll();
    fileCreationMode = ALL;
}

void zorVelmora::writeStatistics(zorIni* ini)
{
    // The record reports to the statistics handler when one is installed,
    // else into its "stat" file; a file that cannot be made is reported
    // (error 102) and the run's end goes on.
    zorStatistic record;
    record.setTimeStamp(startTime, endTime);
    record.setVersion(ini->getVelmoraVersion());
    record.setCopyRight(getCopyright());
    record.setSupport(getSupport());
    record.setInputFileName(getInputFilename());
    record.setParmList(ini->getCommandLineArguments());
    // As a rule the visitor has been deleted by now, and the name cleanupAndPreview remembered
    // stands in for it.
    record.setOutputFilename(visitor != nullptr && visitor->getOutputFileName() != nullptr ? visitor->getOutputFileName()
                                                                                           : lastOutputFilename.c_str());
    try {
        record.write();
    } catch (zorException* e) {
        delete e; // reported where it was raised
    }
}

// An owned parser is deleted directly. Any other belongs to the pool and must be removed through
// it, so that the pool keeps no dead pointer. Parsers of types not named here stay in the pool for
// the next input.
void zorVelmora::releaseParser()
{
    if (documentParser == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (parserOwned) {
        delete documentParser;
    } else if (documentParser->getType() == 25) {
        zorLogStream* log = pool->getLogStream();
        // The resource cache directory is removed with the parser, unless one of the log level
        // bits in 0xFF0000 is set; then the files stay on disk.
        if (log == nullptr || (log->getLogLevel() & 0xFF0000u) == 0) {
            if (pool->isInstanceCreated(zorGlobalDSPool::DS_RESGROUPPARSER)) {
                const char* cache = pool->getResGroupParser()->getResCachePath();
                if (cache != nullptr)
                    zorUtils::removeDirectory(cache, false);
            }
        }
        pool->deleteInstance(zorGlobalDSPool::DS_MODCAPARSER);
    } else if (documentParser->getType() == 33) {
        // The next input starts with a new image processor.
        pool->deleteInstance(zorGlobalDSPool::DS_RASTERDOCUMENTPARSER);
    } else if (documentParser->getType() == 31) {
        // The next PDF opens its own file from its first page: the parser
        // holds the document it opened and its page cursor.
        pool->deleteInstance(zorGlobalDSPool::DS_PDFDOCUMENTPARSER);
    }
    documentParser = nullptr;
    parserOwned = false;
}

// Returns the kernel to its state before an input. It can be called more than once, since each
// pointer is set to null after its release.
void zorVelmora::clear()
{
    processInitialized = false;
    subDirectoryCount = -1;
    inputFileFormat = FILE_FORMAT_UNKNOWN;
    setInputFilename(nullptr);
    setIndexFilename(nullptr);
    setResourceFilename(nullptr);
    // A merge run goes on writing to the same output with the next input, so its visitor must
    // survive.
    if (fileCreationMode != DOC_MERGE) {
        delete visitor;
        visitor = nullptr;
    }
    documentOpen = false;
    // The parser and the resources are released through the pool, so this part is skipped when the
    // pool is already gone.
    if (zorGlobalDSPool::hasSingleton()) {
        releaseParser();
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pool->deleteInstance(zorGlobalDSPool::DS_DOCUMENTINDEXPARSER);
        delete indexImplementor;
        indexImplementor = nullptr;
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
            pool->getGlobalRes()->deleteSpoolGlobalResList();
    }
    // Frees the check-out stream if it is still held here; when process passed it to a reader,
    // this does nothing.
    checkoutStream.reset();
    standardInput.clear();
    // clear alone keeps the capacity; this asks for the memory of a large standard input to be
    // given back between inputs.
    standardInput.shrink_to_fit();
    finishScripts();
}

// ================================================================ properties

_vmr_AttributeKeyValue* zorVelmora::createCPropertiesList(const _vmrDocProperties* p)
{
    if (p == nullptr)
        return nullptr;
    _vmr_AttributeKeyValue* head = nullptr;
    // Points at the link to fill next, at first the head itself, so appending keeps the order and
    // needs no special case for an empty list.
    _vmr_AttributeKeyValue** tail = &head;
    bool failed = false;
    auto add = [&](const char* key, const char* value) {
        if (failed)
            return;
        // Zeroed, so the new node's next is null and the list is properly ended after each step,
        // also when it is deleted half built.
        _vmr_AttributeKeyValue* node = static_cast<_vmr_AttributeKeyValue*>(calloc(1, sizeof *node));
        if (node == nullptr) {
            failed = true;
            return;
        }
        // Keys are string literals and are stored as they are; values are copies.
        // deleteCPropertiesList relies on this and frees the value but not the name.
        node->name = const_cast<char*>(key);
        node->value = value != nullptr && *value != '\0' ? strdup(value) : nullptr;
        *tail = node;
        tail = &node->next;
    };
    char number[32];
    if (p->name != nullptr)
        add("Name", p->name);
    if (p->id != 0) {
        std::snprintf(number, sizeof number, "%d", p->id);
        add("ID", number);
    }
    if (p->format != nullptr)
        add("Format", p->format);
    if (p->size != 0) {
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(p->size));
        add("Size", number);
    }
    if (p->pageCount != 0) {
        std::snprintf(number, sizeof number, "%d", p->pageCount);
        add("PageCount", number);
    }
    if (p->pageId > 0) {
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(p->pageId));
        add("PageID", number);
    }
    if (p->pageGroup != nullptr)
        add("PageGroup", p->pageGroup);
    // All or nothing: if a node could not be allocated, the part already built is freed and the
    // caller gets null, not a shortened list.
    if (failed) {
        deleteCPropertiesList(head);
        return nullptr;
    }
    return head;
}

void zorVelmora::deleteCPropertiesList(_vmr_AttributeKeyValue* list)
{
    while (list != nullptr) {
        // Read before the node is freed. A null list is allowed and does nothing.
        _vmr_AttributeKeyValue* next = list->next;
        free(list->value);
        free(list);
        list = next;
    }
}
