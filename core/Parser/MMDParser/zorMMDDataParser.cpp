/*
 * Turns input that mixes line records with structured fields into the pages of a document.
 * parseDocument drives it: each parseMMDPage call reads records with readNextObject, formats lines
 * through one shared formatter and passes fields to processStructuredFields, until a carriage
 * control, an invoked map, a sub-page change or the end of the input closes the page. What is read
 * but not yet used waits in members for the next call: pendingLine, pendingEnd, composedPage and
 * carriedPages. A data map must be active before a page is read, and the parser and the formatter
 * have to change it together.
 */
#include "zorMMDDataParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "PageDefinitionFields.h"
#include "ResPageDefinition.h"
#include "velmora.h"
#include "zorAFPParser.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalNOP.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMMDFormatter.h"
#include "zorMMDPage.h"
#include "zorMediumMap.h"
#include "zorNOP.h"
#include "zorPageDefParser.h"
#include "zorPageParser.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaMedia.h"
#include "zorPtocaPage.h"
#include "zorFormDefParser.h"
#include "zorResGroupParser.h"
#include "zorResPageDef.h"
#include "zorSFIBlock.h"
#include "zorSFMethodsFactory.h"
#include "zorString.h"
#include "zorUtils.h"

using zor::afp::CCPRepeatingGroup;
using zor::afp::ConditionalProcessingControl;
using zor::afp::DataMap;
using zor::afp::LineDescriptor;

namespace
{
// Field ids handled here (type and category bytes).
const unsigned int SF_BRG = 0xA8C6;
const unsigned int SF_BPM = 0xA8CB;
const unsigned int SF_BPG = 0xA8AF;
const unsigned int SF_BFM = 0xA8CD;
const unsigned int SF_IDM = 0xABCA;
const unsigned int SF_IMM = 0xABCC;
const unsigned int SF_IPS = 0xAF5F;
const unsigned int SF_IPO = 0xAFD8;
const unsigned int SF_PTX = 0xEE9B;
const unsigned int SF_NOP = 0xEEEE;

// Asks hasSingleton first; with no pool the result is null, and parseDocument then goes on with no
// immediate writing and creation mode 0.
zorIni* settings()
{
    return zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getIni() : nullptr;
}

// Codes 1 and 199 of an informational exception count as the end of the input. parseMMDPage throws
// code 1 itself when a read brings neither a line nor a field.
bool isEndOfInput(const zorException* e)
{
    return e->getExceptionType() == zorException::TYPE_INFO && (e->getErrorCode() == 1 || e->getErrorCode() == 199);
}

// Big-endian whatever the host: 0x01 0x2C gives 300. The caller must know that two bytes are
// there.
unsigned short be16(const unsigned char* p) { return static_cast<unsigned short>((p[0] << 8) | p[1]); }

// A map name for the conditional processing trace.
const char* shown(const char* name) { return name != nullptr ? name : "(null)"; }

// Fields read with (or without) a record descriptor word before each, for
// the life of the object.
class MMDRecordWords
{
public:
    // The earlier setting is kept before the new one is made, and the destructor puts it back even
    // when the nested parser throws. The stream must outlive this object.
    MMDRecordWords(zorIOStream* s, bool on) : stream(s), was(s->hasRecordWords()) { stream->setRecordWords(on); }
    ~MMDRecordWords() { stream->setRecordWords(was); }
    // A copy would put the old setting back a second time, perhaps over a newer one.
    MMDRecordWords(const MMDRecordWords&) = delete;
    MMDRecordWords& operator=(const MMDRecordWords&) = delete;

private:
    zorIOStream* stream;
    bool was;
};
} // namespace

// A ccpResult of -1 means that no condition has been tested, which keeps conditionAfterLine from
// acting before processCCP has found something.
zorMMDDataParser::zorMMDDataParser()
    : pageDef(nullptr), formatter(nullptr), activeDataMap(nullptr), activeMediumMap(nullptr),
      pendingDataMap(nullptr), pendingMediumMap(nullptr), shortForm(false), ccpResult(-1), ccpGroup(nullptr),
      ownField(nullptr), carriedPages(nullptr), composedPage(nullptr), pageSubPageId(0), fieldOffset(0)
{
    mediumMapName[0] = 0;
}

// Deletes the formatter, the fallback field and the pages that never reached a document. The page
// definition and the maps are merely pointed to from here and are left alone.
zorMMDDataParser::~zorMMDDataParser()
{
    delete formatter;
    delete ownField;
    delete composedPage;
    dropCarriedPages();
}

void zorMMDDataParser::dropCarriedPages()
{
    if (carriedPages != nullptr) {
        // addSFPageList builds this list not to own its pages, so deleting them with it has to be
        // switched on first; without that they would leak.
        carriedPages->setDeleteInfoMode(true);
        delete carriedPages;
        carriedPages = nullptr;
    }
}

int zorMMDDataParser::getType() { return 41; }

// Starts a new input and returns its first document. The definition and data map of an earlier
// input are forgotten, so that parseDocument looks for them again.
zorDocument* zorMMDDataParser::parseFirst(zorVelmora* k)
{
    pageDef = nullptr;
    activeDataMap = nullptr;
    // The formatter can live on from an earlier input and must lose its data map along with the
    // parser.
    if (formatter != nullptr)
        formatter->setActiveDataMap(nullptr);
    kernel = k;
    parserStatus = STATUS_PARSING;
    try {
        initialize();
    } catch (zorException* e) {
        // An empty input still makes one empty page: its end shows when
        // the first page is read.
        const bool emptyBuffer = streamType == zorStream::STREAM_BUFFER && parseBufferLength == 0 &&
                                 e->getErrorCode() == zorException::INPUT_STREAM_OPEN_FAILED;
        // Any other failure to open goes to the caller. The two tolerated cases are swallowed,
        // since parseMMDPage meets the same end again and makes a page of it.
        if (!isEndOfInput(e) && !emptyBuffer)
            throw;
        delete e;
    }
    // parseDocument makes a document just when there is none, so one left from before would
    // collect the new pages.
    delete currentDocument;
    currentDocument = nullptr;
    try {
        parseDocument();
    } catch (zorException* e) {
        return handleException(e, true);
    }
    return takeDocument();
}

// Used where a derived class brings no formatter of its own. parseDocument calls it once and keeps
// the result.
zorMMDFormatter* zorMMDDataParser::createFormatter() { return new zorMMDASAFormatter(); }

// Judges the line by its control and by the descriptor it would print with: 1 ends the page before
// the line, 2 after it, 0 not at all, and -1 means there is nothing to judge. It also moves the
// formatter's next descriptor number, so it is more than a query.
int zorMMDDataParser::isEndPage(_zorDataLine* line, LineDescriptor* lnd)
{
    if (line == nullptr || lnd == nullptr || formatter == nullptr || line->data == nullptr || line->length <= 0)
        return -1;
    bool skip = false, space = false, immediate = false;
    int channel = 0, count = 0;
    formatter->getSkipSpaceChannelCode(line->data[0], &skip, &space, &immediate, &channel, &count);
    const bool asa = getCarriageControlType() == 0;
    // A skip ends the page only at a descriptor flagged for it. The descriptor found for the
    // channel becomes the next one; with none found, layout starts again at descriptor 1.
    if (skip && lnd->isFlagTurnedOn(LineDescriptor::SKIP)) {
        LineDescriptor* found = activeDataMap != nullptr
                                    ? activeDataMap->getSkipLineDescriptorByChannelCode(channel, lnd->getLineNumber(), true)
                                    : nullptr;
        formatter->setNextLineDescriptorNr(found != nullptr ? found->getLineNumber() : 1);
        // ASA and immediate controls act before the line prints, so the line belongs to the next
        // page; the others act after printing, so it still belongs to this one.
        return asa || immediate ? 1 : 2;
    }
    if (space && lnd->isFlagTurnedOn(LineDescriptor::SPACE)) {
        if (asa || immediate) {
            formatter->setNextLineDescriptorNr(1);
            return 1;
        }
        // Spacing after printing past the page's last line: the record
        // prints on its own line, and the record after it opens the next
        // page (which starts at the first line) instead of overprinting
        // this one from the top.
        nextLineNewPage = true;
        return 2;
    }
    return 0;
}

