#include "zorXPDFEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <memory>
#include <set>

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <poppler/Annot.h>
#include <poppler/Catalog.h>
#include <poppler/Form.h>
#include <poppler/GlobalParams.h>
#include <poppler/Lexer.h>
#include <poppler/Page.h>
#include <poppler/PDFDoc.h>
#include <poppler/poppler-config.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include "zorException.h"
#include "zorPDFStreamInfo.h"
#include "zorZlibFlateStream.h"
#include "zorWatchdog.h"

namespace {
zorXPDFErrorHandler currentHandler = nullptr;
void* currentData = nullptr;
bool libraryStarted = false;

void relay(ErrorCategory category, Goffset position, const char* message)
{
    if (currentHandler == nullptr)
        return;
    // The engine's text is the callback's for the call only.
    currentHandler(currentData, category, position >= 0 && position <= 0x7FFFFFFF ? static_cast<int>(position) : -1,
                   const_cast<char*>(message != nullptr ? message : ""));
}

// The annotation hooks of one display: endAnnot of an annotation that was
// drawn follows when the engine asks about the next one, or when the
// display ends.
struct AnnotDecision {
    zorAnnotHooks* hooks;
    Annot* drawn = nullptr;

    void finishDrawn()
    {
        if (drawn != nullptr)
            hooks->endAnnot(drawn);
        drawn = nullptr;
    }
    static bool decide(Annot* annot, void* data)
    {
        auto* self = static_cast<AnnotDecision*>(data);
        self->finishDrawn();
        if (annot == nullptr)
            return false;
        if (self->hooks->startAnnot(annot)) {
            self->drawn = annot;
            return true;
        }
        self->hooks->endAnnot(annot);
        return false;
    }
};
} // namespace

const char* xpdf_getVersion() { return POPPLER_VERSION; }

void xpdf_initializeLibrary()
{
    if (libraryStarted)
        return;
    xpdf_setErrorHandler(nullptr, nullptr);
    libraryStarted = true;
}

void xpdf_finalizeLibrary() { libraryStarted = false; }

zorXPDFErrorHandler xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data, zorXPDFErrorHandler* previous,
                                         void** previousData)
{
    zorXPDFErrorHandler replaced = currentHandler;
    if (previous != nullptr)
        *previous = currentHandler;
    if (previousData != nullptr)
        *previousData = currentData;
    currentHandler = handler;
    currentData = data;
    setErrorCallback(handler != nullptr ? relay : nullptr);
    return replaced;
}

zorXPDFErrorHandler xpdf_getErrorHandler() { return currentHandler; }

void* xpdf_getErrorHandlerData() { return currentData; }

const char* xpdf_getErrorCategoryName(int category)
{
    static const char* const names[] = {"Syntax Warning",     "Syntax Error",     "Config Error",
                                        "Command Line Error", "I/O Error",        "Permission Error",
                                        "Unimplemented Feature", "Internal Error"};
    return category >= 0 && category < 8 ? names[category] : "";
}

void xpdf_initialize()
{
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
}

void xpdf_displayPages(PDFDoc* document, OutputDev* device, zorAnnotHooks* hooks, int firstPage, int lastPage,
                       double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, bool printing,
                       bool (*abortCheck)(void*), void* abortCheckData)
{
    if (document == nullptr || device == nullptr)
        return;
    if (hooks == nullptr) {
        document->displayPages(device, firstPage, lastPage, hDPI, vDPI, rotate, useMediaBox, crop, printing,
                               abortCheck, abortCheckData);
        return;
    }
    AnnotDecision decision{hooks};
    try {
        document->displayPages(device, firstPage, lastPage, hDPI, vDPI, rotate, useMediaBox, crop, printing,
                               abortCheck, abortCheckData, AnnotDecision::decide, &decision);
    } catch (...) {
        decision.finishDrawn();
        throw;
    }
    decision.finishDrawn();
}

// ================================================================ undecodable data

namespace {
thread_local zorUndecodableData* collecting = nullptr;

// The filter an engine message about undecodable data names, by the words
// the engine's decoders (and ours) use; null for any other message.
const char* failedFilter(const char* message)
{
    static const struct {
        const char* words;
        const char* filter;
    } known[] = {{"in flate stream", "FlateDecode"},
                 {"LZW stream", "LZWDecode"},
                 {"CCITTFax", "CCITTFaxDecode"},
                 {"ZILDecoder=>", "CCITTFaxDecode"},
                 {"JBIG2", "JBIG2Decode"},
                 {"JPEG", "DCTDecode"},
                 {"JPX Stream", "JPXDecode"},
                 {"in ASCIIHex stream", "ASCIIHexDecode"}};
    for (const auto& each : known)
        if (std::strstr(message, each.words) != nullptr)
            return each.filter;
    return nullptr;
}
} // namespace

zorUndecodableData* zorUndecodableData::current() { return collecting; }

zorUndecodableData::Drawing::Drawing(zorUndecodableData* data) : previous(collecting) { collecting = data; }

