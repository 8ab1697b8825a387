/*
 * Gathers index entries from documents and the global AFP index into one list, then writes them as
 * a CSV or XML index file. addIndexes runs once per document and sums the page count, so it has to
 * be done before writeIndex, whose head or lines carry that total. writeIndex drives the rest: it
 * opens the file, calls the format's writeDocInfo, then writeObjectIndex for entries with
 * attributes, and closes. The formats differ only in those overrides and send their text through
 * writeLine. A write error is remembered there and raised in closeIndexFile, where the file either
 * gets its name or is dropped.
 */
#include "zorIndexImplementor.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <unistd.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPage.h"
#include "zorUtils.h"

namespace {
const char CRLF[] = "\r\n";

std::string decimal(long n)
{
    // 32 bytes hold any 64-bit value: at most 19 digits, a sign and the terminating zero.
    char text[32];
    std::snprintf(text, sizeof text, "%ld", n);
    return text;
}

zorIni* settings()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// A text value of a CSV line as RFC 4180 has it: a value holding a comma, a
// double quote or a line break is put between double quotes, each double
// quote in it doubled, so that every reader keeps it one field; any other
// value is written as it stands.
std::string csvValue(const char* text)
{
    // Null counts as an empty text and gives an empty field. As an example, the value a "b", c
    // holds both a quote and a comma and becomes "a ""b"", c".
    const std::string value = text != nullptr ? text : "";
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
} // namespace

// A token the text does not hold leaves it unchanged, so a record template may leave out any
// field. Only the first match is replaced: INDEX;INDEX with the value x gives x;INDEX.
bool zorReplaceFirst(std::string& text, const char* token, const std::string& value)
{
    size_t at = text.find(token);
    if (at == std::string::npos)
        return false;
    text.replace(at, std::strlen(token), value);
    return true;
}

// ================================================================ base

zorIndexImplementor::zorIndexImplementor() : totalPageCount(0), indexFile(nullptr), entryList(nullptr) {}

zorIndexImplementor::~zorIndexImplementor()
{
    // Deleted without writing: an open file is closed as it stands.
    if (indexFile != nullptr)
        zorUtils::closeFile(indexFile);
    // Only the list goes here. The entries in it belong to their documents, their pages or the
    // global AFP index.
    delete entryList;
}

void zorIndexImplementor::setIndexFileName(const char* name)
{
    indexFileName = orEmpty(name);
}

const char* zorIndexImplementor::outputFormatName()
{
    const char* name = settings()->getOutputFormatAsText();
    return orEmpty(name);
}

// A null or empty path, like a size that is not positive, gives 0, so callers can put the result
// into a line without a check.
long zorIndexImplementor::fileSize(const char* path)
{
    if (path == nullptr || *path == '\0')
        return 0;
    int64_t size = zorUtils::getFileSize(path);
    return size > 0 ? static_cast<long>(size) : 0;
}

void zorIndexImplementor::addIndexes(zorDocument* doc)
{
    // The list is made before the null check, so a null document leaves an empty list, for which
    // writeIndex writes no file.
    if (entryList == nullptr)
        entryList = new zorLinkedList<zorPagePageGroupIndex>(false);
    if (doc == nullptr)
        return;
    if (zorLinkedList<zorPagePageGroupIndex>* own = doc->getIndexList())
        for (zorNode<zorPagePageGroupIndex>* n = own->getFirst(); n != nullptr; n = n->getNextNodePtr())
            entryList->add(n->getInfo());
    zorIni* ini = settings();
    // Page order is id order; a gap in the ids passes on to the next page.
    for (long id = 1; id <= doc->getHighestPageId(); ++id) {
        zorPage* page = doc->getPage(id, true);
        if (page == nullptr || page->getIndexList() == nullptr)
            continue;
        for (zorNode<zorPagePageGroupIndex>* n = page->getIndexList()->getFirst(); n != nullptr;
             n = n->getNextNodePtr()) {
            zorPagePageGroupIndex* entry = n->getInfo();
            if (entry == nullptr)
                continue;
            entryList->add(entry);
            const char* file = page->getOutputFilename();
            // Only page entries with an output name add a file name. A name starting with "/" is
            // taken as complete; any other gets the output path put before it as it stands, with
            // no separator added.
            if (entry->getObjectType() == OBJECT_PAGE && file != nullptr && *file != '\0')
                pageFileNames.push_back(std::string(*file == '/' ? "" : orEmpty(ini->getOutputFilePath())) + file);
        }
    }
    // Adds up over all documents gathered, so the count written is that of the whole output file.
    totalPageCount += doc->getPageCount();
}

void zorIndexImplementor::addIndexToList(long offset, const char* name, ObjectType type)
{
    zorGlobalAFPIndex* store = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    // The offset is tried first; name and kind serve only when it finds nothing.
    zorPagePageGroupIndex* entry = store->getAFPIndex(offset);
    if (entry == nullptr)
        entry = store->getAFPIndex(name, type);
    if (entry == nullptr)
        return;
    // Called without an argument, so it has to follow the lookup directly. It runs before the
    // attribute check, thus also for an entry that is then not listed.
    store->remove();
    if (entry->getAttributeList() == nullptr)
        return;
    if (entryList == nullptr)
        entryList = new zorLinkedList<zorPagePageGroupIndex>(false);
    entryList->add(entry);
}

void zorIndexImplementor::openIndexFile(const char* outputFileName)
{
    if (outputFileName == nullptr)
        return;
    zorIni* ini = settings();
    std::string base = outputFileName;
    // The folder goes before the extension is looked for; otherwise the dot in /out.d/stmt would
    // be taken for the start of an extension. With the index path /idx/ and the format csv,
    // /out/a.b.pdf gives a.b and then /idx/a.b.csv. The path is joined as it stands and has to
    // bring its own final slash.
    size_t slash = base.rfind('/');
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    indexFileName = std::string(orEmpty(ini->getIndexFilePath())) + base + "." + orEmpty(ini->getIndexFormat());
    if (indexFile != nullptr)
        zorUtils::closeFile(indexFile);
    // Written under a hidden name in its folder and given its name when it
    // is whole; the index goes with the outputs it indexes when the run
    // fails, and a run killed outright leaves no index under its name.
    const std::string staged = zorGlobalDSPool::getSingleton()->stageOutputFile(indexFileName.c_str());
    indexFile = std::fopen(staged.c_str(), "wb");
    // Each opened file starts without an error, since closeIndexFile decides by this value alone
    // whether the file may take its name.
    writeError = 0;
    if (indexFile == nullptr) {
        // The warning names the file the user knows.
        const int e = errno;
        // errno is copied above before any other call, as the output calls here may change it.
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Unable to open file %s : %s (rc=%d)\n", indexFileName.c_str(),
                         std::strerror(e), e);
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
            log->logInfo("Warning! Unable to open file %s : %s (rc=%d)", indexFileName.c_str(), std::strerror(e), e);
    }
}