// ------------------------------------------------------------ records

int zorMMDDataParser::readNextObject(_zorDataLine** line, zorStructuredField** field)
{
    // Reads one record and sorts it into a line or a field. At most one of the two results is set,
    // and both can be null.
    if (line == nullptr || field == nullptr)
        return OBJECT_NONE;
    if (pmIOStream == nullptr || pmIOStream->getStream() == nullptr || !pmIOStream->isOpen())
        return OBJECT_NONE;
    *field = nullptr;
    // Taken before the read moves the stream, so that messages and the field's own offset name the
    // start of the record.
    fieldOffset = pmIOStream->getOffset();
    *line = readLine();
    _zorDataLine* l = *line;
    // A field starts with 0x5A, has its length in bytes 1 and 2 and 0xD3 in byte 3. The minimum of
    // five bytes also covers the length that readStructuredField reads before it checks the size.
    if (l != nullptr && l->data != nullptr && l->length >= 5 && l->data[0] == 0x5A && l->data[3] == 0xD3) {
        --lineCounter; // the record is no print line
        *field = readStructuredField(l);
        *line = nullptr;
        // Returned also when readStructuredField refused the record and field is null;
        // processStructuredFields answers that with -1 and reading goes on.
        return OBJECT_FIELD;
    }
    // A null line comes back under this value as well, and parseMMDPage takes it for the end of
    // the input.
    return OBJECT_LINE;
}

// Fills a field object that is used over and over: the stream's current block, or ownField when
// the stream has none. The result holds until the next field is read, and the caller must not
// delete it.
zorStructuredField* zorMMDDataParser::readStructuredField(_zorDataLine* line)
{
    if (line == nullptr || line->data == nullptr || line->length <= 0 || pmIOStream == nullptr)
        return nullptr;
    zorStructuredField* field = pmIOStream->getCurrentSFIBlock();
    if (field == nullptr) {
        if (ownField == nullptr)
            ownField = new zorStructuredField();
        field = ownField;
    }
    // The same object served the field before, and a field without data must not show the bytes of
    // that one.
    field->clear();
    const unsigned char* d = line->data;
    const long n = static_cast<long>(line->length);
    // Byte 0 is the 0x5A; the length counts from itself to the end.
    const unsigned int length = be16(d + 1);
    // The length leaves out the 0x5A, so a field of length 16 needs a record of 17 bytes: 16 - 2 >
    // 17 - 3 is false and it passes, while a record of 16 bytes is refused. The header reads and
    // the copies below rely on this check to stay inside the record.
    if (length < 8 || static_cast<long>(length) - 2 > n - 3) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
            log->logInfo("Warning! Structured field of length %u longer than its record (%ld bytes) dropped. "
                         "MMDDataParser Offset=0x%lX\n",
                         length, n, static_cast<unsigned long>(fieldOffset));
        return nullptr;
    }
    const unsigned int id = be16(d + 4);
    field->setSFLength(length);
    field->setSFTypeID(id);
    field->setFlag(d[6]);
    field->setSeqNo(static_cast<short>(be16(d + 7)));
    field->setOffsetInFile(fieldOffset);
    unsigned int dataOffset = 9;
    // Flag bit 0x80 announces an extension whose first byte gives its length, that byte included.
    // With 3 there, bytes 10 and 11 are copied as the extension and the data starts at byte 12.
    if ((d[6] & 0x80) != 0 && length > 8) {
        unsigned int ext = d[9];
        // The extension may claim no more than the length leaves after the eight header bytes;
        // without the cut the copy could run past the record.
        if (ext > length - 8)
            ext = (length - 8) & 0xFF;
        if (ext > 1)
            std::memcpy(field->prepareExtData(static_cast<unsigned char>(ext - 1)), d + 10, ext - 1);
        // An extension length of 0 is counted as 1, because the length byte itself still takes up
        // its place before the data.
        dataOffset = 9 + (ext > 0 ? ext : 1);
    }
    // The field's last byte has the index length, hence the plus one: length 16 without an
    // extension gives 16 + 1 - 9 = 8 data bytes, just enough for a name.
    const long dataLength = static_cast<long>(length) + 1 - static_cast<long>(dataOffset);
    if (dataLength > 0) {
        unsigned char* bytes = field->prepareSFData(static_cast<unsigned int>(dataLength));
        std::memcpy(bytes, d + dataOffset, static_cast<size_t>(dataLength));
    }
    if (!zorStructuredField::isValidSFType(id)) {
        // No MO:DCA field: reported, and only this record is skipped.
        char text[160];
        std::snprintf(text, sizeof text, "W060: Invalid SFI. %s Offset=0x%lX SF ID=X'D3%X'.", "MMDDataParser",
                      static_cast<unsigned long>(fieldOffset), id);
        if (!quiet)
            std::fprintf(pSTDERR, "%s\n", text);
        if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
            log->logInfo("%s\n", text);
        field->clear();
        return nullptr;
    }
    return field;
}

// Leaves the placing to the formatter, which got the page through setActivePage. The page argument
// is only tested here, so that no line is formatted without one.
void zorMMDDataParser::addLineToPage(_zorDataLine* line, zorMMDPage* page)
{
    if (line == nullptr || line->data == nullptr || line->length <= 0 || page == nullptr || formatter == nullptr)
        return;
    if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
        log->logInfo("Processing Line: %d\n", lineCounter);
    formatter->format(line);
}

// ------------------------------------------------------------ fields

void zorMMDDataParser::fieldName(zorStructuredField* field, char name[9])
{
    // Emptied before the checks, because callers use the name without asking whether the field was
    // long enough. An empty name means there was none.
    name[0] = 0;
    if (field == nullptr || field->getSFData() == nullptr || field->getSFDataLength() < 8)
        return;
    std::memcpy(name, field->getSFData(), 8);
    name[8] = 0;
    // Translated before trimming, since the loops below compare with the host's blank and not with
    // the EBCDIC one.
    zorUtils::XlateData(name, 8);
    // Blanks pad the name.
    int end = 8;
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == 0))
        --end;
    name[end] = 0;
    int start = 0;
    // A name of blanks alone has been cut to nothing above, so this loop meets the terminator at
    // once and cannot run out of the array.
    while (name[start] == ' ')
        ++start;
    // The count takes in the terminator: with end 8 and start 2, seven bytes move, six characters
    // and the zero. The ranges overlap, hence memmove.
    if (start > 0)
        std::memmove(name, name + start, static_cast<size_t>(end - start + 1));
}

void zorMMDDataParser::logStructuredField(const char* abbreviation, const char* name, const char* text,
                                          zorStructuredField* field)
{
    zorLogStream* log = zorGlobalDSPool::logWith(1);
    if (log == nullptr || field == nullptr)
        return;
    log->logSFInfo(1, static_cast<unsigned long>(field->getOffsetInFile()),
                   static_cast<unsigned short>(field->getSFTypeID()), abbreviation, name, text != nullptr ? text : "");
}