zorUndecodableData::Drawing::~Drawing() { collecting = previous; }

zorUndecodableData::Picture::Picture() : data(collecting)
{
    if (data != nullptr)
        ++data->pictures;
}

zorUndecodableData::Picture::~Picture()
{
    if (data != nullptr)
        --data->pictures;
}

void zorUndecodableData::streamMade(Goffset start, bool picture)
{
    madeStart = start;
    madePicture = picture;
}

bool zorUndecodableData::engineMessage(Goffset position, const char* message)
{
    if (message == nullptr)
        return false;
    static const char unknown[] = "Unknown filter '";
    if (std::strncmp(message, unknown, sizeof unknown - 1) == 0) {
        // Named as the stream is made, before anything reads it: the stream
        // the input made last at that place tells whose it is. Filters the
        // input made no stream for are an inline picture's, made over the
        // data inside a content stream.
        std::string name(message + sizeof unknown - 1);
        if (!name.empty() && name.back() == '\'')
            name.pop_back();
        const bool picture = position >= 0 && position == madeStart ? madePicture : true;
        note(picture ? PICTURE : CONTENT_STREAM, "unknown filter " + name);
        return true;
    }
    // Contents that are not all streams: the engine draws none of them.
    if (std::strcmp(message, "Weird page contents") == 0) {
        weirdContents = true;
        return true;
    }
    const char* filter = failedFilter(message);
    if (filter == nullptr)
        return false;
    std::string text(message);
    // Our decoders' reports run over lines (which the engine's messages
    // write "<0a>"): the first decoder's words, after "Msg:", say enough.
    const size_t said = text.find("Msg:");
    if (said != std::string::npos)
        text.erase(0, said + 4);
    for (const char* end : {"\n", "<0a>"}) {
        const size_t line = text.find(end);
        if (line != std::string::npos)
            text.resize(line);
    }
    note(pictures > 0 ? PICTURE : CONTENT_STREAM, std::string(filter) + ": " + text);
    return true;
}

void zorUndecodableData::note(Kind kind, const std::string& reason)
{
    if (reasons[kind].empty())
        reasons[kind] = reason.empty() ? std::string("?") : reason;
}

// ================================================================ JPEG data judged