void zorIndexImplementor::closeIndexFile()
{
    if (indexFile == nullptr)
        return;
    // The tail goes through writeLine, which needs indexFile still set; it is therefore written
    // before the member is cleared.
    writeDocCloseInfo();
    // A full disk meets the buffered lines at the latest here: an index cut
    // short fails the run rather than pass for a whole one.
    FILE* file = indexFile;
    // Cleared before anything below can throw, so the destructor does not close the same stream a
    // second time.
    indexFile = nullptr;
    errno = 0;
    // ferror has to be asked before fclose, after which the stream no longer exists. It also
    // reports failures of earlier writes and does not set errno itself, hence EIO when no number
    // is known. An error already kept from writeLine stays, so the message names the first cause.
    if ((std::fflush(file) != 0 || std::ferror(file) != 0) && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The name is given only after a close without error. A failed commit throws its own
    // exception, built from the errno it left.
    if (writeError == 0 && !pool->commitOutputFile(indexFileName.c_str()))
        throw pool->commitFailure(indexFileName.c_str(), errno);
    if (writeError != 0) {
        // An index cut short never takes its name.
        pool->dropOutputFile(indexFileName.c_str());
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, indexFileName.c_str(), std::strerror(writeError));
    }
}

void zorIndexImplementor::writeLine(const std::string& line)
{
    if (indexFile == nullptr)
        return;
    // Reset so that a number left by an earlier call is not taken for the cause of this failure.
    // Nothing is thrown here: the first error is kept, later lines are still tried, and
    // closeIndexFile reports it.
    errno = 0;
    if ((std::fwrite(line.data(), 1, line.size(), indexFile) != line.size() ||
         std::fwrite(CRLF, 1, 2, indexFile) != 2) &&
        writeError == 0)
        writeError = errno != 0 ? errno : EIO;
}