void zorMMDDataParser::logData(const unsigned char* data, unsigned long length)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    if (data == nullptr || length == 0 || log == nullptr)
        return;
    static const char hex[] = "0123456789ABCDEF";
    // Each block of up to 40 bytes becomes three rows to be read downwards: the high hex digit,
    // the low one and the character. The EBCDIC byte 0xC1 shows as C, 1 and A.
    for (unsigned long at = 0; at < length; at += 40) {
        const unsigned long n = length - at < 40 ? length - at : 40;
        char high[41], low[41], text[41];
        for (unsigned long i = 0; i < n; ++i) {
            high[i] = hex[data[at + i] >> 4];
            low[i] = hex[data[at + i] & 0x0F];
            text[i] = static_cast<char>(data[at + i]);
        }
        high[n] = low[n] = text[n] = 0;
        zorUtils::XlateData(text, static_cast<int>(n));
        // A zero would end the printed row early, so it becomes a dot. This has to follow the
        // translation, which may itself yield zeros.
        for (unsigned long i = 0; i < n; ++i)
            if (text[i] == 0)
                text[i] = '.';
        log->logInfo("%s", "");
        log->logInfo("%s", high);
        log->logInfo("%s", low);
        log->logInfo("%s", text);
        log->logInfo("%s", "");
    }
}

// The result tells parseMMDPage what to do with the page: 1 closes it if it holds objects,
// anything else lets it go on. A composed page closes it in any case, through composedPage.
int zorMMDDataParser::processStructuredFields(zorStructuredField* field, zorMMDPage* page)
{
    if (field == nullptr)
        return -1;
    pmIOStream->set5A(true);
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The resource group, page definition or form definition that begins
    // here is read field by field from the input: with RDW records each of
    // its fields comes with its record's descriptor word.
    const bool words = recordFormat == zorSpoolFileType::RF_RDW;
    switch (field->getSFTypeID()) {
    case SF_BRG:
        if (zorResGroupParser* group = pool->getResGroupParser()) {
            MMDRecordWords framing(pmIOStream, words);
            group->parse(field, pmIOStream);
        }
        return 0;
    case SF_BPM:
        if (zorPageDefParser* parser = pool->getPageDefParser()) {
            MMDRecordWords framing(pmIOStream, words);
            parser->parse(field, pmIOStream);
            if (zor::afp::ResPageDefinition* definition = parser->getCurrentPageDefinition()) {
                // A page definition in the data replaces the one in force.
                zorResPageDef* res = new zorResPageDef();
                res->setResPageDefinition(definition);
                // Three places hold the definition in force, and they change together here: the
                // pool, this parser and the formatter. If one kept the old definition, lines and
                // lookups would follow different layouts.
                pool->getGlobalRes()->setResPageDef(res);
                pageDef = res;
                activeDataMap = res->getFirstDataMap();
                if (formatter != nullptr)
                    formatter->setActiveDataMap(activeDataMap);
            }
        }
        return 0;
    case SF_BFM:
        if (zorFormDefParser* parser = pool->getFormDefParser()) {
            MMDRecordWords framing(pmIOStream, words);
            // No result is fetched from the parser: the medium maps it reads go into the pool,
            // where processInvokeMediumMap finds them by name.
            parser->parse(field, pmIOStream);
        }
        return 0;
    case SF_BPG: return readComposedPage(field);
    case SF_IDM: return processInvokeDataMap(field, page);
    case SF_IMM: return processInvokeMediumMap(field, page);
    case SF_IPS: return processIncludePageSegment(field, page);
    case SF_IPO: return processIncludePageOverlay(field, page);
    case SF_PTX: return readPresentationText(field, page);
    case SF_NOP: return processNoOperation(field, page);
    default: unknownSFIId(field); return 0;
    }
}

// Sends the waiting composed page along the same way as a line page. counted is false when an
// empty line page has already taken the number. True means that the document is complete and
// parseDocument must return.
bool zorMMDDataParser::deliverComposedPage(bool counted)
{
    zorPage* composed = composedPage;
    // Cleared before the page is handed on; otherwise the destructor, or the next composed page,
    // would delete a page that now belongs elsewhere.
    composedPage = nullptr;
    if (counted)
        ++pageCount;
    composed->setParseId(static_cast<unsigned int>(pageCount));
    // The list does not own the page, which ends up in a document, among the carried pages or
    // deleted by the function that takes the list.
    zorLinkedList<zorPage> pages(false);
    pages.add(composed);
    if (sfMethodsFactory == nullptr) {
        addPageList(&pages);
        return false;
    }
    const int r = addSFPageList(&pages);
    // 2 says that a page opened the next document, 4 that this one has ended. With any other
    // result the document stays open.
    if (r != 2 && r != 4)
        return false;
    setParserStatus(4);
    retrieveCurrentDocIndex(currentDocument);
    return true;
}

int zorMMDDataParser::readPresentationText(zorStructuredField* ptx, zorMMDPage* page)
{
    // Text composed in PTOCA among the line records prints on the page
    // where it stands, positioned in the page's own units.
    zorPresentationTextParser* reader = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
    if (reader == nullptr || page == nullptr)
        return 0;
    // Collects the text for the time of this call. Its list owns the objects until the end, so
    // each one has to be put on the page or deleted before the list gives them up.
    zorPtocaPage text;
    text.setResolution(page->getResolution());
    text.setWidth(page->getWidth());
    text.setHeight(page->getHeight());
    reader->readTextData(ptx, &text);
    zorLinkedList<zorGraphicObject>* objects = text.getObjectList();
    if (objects == nullptr)
        return 0;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr)
            continue;
        // Text set outside the page (positions in finer units than the
        // page's, of a page definition that gives no page size) is never
        // seen: it is left out here, for every output alike (text output
        // would put it on the page's last row), and the run says how much
        // of it there was.
        const float x = object->getAbsoluteXPos(), y = object->getAbsoluteYPos();
        // The far edges are treated differently: x equal to the width is out, while y equal to the
        // height is still in, as text can stand on the bottom edge.
        if (x < 0 || y < 0 || x >= static_cast<float>(page->getWidth()) || y > static_cast<float>(page->getHeight())) {
            // The first object left out fixes the page number and the size description for the
            // report; later ones only add to the count.
            if (++textsOffPage == 1) {
                firstTextOffPage = pageCount;
                textOffPageSize = pageSizeSource(page);
            }
            // Must be deleted here, since the list gives up all its objects below, this one too.
            // Its node still points to it, so the list cannot be walked again.
            delete object;
            continue;
        }
        page->addObject(object);
    }
    // The objects are the page's now.
    objects->setDeleteInfoMode(false);
    // Zero keeps the line page open: text among the records does not end it.
    return 0;
}

// Returns 1 with composedPage set, which ends the line page under way. parseDocument then delivers
// the composed page behind that page, or in its place when it holds nothing.
int zorMMDDataParser::readComposedPage(zorStructuredField* bpg)
{
    // A page composed in AFP among the line records prints where it stands,
    // as the same page of an AFP file does.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorPageParser* reader = pool->getPageParser();
    if (reader == nullptr)
        return 0;
    // The page reader takes its page state from the pool's AFP document
    // parser; a document parser made now would replace the shared input
    // stream, so this input's stream is kept aside while it is made.
    {
        zorIOStream* input = pmIOStream;
        // Null during the call, so that nothing in it can replace or delete this input's stream. A
        // stream made meanwhile is deleted before the old one returns.
        pmIOStream = nullptr;
        pool->getModcaParser();
        if (pmIOStream != nullptr && pmIOStream != input)
            delete pmIOStream;
        pmIOStream = input;
    }
    MMDRecordWords framing(pmIOStream, recordFormat == zorSpoolFileType::RF_RDW);
    zorPtocaPage* page = reader->readPage(bpg);
    // A page that could not be read changes nothing, and the line page goes on.
    if (page == nullptr)
        return 0;
    delete composedPage;
    composedPage = page;
    return 1;
}