bool zorUndecodableData::isJpegDamage(int messageCode)
{
    switch (messageCode) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

std::string zorUndecodableData::jpegBeyondPicture(const jpeg_decompress_struct* info, int width, int height)
{
    if (info == nullptr || !jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(info)))
        return "";
    uint64_t coefficients = 0;
    for (int i = 0; i < info->num_components; ++i) {
        const jpeg_component_info& c = info->comp_info[i];
        coefficients += static_cast<uint64_t>(c.width_in_blocks) * c.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    if (width <= 0 || height <= 0)
        return "";
    const uint64_t allowed = (uint64_t{64} << 20) + 8 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (coefficients <= allowed)
        return "";
    return "the data hold " + std::to_string(info->image_width) + " x " + std::to_string(info->image_height) +
           " pels in several scans (" + std::to_string(coefficients >> 20) + " MB at once), the dictionary " +
           std::to_string(width) + " x " + std::to_string(height);
}

namespace {
// One decoder's complaints: the first about damaged or missing data, in
// the decoder's words; nothing is printed.
struct JpegComplaint {
    jpeg_error_mgr pub;
    std::jmp_buf fail;
    char first[JMSG_LENGTH_MAX];
};

void keepComplaint(j_common_ptr info)
{
    auto* complaint = reinterpret_cast<JpegComplaint*>(info->err);
    if (complaint->first[0] == '\0')
        info->err->format_message(info, complaint->first);
}

void jpegFailed(j_common_ptr info)
{
    keepComplaint(info);
    std::longjmp(reinterpret_cast<JpegComplaint*>(info->err)->fail, 1);
}

// Warnings of data damaged or cut short; others (an unknown JFIF revision,
// an unknown colour transform) are not about the data, and traces are not
// warnings.
void jpegWarned(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    if (zorUndecodableData::isJpegDamage(info->err->msg_code))
        keepComplaint(info);
    ++info->err->num_warnings;
}

void jpegSilent(j_common_ptr) {}

// Decodes data at an eighth of their size, rows thrown away, giving the
// size the data declare; false when the decoder gave up. Nothing here owns
// memory but the decoder's own pool, which the jump back leaves to
// jpeg_destroy_decompress.
bool decodeJpeg(const unsigned char* data, size_t length, JpegComplaint* complaint, unsigned* width,
                unsigned* height, int pictureWidth, int pictureHeight)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&complaint->pub);
    complaint->pub.error_exit = jpegFailed;
    complaint->pub.emit_message = jpegWarned;
    complaint->pub.output_message = jpegSilent;
    complaint->first[0] = '\0';
    jpeg_create_decompress(&info);
    if (setjmp(complaint->fail) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    *width = info.image_width;
    *height = info.image_height;
    const std::string beyond = zorUndecodableData::jpegBeyondPicture(&info, pictureWidth, pictureHeight);
    if (!beyond.empty()) {
        std::snprintf(complaint->first, sizeof complaint->first, "%s", beyond.c_str());
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    // The end marker is not asked for: data whole but for it decode whole,
    // as the engine draws them.
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

void zorUndecodableData::judgePicture(Stream* str, int width, int height)
{
    zorUndecodableData* data = collecting;
    if (data == nullptr || str == nullptr || !data->reasons[PICTURE].empty() || xpdf_getFilterCount(str) != 1 ||
        xpdf_getFirstFilterName(str) != "DCTDecode")
        return;
    Stream* below = str->getNextStream();
    const int kind = xpdf_getActualKind(below);
    if (below == nullptr || (kind != STREAM_CLASS_FILE && kind != STREAM_CLASS_MEMORY))
        return;
    const int64_t length = xpdf_getLength(below);
    if (length <= 0 || length > 0x7FFFFFFF)
        return;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    below->reset();
    const int got = below->doGetChars(static_cast<int>(length), bytes.data());
    below->close();
    if (got <= 0)
        return;
    bytes.resize(static_cast<size_t>(got));
    // The engine looks past anything before the data's start marker.
    size_t start = 0;
    while (start + 1 < bytes.size() && !(bytes[start] == 0xFF && bytes[start + 1] == 0xD8))
        ++start;
    if (start + 1 >= bytes.size())
        start = 0;
    JpegComplaint complaint;
    unsigned w = 0, h = 0;
    decodeJpeg(bytes.data() + start, bytes.size() - start, &complaint, &w, &h, width, height);
    if (complaint.first[0] != '\0') {
        data->note(PICTURE, std::string("DCTDecode: ") + complaint.first);
    } else if (w != 0 && h != 0 && (w != static_cast<unsigned>(width) || h != static_cast<unsigned>(height))) {
        data->note(PICTURE, "DCTDecode: the data hold " + std::to_string(w) + " x " + std::to_string(h) +
                                " pels, the dictionary " + std::to_string(width) + " x " + std::to_string(height));
    }
}

// ================================================================ page contents judged

namespace {
// Whether the object an entry of the table places in the file is surely
// not a stream: its words are read up to the end of its first value and
// the word after it, which is "stream" for a stream. Nothing is made of a
// stream's data, nor is a word of them read; false where the object does
// not begin as the table says.
bool surelyNotStream(XRef* xref, BaseStream* file, const XRefEntry& entry, const Ref& ref)
{
    if (file == nullptr || entry.type != xrefEntryUncompressed || entry.offset < 0)
        return false;
    Lexer lexer(xref, file->makeSubStream(entry.offset, false, 0, Object(objNull)));
    const Object num = lexer.getObj();
    const Object gen = lexer.getObj();
    const Object obj = lexer.getObj();
    if (!num.isInt() || num.getInt() != ref.num || !gen.isInt() || gen.getInt() != ref.gen || !obj.isCmd("obj"))
        return false;
    int depth = 0;
    do {
        const Object word = lexer.getObj();
        if (word.isEOF() || word.isError())
            return false;
        if (word.isCmd("<<") || word.isCmd("["))
            ++depth;
        else if (word.isCmd(">>") || word.isCmd("]"))
            --depth;
        if (depth < 0)
            return false;
    } while (depth > 0);
    const Object after = lexer.getObj();
    return !after.isCmd("stream") && !after.isEOF() && !after.isError();
}

// The page's contents array without the members at the places given (in
// rising order): in the page's own array where the page holds it, else in
// the array object the page names.
void dropMembers(PDFDoc* document, XRef* xref, int pageNumber, const Object& named, const std::vector<int>& places)
{
    if (places.empty())
        return;
    if (named.isArray()) {
        Page* page = document->getPage(pageNumber);
        Object held = page != nullptr ? page->getContents() : Object(objNull);
        // The page's array itself (arrays are shared, not copied), whose
        // members are the ones judged.
        if (!held.isArray() || held.arrayGetLength() != named.arrayGetLength())
            return;
        for (auto place = places.rbegin(); place != places.rend(); ++place)
            held.getArray()->remove(*place);
        return;
    }
    if (!named.isRef())
        return;
    const Object array = xref->fetch(named.getRef());
    if (!array.isArray())
        return;
    Object kept(new Array(xref));
    size_t next = 0;
    for (int i = 0; i < array.arrayGetLength(); ++i) {
        if (next < places.size() && places[next] == i) {
            ++next;
            continue;
        }
        kept.arrayAdd(array.arrayGetNF(i).copy());
    }
    xref->setModifiedObject(&kept, named.getRef());
}
} // namespace

void zorUndecodableData::judgeContents(PDFDoc* document, int pageNumber, std::set<std::pair<int, int>>* emptied,
                                       bool drawn)
{
    // Before drawing, only members the cross-reference table does not hold
    // are fetched: fetching a stream reads (and inflates) its data, which
    // the drawing then reads again. After drawing, where the engine found
    // contents it would not draw, every member is.
    if (drawn && !weirdContents)
        return;
    Catalog* catalog = document != nullptr ? document->getCatalog() : nullptr;
    XRef* xref = document != nullptr ? document->getXRef() : nullptr;
    if (catalog == nullptr || xref == nullptr || !catalog->isOk() || pageNumber < 1 ||
        pageNumber > catalog->getNumPages())
        return;
    const Ref* pageRef = catalog->getPageRef(pageNumber);
    if (pageRef == nullptr)
        return;
    const Object pageObject = xref->fetch(*pageRef);
    if (!pageObject.isDict())
        return;
    Object contents = pageObject.dictLookupNF("Contents").copy();
    // The page may name its array as an object of its own.
    const Object named = contents.copy();
    if (contents.isRef()) {
        const Object target = xref->fetch(contents.getRef());
        if (target.isArray())
            contents = target.copy();
    }
    auto name = [](const Ref& ref) { return "object " + std::to_string(ref.num) + " " + std::to_string(ref.gen); };
    // Why a member is not a content stream; empty when it is one.
    auto fault = [&](const Object& member, bool* missing) -> std::string {
        *missing = false;
        if (member.isStream())
            return "";
        if (!member.isRef())
            return "the contents hold a " + std::string(member.getTypeName()) + ", not a stream";
        const Ref ref = member.getRef();
        if (emptied != nullptr && emptied->count({ref.num, ref.gen}) != 0)
            return name(ref) + " is missing";
        if (!drawn && ref.num >= 0 && ref.num < xref->getNumObjects()) {
            const XRefEntry* entry = xref->getEntry(ref.num, false);
            // An object of an object stream is never a stream itself.
            if (entry != nullptr && entry->type != xrefEntryFree && entry->type != xrefEntryNone &&
                entry->type != xrefEntryCompressed && !surelyNotStream(xref, document->getBaseStream(), *entry, ref))
                return "";
        }
        const Object target = xref->fetch(ref);
        if (target.isStream())
            return "";
        *missing = target.isNull();
        return name(ref) + (target.isNull() ? " is missing" : " is not a stream");
    };
    bool missing = false;
    if (contents.isNull()) {
        return;
    } else if (!contents.isArray()) {
        const std::string why = fault(contents, &missing);
        if (!why.empty())
            note(CONTENT_STREAM, why);
        return;
    }
    std::vector<int> dropped;
    for (int i = 0; i < contents.arrayGetLength(); ++i) {
        const Object member = contents.arrayGetNF(i).copy();
        const std::string why = fault(member, &missing);
        if (why.empty())
            continue;
        note(CONTENT_STREAM, why);
        if (drawn)
            continue;
        // A member that is there but not a stream goes from the array,
        // so that the others are drawn.
        if (!missing) {
            dropped.push_back(i);
            continue;
        }
        if (emptied == nullptr)
            continue;
        // The member is given empty data, so that the others are drawn.
        const Ref ref = member.getRef();
        if (ref.num <= 0 || !xref->add(ref.num, ref.gen, 0, true))
            continue;
        Object empty(static_cast<Stream*>(new MemStream("", 0, 0, Object(new Dict(xref)))));
        xref->setModifiedObject(&empty, ref);
        emptied->insert({ref.num, ref.gen});
    }
    dropMembers(document, xref, pageNumber, named, dropped);
}

void zorUndecodableData::clear()
{
    for (std::string& reason : reasons)
        reason.clear();
    pictures = 0;
    weirdContents = false;
    madeStart = -1;
    madePicture = false;
}

// ================================================================ page budget

namespace {
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

zorPageBudget::zorPageBudget(long pageNumber, long maxOperations, long maxSeconds, bool (*also)(void*),
                             void* alsoData)
    : maxOperations(maxOperations), maxSeconds(maxSeconds), startSeconds(nowSeconds()), also(also), alsoData(alsoData)
{
    // The page's clock is the run's (it began with the page's reading); the
    // messages name the engine's page.
    zorWatchdog::namePage(pageNumber);
}

zorPageBudget::~zorPageBudget() = default;

bool zorPageBudget::timeUp()
{
    if (exceeded == 0 && zorWatchdog::isTripped())
        exceeded = 3;
    if (exceeded == 0 && maxSeconds > 0 && nowSeconds() - startSeconds > static_cast<double>(maxSeconds))
        exceeded = 2;
    return exceeded != 0;
}

bool zorPageBudget::spend(long count)
{
    if (exceeded != 0)
        return false;
    operations += count;
    if (maxOperations > 0 && operations > maxOperations) {
        exceeded = 1;
        return false;
    }
    if (!zorWatchdog::spendOperations(count)) {
        exceeded = 3;
        return false;
    }
    // The clock is read now and then: the engine's abort check reads it too.
    sinceClock += count;
    if (sinceClock >= 4096) {
        sinceClock = 0;
        return !timeUp();
    }
    return true;
}

bool zorPageBudget::spendLargestOperand(PDFDoc* document, int pageNumber, std::set<int>* measured)
{
    if (maxOperations <= 0 || exceeded != 0)
        return exceeded == 0;
    const Goffset limit = static_cast<Goffset>(maxOperations) * OPERAND_BYTES;
    const Goffset largest = xpdf_largestOperand(document, pageNumber, limit, measured);
    if (largest <= limit)
        return true;
    operations += static_cast<long>(largest / OPERAND_BYTES);
    exceeded = 1;
    return false;
}

bool zorPageBudget::abortCheck(void* data)
{
    auto* budget = static_cast<zorPageBudget*>(data);
    if (budget == nullptr)
        return false;
    if (budget->also != nullptr && budget->also(budget->alsoData))
        return true;
    return budget->timeUp();
}

void zorPageBudget::raise(long pageNumber) const
{
    zorWatchdog::check();
    zorWatchdog::noteLimitMet();
    const bool seconds = exceeded == 2;
    throw new zorException(__FILE__, __LINE__, zorException::PDF_PAGE_LIMIT, zorException::SEVERITY_ERROR, true,
                           pageNumber, "PDF", seconds ? maxSeconds : maxOperations,
                           seconds ? "seconds" : "drawing operations",
                           seconds ? "PDFInputPageSeconds" : "PDFInputPageOperations");
}

// ================================================================ operands

namespace {
// Walks content bytes without keeping them and measures each operand the
// engine's lexer would hold whole: a string, an array, a dictionary, an
// inline image's data, each from its first byte to its last. Names,
// numbers and operators the lexer cuts short itself.
class OperandScan {
public:
    explicit OperandScan(Goffset limit) : limit(limit) {}

    // False once an operand exceeded the limit: nothing more is read.
    bool feed(const unsigned char* bytes, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Outside operands most bytes are those of numbers and operators:
            // they only add to the token.
            if (!open && !comment && angle == 0 && isRegular(bytes[i])) {
                if (tokenLength < sizeof token)
                    token[tokenLength++] = static_cast<char>(bytes[i]);
                ++position;
                continue;
            }
            step(bytes[i]);
            if (open && position - start + 1 > largest)
                largest = position - start + 1;
            ++position;
            if (largest > limit)
                return false;
        }
        return true;
    }
    // Content streams of one list run on into each other; a form starts anew.
    void restart()
    {
        open = false;
        strings = lists = 0;
        escaped = hexString = comment = inlineData = false;
        angle = 0;
        tokenLength = 0;
    }
    Goffset getLargest() const { return largest; }
    Goffset getLimit() const { return limit; }

private:
    static bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
    static bool isDelimiter(unsigned char c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
               c == '/' || c == '%';
    }
    static bool isRegular(unsigned char c)
    {
        static const struct Table {
            bool regular[256];
            Table() : regular()
            {
                for (int c = 0; c < 256; ++c)
                    regular[c] = !isBlank(static_cast<unsigned char>(c)) && !isDelimiter(static_cast<unsigned char>(c));
            }
        } table;
        return table.regular[c];
    }
    void begin()
    {
        if (!open) {
            open = true;
            start = position;
        }
    }
    void endIfClosed()
    {
        if (strings == 0 && !hexString && lists == 0)
            open = false;
    }
    void endToken()
    {
        if (tokenLength == 0)
            return;
        // An inline image's data follows "ID" and one blank, up to "EI".
        const bool id = tokenLength == 2 && token[0] == 'I' && token[1] == 'D';
        if (id && previousWasImage) {
            inlineData = true;
            begin();
            dataTail = 0;
        }
        if (tokenLength == 2 && token[0] == 'B' && token[1] == 'I')
            previousWasImage = true;
        else if (id)
            previousWasImage = false;
        tokenLength = 0;
    }
    void step(unsigned char c)
    {
        if (inlineData) {
            // The data ends at a blank, "EI" and a blank (or the end).
            dataTail = (dataTail << 8 | c) & 0xFFFFFF;
            if ((dataTail >> 8) == 0x4549 && isBlank(c)) {
                inlineData = false;
                open = false;
            }
            return;
        }
        if (strings > 0) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '(')
                ++strings;
            else if (c == ')') {
                --strings;
                endIfClosed();
            }
            return;
        }
        if (comment) {
            comment = c != '\r' && c != '\n';
            return;
        }
        if (hexString) {
            if (c == '>') {
                hexString = false;
                endIfClosed();
            }
            return;
        }
        if (angle == 1) {
            angle = 0;
            if (c == '<') {
                ++lists;
                return;
            }
            hexString = true;
            if (c == '>') {
                hexString = false;
                endIfClosed();
            }
            return;
        }
        if (angle == 2) {
            angle = 0;
            if (c == '>') {
                if (lists > 0)
                    --lists;
                endIfClosed();
                return;
            }
        }
        if (isBlank(c) || isDelimiter(c))
            endToken();
        switch (c) {
        case '(':
            begin();
            ++strings;
            break;
        case '<':
            begin();
            angle = 1;
            break;
        case '>':
            angle = 2;
            break;
        case '[':
            begin();
            ++lists;
            break;
        case ']':
            if (lists > 0)
                --lists;
            endIfClosed();
            break;
        case '%':
            comment = true;
            break;
        default:
            if (!isBlank(c) && !isDelimiter(c) && tokenLength < sizeof token)
                token[tokenLength++] = static_cast<char>(c);
        }
    }

    Goffset limit;
    Goffset position = 0;
    Goffset start = 0;
    Goffset largest = 0;
    bool open = false;
    int strings = 0;
    long lists = 0;  // arrays and dictionaries
    bool escaped = false;
    bool hexString = false;
    bool comment = false;
    int angle = 0;  // 1 after '<', 2 after '>'
    bool inlineData = false;
    bool previousWasImage = false;
    unsigned long dataTail = 0;
    // The token being read, its first bytes (operators are short).
    char token[8] = {};
    size_t tokenLength = 0;
};

// The content streams a page draws through: its own, its forms', tiling
// patterns', Type 3 glyphs' and annotations' appearances, each object once
// and at most so many of them.
class ContentWalk {
public:
    ContentWalk(Goffset limit, const std::set<int>* measured) : scan(limit)
    {
        if (measured != nullptr)
            seen = *measured;
    }

    // One content stream, or a page's list of them, which the engine reads
    // as one: an operand may run from one into the next.
    bool streams(const Object& object)
    {
        scan.restart();
        if (object.isStream())
            return withinLimit(object.getStream()) || read(object.getStream());
        std::vector<Object> parts;
        Goffset bytes = 0;
        bool known = true;
        for (int i = 0; object.isArray() && i < object.arrayGetLength(); ++i) {
            Object part = object.arrayGet(i);
            if (!part.isStream())
                continue;
            const Goffset length = plainLength(part.getStream());
            known = known && length >= 0;
            bytes += std::max<Goffset>(length, 0);
            parts.push_back(std::move(part));
        }
        if (known && bytes <= scan.getLimit())
            return true;
        for (Object& part : parts)
            if (!read(part.getStream()))
                return false;
        return true;
    }
    // A form's (or glyph's, pattern's) content and what its resources draw.
    bool stream(const Object& object)
    {
        if (!object.isStream() || ++count > 100000)
            return true;
        if (!streams(object))
            return false;
        Object own = object.streamGetDict()->lookup("Resources");
        return resources(own);
    }
    bool resources(const Object& dictionary)
    {
        // Forms inside forms (and glyphs, patterns): the walk goes as deep
        // as a real page's nesting, not as deep as a chain can be made.
        if (!dictionary.isDict() || depth >= 64)
            return true;
        struct Deeper {
            int& depth;
            explicit Deeper(int& d) : depth(d) { ++depth; }
            ~Deeper() { --depth; }
        } deeper(depth);
        for (const char* kind : {"XObject", "Pattern", "Font"}) {
            Object group = dictionary.dictLookup(kind);
            if (!group.isDict())
                continue;
            Dict* entries = group.getDict();
            for (int i = 0; i < entries->getLength(); ++i) {
                const Object& reference = entries->getValNF(i);
                if (reference.isRef() && !seen.insert(reference.getRefNum()).second)
                    continue;
                Object value = entries->getVal(i);
                if (std::strcmp(kind, "Font") == 0) {
                    if (!value.isDict() || !value.dictLookup("Subtype").isName("Type3"))
                        continue;
                    Object procs = value.dictLookup("CharProcs");
                    if (procs.isDict())
                        for (int j = 0; j < procs.dictGetLength(); ++j)
                            if (!stream(procs.dictGetVal(j)))
                                return false;
                    if (!resources(value.dictLookup("Resources")))
                        return false;
                } else if (std::strcmp(kind, "XObject") == 0 &&
                           (!value.isStream() || !value.streamGetDict()->lookup("Subtype").isName("Form"))) {
                    continue;
                } else if (!stream(value)) {
                    return false;
                }
            }
        }
        return true;
    }
    Goffset getLargest() const { return scan.getLargest(); }
    const std::set<int>& getSeen() const { return seen; }

private:
    // The bytes of a stream that no filter decodes (those inflated as the
    // input was read are such): -1 when only reading it tells.
    static Goffset plainLength(Stream* content)
    {
        BaseStream* base = content != nullptr ? content->getBaseStream() : nullptr;
        return base != nullptr && static_cast<Stream*>(base) == content ? base->getLength() : -1;
    }
    // A content no longer than the limit holds no operand past it.
    bool withinLimit(Stream* content) const
    {
        const Goffset length = plainLength(content);
        return length >= 0 && length <= scan.getLimit();
    }
    bool read(Stream* content)
    {
        content->reset();
        unsigned char buffer[4096];
        bool going = true;
        int got;
        while (going && (got = content->doGetChars(sizeof buffer, buffer)) > 0)
            going = scan.feed(buffer, got);
        content->close();
        return going;
    }

    OperandScan scan;
    std::set<int> seen;
    long count = 0;
    int depth = 0;
};
} // namespace

Goffset xpdf_largestOperand(PDFDoc* document, int pageNumber, Goffset limit, std::set<int>* measured)
{
    Page* page = document != nullptr && document->getCatalog() != nullptr && pageNumber >= 1 &&
                         pageNumber <= document->getNumPages()
                     ? document->getPage(pageNumber)
                     : nullptr;
    if (page == nullptr)
        return 0;
    ContentWalk walk(limit, measured);
    Object contents = page->getContents();
    bool going = walk.streams(contents);
    if (going) {
        Object own = page->getResourceDictObject()->copy();
        going = walk.resources(own);
    }
    Object annotations = going ? page->getAnnotsObject() : Object();
    for (int i = 0; going && annotations.isArray() && i < annotations.arrayGetLength(); ++i) {
        Object annotation = annotations.arrayGet(i);
        Object appearances = annotation.isDict() ? annotation.dictLookup("AP") : Object();
        Object normal = appearances.isDict() ? appearances.dictLookup("N") : Object();
        if (normal.isStream())
            going = walk.stream(normal);
        else if (normal.isDict())
            for (int j = 0; going && j < normal.dictGetLength(); ++j)
                going = walk.stream(normal.dictGetVal(j));
    }
    // Objects measured within the limit need not be read again on the
    // document's later pages (a form every page draws, shared resources).
    if (going && measured != nullptr)
        *measured = walk.getSeen();
    return walk.getLargest();
}

// ================================================================ annotations

namespace {
// The size before the last "Tf" of a default appearance ("/Helv 12 Tf 0 g"):
// 0 sizes the text to the box; a negative or missing one is no size, and the
// engine's layout of a text in it does not end for some fonts. A text
// without "Tf" takes the engine's own size.
bool isTextSizeUsable(const std::string& appearance)
{
    const size_t tf = appearance.rfind("Tf");
    if (tf == std::string::npos)
        return true;
    const char* const blanks = " \t\r\n";
    const size_t end = tf == 0 ? std::string::npos : appearance.find_last_not_of(blanks, tf - 1);
    if (end == std::string::npos)
        return false;
    const size_t before = appearance.find_last_of(blanks, end);
    const std::string size = appearance.substr(before == std::string::npos ? 0 : before + 1,
                                               end - (before == std::string::npos ? 0 : before + 1) + 1);
    char* stop = nullptr;
    const double points = strtod(size.c_str(), &stop);
    return stop != size.c_str() && *stop == '\0' && std::isfinite(points) && points >= 0;
}


// An entry a field inherits: the widget's own, else the nearest parent's.
// The chain is followed a bounded number of steps, so parents in a loop end.
Object fieldEntry(const Object& widget, const char* key)
{
    Object node = widget.copy();
    for (int depth = 0; depth < 32 && node.isDict(); ++depth) {
        Object value = node.dictLookup(key);
        if (!value.isNull())
            return value;
        node = node.dictLookup("Parent");
    }
    return Object();
}

// A text string that starts with the UTF-16 byte-order mark has two bytes a
// letter; with an odd count its last letter is cut, and the engine's layout
// of such a text in a multi-line field neither advances nor ends. Values of
// choice fields are arrays of texts, or of pairs of them.
bool isTextWhole(const Object& value, int depth = 0)
{
    if (value.isString()) {
        const GooString* text = value.getString();
        return !text->hasUnicodeMarker() || text->getLength() % 2 == 0;
    }
    if (!value.isArray() || depth >= 2)
        return true;
    for (int i = 0; i < value.arrayGetLength(); ++i)
        if (!isTextWhole(value.arrayGet(i), depth + 1))
            return false;
    return true;
}
} // namespace

const char* xpdf_annotLeftOutReason(Annot* annot)
{
    if (annot == nullptr || annot->getType() != Annot::typeWidget)
        return nullptr;
    auto* widget = static_cast<AnnotWidget*>(annot);
    // Every widget of the page is judged by its own dictionary: the engine
    // makes a field for a widget the form's field list misses (or names
    // with a broken reference) and lays it out the same way.
    const Object& dictionary = annot->getAnnotObj();
    const Object type = fieldEntry(dictionary, "FT");
    if (!type.isName("Tx") && !type.isName("Ch"))
        return nullptr;
    // The engine makes the appearance of a form field's widget when it has
    // none, or when the form asks for new ones.
    PDFDoc* document = annot->getDoc();
    Form* form = document != nullptr && document->getCatalog() != nullptr ? document->getCatalog()->getForm() : nullptr;
    if (!annot->getAppearance().isNull() && (form == nullptr || !form->getNeedAppearances()))
        return nullptr;
    if (!isTextWhole(fieldEntry(dictionary, "V")) || !isTextWhole(fieldEntry(dictionary, "Opt")))
        return "its value is UTF-16 text with an odd number of bytes";
    // The field's text size (its default appearance's, else the form's).
    const Object own = fieldEntry(dictionary, "DA");
    const GooString* appearance = own.isString() ? own.getString() : nullptr;
    if (appearance == nullptr && form != nullptr)
        appearance = form->getDefaultAppearance();
    if (appearance != nullptr && !isTextSizeUsable(appearance->toStr()))
        return "its text size is below 0";
    double x1, y1, x2, y2;
    annot->getRect(&x1, &y1, &x2, &y2);
    double width = x2 - x1, height = y2 - y1;
    if (width < 0)
        width = -width;
    if (height < 0)
        height = -height;
    AnnotAppearanceCharacs* characs = widget->getAppearCharacs();
    if (characs != nullptr && (characs->getRotation() == 90 || characs->getRotation() == 270))
        std::swap(width, height);
    AnnotBorder* border = annot->getBorder();
    const double line = border != nullptr ? border->getWidth() : 0;
    // The engine keeps two points of padding inside the border on each side.
    const double room = 2 * line + 4;
    if (std::isfinite(width) && std::isfinite(height) && std::isfinite(room) && width - room >= 1 && height - room >= 1)
        return nullptr;
    return "its box has no room for its text";
}

bool xpdf_isAnnotDrawable(Annot* annot) { return xpdf_annotLeftOutReason(annot) == nullptr; }

bool xpdf_decideAnnot(Annot* annot, void*) { return xpdf_isAnnotDrawable(annot); }

void xpdf_raiseEngineError(int code, const char* text, const char* place)
{
    throw new zorException(__FILE__, __LINE__, zorException::XPDF_ERROR, zorException::SEVERITY_ERROR, true, code,
                           text != nullptr ? text : "", place);
}

void xpdf_rethrowAsEngineError(const char* text, const char* place)
{
    try {
        throw;
    } catch (zorException*) {
        throw;
    } catch (char*) {
        throw;
    } catch (...) {
    }
    xpdf_raiseEngineError(-1, text, place);
}

zorOwnContentInflater::zorOwnContentInflater(PDFDoc* document, int pageNumber)
{
    Catalog* catalog = document != nullptr ? document->getCatalog() : nullptr;
    XRef* x = document != nullptr ? document->getXRef() : nullptr;
    if (catalog == nullptr || x == nullptr || !catalog->isOk() || pageNumber < 1 || pageNumber > catalog->getNumPages())
        return;
    const Ref* pageRef = catalog->getPageRef(pageNumber);
    if (pageRef == nullptr)
        return;
    const Object pageObject = x->fetch(*pageRef);
    if (!pageObject.isDict())
        return;
    const Object contents = pageObject.dictLookupNF("Contents").copy();
    std::vector<Ref> members;
    if (contents.isRef()) {
        const Object target = x->fetch(contents.getRef());
        if (target.isArray()) {
            for (int i = 0; i < target.arrayGetLength(); ++i) {
                const Object member = target.arrayGetNF(i).copy();
                if (member.isRef())
                    members.push_back(member.getRef());
            }
        } else {
            members.push_back(contents.getRef());
        }
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength(); ++i) {
            const Object member = contents.arrayGetNF(i).copy();
            if (member.isRef())
                members.push_back(member.getRef());
        }
    }
    xref = x;
    // Each inflater holds its buffers while the page is drawn: a page of
    // more streams than this keeps the engine's inflater for the rest.
    const size_t MOST_STREAMS = 256;
    const int OUTPUT_BYTES = 16384;
    std::set<std::pair<int, int>> seen;
    for (const Ref& ref : members) {
        if (originals.size() >= MOST_STREAMS)
            break;
        if (!seen.insert({ref.num, ref.gen}).second)
            continue;
        Object original = x->fetch(ref);
        if (!original.isStream())
            continue;
        Stream* str = original.getStream();
        const zorFilterParams filter = zorFilterParams::ofStream(str);
        Stream* below = filter.getFilter() == "FlateDecode" ? xpdf_getDecodableData(str) : nullptr;
        if (below == nullptr)
            continue;
        auto* own = new ZlibFlateStream(below, filter.predictor, filter.columns, filter.colors,
                                        filter.bitsPerComponent, ZlibFlateStream::DEFAULT_INPUT_CHUNK, OUTPUT_BYTES,
                                        false);
        own->setFilterParams(filter);
        own->setObjectId(ref.num);
        const Object replaced(static_cast<Stream*>(own));
        x->setModifiedObject(&replaced, ref);
        originals.emplace_back(ref, std::move(original));
    }
}

zorOwnContentInflater::~zorOwnContentInflater()
{
    // The engine's own streams again; ours go with the last object holding
    // them, before the data they read.
    for (auto& kept : originals)
        xref->setModifiedObject(&kept.second, kept.first);
}