void zorIndexImplementor::writeIndex(const char* outputFileName)
{
    if (entryList == nullptr || entryList->isEmpty())
        return;
    // When the file cannot be opened the steps below still run, but writeLine and closeIndexFile
    // do nothing without a file.
    openIndexFile(outputFileName);
    writeDocInfo(outputFileName);
    size_t nextPageFile = 0;
    bool anyAttributes = false;
    for (zorNode<zorPagePageGroupIndex>* n = entryList->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPagePageGroupIndex* entry = n->getInfo();
        const char* pageFile = nullptr;
        // Names are matched to page entries by position. The name is therefore used up before the
        // attribute check: if the second of three pages has no attributes, its name is still taken
        // and the third page gets the third name.
        if (entry->getObjectType() == OBJECT_PAGE && nextPageFile < pageFileNames.size())
            pageFile = pageFileNames[nextPageFile++].c_str();
        if (entry->getAttributeList() == nullptr)
            continue;
        anyAttributes = true;
        writeObjectIndex(entry->getIndexedObjectName(), entry->getObjectType(), entry->getAttributeList(), pageFile);
    }
    // Entries exist but none has an attribute list: one call of kind document with null attributes
    // lets the format write its form for that case.
    if (!anyAttributes)
        writeObjectIndex(nullptr, OBJECT_DOCUMENT, nullptr, nullptr);
    closeIndexFile();
}

// ================================================================ CSV

zorCSVIndexImplementor::zorCSVIndexImplementor() : recordTemplate(orEmpty(settings()->getIndexRecordStructure())) {}

void zorCSVIndexImplementor::writeDocInfo(const char* outputFileName)
{
    if (outputFileName == nullptr)
        return;
    // The header line is the template as the user wrote it.
    writeLine(recordTemplate);
    // These four values are the same for every line, so they are put into recordTemplate once,
    // after the header has gone out with the token names. The replacements stay in the member, and
    // each object then starts from this prepared text.
    zorReplaceFirst(recordTemplate, "FILE_NAME", csvValue(outputFileName));
    zorReplaceFirst(recordTemplate, "PAGE_COUNT", decimal(totalPageCount));
    zorReplaceFirst(recordTemplate, "FILE_TYPE", outputFormatName());
    zorReplaceFirst(recordTemplate, "FILE_SIZE", decimal(fileSize(outputFileName)));
}

void zorCSVIndexImplementor::writeObjectIndex(const char* name, ObjectType type,
                                              zorLinkedList<zorAttributeElement>* attributes, const char*)
{
    // Works on a fresh copy, so the names of one object do not reach the lines of the next.
    lineTemplate = recordTemplate;
    if (type == OBJECT_PAGE) {
        zorReplaceFirst(lineTemplate, "PAGE_NAME", csvValue(name));
        // The field that does not apply is emptied rather than left, as its token name would
        // otherwise stand in the line as data.
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", "");
    } else if (type == OBJECT_PAGE_GROUP) {
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", csvValue(name));
        zorReplaceFirst(lineTemplate, "PAGE_NAME", "");
    } else {
        zorReplaceFirst(lineTemplate, "PAGE_NAME", "");
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", "");
    }
    writeAttrs(attributes);
}