// Changes the layout of the lines that follow. When getDataMap gives null the formatter loses its
// map too, and the next call of parseMMDPage throws for want of one.
int zorMMDDataParser::processInvokeDataMap(zorStructuredField* field, zorMMDPage*)
{
    char name[9];
    fieldName(field, name);
    logStructuredField("IDM", "Invoke Data Map", name, field);
    if (pageDef == nullptr)
        pageDef = zorGlobalDSPool::getSingleton()->getGlobalRes()->getResPageDef();
    if (pageDef == nullptr)
        return 1;
    activeDataMap = pageDef->getDataMap(name);
    if (formatter != nullptr) {
        formatter->setActiveDataMap(activeDataMap);
        // A page that holds lines keeps the size they were laid out on; it
        // ends here, and the next page takes the new map's size.
        zorMMDPage* active = formatter->getActivePage();
        // The size may still change here because nothing has been placed by it.
        if (active != nullptr && !hasObjects(active))
            setPageSizeAndResolution(active, activeDataMap);
    }
    // Asks parseMMDPage to close the page, which it does only when the page holds objects; an
    // empty page simply goes on under the new map.
    return 1;
}

// Makes a pooled medium map the active one. If the pool has none of that name, activeMediumMap
// becomes null but the name stays, and parseDocument looks it up again when the page is finished.
// An empty name leaves the active map as it was.
int zorMMDDataParser::processInvokeMediumMap(zorStructuredField* field, zorMMDPage*)
{
    fieldName(field, mediumMapName);
    logStructuredField("IMM", "Invoke Medium Map", mediumMapName, field);
    if (mediumMapName[0] != 0) {
        zorRes* res = zorGlobalDSPool::getSingleton()->getGlobalRes()->get(mediumMapName, zorRes::RES_MEDIUMMAP);
        zorMediumMap* map = dynamic_cast<zorMediumMap*>(res);
        activeMediumMap = map;
        if (map != nullptr) {
            // Done at every invocation, even of the map already in force, so the map's page count
            // starts afresh. doCCPAction does it only when the map changes.
            map->formMMCOverlayList();
            map->resetMMPageNr();
        }
    }
    // Set whether or not the map was found. parseMMDPage passes it to one page and clears it.
    setMediumMapInvoked(true);
    return 1;
}

int zorMMDDataParser::processIncludePageOverlay(zorStructuredField* field, zorMMDPage* page)
{
    return includeResource(field, page, true);
}

int zorMMDDataParser::processIncludePageSegment(zorStructuredField* field, zorMMDPage* page)
{
    return includeResource(field, page, false);
}

// Notes on the page what to include and where, by name; the resource itself is not looked up here.
// A field too short for an offset leaves that offset at 0.
int zorMMDDataParser::includeResource(zorStructuredField* field, zorMMDPage* page, bool overlay)
{
    if (field == nullptr)
        return -1;
    char name[9];
    fieldName(field, name);
    if (overlay)
        logStructuredField("IPO", "Include Page Overlay", name, field);
    else
        logStructuredField("IPS", "Include Page Segment", name, field);
    const unsigned char* d = field->getSFData();
    const unsigned int n = d != nullptr ? field->getSFDataLength() : 0;
    zorLogStream* log = zorGlobalDSPool::logWith(2);
    // After the name: 3-byte X offset, 3-byte Y offset (their low two bytes
    // are taken), and for overlays a 2-byte orientation.
    unsigned short x = 0, y = 0;
    // The X offset fills bytes 8 to 10, so its low two start at 9: 0x00 0x01 0x2C gives 300. Y
    // follows at bytes 11 to 13 and is read from 12.
    if (n >= 11) {
        x = be16(d + 9);
        if (log != nullptr)
            log->logInfo("X-Origin/Position: 0x%04X (%d)", x, x);
    }
    if (n >= 14) {
        y = be16(d + 12);
        if (log != nullptr)
            log->logInfo("Y-Origin/Position: 0x%04X (%d)", y, y);
    }
    if (overlay && n >= 16 && log != nullptr) {
        const unsigned short o = be16(d + 14);
        // The high byte counts steps of two degrees: 0x2D00 gives 45 * 2 = 90.
        log->logInfo("Orientation: 0x%04X (%d) <%d degrees>", o, o, (o >> 8) * 2);
    }
    int yPos = y;
    if (page != nullptr) {
        // Low bytes of all ones give no position of their own, so the place is taken from the
        // formatter at this moment; it moves on with later lines.
        if (y == 0xFFFF && formatter != nullptr) {
            // The current line.
            yPos = formatter->getCurrentYPosition();
            if (log != nullptr)
                log->logInfo("Y-Origin/Position modified as 0x%04X (%d)", yPos, yPos);
        }
        zorIncludedRes* inc =
            new zorIncludedRes(_zorFloatPoint{static_cast<float>(x), static_cast<float>(yPos)}, nullptr, name,
                               static_cast<zorRes::ResType>(overlay ? 1 : 2));
        inc->setContainerType(static_cast<zorGraphicObject::MediaType>(1));
        page->addInclRes(inc);
    }
    if (log != nullptr)
        log->logInfo("%s", "");
    // An overlay or segment does not end the page, and the lines after it go onto the same one.
    return 0;
}

int zorMMDDataParser::processNoOperation(zorStructuredField* field, zorMMDPage*)
{
    if (field == nullptr)
        return -1;
    logStructuredField("NOP", "No Operation", "", field);
    const unsigned char* d = field->getSFData();
    const unsigned int n = d != nullptr ? field->getSFDataLength() : 0;
    // -2 marks an empty field, which the page loop treats no differently from 0.
    if (n == 0) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(1))
            log->logInfo("No Operation: no data found");
        return -2;
    }
    if (zorGlobalDSPool::logWith(8) != nullptr)
        logData(d, n);
    // Without sfMethodsFactory the text is only logged and nothing is kept for the page.
    if (sfMethodsFactory == nullptr)
        return 0;
    // A copy is translated, because the field's own bytes must stay EBCDIC for setEBCDICValue
    // below.
    std::string text(reinterpret_cast<const char*>(d), n);
    zorUtils::XlateData(&text[0], static_cast<int>(n));
    zorNOP* nop = new (std::nothrow) zorNOP(text.c_str());
    if (nop == nullptr)
        throw "Unable to allocate NOP at Mixed Mode Data Parser";
    nop->setEBCDICValue(reinterpret_cast<char*>(const_cast<unsigned char*>(d)), static_cast<long>(n));
    // Gathered in one list for the whole pool. parseMMDPage gives the list to the page it
    // finishes, so a field read ahead of the first page goes to that page.
    zorGlobalDSPool::getSingleton()->getGlobalNOP()->add(nop);
    return 0;
}

// Only warns: the caller returns 0, and the page under way goes on with the next record.
void zorMMDDataParser::unknownSFIId(zorStructuredField* field)
{
    const unsigned int id = field != nullptr ? field->getSFTypeID() : 0;
    if (!quiet)
        std::fprintf(pSTDERR, "Warning! Unexpected SFType ID : 0x%x\n", id);
    if (zorLogStream* log = zorGlobalDSPool::logWith(2)) {
        const char* name = zorAFPParser::fetchSFINameASString(static_cast<int>(id));
        log->logInfo("Warning! Unexpected SFType ID : 0x%x==>%s", id, name != nullptr ? name : "");
        if (field != nullptr)
            logData(field->getSFData(), field->getSFDataLength());
    }
    // The field was read whole with its record: nothing more is skipped.
}