void zorCSVIndexImplementor::writeAttrs(zorLinkedList<zorAttributeElement>* attributes)
{
    if (indexFile == nullptr)
        return;
    // No list at all gives one line with an empty index value. A list that is present but empty
    // gives no line, because the loop below does not run.
    if (attributes == nullptr) {
        std::string line = lineTemplate;
        zorReplaceFirst(line, "INDEX", "");
        writeLine(line);
        return;
    }
    for (zorNode<zorAttributeElement>* n = attributes->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorAttributeElement* a = n->getInfo();
        std::string line = lineTemplate;
        // Name and value are joined before quoting, so the pair stays one field even when either
        // holds a comma. For the line template P1,INDEX the attributes Account=42 and City=Rome
        // give the two lines P1,Account=42 and P1,City=Rome.
        const std::string pair = std::string(orEmpty(a->getAttributeName())) + "=" + orEmpty(a->getAttributeValue());
        zorReplaceFirst(line, "INDEX", csvValue(pair.c_str()));
        writeLine(line);
    }
}

void zorSPCSVIndexImplementor::writeDocInfo(const char* outputFileName)
{
    if (outputFileName == nullptr)
        return;
    // Only the header is written and the template keeps its tokens, because file name, size and
    // page count differ from line to line here.
    writeLine(recordTemplate);
}

void zorSPCSVIndexImplementor::writeObjectIndex(const char* name, ObjectType type,
                                                zorLinkedList<zorAttributeElement>* attributes,
                                                const char* pageFileName)
{
    lineTemplate = recordTemplate;
    if (type == OBJECT_PAGE) {
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", "");
        zorReplaceFirst(lineTemplate, "PAGE_NAME", csvValue(name));
        // A page line describes one page in its own file, so the count is fixed and the name and
        // size are those of the page file.
        zorReplaceFirst(lineTemplate, "PAGE_COUNT", "1");
        zorReplaceFirst(lineTemplate, "FILE_NAME", csvValue(pageFileName));
        zorReplaceFirst(lineTemplate, "FILE_TYPE", outputFormatName());
        zorReplaceFirst(lineTemplate, "FILE_SIZE", decimal(fileSize(pageFileName)));
    } else if (type == OBJECT_PAGE_GROUP) {
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", csvValue(name));
        zorReplaceFirst(lineTemplate, "PAGE_NAME", "");
        // A group is not tied to one page file: it carries the page total of all gathered
        // documents, an empty file name and type, and size 0.
        zorReplaceFirst(lineTemplate, "PAGE_COUNT", decimal(totalPageCount));
        zorReplaceFirst(lineTemplate, "FILE_NAME", "");
        zorReplaceFirst(lineTemplate, "FILE_TYPE", "");
        zorReplaceFirst(lineTemplate, "FILE_SIZE", "0");
    } else {
        zorReplaceFirst(lineTemplate, "PAGE_NAME", "");
        zorReplaceFirst(lineTemplate, "PAGE_GROUP_NAME", "");
    }
    writeAttrs(attributes);
}

// ================================================================ XML

std::string zorXMLIndexImplementor::escape(const char* text)
{
    std::string out;
    // Each input byte is looked at once, so the ampersand of an inserted entity is not escaped
    // again. Null gives an empty text.
    for (const char* p = orEmpty(text); *p != '\0'; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(*p); break;
        }
    }
    return out;
}

std::string zorXMLIndexImplementor::escapeLetters(const char* utf8)
{
    // The file is ISO-8859-1: the letters it has are written as their byte,
    // the others as character references, so none is lost.
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(orEmpty(utf8));
    while (*p != '\0') {
        // The lead byte tells the length of the sequence, and the mask in the next line keeps its
        // data bits; each following byte adds six more. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9,
        // written as that one byte. E2 82 AC gives 2, 0x82 and then 0x20AC, written as the
        // reference with the decimal number 8364.
        const int n = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        int u = n == 1 ? *p : n == 2 ? *p & 0x1F : n == 3 ? *p & 0x0F : *p & 0x07;
        int k = 1;
        // Stops at the terminating zero, so a sequence cut short at the end of the text is not
        // read beyond it; p then moves on by just the bytes used.
        for (; k < n && p[k] != '\0'; ++k)
            u = (u << 6) | (p[k] & 0x3F);
        p += k;
        if (u <= 0xFF) {
            const char one[2] = {static_cast<char>(u), '\0'};
            // ASCII characters pass through here too, so markup characters still have to become
            // entities.
            out += escape(one);
        } else {
            out += "&#" + std::to_string(u) + ";";
        }
    }
    return out;
}