std::string zorMMDDataParser::pageSizeSource(zorMMDPage* page) const
{
    // A page of the page definition's own size says so, in the unit of its
    // descriptor; the page of a definition without one is A4 in points.
    if (!page->isSizedByDescriptor())
        return "a page definition without a page descriptor lays its pages out in points on A4";
    // Turns the page units back into inches or centimetres: 1224 by 1584 at 144 per inch reads as
    // 8.50 by 11.00. A resolution of 0 is replaced by 1 to avoid dividing by zero.
    const double perUnit = page->getResolution() > 0 ? page->getResolution() : 1;
    const bool inches = page->getUnitBase() != 0;
    char text[160];
    std::snprintf(text, sizeof text, "its page definition's page descriptor makes it %.2f by %.2f %s",
                  static_cast<double>(page->getWidth()) / perUnit, static_cast<double>(page->getHeight()) / perUnit,
                  inches ? "inches" : "centimetres");
    return text;
}

// Takes the size from the data map's page descriptor. Without a descriptor the page keeps what it
// has, which for a new page is the default size from newPage.
void zorMMDDataParser::setPageSizeAndResolution(zorMMDPage* page, DataMap* dataMap)
{
    if (page == nullptr || dataMap == nullptr || dataMap->getActiveEnvironmentGroup() == nullptr)
        return;
    zor::afp::PageDescriptor* pgd = dataMap->getActiveEnvironmentGroup()->getPageDescriptor();
    if (pgd == nullptr)
        return;
    // The page counts the other way round from the descriptor: there 0 means inches, here 1 does.
    // pageSizeSource relies on this.
    page->setUnitBase(pgd->getXUnitBase() == 0 ? 1 : 0);
    // The descriptor gives units per ten inches or ten centimetres, so 14400 becomes 1440 per
    // inch.
    page->setResolution(static_cast<unsigned short>(pgd->getXUnits() / 10));
    page->setWidth(pgd->getXExtent());
    page->setHeight(pgd->getYExtent());
    page->setSizedByDescriptor(true);
}

// ------------------------------------------------------------ conditional processing

void zorMMDDataParser::extractText(DataMap* dataMap, LineDescriptor* descriptor, _zorDataLine* line,
                                   unsigned char** text, int* length)
{
    // A text that is returned is a new array which the caller has to free. Null with length 0
    // means that there was nothing to compare.
    if (text == nullptr || length == nullptr)
        return;
    *text = nullptr;
    *length = 0;
    if (dataMap == nullptr || descriptor == nullptr || line == nullptr || descriptor->getDataLength() == 0)
        return;
    std::vector<unsigned char> bytes;
    const long n = zorMMDFormatter::selectData(dataMap, descriptor, line, trc, bytes);
    // A negative count leaves the results empty, which processCCP reports as -2.
    if (n < 0)
        return;
    *text = new unsigned char[bytes.size()];
    std::memcpy(*text, bytes.data(), bytes.size());
    *length = static_cast<int>(n);
}

// Works in place, so whoever still needs the bytes as read must take them first.
void zorMMDDataParser::comparable(unsigned char* text, int length) const
{
    // The comparison strings are held in ASCII; ASCII data compares as read.
    if (!ascii)
        zorUtils::XlateData(reinterpret_cast<char*>(text), length);
}

// Follows the chain of conditional descriptors from descriptor until one matches. 1 comes with the
// matching group and 0 means no match; -1 stands for a missing descriptor or data map, -2 for no
// data and -3 for an unknown control. Except with 1, group is null.
int zorMMDDataParser::processCCP(_zorDataLine* line, LineDescriptor* descriptor, CCPRepeatingGroup*& group)
{
    group = nullptr;
    if (descriptor == nullptr || activeDataMap == nullptr)
        return -1;
    zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS);
    unsigned short next = descriptor->getNextCCPLND();
    // The legend is logged at most once a page: parseMMDPage sets shortForm and this block clears
    // it.
    if (log != nullptr && next != 0 && shortForm) {
        log->logInfo("\tShort form details\n");
        log->logInfo("\tCTEL => Comparison Text Extracted from current Line\n");
        log->logInfo("\tCTL  => Comparison Text Length\n");
        log->logInfo("\tCCT  => Comparison Type as in CCP\n");
        log->logInfo("\tCCPT => Comparison text as in CCP\n");
        log->logInfo("\tCurrent Line Descriptor(LND): %d\n", descriptor->getLineNumber());
        shortForm = false;
    }
    int result = 0;
    // A chain that comes back to an LND it passed would never end.
    std::vector<bool> passed;
    // Number 0 ends the chain, so a descriptor without conditions skips the loop and yields 0.
    while (next > 0) {
        if (log != nullptr)
            log->logInfo("\tCCP-Conditional Control Processing LND: %d\n", next);
        LineDescriptor* lnd = activeDataMap->getLineDescriptor(next);
        if (lnd == nullptr) {
            if (log != nullptr)
                log->logInfo("\tWarning! Conditional Control Processing Line Descriptor (LND) \"%d\" not found\n",
                             next);
            return -1;
        }
        // Grown as numbers turn up: LND 12 needs 13 entries, as the count starts at 0.
        if (passed.size() <= next)
            passed.resize(next + 1u, false);
        if (passed[next])
            break;
        passed[next] = true;
        if (!lnd->isFlagTurnedOn(LineDescriptor::CONDITIONAL_PROCESSING) && log != nullptr)
            log->logInfo("\tWarning! Line Descriptor(LND) \"%d\" referred as Condition Control Processing (CCP) LND, "
                         "but conditional processing flag is off in LND, anyway using it for CCP processing\n",
                         next);
        const unsigned short id = lnd->getCCPId();
        if (log != nullptr)
            log->logInfo("\tId=%04d", id);
        ConditionalProcessingControl* ccp = pageDef != nullptr ? pageDef->getConditionalProcessingControl(id) : nullptr;
        if (ccp == nullptr) {
            if (log != nullptr)
                log->write("\n\tWarning! Conditional Control Processing not found. CCPID=\"%d\"\n", id);
            return -3;
        }
        unsigned char* text = nullptr;
        int length = 0;
        extractText(activeDataMap, lnd, line, &text, &length);
        // Takes over the array from extractText, so that every return below frees it.
        std::unique_ptr<unsigned char[]> owned(text);
        if (text != nullptr) {
            if (log != nullptr) {
                // The bytes as read, at most 341 of them.
                std::string list;
                char hex[4];
                for (int i = 0; i < length && i < 341; ++i) {
                    std::snprintf(hex, sizeof hex, " %02X", text[i]);
                    list += hex;
                }
                // Translated only after the hex list was made, which has to show the bytes as they
                // were read.
                comparable(text, length);
                log->write(" CTEL=>%s<(%s ) CTL=%04d", reinterpret_cast<char*>(text), list.c_str(), length);
            } else {
                // The comparison needs the translated text whether or not a log is kept, so this
                // branch translates as well.
                comparable(text, length);
            }
        }
        if (length < 1) {
            if (log != nullptr)
                log->write("\n\tWarning! Data used for Conditional Control Processing is null or empty. CCPID=%d "
                           "LND=%d\n",
                           id, next);
            return -2;
        }
        // The first match wins; descriptors further along the chain are not tried.
        group = ccp->doesConditionMatch(reinterpret_cast<const char*>(text), length, nullptr, 0);
        if (group == nullptr) {
            if (log != nullptr)
                log->write(" Result: Condition failed\n");
            // The failed descriptor names its own successor. If that is 0 the walk ends without a
            // match.
            next = lnd->getNextCCPLND();
            continue;
        }
        if (log != nullptr)
            log->write(" Result: Condition Match\n");
        result = 1;
        break;
    }
    return result;
}

// Called for the pass before a line and for the pass after it, and acts in the one that fits the
// group's timing. It picks the target maps first and makes them active afterwards.
int zorMMDDataParser::doCCPAction(CCPRepeatingGroup* group, bool afterLine, zorMMDPage* page)
{
    if (group == nullptr)
        return -1;
    zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS);
    // These names serve the log texts alone and are null for actions that name no map. The lookups
    // below ask the group again.
    const char* mediumName = group->getMediumMapAction() == CCPRepeatingGroup::IMM ? group->getMediumMapName() : nullptr;
    const char* dataName = group->getDataMapAction() == CCPRepeatingGroup::IDM ? group->getDataMapName() : nullptr;
    const CCPRepeatingGroup::TimingOfAction timing = group->getTimingOfAction();
    bool due = false;
    switch (timing) {
    case CCPRepeatingGroup::DEF:
    case CCPRepeatingGroup::AIBPCL:
        due = !afterLine;
        if (log != nullptr)
            log->logInfo("\tCCP Timing of Action: %sApply immediately \"%s\" Medium Map and \"%s\" Data Map before "
                         "presenting current line\n",
                         timing == CCPRepeatingGroup::DEF ? "Default, " : "", shown(mediumName), shown(dataName));
        break;
    case CCPRepeatingGroup::ABPCSP:
        due = !afterLine;
        if (log != nullptr)
            log->logInfo("\tCCP Result: Apply \"%s\" Medium Map and \"%s\" Data Map before presenting current subpage\n",
                         shown(mediumName), shown(dataName));
        break;
    case CCPRepeatingGroup::AIAPCL:
        due = afterLine;
        if (log != nullptr)
            log->logInfo("\tCCP Result: Apply immediately \"%s\" Medium Map and \"%s\" Data Map  after presenting "
                         "current line\n",
                         shown(mediumName), shown(dataName));
        break;
    case CCPRepeatingGroup::AAPCSP:
        due = afterLine;
        if (log != nullptr)
            log->logInfo("\tCCP Result: Apply \"%s\" Medium Map and \"%s\" Data Map after presenting current subpage\n",
                         shown(mediumName), shown(dataName));
        break;
    default:
        break;
    }
    // A timing none of the cases knows leaves due false and changes nothing.
    if (!due)
        return 0;

    // The targets are looked up in the pass that acts only: the first and
    // next walks would otherwise step once more in the other pass.
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    switch (group->getMediumMapAction()) {
    // Ignoring and keeping the current map both make the active map the target, so the comparison
    // below finds no difference and leaves it as it is.
    case CCPRepeatingGroup::MM_IGN:
    case CCPRepeatingGroup::CCM: pendingMediumMap = activeMediumMap; break;
    case CCPRepeatingGroup::IMM:
        pendingMediumMap = group->getMediumMapName() != nullptr
                               ? pool->get(group->getMediumMapName(), zorRes::RES_MEDIUMMAP)
                               : nullptr;
        break;
    case CCPRepeatingGroup::IFM: pendingMediumMap = pool->getFirstRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL); break;
    case CCPRepeatingGroup::INM: pendingMediumMap = pool->getNextRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL); break;
    default: break;
    }
    if (pageDef == nullptr)
        pageDef = pool->getResPageDef();
    switch (group->getDataMapAction()) {
    case CCPRepeatingGroup::DM_IGN:
    case CCPRepeatingGroup::CCD: pendingDataMap = activeDataMap; break;
    case CCPRepeatingGroup::IDM:
        pendingDataMap = pageDef != nullptr ? pageDef->getDataMap(group->getDataMapName()) : nullptr;
        break;
    case CCPRepeatingGroup::IFD: pendingDataMap = pageDef != nullptr ? pageDef->getFirstDataMap() : nullptr; break;
    case CCPRepeatingGroup::IND: pendingDataMap = pageDef != nullptr ? pageDef->getNextDataMap() : nullptr; break;
    default: break;
    }

    // With a null target no medium map is active any more. Unlike a missing data map, this does
    // not keep the next page from being read.
    if (pendingMediumMap == nullptr) {
        activeMediumMap = nullptr;
    } else if (pendingMediumMap != activeMediumMap) {
        // Only a map that differs from the active one is started afresh; the map already in force
        // goes on counting its pages.
        if (zorMediumMap* map = dynamic_cast<zorMediumMap*>(pendingMediumMap)) {
            map->formMMCOverlayList();
            map->resetMMPageNr();
        }
        activeMediumMap = pendingMediumMap;
        pendingMediumMap = nullptr;
    }
    bool dataMapChanged = false;
    if (pendingDataMap == nullptr) {
        // The page being read is finished; the next one fails for want of
        // a data map.
        activeDataMap = nullptr;
        if (formatter != nullptr)
            formatter->setActiveDataMap(nullptr);
    } else if (pendingDataMap != activeDataMap) {
        activeDataMap = pendingDataMap;
        pendingDataMap = nullptr;
        if (formatter != nullptr)
            formatter->setActiveDataMap(activeDataMap);
        dataMapChanged = true;
    }
    // With other timings this function leaves the size of the page under way alone, although lines
    // formatted after the change use the new map.
    if (dataMapChanged && timing == CCPRepeatingGroup::ABPCSP && page != nullptr) {
        // The sub-page starts again on the same page: LND 1 at baseline 0.
        setPageSizeAndResolution(page, activeDataMap);
        if (formatter != nullptr)
            formatter->setActivePage(page);
    }
    return 0;
}

// Null is an ordinary result, with no map active or no descriptor of that number, and callers have
// to expect it.
LineDescriptor* zorMMDDataParser::nextDescriptor() const
{
    if (activeDataMap == nullptr || formatter == nullptr)
        return nullptr;
    return activeDataMap->getLineDescriptor(static_cast<unsigned short>(formatter->getNextLineDescriptorNr()));
}

void zorMMDDataParser::conditionBeforeLine(_zorDataLine* line, LineDescriptor* lnd, zorMMDPage* page)
{
    // Returns before ccpResult and ccpGroup are touched, so what an earlier line found remains for
    // conditionAfterLine.
    if (lnd == nullptr || lnd->getNextCCPLND() == 0)
        return;
    ccpResult = processCCP(line, lnd, ccpGroup);
    if (ccpResult >= 0 && ccpGroup != nullptr)
        doCCPAction(ccpGroup, false, page);
}

void zorMMDDataParser::conditionAfterLine(zorMMDPage* page)
{
    if (ccpResult >= 0 && ccpGroup != nullptr)
        doCCPAction(ccpGroup, true, page);
}

// ------------------------------------------------------------ pages

void zorMMDDataParser::readLeadingResources()
{
    // The resources, page definition and form definition the data carries
    // ahead of its first line; the first record of another kind is read
    // again by the page.
    while (activeDataMap == nullptr && pmIOStream != nullptr && pmIOStream->getStream() != nullptr &&
           pmIOStream->getAvailableBytes() > 0) {
        // Kept because the first record that is no leading resource has to be given back to the
        // stream.
        const long at = pmIOStream->getOffset();
        _zorDataLine* line = nullptr;
        zorStructuredField* field = nullptr;
        const int result = readNextObject(&line, &field);
        // A line or a refused field counts as id 0, which is not in the list below and so ends the
        // reading ahead.
        const unsigned int id = result == OBJECT_FIELD && field != nullptr ? field->getSFTypeID() : 0;
        if (id != SF_BRG && id != SF_BPM && id != SF_BFM && id != SF_NOP) {
            if (result >= 0 && currentLine != nullptr)
                pmIOStream->setOffset(at);
            // The record given back will be counted again when the page reads it.
            lineCounter = 0;
            return;
        }
        // A page definition sets activeDataMap and so ends the loop; a form definition standing
        // behind it is then met by parseMMDPage.
        processStructuredFields(field, nullptr);
    }
}

// These defaults last until setPageSizeAndResolution finds a page descriptor.
zorMMDPage* zorMMDDataParser::newPage()
{
    zorMMDPage* page = new (std::nothrow) zorMMDPage();
    if (page == nullptr)
        throw "Unable to allocate MMD Page on MMD Data Parser";
    page->setWidth(PAGE_WIDTH);
    page->setHeight(PAGE_HEIGHT);
    page->setResolution(PAGE_RESOLUTION);
    return page;
}