void zorXMLIndexImplementor::writeHeadStart()
{
    writeLine("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
    // The encoding declared in the line above is what escapeLetters relies on when it writes a
    // letter as a single byte.
    writeLine("<!DOCTYPE Index SYSTEM \"Index.dtd\" >");
}

void zorXMLIndexImplementor::writeDocInfo(const char* outputFileName)
{
    if (indexFile == nullptr || outputFileName == nullptr)
        return;
    writeHeadStart();
    // Opens the Index element that writeDocCloseInfo ends; the page and group elements are written
    // between the two.
    writeLine("<Index Doctype=\"" + escape(outputFormatName()) + "\" DocName=\"" + escape(outputFileName) +
              "\" PageCount=\"" + decimal(totalPageCount) + "\" Size=\"" + decimal(fileSize(outputFileName)) +
              "\">");
}

void zorXMLIndexImplementor::writeGroupEntry(const char* name, zorLinkedList<zorAttributeElement>* attributes)
{
    writeLine("\t<PageGroupIndex PageGroup=\"" + escape(name) + "\">");
    writeAttrs(attributes);
    writeLine("\t</PageGroupIndex>");
}

void zorXMLIndexImplementor::writeObjectIndex(const char* name, ObjectType type,
                                              zorLinkedList<zorAttributeElement>* attributes, const char*)
{
    if (indexFile == nullptr)
        return;
    // Other kinds write nothing, so a document without index data gives just the head and the
    // tail.
    if (type == OBJECT_PAGE) {
        writeLine("\t<PageIndex Page=\"" + escape(name) + "\">");
        writeAttrs(attributes);
        writeLine("\t</PageIndex>");
    } else if (type == OBJECT_PAGE_GROUP) {
        writeGroupEntry(name, attributes);
    }
}

void zorXMLIndexImplementor::writeAttrs(zorLinkedList<zorAttributeElement>* attributes)
{
    if (attributes == nullptr)
        return;
    for (zorNode<zorAttributeElement>* n = attributes->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorAttributeElement* a = n->getInfo();
        // An absent text is one space, so the element is never empty.
        const char* name = a->getAttributeName() != nullptr ? a->getAttributeName() : " ";
        const char* value = a->getAttributeValue() != nullptr ? a->getAttributeValue() : " ";
        writeLine("\t\t<Data>");
        writeLine("\t\t\t<Name>" + escape(name) + "</Name>");
        // The Unicode value is preferred and is converted to the file's encoding. Without one, the
        // plain value is written with its bytes unchanged apart from the markup characters.
        writeLine("\t\t\t<Value>" + (a->getUnicodeValue() != nullptr ? escapeLetters(a->getUnicodeValue()) : escape(value)) +
                  "</Value>");
        writeLine("\t\t</Data>");
    }
}

void zorXMLIndexImplementor::writeDocCloseInfo()
{
    writeLine("</Index>");
}

void zorSPXMLIndexImplementor::writeDocInfo(const char*)
{
    if (indexFile == nullptr)
        return;
    writeHeadStart();
    // Document name and size are left out here; each PageIndex gives the name and size of its own
    // page file instead.
    writeLine("<Index Doctype=\"" + escape(outputFormatName()) + "\" PageCount=\"" + decimal(totalPageCount) +
              "\" >");
}

void zorSPXMLIndexImplementor::writeObjectIndex(const char* name, ObjectType type,
                                                zorLinkedList<zorAttributeElement>* attributes,
                                                const char* pageFileName)
{
    if (indexFile == nullptr)
        return;
    if (type == OBJECT_PAGE) {
        writeLine("\t<PageIndex Page=\"" + escape(name) + "\" Name=\"" + escape(pageFileName) + "\" Size=\"" +
                  decimal(fileSize(pageFileName)) + "\">");
        writeAttrs(attributes);
        writeLine("\t</PageIndex>");
    } else if (type == OBJECT_PAGE_GROUP) {
        // Groups have the same form as in the plain XML index, without a file name or size.
        writeGroupEntry(name, attributes);
    }
}