// Reads one page and never returns null. If the input ends on the way, the page is still returned
// and the exception waits in pendingEnd; the next call raises it before anything is read.
zorMMDPage* zorMMDDataParser::parseMMDPage()
{
    throwPendingEnd();
    if (pmIOStream == nullptr || formatter == nullptr || activeDataMap == nullptr)
        throw "NULL stream or formatter or active data map at MMD parser";
    zorMMDPage* page = nullptr;
    try {
        beginPage();
        char text[64];
        page = newPage();
        std::snprintf(text, sizeof text, "%ld", pageCount);
        page->setName(text);
        page->setParseId(static_cast<unsigned int>(pageCount));
        if (mediumMapName[0] != 0)
            page->setActiveMediumMapName(mediumMapName);
        page->setMediumMapInvoked(isMediumMapInvoked());
        // The flag belongs to a single page, so it is cleared as soon as that page has it.
        setMediumMapInvoked(false);
        shortForm = true;
        // A group matched on the page before must not act on the lines of this one.
        ccpResult = -1;
        ccpGroup = nullptr;
        if (pageDef != nullptr)
            pageDef->reset();
        formatter->initNewPage();
        const bool pendingChecked = pendingLine != nullptr;
        // The condition of the line held back comes ahead of the page setup, because it can change
        // the data map and with it the page size.
        if (pendingChecked)
            conditionBeforeLine(pendingLine, nextDescriptor(), page);
        // Fetched again after the condition, as the number may now lead into another data map.
        LineDescriptor* lnd = nextDescriptor();
        pageSubPageId = lnd != nullptr ? lnd->getSuppageId() : 0;
        zorLogStream* detail = zorGlobalDSPool::getSingleton()->getLogStream();
        if (pendingChecked && ccpResult == 0 && detail != nullptr &&
            detail->getLogLevel() == zorMMDFormatter::DETAIL_LOG_BITS) {
            zorMediumMap* medium = dynamic_cast<zorMediumMap*>(activeMediumMap);
            detail->logInfo("\tNone of the conditions matched, using current Data Map and Medium Map\n");
            detail->logInfo("\tDataMap=%s MediumMap=%s SubPageId=%d\n",
                            activeDataMap != nullptr && activeDataMap->getName() != nullptr ? activeDataMap->getName()
                                                                                            : "null",
                            medium != nullptr && medium->getName() != nullptr ? medium->getName() : "null",
                            pageSubPageId);
        }
        // Follows the condition, so the page gets the size of the map it will really use, and
        // comes before the formatter takes the page over.
        setPageSizeAndResolution(page, activeDataMap);
        formatter->setActivePage(page);
        if (sfMethodsFactory != nullptr)
            sfMethodsFactory->initializePage(static_cast<zorIPSPage*>(page));

        lineCounter = 0;
        // The line held back is not asked again whether it starts a page: the control that ended
        // the last page would otherwise end this one too, and so on without end.
        if (pendingLine != nullptr) {
            ++lineCounter;
            addLineToPage(pendingLine, page);
            if (pendingChecked)
                conditionAfterLine(page);
            pendingLine = nullptr;
        }
        _zorDataLine* line = nullptr;
        zorStructuredField* field = nullptr;
        int result = readNextObject(&line, &field);
        // A read that brings nothing becomes an end-of-input exception, so that this end and the
        // one reported by the stream are both handled in the catch below.
        if (result < 0 || (line == nullptr && field == nullptr && result == OBJECT_LINE))
            throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING,
                                   true, inputName());
        while (result > 0) {
            if (result == OBJECT_FIELD) {
                const int r = processStructuredFields(field, page);
                // A map invoked ahead of the first line changes this page instead of ending it. A
                // composed page ends it even when empty; parseDocument then deletes the empty one.
                if ((r == 1 && hasObjects(page)) || composedPage != nullptr)
                    break;
                // Reached only when the page goes on, so a medium map invoked before the first
                // line counts for this page. After a break, the name and the flag wait for the
                // next one.
                if (mediumMapName[0] != 0)
                    page->setActiveMediumMapName(mediumMapName);
                if (isMediumMapInvoked()) {
                    page->setMediumMapInvoked(true);
                    setMediumMapInvoked(false);
                }
            } else if (line != nullptr) {
                // Without the test for objects, a new-page control on the very first line would
                // put an empty page in front.
                if (isNewPage(line) && hasObjects(page)) {
                    pendingLine = line;
                    break;
                }
                // Fetched before isEndPage, which can move the formatter's number; the line is
                // judged by the descriptor it was due to print with.
                LineDescriptor* lnd = nextDescriptor();
                // Only 1 ends the page ahead of the line. With 2 the line is still printed below.
                if (isEndPage(line, lnd) == 1 && hasObjects(page)) {
                    pendingLine = line;
                    break;
                }
                conditionBeforeLine(line, lnd, page);
                // Compared after the conditions have run, so the line goes to the next page
                // together with any map they made active. A missing descriptor is not taken for a
                // change.
                if (lnd != nullptr && lnd->getSuppageId() != pageSubPageId) {
                    pendingLine = line;
                    if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
                        log->logInfo("\tNew SubPageIdd:%d", lnd->getSuppageId());
                    break;
                }
                addLineToPage(line, page);
                // A group found for an earlier line acts again after each
                // line whose descriptor has no conditional processing.
                conditionAfterLine(page);
            }
            // With an end already waiting, the page closes after its last record and nothing more
            // is read.
            if (pendingEnd != nullptr)
                break;
            result = readNextObject(&line, &field);
            if (result == OBJECT_LINE && line == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1,
                                       zorException::SEVERITY_WARNING, true, inputName());
        }
    } catch (zorException* e) {
        // The input ends right after a composed page: no empty line page
        // follows it.
        if (isEndOfInput(e) && page != nullptr && !hasObjects(page) && pageCount > 1) {
            // The count goes back with the page, as its number was not used. Page 1 is exempt,
            // which is why an empty input still gives one page.
            delete page;
            --pageCount;
            throw;
        }
        // An end or a bad record format does not cost the lines read so far: the page is returned
        // and the exception waits for the next call.
        if (isEndOfInput(e) || (e->getExceptionType() == zorException::TYPE_ERROR &&
                                e->getErrorCode() == zorException::INVALID_RECORD_FORMAT)) {
            delete pendingEnd;
            pendingEnd = e;
            // The exception can come from beginPage, before there was a page to return.
            if (page == nullptr)
                page = newPage();
        } else {
            delete page;
            throw;
        }
    } catch (const char*) {
        delete page;
        throw;
    } catch (...) {
        delete page;
        // Turned into a zorException, because parseFirst catches no other type around
        // parseDocument.
        throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR, true);
    }
    zorGlobalNOP* nops = zorGlobalDSPool::getSingleton()->getGlobalNOP();
    if (nops != nullptr && nops->getList() != nullptr) {
        // The list changes hands: the pool forgets it at once, so that the next page does not get
        // the same entries.
        page->setBeforePageNopList(nops->getList());
        nops->resetListToNull();
    }
    return page;
}

// ------------------------------------------------------------ documents

void zorMMDDataParser::bindPage(zorPage* page)
{
    // A page that is of both types is bound once, as a zorIPSPage; a page of neither type is left
    // as it is.
    if (zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page))
        ips->bind();
    else if (zorMedia* media = dynamic_cast<zorMedia*>(page))
        media->bind();
}

// Takes the page over: the document keeps it or it is deleted here. Callers must not touch it
// afterwards.
void zorMMDDataParser::addToDocument(zorPage* page)
{
    if (!currentDocument->addPage(page, 0)) {
        delete page;
        return;
    }
    ++keptPages;
    writeImmediately(page);
}

// The way for pages that do not pass through sfMethodsFactory. The list must not own its pages,
// since addToDocument gives them away or deletes them.
int zorMMDDataParser::addPageList(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return -1;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        if (page == nullptr)
            continue;
        bindPage(page);
        addToDocument(page);
    }
    return 0;
}

// Runs the pages through sfMethodsFactory and acts on the flags it returns. 2 says that a page
// opened the next document, 4 that this document ends with the list, 0 that it stays open and -1
// that there was no list.
int zorMMDDataParser::addSFPageList(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return -1;
    int result = 0;
    zorLinkedList<zorPage>* carry = nullptr;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        if (page == nullptr)
            continue;
        if (carry != nullptr) {
            // Each page goes to exactly one document: the pages after the
            // one that opens the next document follow it there.
            carry->add(page);
            continue;
        }
        bindPage(page);
        zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page);
        // parseMMDPage has set up the page it read; a constant back did not come from there and
        // needs the setup before velmora runs.
        if (page->isConstantBack() && ips != nullptr)
            sfMethodsFactory->initializePage(ips);
        const int value = sfMethodsFactory->velmora();
        // Has to follow each velmora call, and comes before the page may be deleted.
        sfMethodsFactory->finalizePage();
        if ((value & zorSFMethodsFactory::PAGE_DROP) != 0) {
            delete page;
            if (zorLogStream* log = zorGlobalDSPool::logWith(LINE_LOG_BITS))
                log->logInfo("%s", "\t\tIgnored page -- \n");
            // Both pointers name the deleted page. Clearing them skips the steps below for it,
            // while its document flags still count.
            page = nullptr;
            ips = nullptr;
        }
        // Whatever was added during the velmora call came too late for bindPage and is bound here.
        if (ips != nullptr) {
            ips->bindScriptIncludedRes();
            ips->bindTextObjects();
        }
        // On a document without pages the flag has no effect; obeying it there would produce an
        // empty document.
        if ((value & zorSFMethodsFactory::PAGE_NEW_DOCUMENT) != 0 && currentDocument->getPageCount() > 0) {
            carry = new zorLinkedList<zorPage>(false);
            // A dropped page can still open the next document, which then starts with the page
            // after it.
            if (page != nullptr)
                carry->add(page);
            result = 2;
            continue;
        }
        if (page != nullptr)
            addToDocument(page);
        if ((value & zorSFMethodsFactory::PAGE_END_DOCUMENT) != 0) {
            result = 4;
            // The rest of the list still belongs to this document.
        }
    }
    // parseDocument puts these pages at the front of the next document with addPageList, so the
    // page that opened it does not run through velmora twice.
    if (carry != nullptr) {
        dropCarriedPages();
        carriedPages = carry;
    }
    return result;
}

void zorMMDDataParser::discardHeldPages()
{
    zorDataParser::discardHeldPages();
    dropCarriedPages();
}

// Adds pages to one document until it is complete or a page is due to be written, and can be
// entered again to continue. The loop does not end by itself at the end of the input: parseMMDPage
// throws there, and parseFirst hands the exception to handleException.
void zorMMDDataParser::parseDocument()
{
    setMediumMapInvoked(false);
    stopAtEndDocument();
    if (currentDocument == nullptr)
        createNewDocument();
    if (carriedPages != nullptr) {
        // Taken out of the member before the pages are added; otherwise an exception in between
        // could leave them to be deleted by dropCarriedPages as well.
        zorLinkedList<zorPage>* carried = carriedPages;
        carriedPages = nullptr;
        addPageList(carried);
        delete carried;
    }
    if (composedPage != nullptr && deliverComposedPage(true))
        return;
    if (formatter == nullptr) {
        // A virtual call, which in the constructor would not reach the derived class. The
        // formatter is then kept for later documents.
        formatter = createFormatter();
        if (formatter == nullptr)
            throw "Unable to allocate Formatter at MMD Data Parser";
        formatter->setLineHasTRC(trc);
        formatter->setASCIIData(ascii);
        formatter->initCarriageControlValueArray(getCarriageControlValueArray(), CC_END);
        formatter->setCodePageRef(ascii || getCodePageName() == nullptr ? nullptr : getCodePage());
    }
    // The page definition is sought in order: the data map in force, then the pool's definition,
    // then what the data carries at its start. The formatter exists by now and gets the map in
    // each case.
    if (activeDataMap == nullptr) {
        if (pageDef == nullptr)
            pageDef = zorGlobalDSPool::getSingleton()->getGlobalRes()->getResPageDef();
        if (pageDef != nullptr) {
            activeDataMap = pageDef->getFirstDataMap();
            formatter->setActiveDataMap(activeDataMap);
        }
    }
    if (activeDataMap == nullptr)
        readLeadingResources();
    if (activeDataMap == nullptr) {
        zorIni* settings = zorGlobalDSPool::getSingleton()->getIni();
        const char* named = settings != nullptr ? settings->getPageDefFile() : nullptr;
        throw new zorException(__FILE__, __LINE__, zorException::REQUIRED_RESOURCE_NOT_FOUND,
                               zorException::SEVERITY_ERROR, true,
                               named != nullptr && named[0] != 0
                                   ? named
                                   : "none named: -pd:NAME, or a page definition at the start of the data",
                               "Page Definition");
    }
    zorIni* ini = settings();
    const bool immediate = ini != nullptr && ini->isImmediatePageWrite();
    const int mode = ini != nullptr ? ini->getOPFileCreationMode() : 0;
    zorLinkedList<zorPage> list(false);
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    // The page is never null, so this loop is left through a return or an exception.
    for (zorMMDPage* page = parseMMDPage(); page != nullptr;) {
        if (composedPage != nullptr && !hasObjects(page)) {
            // A line page that holds nothing gives its number to the
            // composed page that ended it.
            delete page;
            if (deliverComposedPage(false))
                return;
            page = parseMMDPage();
            continue;
        }
        // Skipped pages are read in full, so that counting, invoked maps and the line held back
        // stay right for the pages after them.
        if (skipPage(pageCount)) {
            delete page;
            page = parseMMDPage();
            continue;
        }
        // The list is used again for every page. It does not own its entries, so emptying it
        // leaves the page before in its document.
        list.removeAll();
        list.add(page);
        page->setParseId(static_cast<unsigned int>(pageCount));
        const char* pageMap = page->getActiveMediumMapName();
        zorMediumMap* active = dynamic_cast<zorMediumMap*>(activeMediumMap);
        // The field that ended this page may already have put the next map in force. If the page
        // began under M1 and M2 was invoked behind it, the names differ, and M1 is fetched from
        // the pool by the page's own name.
        const bool same = pageMap == nullptr ? mediumMapName[0] == 0 : zorString::compare(pageMap, mediumMapName, true);
        if (same && active != nullptr)
            active->apply(page, &list);
        else if (pageMap != nullptr)
            if (zorMediumMap* named = dynamic_cast<zorMediumMap*>(pool->get(pageMap, zorRes::RES_MEDIUMMAP)))
                named->apply(page, &list);
        if (sfMethodsFactory != nullptr) {
            const int r = addSFPageList(&list);
            if (r == 2 || r == 4) {
                setParserStatus(4);
                retrieveCurrentDocIndex(currentDocument);
                return;
            }
        } else {
            addPageList(&list);
        }
        // Hands over the document so far. A composed page still waiting is not lost: the next call
        // delivers it before it reads on.
        if (mode == zorIni::FCM_PAGE || (immediate && immediatePageWrite())) {
            setParserStatus(2);
            return;
        }
        // Comes after the line page that it ended, which keeps the order of the data.
        if (composedPage != nullptr && deliverComposedPage(true))
            return;
        page = parseMMDPage();
    }
}
